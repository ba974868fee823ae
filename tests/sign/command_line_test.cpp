#include "sign_tool.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace integrity_check_tool::test {
namespace {

TEST(SignCommandLineTest, HelpListsEveryForm)
{
    const ProcessResult result = RunSign({"--help"});
    EXPECT_EQ(result.exitStatus, 0);
    for (const char* form :
         {"integrity_sign --type lum|lum-with-filename|vorn2 --key KEY",
          "integrity_sign --make-crl --ca-cert", "integrity_sign --make-container --root",
          "integrity_sign --gen-key gost256|gost512 [--paramset A|B|C|D] --output KEY"}) {
        EXPECT_TRUE(Contains(result.out, form)) << form;
    }
    EXPECT_FALSE(Contains(result.out, "SUCCEEDED"));
    EXPECT_EQ(result.err, "");
}

// Every refusal names its reason, fails, and leaves the directory as it was.
TEST(SignCommandLineTest, RefusalsNameTheProblemAndWriteNothing)
{
    TempDir dir;
    const std::string file = (dir / "manifest.xml").string();
    WriteFile(file, "<manifest/>");
    const std::string garbageKey = (dir / "garbage.key").string();
    WriteFile(garbageKey, "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    const std::string fresh = (dir / "new").string();
    const std::string missing = (dir / "missing.xml").string();
    const std::string key = Demo("regular/leaf.key");
    const std::string cert = Demo("regular/leaf.pem");
    const std::vector<std::string> crl = {"--make-crl", "--ca-cert", Demo("regular/root.pem"),
                                          "--output", fresh};
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{}, "Nothing to do"},
        {{"--bogus"}, "unrecognised option '--bogus'"},
        {{"--type", "lum", "--key", key, "--cert", cert}, "Give exactly one FILE"},
        {{"--type", "lum", "--key", key, file}, "Option --cert is required with --type"},
        {{"--type", "rsa", "--key", key, file}, "Unknown signature type: rsa"},
        {{"--type", "lum", "--key", key, "--cert", cert, "--digest", "md5", file},
         "Unknown digest: md5"},
        {{"--type", "lum", "--make-crl"}, "Give only one of"},
        {{"--type", "lum", "--key", key, "--cert", cert, "--revoke", "01", file},
         "Option --revoke can't be used with --type"},
        {{"--make-container", "--root", cert, "--output", file}, "Give at least one CRL"},
        {{"--type", "vorn2", "--key", key, "--cert", cert, file},
         "Option --cert can't be used with --type vorn2"},
        {{"--type", "vorn2", "--key", key, "--digest", "sha256", file},
         "Option --digest can't be used with --type vorn2"},
        // Keys and certificates that do not fit.
        {{"--type", "lum", "--key", Demo("alternative/leaf.key"), "--cert", cert, file},
         "does not match certificate"},
        {{"--type", "lum", "--key", Demo("regular/inter.key"), "--cert", Demo("regular/inter.pem"),
          file},
         "lacks the codeSigning extended key usage"},
        {{"--type", "lum", "--key", garbageKey, "--cert", cert, file}, "Can't read private key"},
        {{"--type", "vorn2", "--key", key, file}, "Can't read private key from"},
        {{"--type", "vorn2", "--key", Demo("regular/gost256.pub.pem"), file},
         "Invalid GOST private key"},
        // Inputs that are no regular file.
        {{"--type", "lum", "--key", key, "--cert", cert, "--chain", missing, file},
         "missing.xml is not a regular file"},
        {{"--type", "lum", "--key", key, "--cert", cert, "--output", fresh, missing},
         "missing.xml is not a regular file"},
        {{"--type", "lum", "--key", key, "--cert", cert, "--output", fresh, dir.path().string()},
         "is not a regular file"},
        // CRLs.
        {Concat(crl, {"--ca-key", Demo("regular/root.key"), "--days", "0"}),
         "Invalid number of days: 0"},
        {Concat(crl, {"--ca-key", Demo("regular/root.key"), "--revoke", "12xy"}),
         "Invalid serial number: 12xy"},
        {Concat(crl, {"--ca-key", Demo("alternative/root.key")}), "does not match certificate"},
        // Key generation never overwrites.
        {{"--gen-key", "rsa", "--output", fresh}, "Unknown key type: rsa"},
        {{"--gen-key", "gost512", "--paramset", "D", "--output", fresh},
         "Unknown GOST parameter set D"},
        {{"--gen-key", "gost256", "--output", file}, "manifest.xml already exists"},
        {{"--gen-key", "gost256", "--output", fresh, "--pubout", fresh},
         "--pubout must name another file"},
        {{"--gen-key", "gost256", "--output", fresh, "--key", key},
         "Option --key can't be used with --gen-key"},
        {{"--gen-key", "gost256", "--output", fresh, file}, "--gen-key takes no FILE"},
    };
    for (const auto& usage : cases) {
        SCOPED_TRACE(usage.message);
        const ProcessResult result = RunSign(usage.arguments);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(Contains(result.err, usage.message)) << result.err;
        EXPECT_TRUE(result.err.ends_with("FAILED\n")) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(ReadFile(file), "<manifest/>");
        EXPECT_EQ(ListDirectory(dir.path()),
                  (std::vector<std::string>{"garbage.key", "manifest.xml"}));
    }
}

} // namespace
} // namespace integrity_check_tool::test
