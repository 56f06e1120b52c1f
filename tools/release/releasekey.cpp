/*
 * Loads an Ed25519 private key through OpenSSL, then derives the raw public key from it and signs
 * messages with it. load checks the key type once, which is what lets the other two methods use
 * fixed buffers of 32 and 64 bytes. Copies of a ReleaseKey share one OpenSSL handle, freed with
 * the last of them.
 */
#include "tools/release/releasekey.h"

#include "tools/release/releaseerror.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>

namespace tarnvel::release {

Result<ReleaseKey> ReleaseKey::load(const std::string& pemPath)
{
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(pemPath.c_str(), "rb"), std::fclose);
    if (!file)
        return makeError(ReleaseError::NoKey, "cannot read the private key", pemPath);
    // With no callback given, OpenSSL asks for the passphrase on the terminal when the PEM file is
    // encrypted.
    EVP_PKEY* raw = PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr);
    if (!raw)
        return makeError(ReleaseError::BadKey, "not a PEM private key", pemPath);
    ReleaseKey key;
    // Takes ownership before the type is tested, so that the early return for another kind of key
    // frees it as well.
    key.m_key.reset(raw, EVP_PKEY_free);
    if (EVP_PKEY_get_id(raw) != EVP_PKEY_ED25519)
        return makeError(ReleaseError::BadKey, "not an Ed25519 key", pemPath);
    return key;
}

std::string ReleaseKey::publicKey() const
{
    std::string out(32, '\0');
    std::size_t length = out.size();
    if (EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(out.data()), &length) != 1)
        return {};
    out.resize(length);
    return out;
}

Result<std::string> ReleaseKey::sign(std::string_view message) const
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // No digest is named: Ed25519 does its own hashing, and OpenSSL refuses to set it up with one.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) != 1)
        return makeError(ReleaseError::Sign, "cannot set up the signature");
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    // Ed25519 is signed in one call over the whole message; OpenSSL has no update and final steps
    // for it.
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
            reinterpret_cast<const unsigned char*>(message.data()), message.size())
        != 1)
        return makeError(ReleaseError::Sign, "signing failed");
    signature.resize(length);
    return signature;
}

} // namespace tarnvel::release
