#include "support/manifest_builder.h"
#include "support/temp_dir.h"
#include "vorn/gost2012.h"
#include "vorn/gost2012_signature_verifier.h"
#include "vorn/gost_key_set.h"
#include "vorn/signer.h"
#include "vorn/vorn2_record.h"
#include "vorn/vorn_exception.h"

#include <gtest/gtest.h>
#include <string>

namespace integrity_check_tool::vorn {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

Blob Bytes(std::string_view text)
{
    return Blob(text.begin(), text.end());
}

std::string_view Text(const Blob& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

GostKeyBlobs BlobsOf(std::initializer_list<const GostPrivateKey*> keys)
{
    std::vector<std::string> pems;
    for (const GostPrivateKey* key : keys) {
        pems.push_back(GostPublicKeyToPem(key->PublicKey()));
    }
    std::vector<std::span<const std::uint8_t>> files;
    for (const std::string& pem : pems) {
        files.emplace_back(reinterpret_cast<const std::uint8_t*>(pem.data()), pem.size());
    }
    return MakeGostKeyBlobs(files);
}

class Vorn2Test : public ::testing::Test {
protected:
    // Key generation costs little, but one pair per binary keeps the suite fast.
    static const GostPrivateKey& Key256()
    {
        static const GostPrivateKey key = GenerateGostKey(256, "A");
        return key;
    }
    static const GostPrivateKey& Key512()
    {
        static const GostPrivateKey key = GenerateGostKey(512, "C");
        return key;
    }

    Path Sign(const std::string& content, const GostPrivateKey& key)
    {
        Blob file = Bytes(content);
        const Blob record = SignVorn2Record(file, key);
        file.insert(file.end(), record.begin(), record.end());
        WriteFile(path_, Text(file));
        return path_;
    }

    struct Outcome {
        std::string description;
        Result code;
    };

    // How verifying `file` with the two test keys fails; the content must
    // stay untouched.
    std::optional<Outcome> Failure(const Blob& file)
    {
        WriteFile(path_, Text(file));
        static const Gost2012SignatureVerifier verifier(nullptr, BlobsOf({&Key256(), &Key512()}));
        Blob content = Bytes("untouched");
        try {
            verifier.Verify(path_, content);
        } catch (const vorn::Exception& error) {
            EXPECT_EQ(content, Bytes("untouched"));
            return Outcome{error.GetDescription(), error.GetCode()};
        }
        return std::nullopt;
    }

    TempDir dir_;
    Path path_ = dir_ / "manifest.xml";
};

TEST_F(Vorn2Test, SignedFilesOfBothSizesVerifyAndHandBackTheContent)
{
    const std::string content = "<manifest>\n  <file path=\"a\"/>\n</manifest>\n";
    for (const GostPrivateKey* key : {&Key256(), &Key512()}) {
        const Path file = Sign(content, *key);
        const std::size_t width = key->Curve().Width();
        EXPECT_EQ(ReadFile(file).size(), content.size() + 1 + 8 + 2 * width + 4 + 8);

        const auto tracer = zel::intrusive_ptr<test::RecordingTracer>(new test::RecordingTracer(1000));
        const Gost2012 gost(tracer);
        const GostKeyBlobs blobs = BlobsOf({&Key256(), &Key512()});
        Blob verified;
        gost.VerifySignature(file, blobs.keys256, blobs.keys512, true, verified);
        EXPECT_EQ(Text(verified), content);
        const std::vector<std::string> expected = {
            "Creating Gost2012 instance ...", "Gost2012 instance created",
            "Verifying Gost2012 signature of file " + file.string() + " ...",
            "Gost2012 signature of file " + file.string() + " is OK"};
        EXPECT_EQ(tracer->records, expected);

        Blob throughVerifier;
        Gost2012SignatureVerifier(nullptr, blobs).Verify(file, throughVerifier);
        EXPECT_EQ(throughVerifier, verified);
    }
}

TEST_F(Vorn2Test, EmptyContentIsSignedToo)
{
    Blob content;
    Gost2012SignatureVerifier(nullptr, BlobsOf({&Key256()})).Verify(Sign("", Key256()), content);
    EXPECT_TRUE(content.empty());
}

// Every single changed byte fails, with the code of the part it hit.
TEST_F(Vorn2Test, AnyChangedByteFails)
{
    const std::string content = "content of the manifest";
    const Blob signedFile = Bytes(ReadFile(Sign(content, Key256())));
    for (std::size_t i = 0; i < signedFile.size(); ++i) {
        Blob changed = signedFile;
        changed[i] ^= 0x01;
        const auto error = Failure(changed);
        ASSERT_TRUE(error.has_value()) << "byte " << i;
        const std::size_t offset = i - content.size();
        if (i < content.size() || (offset >= 9 && offset < 73)) {
            EXPECT_EQ(error->description, "Invalid signature: Object signed by "
                                          "\"sign-in-object\" has invalid signature");
        } else if (offset == 0) { // version 1 became 0
            EXPECT_EQ(error->description, "Unknown Gost version: Unknown Gost version");
        } else if (offset < 9) {
            EXPECT_EQ(error->code, kKeyNotFound) << "byte " << i;
        } else if (offset < 77) {
            // The length now points past the file, or at a content byte
            // that is no version.
            EXPECT_TRUE(error->code == kIncompleteSignature || error->code == kUnknownGostVersion)
                << "byte " << i;
        } else {
            EXPECT_EQ(error->description, "Can't add object hash to VORN parameters list: The "
                                          "signature of object signed by \"sign-in-object\" "
                                          "wasn't found");
        }
    }
}

TEST_F(Vorn2Test, RecordCodesAndMessages)
{
    Blob file = Bytes(ReadFile(Sign("abc", Key512())));
    // A key of the set of the other size does not count.
    Blob wrongVersion = file;
    wrongVersion[3] = kVorn2Version256;
    EXPECT_EQ(Failure(wrongVersion)->description,
              "Can't add object hash to VORN parameters list: Signature buffer contains incomplete "
              "signature");
    Blob unknown = file;
    unknown[3] = 3;
    EXPECT_EQ(Failure(unknown)->code, kUnknownGostVersion);

    // Cut anywhere and the trailer is gone; cut and trailer put back, the
    // record is incomplete or its length points elsewhere.
    for (std::size_t size = 0; size < file.size(); ++size) {
        Blob cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_TRUE(Failure(cut).has_value());
        if (size + 8 < file.size()) {
            Blob withTrailer = cut;
            withTrailer.insert(withTrailer.end(), kVorn2Trailer.begin(), kVorn2Trailer.end());
            const auto failure = Failure(withTrailer);
            ASSERT_TRUE(failure.has_value()) << size;
        }
    }
    EXPECT_EQ(Failure(Blob(kVorn2Trailer.begin(), kVorn2Trailer.end()))->description,
              "Can't add object hash to VORN parameters list: Signature buffer contains incomplete "
              "signature");
    EXPECT_EQ(Failure({})->description,
              "Can't add object hash to VORN parameters list: The signature of object signed by "
              "\"sign-in-object\" wasn't found");
    // A length larger than the file.
    Blob huge = file;
    huge[huge.size() - 12] = 0xFF;
    EXPECT_EQ(Failure(huge)->code, kIncompleteSignature);
}

TEST_F(Vorn2Test, KeyOutsideTheSetIsNotFound)
{
    const GostPrivateKey other = GenerateGostKey(256, "A");
    Blob content;
    const Path file = Sign("abc", other);
    try {
        Gost2012SignatureVerifier(nullptr, BlobsOf({&Key256(), &Key512()})).Verify(file, content);
        FAIL() << "verified with a key outside the set";
    } catch (const vorn::Exception& error) {
        EXPECT_EQ(error.GetCode(), kKeyNotFound);
        EXPECT_EQ(error.GetDescription(),
                  "Can't prepare registry set: Key for operation couldn't be found");
    }
    EXPECT_TRUE(content.empty());
}

TEST_F(Vorn2Test, MissingFileAndDetachedFormAreRefused)
{
    const Gost2012 gost;
    const GostKeyBlobs blobs = BlobsOf({&Key256()});
    Blob content;
    try {
        gost.VerifySignature(dir_ / "absent.xml", blobs.keys256, blobs.keys512, true, content);
        FAIL();
    } catch (const vorn::Exception& error) {
        EXPECT_EQ(error.GetDescription(), "Can't add object hash to VORN parameters list: The file "
                                          "for operation couldn't be opened");
    }
    EXPECT_THROW(gost.VerifySignature(Sign("abc", Key256()), blobs.keys256, blobs.keys512, false,
                                      content),
                 vorn::Exception);
}

TEST_F(Vorn2Test, KeyBlobsMustHoldWellFormedKeysOfTheirSize)
{
    const GostKeyBlobs blobs = BlobsOf({&Key256(), &Key512()});
    const std::string message = "Can't register keys in VORN parameters list: Some parameters of "
                                "function call are invalid. In most cases - pointers to buffer and "
                                "sizes are 0";
    auto refused = [&](const Blob& keys1, const Blob& keys2) {
        try {
            GostKeySet keys(keys1, keys2);
        } catch (const vorn::Exception& error) {
            return error.GetDescription() == message;
        }
        return false;
    };
    EXPECT_TRUE(refused(blobs.keys512, {}));
    EXPECT_TRUE(refused({}, blobs.keys256));
    Blob truncated = blobs.keys256;
    truncated.pop_back();
    EXPECT_TRUE(refused(truncated, {}));
    Blob trailing = blobs.keys256;
    trailing.push_back(0x30);
    EXPECT_TRUE(refused(trailing, {}));
    Blob offCurve = blobs.keys256;
    offCurve.back() ^= 0x01;
    EXPECT_TRUE(refused(offCurve, {}));

    Blob twice = blobs.keys256;
    twice.insert(twice.end(), blobs.keys256.begin(), blobs.keys256.end());
    EXPECT_EQ(GostKeySet(twice, blobs.keys512).Size(), 3u);
    EXPECT_EQ(GostKeySet({}, {}).Size(), 0u);
}

TEST_F(Vorn2Test, CompiledInSetsAreDistinctAndMatchTheDemoKeys)
{
    const GostKeyBlobs regular = CompiledInGostKeys(true);
    const GostKeyBlobs alternative = CompiledInGostKeys(false);
    EXPECT_EQ(GostKeySet(regular.keys256, regular.keys512).Size(), 2u);
    EXPECT_EQ(GostKeySet(alternative.keys256, alternative.keys512).Size(), 2u);
    EXPECT_NE(regular.keys256, alternative.keys256);
    EXPECT_NE(regular.keys512, alternative.keys512);

    // The demo private keys sign what the default build trusts.
    for (const char* size : {"256", "512"}) {
        const GostPrivateKey key = LoadGostPrivateKey(
            ReadFile(Path(ICT_SOURCE_DIR) / "pki/demo/regular" / (std::string("gost") + size + ".key")));
        const Path file = Sign("demo", key);
        Blob content;
        Gost2012SignatureVerifier(nullptr, true).Verify(file, content);
        EXPECT_EQ(Text(content), "demo");
        EXPECT_THROW(Gost2012SignatureVerifier(nullptr, false).Verify(file, content),
                     vorn::Exception);
    }
}

TEST_F(Vorn2Test, PrivateKeysRoundTripThroughPem)
{
    for (const GostPrivateKey* key : {&Key256(), &Key512()}) {
        const GostPrivateKey loaded = LoadGostPrivateKey(GostPrivateKeyToPem(*key));
        EXPECT_EQ(loaded.PublicKey().Id(), key->PublicKey().Id());
        EXPECT_EQ(BN_cmp(&loaded.Secret(), &key->Secret()), 0);
    }
    for (const char* bad : {"", "-----BEGIN PRIVATE KEY-----\nMAA=\n-----END PRIVATE KEY-----\n"}) {
        EXPECT_THROW(LoadGostPrivateKey(bad), integrity_check_tool::Exception);
    }
    EXPECT_THROW(GenerateGostKey(256, "E"), integrity_check_tool::Exception);
    EXPECT_THROW(GenerateGostKey(512, "D"), integrity_check_tool::Exception);
    EXPECT_THROW(GenerateGostKey(384, "A"), integrity_check_tool::Exception);
    for (const char* set : {"A", "B", "C", "D"}) {
        EXPECT_EQ(GenerateGostKey(256, set).Curve().KeyBits(), 256u);
    }
}

TEST_F(Vorn2Test, StripRemovesOnlyAWellFormedSignature)
{
    Blob file = Bytes(ReadFile(Sign("payload", Key512())));
    EXPECT_TRUE(HasVorn2Signature(file));
    EXPECT_TRUE(StripVorn2Signature(file));
    EXPECT_EQ(Text(file), "payload");
    EXPECT_FALSE(HasVorn2Signature(file));
    EXPECT_FALSE(StripVorn2Signature(file));
    EXPECT_EQ(Text(file), "payload");

    Blob broken(kVorn2Trailer.begin(), kVorn2Trailer.end());
    EXPECT_THROW(StripVorn2Signature(broken), vorn::Exception);
}

} // namespace
} // namespace integrity_check_tool::vorn
