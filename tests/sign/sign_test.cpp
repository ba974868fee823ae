#include <algorithm>
#include <iterator>
#include <map>

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lum/format.h>
#include <openssl/x509.h>

#include "sign_tool.h"
#include "support/pki.h"
#include "support/process.h"
#include "support/temp_dir.h"

// The signatures are verified by the checker in the end-to-end tests; here
// stock openssl reads what the tool writes, the tool keeps or replaces what
// a file already carries, and every refusal changes nothing.

namespace integrity_check_tool::test {
namespace {

using ::testing::HasSubstr;

// CR LF pairs catch a signature over canonicalised text instead of the bytes.
const std::string kContent =
    "<?xml version=\"1.0\"?>\r\n<manifest>\n  <file path=\"bin/agent\"/>\r\n</manifest>\n";
const std::string kVorn2Trailer("\x00VORN2SG", 8);

Arguments Concat(Arguments front, const Arguments& back)
{
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

/// The serial number of a certificate, big-endian.
Blob SerialOf(const std::string& certificate)
{
    const auto parsed = pki::Certificate::FromPem(ReadFile(certificate));
    const ASN1_INTEGER* serial = X509_get0_serialNumber(parsed.get());
    return Blob(serial->data, serial->data + serial->length);
}

class SignToolTest : public ::testing::Test {
protected:
    SignToolTest() { WriteFile(input_, kContent); }

    static Arguments LumWith(const std::string& key, const std::string& cert,
                             const std::string& chain, const std::string& type = "lum")
    {
        return {"--type", type, "--key", key, "--cert", cert, "--chain", chain};
    }
    static Arguments Lum(const std::string& type = "lum")
    {
        return LumWith(Demo("regular/leaf.key"), Demo("regular/leaf.pem"),
                       Demo("regular/inter.pem"), type);
    }
    static Arguments Vorn2(const std::string& key = "regular/gost256.key")
    {
        return {"--type", "vorn2", "--key", Demo(key)};
    }

    /// Writes `text` to the scratch file `name`; its path.
    std::string Scratch(const std::string& name, const std::string& text) const
    {
        WriteFile(scratch_ / name, text);
        return (scratch_ / name).string();
    }

    /// The demo leaf's key, encrypted under "right horse"; its path.
    std::string EncryptedKey() const
    {
        const std::string key = (scratch_ / "encrypted.key").string();
        EXPECT_EQ(RunOpenSsl({"pkey", "-in", Demo("regular/leaf.key"), "-aes256", "-passout",
                              "pass:right horse", "-out", key})
                      .exitStatus,
                  0);
        return key;
    }

    /// Arguments signing with `key`, `leaf` and `chain`, written to own.key,
    /// own.pem and own-inter.pem.
    Arguments LumOf(const pki::Key& key, const pki::Certificate& leaf,
                    const pki::Certificate& chain) const
    {
        return LumWith(Scratch("own.key", key.ToPem()), Scratch("own.pem", leaf.ToPem()),
                       Scratch("own-inter.pem", chain.ToPem()));
    }

    /// Signs the input with `arguments`.
    ProcessResult Sign(const Arguments& arguments) const
    {
        return RunSign(Concat(arguments, {input_.string()}));
    }

    /// Makes a CRL of the demo root `root` (path without extension).
    static ProcessResult MakeCrl(const std::string& root, const Path& output,
                                 const Arguments& extra = {})
    {
        return RunSign(Concat({"--make-crl", "--ca-cert", Demo(root + ".pem"), "--ca-key",
                               Demo(root + ".key"), "--output", output.string()},
                              extra));
    }

    /// Expects `file` to be the content, a CMS signature and a trailer giving
    /// its length (read without the tool's layout code), and stock openssl
    /// to verify the signature under the regular root; openssl's dump of it.
    std::string VerifiedCms(const Path& file) const
    {
        const std::string bytes = ReadFile(file);
        const std::size_t length = bytes.size() - std::min(bytes.size(), kContent.size() + 12);
        std::string trailer;
        for (const int shift : {24, 16, 8, 0}) {
            trailer += static_cast<char>(length >> shift);
        }
        if (!bytes.starts_with(kContent) ||
            !bytes.ends_with(trailer + std::string("\0LUMSIG\1", 8))) {
            ADD_FAILURE() << "not the content with a lum signature: " << file;
            return {};
        }
        const std::string der = (scratch_ / "signature.der").string();
        WriteFile(der, bytes.substr(kContent.size(), length));
        WriteFile(scratch_ / "content", kContent);
        const ProcessResult verified =
            RunOpenSsl({"cms", "-verify", "-binary", "-inform", "DER", "-in", der, "-content",
                        (scratch_ / "content").string(), "-CAfile", Demo("regular/root.pem"),
                        "-purpose", "any", "-out", "/dev/null"});
        EXPECT_EQ(verified.exitStatus, 0) << verified.err;
        return RunOpenSsl({"cms", "-cmsout", "-print", "-inform", "DER", "-in", der}).out;
    }

    /// Expects the input to be the content and one vorn2 record of `version`.
    void ExpectVorn2(char version) const
    {
        const std::string file = ReadFile(input_);
        // version, key id, s || r of 2 * 32 or 2 * 64 bytes, length
        const std::size_t length = 1 + 8 + (version == '\x01' ? 64 : 128) + 4;
        ASSERT_EQ(file.size(), kContent.size() + length + kVorn2Trailer.size());
        EXPECT_TRUE(file.starts_with(kContent));
        EXPECT_EQ(file[kContent.size()], version);
        EXPECT_TRUE(
            file.ends_with(std::string(3, '\0') + static_cast<char>(length) + kVorn2Trailer));
    }

    TempDir dir_;      ///< what the tool sees
    TempDir scratch_;  ///< openssl's files
    Path input_ = dir_ / "manifest.xml";
};

TEST_F(SignToolTest, LumSignatureIsDetachedCmsThatOpensslVerifies)
{
    const Path copy = dir_ / "sub" / "signed copy.xml";
    boost::filesystem::create_directory(dir_ / "sub");
    const std::string oid = crypto::lum::FileNameAttributeOid();
    const struct {
        Arguments arguments;
        Path output;
        Arguments present;
        std::string absent;
    } cases[] = {
        {Lum(),
         input_,
         {"eContent: <ABSENT>", "sha256", "CN=Integrity Demo Regular Intermediate"},
         oid},
        {Concat(Lum(), {"--digest", "sha512"}), input_, {"sha512"}, "sha256"},
        {Lum("lum-with-filename"), input_, {oid, "BMPSTRING:manifest.xml"}, "sha512"},
        {Concat(Lum("lum-with-filename"), {"--output", copy.string()}),
         copy,
         {oid, "BMPSTRING:signed copy.xml"},
         "sha512"},
    };
    for (const auto& signing : cases) {
        SCOPED_TRACE(signing.present.back());
        WriteFile(input_, kContent);
        const ProcessResult result = Sign(signing.arguments);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, std::string(kVerifiedRegular) + "\nSUCCEEDED\n");
        const std::string dump = VerifiedCms(signing.output);
        for (const std::string& text : signing.present) {
            EXPECT_THAT(dump, HasSubstr(text));
        }
        EXPECT_THAT(dump, ::testing::Not(HasSubstr(signing.absent)));
    }
    EXPECT_EQ(ReadFile(input_), kContent) << "--output must leave FILE alone";
}

// Starting with a key of its own, private to its owner; that openssl reads
// the keys is checked with the key code itself.
TEST_F(SignToolTest, ReplaceSwapsTheOneSignatureForAnyOther)
{
    const Path key = scratch_ / "new.key";
    ASSERT_EQ(RunSign({"--gen-key", "gost256", "--paramset", "D", "--output", key.string(),
                       "--pubout", (scratch_ / "new.pub.pem").string()})
                  .exitStatus,
              0);
    EXPECT_EQ(boost::filesystem::status(key).permissions(),
              boost::filesystem::owner_read | boost::filesystem::owner_write);
    ASSERT_EQ(Sign({"--type", "vorn2", "--key", key.string()}).exitStatus, 0);
    ExpectVorn2('\x01');
    const std::string once = ReadFile(input_);
    ASSERT_EQ(Sign({"--type", "vorn2", "--key", key.string(), "--replace"}).exitStatus, 0);
    const std::string twice = ReadFile(input_);
    EXPECT_EQ(twice.substr(0, kContent.size() + 9), once.substr(0, kContent.size() + 9))
        << "key id";
    EXPECT_NE(twice, once) << "a new random nonce";

    for (const Arguments& step :
         {Lum(), Vorn2("regular/gost512.key"), Lum("lum-with-filename"), Lum()}) {
        ASSERT_EQ(Sign(Concat(step, {"--replace"})).exitStatus, 0) << step[1];
    }
    VerifiedCms(input_);
    ASSERT_EQ(Sign(Concat(Vorn2("regular/gost512.key"), {"--replace"})).exitStatus, 0);
    ExpectVorn2('\x02');
}

TEST_F(SignToolTest, CrlListsTheSerialsAndTheContainerFilesEachUnderItsRoot)
{
    const std::string crl = (dir_ / "crl.pem").string();
    ASSERT_EQ(
        MakeCrl("regular/root", crl, {"--revoke", "serial=0B0C", "--revoke", "0x0a", "--days", "7"})
            .exitStatus,
        0);
    const ProcessResult verified =
        RunOpenSsl({"crl", "-in", crl, "-CAfile", Demo("regular/root.pem"), "-noout", "-text"});
    EXPECT_THAT(verified.err + verified.out, HasSubstr("verify OK"));
    for (const std::string text : {"Version 2 (0x1)", "Serial Number: 0B0C", "Serial Number: 0A"}) {
        EXPECT_THAT(verified.out, HasSubstr(text));
    }
    // Due within 30 days: packed, with a warning.
    const std::string soon = (dir_ / "soon.rdb").string();
    const ProcessResult warned =
        RunSign({"--make-container", "--root", Demo("regular/root.pem"), "--output", soon, crl});
    EXPECT_EQ(warned.exitStatus, 0) << warned.err;
    EXPECT_THAT(warned.err, HasSubstr("Warning: CRL " + crl + " is due for its next update on "));
    EXPECT_TRUE(boost::filesystem::exists(soon));

    // The container takes DER roots, keeps the order of the CRLs given, and
    // needs none for a TSA root.
    ASSERT_EQ(MakeCrl("alternative/root", dir_ / "first.pem").exitStatus, 0);
    ASSERT_EQ(MakeCrl("alternative/root2", dir_ / "second.pem", {"--revoke", "01"}).exitStatus, 0);
    const Path container = dir_ / "lumcrl.rdb";
    const ProcessResult contained = RunSign(
        {"--make-container", "--root", Demo("alternative/root.pem"), "--root",
         Demo("alternative/root2.der"), "--root", Demo("alternative/tsa-root.pem"), "--output",
         container.string(), (dir_ / "second.pem").string(), (dir_ / "first.pem").string()});
    ASSERT_EQ(contained.exitStatus, 0) << contained.err;
    EXPECT_EQ(contained.err, "") << "no warning for the default 30 days";
    const std::string text = ReadFile(container);
    const Blob bytes(text.begin(), text.end());
    const auto databases = crypto::lum::ParseContainer(bytes);
    ASSERT_TRUE(databases);
    ASSERT_EQ(databases->size(), 2u);
    const auto& secondId = (*databases)[0].hierarchyId;
    EXPECT_EQ(Blob(secondId.begin(), secondId.end()), SerialOf(Demo("alternative/root2.pem")));
    const auto& firstId = (*databases)[1].hierarchyId;
    EXPECT_EQ(Blob(firstId.begin(), firstId.end()), SerialOf(Demo("alternative/root.pem")));
}

// What a signature verified under is said; a passphrase comes from a file;
// --debug trades the one line for the full diagnostic.
TEST_F(SignToolTest, SigningSaysWhichRootsTheSignatureVerifiesUnder)
{
    const pki::Hierarchy own = pki::Hierarchy::Make("Own", 800);
    const std::string ownRoot = Scratch("own-root.pem", own.root.ToPem());
    const struct {
        Arguments arguments;
        std::string verified;
    } cases[] = {
        {Concat(LumWith(EncryptedKey(), Demo("regular/leaf.pem"), Demo("regular/inter.pem")),
                {"--pass-file", Scratch("pass", "right horse\r\nnext line\n")}),
         kVerifiedRegular},
        {LumWith(Demo("alternative/leaf.key"), Demo("alternative/leaf.pem"),
                 Demo("alternative/inter.pem"), "lum-with-filename"),
         "Verified: chains to the compiled-in alternative roots (integrity_tester)"},
        {Concat(LumOf(own.leafKey, own.leaf, own.intermediate),
                {"--root", Demo("regular/root.pem"), "--root", ownRoot}),
         "Verified: chains to the root in " + ownRoot},
    };
    for (const auto& signing : cases) {
        SCOPED_TRACE(signing.verified);
        WriteFile(input_, kContent);
        const ProcessResult result = Sign(signing.arguments);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, signing.verified + "\nSUCCEEDED\n");
        EXPECT_NE(ReadFile(input_), kContent);
    }

    const ProcessResult bogus = RunSign({"--bogus"});
    EXPECT_EQ(
        bogus.err,
        "integrity_sign: unrecognised option '--bogus'\nTry 'integrity_sign --help'.\nFAILED\n");
    const ProcessResult debug = RunSign({"--bogus", "--debug"});
    EXPECT_THAT(debug.err, HasSubstr("Throw in function"));
    EXPECT_THAT(debug.err, HasSubstr("unrecognised option '--bogus'"));
    EXPECT_EQ(debug.exitStatus, 1);

    // A key no build trusts signs, with a warning naming where to list it.
    ASSERT_EQ(
        RunSign({"--gen-key", "gost512", "--output", (scratch_ / "gost.key").string()}).exitStatus,
        0);
    WriteFile(input_, kContent);
    const ProcessResult untrusted =
        Sign({"--type", "vorn2", "--key", (scratch_ / "gost.key").string()});
    EXPECT_EQ(untrusted.exitStatus, 0);
    EXPECT_THAT(untrusted.err, HasSubstr("WARNING: "));
    EXPECT_THAT(untrusted.err, HasSubstr("ICT_GOST_REGULAR_KEYS or ICT_GOST_ALTERNATIVE_KEYS"));
    EXPECT_EQ(Sign(Concat(Vorn2(), {"--replace"})).err, "") << "a compiled-in key";
}

// Every refusal names its reason, fails, and leaves the file and the
// directory as they were.
TEST_F(SignToolTest, CredentialsTheCheckerWouldRefuseAreNotUsed)
{
    // Which file holds the certificate at fault, and why.
    const std::map<std::string, std::pair<bool, std::string>> expected = {
        {"RSA-512 signer", {false, "its RSA key has 512 bits, fewer than 2048"}},
        {"P-224 signer", {false, "its EC key has 224 bits, fewer than 256"}},
        {"RSA-1024 intermediate", {true, "its RSA key has 1024 bits, fewer than 2048"}},
        {"ECDSA-SHA1 signer", {false, "it is signed with SHA1"}},
        {"RSA-MD5 signer", {false, "it is signed with MD5"}},
        {"SHA-1 intermediate", {true, "it is signed with SHA1"}},
        {"CA signer", {false, "it is a CA certificate (basicConstraints CA:TRUE)"}},
        {"serverAuth intermediate",
         {true, "its extended key usage allows neither codeSigning nor anyExtendedKeyUsage"}},
    };
    const auto signers = pki::PolicyBreakingSigners(pki::Hierarchy::Make("Policy", 100));
    ASSERT_EQ(signers.size(), expected.size());
    for (const pki::Signer& signer : signers) {
        SCOPED_TRACE(signer.name);
        const auto& [inChain, reason] = expected.at(signer.name);
        const ProcessResult result =
            Sign(LumOf(signer.key, signer.certificate, signer.chain.front()));
        EXPECT_EQ(result.exitStatus, 1);
        char subject[256];
        X509_NAME_oneline(
            X509_get_subject_name((inChain ? signer.chain.front() : signer.certificate).get()),
            subject, sizeof subject);
        EXPECT_THAT(result.err,
                    HasSubstr("Can't sign with certificate " + std::string(subject) + " from " +
                              (scratch_ / (inChain ? "own-inter.pem" : "own.pem")).string() + ": " +
                              reason + "\n"));
        EXPECT_EQ(ReadFile(input_), kContent);
        EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(dir_.path()), {}), 1);
    }
}

TEST_F(SignToolTest, RefusalsNameTheProblemAndChangeNothing)
{
    // Files already signed, well or badly.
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

    // CRLs for containers of the regular root: a second one and another root's.
    const auto crl = [this](const char* name) { return (scratch_ / name).string(); };
    ASSERT_EQ(MakeCrl("regular/root", crl("regular.pem")).exitStatus, 0);
    ASSERT_EQ(MakeCrl("regular/root", crl("again.pem")).exitStatus, 0);
    ASSERT_EQ(MakeCrl("alternative/root", crl("alternative.pem")).exitStatus, 0);
    const Arguments container = {"--make-container", "--root", Demo("regular/root.pem"), "--output",
                                 (dir_ / "lumcrl.rdb").string()};
    // CRLs the checker refuses: out of force, or signed with SHA-1.
    const pki::Hierarchy demo = pki::Hierarchy::Load(Demo("regular"));
    const auto dated = [&](const char* name, int thisUpdate, std::optional<int> nextUpdate,
                           const char* digest = "SHA256") {
        Scratch(name, pki::ToText(pki::MakeCrl(demo.root, demo.rootKey, {},
                                               {thisUpdate, nextUpdate, digest})));
        return Concat(container, {crl(name)});
    };

    // Signatures the checker would refuse: a leaf out of its validity, a
    // hierarchy of its own, an encrypted key without its passphrase.
    const auto dodgyLeaf = [&](const char* name, int notBefore, int notAfter) {
        pki::CertificateOptions options = pki::LeafOptions(name, 900 + notBefore);
        options.notBeforeDays = notBefore;
        options.notAfterDays = notAfter;
        const pki::Key leafKey = pki::Key::Generate();
        return Concat(
            LumWith(Scratch(name, leafKey.ToPem()),
                    Scratch(name + std::string(".pem"), demo.IssueLeaf(options, leafKey).ToPem()),
                    Demo("regular/inter.pem")),
            {input_.string()});
    };
    const pki::Hierarchy own = pki::Hierarchy::Make("Own", 700);
    const Arguments ownLeaf = LumOf(own.leafKey, own.leaf, own.intermediate);
    const Arguments encrypted =
        Concat(LumWith(EncryptedKey(), Demo("regular/leaf.pem"), Demo("regular/inter.pem")),
               {input_.string()});

    const std::string garbageKey = (dir_ / "garbage.key").string();
    WriteFile(garbageKey, "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    const std::string file = input_.string();
    const std::string fresh = (dir_ / "new").string();
    const std::string missing = (dir_ / "missing.xml").string();
    const std::string key = Demo("regular/leaf.key");
    const std::string cert = Demo("regular/leaf.pem");
    const Arguments lum = {"--type", "lum", "--key", key, "--cert", cert};
    const Arguments makeCrl = {"--make-crl", "--ca-cert", Demo("regular/root.pem"), "--output",
                               fresh};
    const Arguments replace = {"--replace", file};
    const struct {
        std::string message;
        Arguments arguments;
        std::string file = kContent;  ///< what the file to sign holds
    } cases[] = {
        {"Nothing to do", {}},
        {"Give exactly one FILE", lum},
        {"Option --cert is required with --type", {"--type", "lum", "--key", key, file}},
        {"Unknown signature type: rsa", {"--type", "rsa", "--key", key, file}},
        {"Unknown digest: md5", Concat(lum, {"--digest", "md5", file})},
        {"Give only one of", {"--type", "lum", "--make-crl"}},
        {"Option --revoke can't be used with --type", Concat(lum, {"--revoke", "01", file})},
        {"Option --cert can't be used with --type vorn2",
         {"--type", "vorn2", "--key", key, "--cert", cert, file}},
        {"unrecognised option '--bogus'", Concat(Lum(), {"--bogus", file})},
        // Signatures that would not verify.
        {"Refusing to sign " + file +
             ": the signature would not verify: IncompleteChain (no chain from the leaf "
             "\"CN=Integrity "
             "Demo Regular Code Signing,O=Integrity Demo\" to a compiled-in root; pass its "
             "intermediates with --chain",
         Concat(lum, {file})},
        {"would not verify: IncompleteChain",
         Concat(lum, {"--chain", Demo("alternative/inter.pem"), file})},
        {"would not verify: Expired (the leaf \"CN=Expired", dodgyLeaf("Expired", -30, -1)},
        {"would not verify: Expired (the leaf \"CN=Future", dodgyLeaf("Future", 2, 30)},
        {"would not verify: IncompleteChain", Concat(ownLeaf, {file})},
        {"to a root given with --root",
         Concat(ownLeaf, {"--root", Demo("regular/root.pem"), file})},
        {"wrong passphrase", Concat(encrypted, {"--pass-file", Scratch("wrong", "wrong horse\n")})},
        {"no terminal to ask for its passphrase", encrypted},
        // Keys and certificates that do not fit.
        {"does not match certificate",
         {"--type", "lum", "--key", Demo("alternative/leaf.key"), "--cert", cert, file}},
        {"lacks the codeSigning extended key usage",
         {"--type", "lum", "--key", Demo("regular/inter.key"), "--cert", Demo("regular/inter.pem"),
          file}},
        {"Can't read private key", {"--type", "lum", "--key", garbageKey, "--cert", cert, file}},
        {"Can't read private key from", {"--type", "vorn2", "--key", key, file}},
        {"Invalid GOST private key",
         {"--type", "vorn2", "--key", Demo("regular/gost256.pub.pem"), file}},
        // Inputs that are no regular file.
        {"missing.xml is not a regular file", Concat(lum, {"--chain", missing, file})},
        {"missing.xml is not a regular file", Concat(lum, {"--output", fresh, missing})},
        {"is not a regular file", Concat(lum, {"--output", fresh, dir_.path().string()})},
        // Signatures already there: kept unless well formed and replaced.
        {"already has a lum signature; use --replace", Concat(Lum(), {file}), lumSigned},
        {"already has a lum signature", Concat(Vorn2(), {file}), lumSigned},
        {"already has a vorn2 signature; use --replace",
         Concat(Vorn2("regular/gost512.key"), {file}), vorn2Signed},
        {"already has a vorn2 signature", Concat(Lum(), {file}), vorn2TrailerOnly},
        {"ends in a malformed vorn2 signature", Concat(Vorn2(), replace), unknownVersion},
        {"ends in a malformed vorn2 signature", Concat(Vorn2(), replace), wrongLength},
        {"ends in a malformed vorn2 signature", Concat(Lum(), replace), vorn2TrailerOnly},
        {"ends in a malformed lum signature", Concat(Lum(), replace), lumTooLong},
        {"ends in a malformed lum signature", Concat(Lum(), replace), lumNotCms},
        // CRLs and containers.
        {"Invalid number of days: 0",
         Concat(makeCrl, {"--ca-key", Demo("regular/root.key"), "--days", "0"})},
        {"Invalid serial number: 12xy",
         Concat(makeCrl, {"--ca-key", Demo("regular/root.key"), "--revoke", "12xy"})},
        {"does not match certificate", Concat(makeCrl, {"--ca-key", Demo("alternative/root.key")})},
        {"it is not a CA that may sign CRLs",
         {"--make-crl", "--ca-cert", cert, "--ca-key", key, "--output", fresh}},
        {"Root " + Demo("alternative/root.pem") + " (\"CN=Integrity Demo Alternative Root",
         Concat(container, {"--root", Demo("alternative/root.pem"), crl("regular.pem")})},
        {"Give at least one CRL", {"--make-container", "--root", cert, "--output", fresh}},
        {"CRL " + crl("alternative.pem") + " is not issued and signed",
         Concat(container, {crl("regular.pem"), crl("alternative.pem")})},
        {"are both for root", Concat(container, {crl("regular.pem"), crl("again.pem")})},
        {"CRL " + crl("stale.der") + " is out of date: its next update was due ",
         dated("stale.der", -40, -10)},
        {"CRL " + crl("future.der") + " is not yet valid: it is dated ",
         dated("future.der", 2, 30)},
        {"CRL " + crl("sha1.der") + " is signed with ecdsa-with-SHA1, which the checker refuses",
         dated("sha1.der", -1, 30, "SHA1")},
        {"CRL " + crl("endless.der") + " has no next update date",
         dated("endless.der", -1, std::nullopt)},
        // Key generation never overwrites.
        {"Unknown key type: rsa", {"--gen-key", "rsa", "--output", fresh}},
        {"Unknown GOST parameter set D",
         {"--gen-key", "gost512", "--paramset", "D", "--output", fresh}},
        {"manifest.xml already exists", {"--gen-key", "gost256", "--output", file}},
        {"--pubout must name another file",
         {"--gen-key", "gost256", "--output", fresh, "--pubout", fresh}},
        {"--gen-key takes no FILE", {"--gen-key", "gost256", "--output", fresh, file}},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.message);
        WriteFile(input_, refused.file);
        const ProcessResult result = RunSign(refused.arguments);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.err, HasSubstr(refused.message));
        EXPECT_TRUE(IsOneLineFailure(result.err)) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(ReadFile(input_), refused.file);
        EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(dir_.path()), {}), 2)
            << "only the file and the garbage key";
    }
}

}  // namespace
}  // namespace integrity_check_tool::test
