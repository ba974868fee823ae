#include "sign/vorn2_signer.h"

#include <algorithm>
#include <string_view>

#include <openssl/crypto.h>

#include "exception.h"
#include "sign/credentials.h"
#include "sign/messages.h"
#include "signature/gost_key_set.h"

namespace integrity_check_tool::sign {

namespace {

// Wipes a copy of key material however loading ends.
class WipedOnExit final {
public:
    explicit WipedOnExit(Blob& bytes) : bytes_(bytes) {}
    ~WipedOnExit() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    Blob& bytes_;
};

vorn::GostPrivateKey LoadKey(const Path& path)
{
    Blob pem = ReadCredentialFile(path);
    const WipedOnExit wiped(pem);
    static constexpr std::string_view kEncrypted = "-----BEGIN ENCRYPTED PRIVATE KEY-----";
    if (std::search(pem.begin(), pem.end(), kEncrypted.begin(), kEncrypted.end()) != pem.end()) {
        ICT_THROW(messages::kGostKeyEncrypted, path.string());
    }
    try {
        return vorn::LoadGostPrivateKey({reinterpret_cast<const char*>(pem.data()), pem.size()});
    } catch (const Exception& error) {
        // The loader only sees bytes: name the file.
        ICT_THROW(messages::kCantRead, "private key", path.string(), error.GetDescription());
    }
}

bool IsCompiledIn(const vorn::GostPublicKey& key)
{
    const std::uint8_t version = key.Curve().Width() == 32 ? 1 : 2;
    for (const bool regular : {true, false}) {
        const vorn::GostKeyBlobs blobs = vorn::CompiledInGostKeys(regular);
        const vorn::GostKeySet set(blobs.keys256, blobs.keys512);
        const vorn::GostPublicKey* known = set.Find(version, key.Id());
        if (known != nullptr && known->Coordinates() == key.Coordinates()) {
            return true;
        }
    }
    return false;
}

}  // namespace

Vorn2Signer::Vorn2Signer(const SignOptions& options) : key_(LoadKey(options.key)) {}

Blob Vorn2Signer::Sign(std::span<const std::uint8_t> content, const std::string& /*fileName*/) const
{
    return vorn::SignVorn2Record(content, key_);
}

ISigner::Verdict Vorn2Signer::Check(const Path& /*file*/, const Path& /*target*/,
                                    const Blob& /*signedFile*/) const
{
    if (IsCompiledIn(key_.PublicKey())) {
        return {};
    }
    return {{}, messages::kGostKeyNotCompiledIn};
}

}  // namespace integrity_check_tool::sign
