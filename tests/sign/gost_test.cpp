#include "sign_tool.h"
#include "support/temp_dir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

// GOST ("vorn2") signing and key generation. The signatures themselves are
// verified by the checker in the end-to-end tests; here the layout, the
// replacement of old signatures and the key files.

namespace integrity_check_tool::test {
namespace {

const std::string kContent = "<manifest>\r\n  <file path=\"bin/agent\"/>\n</manifest>\n";
const std::string kTrailer("\x00VORN2SG", 8);

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

/// A vorn2-signed file cut apart independently of the program's own code.
struct GostParts {
    std::string content;
    int version = 0;
    std::string keyId;
    std::size_t signatureSize = 0;
};

std::optional<GostParts> SplitGostFile(const std::string& file)
{
    if (file.size() < 12 || file.compare(file.size() - 8, 8, kTrailer) != 0) {
        return std::nullopt;
    }
    std::size_t length = 0;
    for (std::size_t i = file.size() - 12; i < file.size() - 8; ++i) {
        length = length << 8 | static_cast<unsigned char>(file[i]);
    }
    if (length < 13 || length > file.size() - 8) {
        return std::nullopt;
    }
    const std::size_t start = file.size() - 8 - length;
    return GostParts{file.substr(0, start), static_cast<unsigned char>(file[start]),
                     file.substr(start + 1, 8), length - 13};
}

class GostSigningTest : public ::testing::Test {
protected:
    GostSigningTest() { WriteFile(input_, kContent); }

    ProcessResult SignWith(const std::string& key, const std::vector<std::string>& extra = {},
                           const std::string& type = "vorn2") const
    {
        std::vector<std::string> arguments{"--type", type, "--key", key};
        if (type != "vorn2") {
            arguments.insert(arguments.end(), {"--cert", Demo("regular/leaf.pem")});
        }
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(input_.string());
        return RunSign(arguments);
    }

    GostParts Parts() const
    {
        const auto parts = SplitGostFile(ReadFile(input_));
        EXPECT_TRUE(parts) << "no vorn2 record in " << input_;
        return parts.value_or(GostParts{});
    }

    static bool HasGostEngine() { return RunOpenSsl({"engine", "gost"}).exitStatus == 0; }

    TempDir dir_;
    Path input_ = dir_ / "manifest.xml";
};

TEST_F(GostSigningTest, RecordAndTrailerFollowTheContent)
{
    // Version 1 carries s || r of 2 * 32 bytes, version 2 of 2 * 64.
    const struct {
        const char* key;
        int version;
        std::size_t signatureSize;
    } keys[] = {{"regular/gost256.key", 1, 64}, {"regular/gost512.key", 2, 128}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.key);
        WriteFile(input_, kContent);
        const ProcessResult result = SignWith(Demo(key.key));
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, "SUCCEEDED\n");
        const GostParts first = Parts();
        EXPECT_EQ(first.content, kContent);
        EXPECT_EQ(first.version, key.version);
        EXPECT_EQ(first.signatureSize, key.signatureSize);

        // Signing again replaces the record: one signature, same key id,
        // a new random nonce.
        const std::string signedOnce = ReadFile(input_);
        ASSERT_EQ(SignWith(Demo(key.key), {"--replace"}).exitStatus, 0);
        const GostParts second = Parts();
        EXPECT_EQ(second.content, kContent);
        EXPECT_EQ(second.keyId, first.keyId);
        EXPECT_NE(ReadFile(input_), signedOnce);
    }
}

TEST_F(GostSigningTest, SignaturesOfTheOtherTypeAreReplaced)
{
    ASSERT_EQ(SignWith(Demo("regular/leaf.key"), {}, "lum").exitStatus, 0);
    const ProcessResult refused = SignWith(Demo("regular/gost256.key"));
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_TRUE(Contains(refused.err, "already has a lum signature")) << refused.err;

    ASSERT_EQ(SignWith(Demo("regular/gost256.key"), {"--replace"}).exitStatus, 0);
    EXPECT_EQ(Parts().content, kContent);
    const ProcessResult again = SignWith(Demo("regular/gost512.key"));
    EXPECT_TRUE(Contains(again.err, "already has a vorn2 signature; use --replace")) << again.err;

    ASSERT_EQ(SignWith(Demo("regular/leaf.key"), {"--replace"}, "lum").exitStatus, 0);
    const auto lum = SplitSignedFile(ReadFile(input_));
    ASSERT_TRUE(lum);
    EXPECT_EQ(lum->content, kContent) << "the vorn2 record must be gone";
}

TEST_F(GostSigningTest, BadKeysAndRecordsAreRefusedWithTheFileKept)
{
    const std::string signedFile = [this] {
        EXPECT_EQ(SignWith(Demo("regular/gost256.key")).exitStatus, 0);
        return ReadFile(input_);
    }();
    // The 77-byte record of a 256-bit key ends in its length, 00 00 00 4D.
    std::string unknownVersion = signedFile;
    unknownVersion[signedFile.size() - 8 - 77] = '\x07';
    std::string wrongLength = signedFile;
    wrongLength[signedFile.size() - 9] = '\x4E';
    const struct {
        std::string file;
        std::string key;
        std::string message;
    } cases[] = {
        {kContent, Demo("regular/leaf.key"), "Can't read private key from"},
        {kContent, Demo("regular/gost256.pub.pem"), "Invalid GOST private key"},
        {unknownVersion, Demo("regular/gost256.key"), "ends in a malformed vorn2 signature"},
        {wrongLength, Demo("regular/gost256.key"), "ends in a malformed vorn2 signature"},
        {kContent + kTrailer, Demo("regular/gost256.key"), "ends in a malformed vorn2 signature"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.message);
        WriteFile(input_, refused.file);
        const ProcessResult result = SignWith(refused.key, {"--replace"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(Contains(result.err, refused.message)) << result.err;
        EXPECT_EQ(ReadFile(input_), refused.file);
        EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"manifest.xml"});
    }
}

TEST_F(GostSigningTest, GeneratedKeyIsPrivateAndSigns)
{
    for (const auto& [type, paramSet, version] :
         {std::tuple{"gost256", "A", 1}, {"gost256", "D", 1}, {"gost512", "C", 2}}) {
        SCOPED_TRACE(std::string(type) + paramSet);
        const Path key = dir_ / (std::string(type) + paramSet + ".key");
        const Path pub = dir_ / (std::string(type) + paramSet + ".pub.pem");
        const ProcessResult made = RunSign({"--gen-key", type, "--paramset", paramSet, "--output",
                                            key.string(), "--pubout", pub.string()});
        ASSERT_EQ(made.exitStatus, 0) << made.err;
        EXPECT_EQ(made.out, "SUCCEEDED\n");
        EXPECT_EQ(boost::filesystem::status(key).permissions(),
                  boost::filesystem::owner_read | boost::filesystem::owner_write);
        EXPECT_TRUE(ReadFile(key).starts_with("-----BEGIN PRIVATE KEY-----\n"));
        EXPECT_TRUE(ReadFile(pub).starts_with("-----BEGIN PUBLIC KEY-----\n"));
        if (HasGostEngine()) {
            // Stock OpenSSL reads GOST keys only through the engine.
            const ProcessResult derived =
                RunOpenSsl({"pkey", "-engine", "gost", "-in", key.string(), "-pubout"});
            EXPECT_EQ(derived.out, ReadFile(pub)) << derived.err;
            EXPECT_EQ(
                RunOpenSsl({"pkey", "-engine", "gost", "-pubin", "-in", pub.string(), "-noout"})
                    .exitStatus,
                0);
        }
        WriteFile(input_, kContent);
        ASSERT_EQ(SignWith(key.string()).exitStatus, 0);
        EXPECT_EQ(Parts().version, version);
    }
}

TEST_F(GostSigningTest, KeyGenerationNeverOverwritesAndFailsCleanly)
{
    const Path key = dir_ / "release.key";
    WriteFile(key, "the only copy");
    const ProcessResult existing = RunSign({"--gen-key", "gost256", "--output", key.string(),
                                            "--pubout", (dir_ / "release.pub.pem").string()});
    EXPECT_EQ(existing.exitStatus, 1);
    EXPECT_TRUE(Contains(existing.err, "release.key already exists")) << existing.err;
    EXPECT_EQ(ReadFile(key), "the only copy");

    const ProcessResult badSet = RunSign(
        {"--gen-key", "gost512", "--paramset", "D", "--output", (dir_ / "new.key").string()});
    EXPECT_EQ(badSet.exitStatus, 1);
    EXPECT_TRUE(Contains(badSet.err, "Unknown GOST parameter set D")) << badSet.err;
    EXPECT_EQ(ListDirectory(dir_.path()),
              (std::vector<std::string>{"manifest.xml", "release.key"}));
}

} // namespace
} // namespace integrity_check_tool::test
