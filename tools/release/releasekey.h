#pragma once

#include "core/common/result.h"

#include <memory>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace tarnvel::release {

// The publisher's Ed25519 private key, read from a PEM file (PKCS#8, as
// "openssl genpkey -algorithm ed25519" writes it).
class ReleaseKey {
public:
    static Result<ReleaseKey> load(const std::string& pemPath);

    // The raw 32-byte public key, the value (in Base64) of [upgrade] public_key.
    std::string publicKey() const;
    // The raw 64-byte Ed25519 signature of `message`.
    Result<std::string> sign(std::string_view message) const;

private:
    std::shared_ptr<EVP_PKEY> m_key;
};

} // namespace tarnvel::release
