#include "sign_tool.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <lum/format.h>

namespace integrity_check_tool::test {
namespace {

// CR LF pairs catch a signature over canonicalised text instead of the bytes.
const std::string kContent =
    "<?xml version=\"1.0\"?>\r\n<manifest>\n  <file path=\"bin/agent\"/>\r\n</manifest>\n";

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class SigningTest : public ::testing::Test {
protected:
    SigningTest() { WriteFile(input_, kContent); }

    static std::vector<std::string> LumArguments(const std::string& type = "lum")
    {
        return {"--type",  type,
                "--key",   Demo("regular/leaf.key"),
                "--cert",  Demo("regular/leaf.pem"),
                "--chain", Demo("regular/inter.pem")};
    }

    /// Signs the input with `arguments` plus any `extra` ones.
    ProcessResult Sign(std::vector<std::string> arguments,
                       const std::vector<std::string>& extra = {}) const
    {
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(input_.string());
        return RunSign(arguments);
    }

    /// Whether stock OpenSSL accepts the signature of `parts` under the regular root.
    bool Verifies(const SignedParts& parts) const
    {
        WriteFile(dir_ / "content", parts.content);
        WriteFile(dir_ / "signature.der", parts.der);
        const ProcessResult result = RunOpenSsl(
            {"cms", "-verify", "-binary", "-inform", "DER", "-in",
             (dir_ / "signature.der").string(), "-content", (dir_ / "content").string(), "-CAfile",
             Demo("regular/root.pem"), "-purpose", "any", "-out", "/dev/null"});
        return result.exitStatus == 0;
    }

    /// OpenSSL's dump of the CMS structure of `parts`.
    std::string Print(const SignedParts& parts) const
    {
        WriteFile(dir_ / "signature.der", parts.der);
        return RunOpenSsl({"cms", "-cmsout", "-print", "-inform", "DER", "-in",
                           (dir_ / "signature.der").string()})
            .out;
    }

    SignedParts Parts(const Path& file) const
    {
        const auto parts = SplitSignedFile(ReadFile(file));
        EXPECT_TRUE(parts) << "no signature trailer in " << file;
        return parts.value_or(SignedParts{});
    }

    TempDir dir_;
    Path input_ = dir_ / "manifest.xml";
};

TEST_F(SigningTest, LumSignatureIsDetachedCmsAfterTheContent)
{
    const ProcessResult result = Sign(LumArguments());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "SUCCEEDED\n");

    const SignedParts parts = Parts(input_);
    EXPECT_EQ(parts.content, kContent);
    EXPECT_TRUE(Verifies(parts));
    const std::string dump = Print(parts);
    EXPECT_TRUE(Contains(dump, "eContent: <ABSENT>")) << dump;
    EXPECT_TRUE(Contains(dump, "sha256")) << dump;
    EXPECT_TRUE(Contains(dump, "CN=Integrity Demo Regular Intermediate")) << "chain not carried";
    EXPECT_FALSE(Contains(dump, crypto::lum::FileNameAttributeOid()));
}

TEST_F(SigningTest, DigestOptionChoosesTheDigest)
{
    ASSERT_EQ(Sign(LumArguments(), {"--digest", "sha512"}).exitStatus, 0);
    const SignedParts parts = Parts(input_);
    EXPECT_TRUE(Verifies(parts));
    const std::string dump = Print(parts);
    EXPECT_TRUE(Contains(dump, "sha512")) << dump;
    EXPECT_FALSE(Contains(dump, "sha256")) << dump;
}

TEST_F(SigningTest, FileNameAttributeNamesTheFileWritten)
{
    const Path output = dir_ / "sub" / "signed copy.xml";
    WriteFile(dir_ / "sub" / "placeholder", "");
    ASSERT_EQ(Sign(LumArguments("lum-with-filename"), {"--output", output.string()}).exitStatus, 0);
    EXPECT_EQ(ReadFile(input_), kContent) << "--output must leave FILE alone";
    const SignedParts copy = Parts(output);
    EXPECT_TRUE(Verifies(copy));
    const std::string dump = Print(copy);
    EXPECT_TRUE(Contains(dump, crypto::lum::FileNameAttributeOid())) << dump;
    EXPECT_TRUE(Contains(dump, "BMPSTRING:signed copy.xml")) << dump;

    ASSERT_EQ(Sign(LumArguments("lum-with-filename")).exitStatus, 0);
    EXPECT_TRUE(Contains(Print(Parts(input_)), "BMPSTRING:manifest.xml"));
}

TEST_F(SigningTest, SecondSignatureIsRefusedUnlessReplaced)
{
    ASSERT_EQ(Sign(LumArguments()).exitStatus, 0);
    const std::string signedOnce = ReadFile(input_);

    const ProcessResult again = Sign(LumArguments());
    EXPECT_EQ(again.exitStatus, 1);
    EXPECT_TRUE(Contains(again.err, "already has a lum signature; use --replace")) << again.err;
    EXPECT_EQ(ReadFile(input_), signedOnce);

    ASSERT_EQ(Sign(LumArguments("lum-with-filename"), {"--replace"}).exitStatus, 0);
    const SignedParts parts = Parts(input_);
    EXPECT_EQ(parts.content, kContent) << "the old signature must be gone";
    EXPECT_TRUE(Verifies(parts));
}

TEST_F(SigningTest, FailuresLeaveTheInputAndWriteNothing)
{
    WriteFile(dir_ / "garbage.key",
              "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    const std::string missing = (dir_ / "missing.xml").string();
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--type", "lum", "--key", Demo("alternative/leaf.key"), "--cert",
          Demo("regular/leaf.pem"), input_.string()},
         "does not match certificate"},
        {{"--type", "lum", "--key", Demo("regular/inter.key"), "--cert", Demo("regular/inter.pem"),
          input_.string()},
         "lacks the codeSigning extended key usage"},
        {{"--type", "lum", "--key", (dir_ / "garbage.key").string(), "--cert",
          Demo("regular/leaf.pem"), input_.string()},
         "Can't read private key"},
        {{"--type", "lum", "--key", Demo("regular/leaf.key"), "--cert", Demo("regular/leaf.pem"),
          "--chain", missing, input_.string()},
         "missing.xml is not a regular file"},
        {{"--type", "lum", "--key", Demo("regular/leaf.key"), "--cert", Demo("regular/leaf.pem"),
          "--output", (dir_ / "out.xml").string(), missing},
         "missing.xml is not a regular file"},
        {{"--type", "lum", "--key", Demo("regular/leaf.key"), "--cert", Demo("regular/leaf.pem"),
          "--output", (dir_ / "out.xml").string(), dir_.path().string()},
         "is not a regular file"},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.message);
        const ProcessResult result = RunSign(failure.arguments);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(Contains(result.err, failure.message)) << result.err;
        EXPECT_TRUE(result.err.ends_with("FAILED\n")) << result.err;
        EXPECT_EQ(ReadFile(input_), kContent);
        EXPECT_EQ(ListDirectory(dir_.path()),
                  (std::vector<std::string>{"garbage.key", "manifest.xml"}));
    }
}

TEST_F(SigningTest, TrailersThatCannotBeStrippedAreKept)
{
    const std::string vorn2 = kContent + std::string("\x00VORN2SG", 8);
    const std::string oversized = kContent + std::string("\x7F\xFF\xFF\xFF\x00LUMSIG\x01", 12);
    const std::string notCms =
        kContent + "not a CMS structure" + std::string("\x00\x00\x00\x13\x00LUMSIG\x01", 12);
    const struct {
        std::string file;
        std::vector<std::string> extra;
        std::string message;
    } cases[] = {
        {vorn2, {}, "already has a vorn2 signature"},
        {vorn2, {"--replace"}, "ends in a malformed vorn2 signature"},
        {oversized, {"--replace"}, "ends in a malformed lum signature"},
        {notCms, {"--replace"}, "ends in a malformed lum signature"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.message);
        WriteFile(input_, refused.file);
        const ProcessResult result = Sign(LumArguments(), refused.extra);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(Contains(result.err, refused.message)) << result.err;
        EXPECT_EQ(ReadFile(input_), refused.file);
    }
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
    const SignedParts parts = Parts(made);
    EXPECT_EQ(parts.content, kContent);
    EXPECT_TRUE(Verifies(parts));

    // The tool recognises it as a well-formed signature it can replace.
    const ProcessResult replaced =
        RunSign({"--type", "lum", "--key", Demo("regular/leaf.key"), "--cert",
                 Demo("regular/leaf.pem"), "--replace", made.string()});
    ASSERT_EQ(replaced.exitStatus, 0) << replaced.err;
    EXPECT_EQ(Parts(made).content, kContent);
}

} // namespace
} // namespace integrity_check_tool::test
