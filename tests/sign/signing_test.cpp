#include "sign_tool.h"
#include "support/temp_dir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <lum/format.h>

// The signatures are verified by the checker in the end-to-end tests; here
// stock openssl reads what the tool writes, and the tool keeps or replaces
// what a file already carries.

namespace integrity_check_tool::test {
namespace {

// CR LF pairs catch a signature over canonicalised text instead of the bytes.
const std::string kContent =
    "<?xml version=\"1.0\"?>\r\n<manifest>\n  <file path=\"bin/agent\"/>\r\n</manifest>\n";
const std::string kVorn2Trailer("\x00VORN2SG", 8);

class SigningTest : public ::testing::Test {
protected:
    SigningTest() { WriteFile(input_, kContent); }

    static std::vector<std::string> Lum(const std::string& type = "lum")
    {
        return {"--type",  type,
                "--key",   Demo("regular/leaf.key"),
                "--cert",  Demo("regular/leaf.pem"),
                "--chain", Demo("regular/inter.pem")};
    }
    static std::vector<std::string> Vorn2(const std::string& key = "regular/gost256.key")
    {
        return {"--type", "vorn2", "--key", Demo(key)};
    }

    /// Signs the input with `arguments` plus any `extra` ones.
    ProcessResult Sign(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& extra = {}) const
    {
        return RunSign(Concat(Concat(arguments, extra), {input_.string()}));
    }

    /// The lum signature of `file`, checked by stock OpenSSL under the regular root.
    SignedParts VerifiedParts(const Path& file) const
    {
        const auto parts = SplitSignedFile(ReadFile(file));
        EXPECT_TRUE(parts) << "no signature trailer in " << file;
        WriteFile(dir_ / "content", parts ? parts->content : "");
        WriteFile(dir_ / "signature.der", parts ? parts->der : "");
        const ProcessResult verified = RunOpenSsl(
            {"cms", "-verify", "-binary", "-inform", "DER", "-in",
             (dir_ / "signature.der").string(), "-content", (dir_ / "content").string(), "-CAfile",
             Demo("regular/root.pem"), "-purpose", "any", "-out", "/dev/null"});
        EXPECT_EQ(verified.exitStatus, 0) << verified.err;
        return parts.value_or(SignedParts{});
    }

    /// OpenSSL's dump of the CMS structure last verified.
    std::string Dump() const
    {
        return RunOpenSsl({"cms", "-cmsout", "-print", "-inform", "DER", "-in",
                           (dir_ / "signature.der").string()})
            .out;
    }

    /// Expects the input to be the content and one vorn2 record of `signatureSize` bytes.
    void ExpectVorn2(char version, std::size_t signatureSize) const
    {
        const std::string file = ReadFile(input_);
        const std::size_t length = 1 + 8 + signatureSize + 4; // version, key id, s || r, length
        ASSERT_EQ(file.size(), kContent.size() + length + kVorn2Trailer.size());
        EXPECT_EQ(file.substr(0, kContent.size()), kContent);
        EXPECT_EQ(file[kContent.size()], version);
        EXPECT_EQ(file.substr(file.size() - 12),
                  std::string(3, '\0') + static_cast<char>(length) + kVorn2Trailer);
    }

    TempDir dir_;
    Path input_ = dir_ / "manifest.xml";
};

TEST_F(SigningTest, LumSignatureIsDetachedCmsThatOpensslVerifies)
{
    const Path copy = dir_ / "sub" / "signed copy.xml";
    WriteFile(dir_ / "sub" / "placeholder", "");
    const std::string oid = crypto::lum::FileNameAttributeOid();
    const struct {
        std::vector<std::string> arguments;
        Path output;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {Lum(),
         input_,
         {"eContent: <ABSENT>", "sha256", "CN=Integrity Demo Regular Intermediate"},
         {oid}},
        {Concat(Lum(), {"--digest", "sha512"}), input_, {"sha512"}, {"sha256"}},
        {Lum("lum-with-filename"), input_, {oid, "BMPSTRING:manifest.xml"}, {}},
        {Concat(Lum("lum-with-filename"), {"--output", copy.string()}),
         copy,
         {oid, "BMPSTRING:signed copy.xml"},
         {}},
    };
    for (const auto& signing : cases) {
        SCOPED_TRACE(signing.present.back());
        WriteFile(input_, kContent);
        const ProcessResult result = Sign(signing.arguments);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, "SUCCEEDED\n");
        EXPECT_EQ(VerifiedParts(signing.output).content, kContent);
        const std::string dump = Dump();
        for (const std::string& text : signing.present) {
            EXPECT_TRUE(Contains(dump, text)) << text << "\n" << dump;
        }
        for (const std::string& text : signing.absent) {
            EXPECT_FALSE(Contains(dump, text)) << text << "\n" << dump;
        }
    }
    EXPECT_EQ(ReadFile(input_), kContent) << "--output must leave FILE alone";
}

// Version 1 carries s || r of 2 * 32 bytes, version 2 of 2 * 64.
TEST_F(SigningTest, ReplaceSwapsTheOneSignatureForAnyOther)
{
    const ProcessResult first = Sign(Vorn2());
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(first.out, "SUCCEEDED\n");
    ExpectVorn2('\x01', 64);
    const std::string once = ReadFile(input_);
    ASSERT_EQ(Sign(Vorn2(), {"--replace"}).exitStatus, 0);
    ExpectVorn2('\x01', 64);
    const std::string twice = ReadFile(input_);
    EXPECT_EQ(twice.substr(0, kContent.size() + 9), once.substr(0, kContent.size() + 9))
        << "key id";
    EXPECT_NE(twice, once) << "a new random nonce";

    ASSERT_EQ(Sign(Lum(), {"--replace"}).exitStatus, 0);
    EXPECT_EQ(VerifiedParts(input_).content, kContent);
    ASSERT_EQ(Sign(Vorn2("regular/gost512.key"), {"--replace"}).exitStatus, 0);
    ExpectVorn2('\x02', 128);
    ASSERT_EQ(Sign(Lum("lum-with-filename"), {"--replace"}).exitStatus, 0);
    ASSERT_EQ(Sign(Lum(), {"--replace"}).exitStatus, 0);
    EXPECT_EQ(VerifiedParts(input_).content, kContent);
}

TEST_F(SigningTest, ExistingSignaturesAreKeptUnlessWellFormedAndReplaced)
{
    ASSERT_EQ(Sign(Lum()).exitStatus, 0);
    const std::string lumSigned = ReadFile(input_);
    WriteFile(input_, kContent);
    ASSERT_EQ(Sign(Vorn2()).exitStatus, 0);
    const std::string vorn2Signed = ReadFile(input_);
    // The 77-byte record of a 256-bit key ends in its length, 00 00 00 4D.
    std::string unknownVersion = vorn2Signed;
    unknownVersion[vorn2Signed.size() - 8 - 77] = '\x07';
    std::string wrongLength = vorn2Signed;
    wrongLength[vorn2Signed.size() - 9] = '\x4E';
    const std::string vorn2TrailerOnly = kContent + kVorn2Trailer;
    const std::string lumTooLong = kContent + std::string("\x7F\xFF\xFF\xFF\x00LUMSIG\x01", 12);
    const std::string lumNotCms =
        kContent + "not a CMS structure" + std::string("\x00\x00\x00\x13\x00LUMSIG\x01", 12);
    const std::vector<std::string> replace = {"--replace"};
    const struct {
        std::string file;
        std::vector<std::string> arguments;
        std::vector<std::string> extra;
        std::string message;
    } cases[] = {
        {lumSigned, Lum(), {}, "already has a lum signature; use --replace"},
        {lumSigned, Vorn2(), {}, "already has a lum signature"},
        {vorn2Signed,
         Vorn2("regular/gost512.key"),
         {},
         "already has a vorn2 signature; use --replace"},
        {vorn2TrailerOnly, Lum(), {}, "already has a vorn2 signature"},
        {unknownVersion, Vorn2(), replace, "ends in a malformed vorn2 signature"},
        {wrongLength, Vorn2(), replace, "ends in a malformed vorn2 signature"},
        {vorn2TrailerOnly, Vorn2(), replace, "ends in a malformed vorn2 signature"},
        {vorn2TrailerOnly, Lum(), replace, "ends in a malformed vorn2 signature"},
        {lumTooLong, Lum(), replace, "ends in a malformed lum signature"},
        {lumNotCms, Lum(), replace, "ends in a malformed lum signature"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.message);
        WriteFile(input_, refused.file);
        const ProcessResult result = Sign(refused.arguments, refused.extra);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(Contains(result.err, refused.message)) << result.err;
        EXPECT_EQ(ReadFile(input_), refused.file);
        EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"manifest.xml"});
    }
}

// That openssl reads the keys is checked with the key code itself.
TEST_F(SigningTest, GeneratedKeyIsPrivateAndSigns)
{
    const Path key = dir_ / "new.key";
    const Path pub = dir_ / "new.pub.pem";
    const ProcessResult made = RunSign({"--gen-key", "gost256", "--paramset", "D", "--output",
                                        key.string(), "--pubout", pub.string()});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    EXPECT_EQ(made.out, "SUCCEEDED\n");
    EXPECT_EQ(boost::filesystem::status(key).permissions(),
              boost::filesystem::owner_read | boost::filesystem::owner_write);
    EXPECT_TRUE(ReadFile(key).starts_with("-----BEGIN PRIVATE KEY-----\n"));
    EXPECT_TRUE(ReadFile(pub).starts_with("-----BEGIN PUBLIC KEY-----\n"));
    ASSERT_EQ(RunSign({"--type", "vorn2", "--key", key.string(), input_.string()}).exitStatus, 0);
    ExpectVorn2('\x01', 64);
}

// The stock-OpenSSL route the README describes, word for word.
constexpr const char* kOpenSslRecipe = R"sh(
openssl cms -sign -binary -in manifest.xml -signer leaf.pem -inkey leaf.key \
    -certfile inter.pem -outform DER -out manifest.p7s
len=$(wc -c < manifest.p7s)
be32=$(printf '\\%03o' $((len >> 24 & 255)) $((len >> 16 & 255)) $((len >> 8 & 255)) $((len & 255)))
{ cat manifest.xml manifest.p7s; printf "$be32"; printf '\000LUMSIG\001'; } > manifest.signed.xml
)sh";

TEST_F(SigningTest, StockOpenSslRecipeMakesTheSameLayout)
{
    for (const char* name : {"leaf.pem", "leaf.key", "inter.pem"}) {
        WriteFile(dir_ / name, ReadFile(Demo(std::string("regular/") + name)));
    }
    const ProcessResult recipe = RunHostProcess({"sh", "-c", kOpenSslRecipe}, dir_.path().string());
    ASSERT_EQ(recipe.exitStatus, 0) << recipe.err;
    const Path made = dir_ / "manifest.signed.xml";
    EXPECT_EQ(VerifiedParts(made).content, kContent);

    // The tool recognises it as a well-formed signature it can replace.
    const ProcessResult replaced =
        RunSign({"--type", "lum", "--key", Demo("regular/leaf.key"), "--cert",
                 Demo("regular/leaf.pem"), "--replace", made.string()});
    ASSERT_EQ(replaced.exitStatus, 0) << replaced.err;
    EXPECT_EQ(SplitSignedFile(ReadFile(made)).value_or(SignedParts{}).content, kContent);
}

} // namespace
} // namespace integrity_check_tool::test
