#include "platform/passwordprotector.h"

#include "platform/platformerror.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
#else
#include <openssl/evp.h>
#include <openssl/rand.h>
#endif

#include <memory>

namespace tarnvel::platform {

namespace {

QByteArray bytesOf(std::string_view s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::string stringOf(const QByteArray& b)
{
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

Result<QByteArray> decodeBase64(std::string_view stored)
{
    const auto decoded = QByteArray::fromBase64Encoding(bytesOf(stored), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return makeError(PlatformError::NotProtected, "value is not base64");
    return *decoded;
}

// Tests the form alone, in either letter case. A value from the OpenSSL protect() cannot match: it
// holds at least 12 + 16 = 28 bytes, which makes 40 Base64 characters, not 32.
bool isClearHash(std::string_view stored)
{
    return stored.size() == 32 && stored.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
}

// AES-256 takes a 32-byte key, and the key file holds exactly these raw bytes, with no header or
// line end.
constexpr int KeySize = 32;
#ifndef _WIN32
// Nonce and tag sizes fix the layout of stored values, so changing either makes the values already
// stored unreadable.
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
// Binds the protected value to its use: a value protected for something else does not open.
constexpr std::string_view Context = "telvarix.ini password";

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
#endif

} // namespace

// Settles the path only; no file is touched until a call needs the key.
PasswordProtector::PasswordProtector(QString keyFile)
    : m_keyFile(keyFile.isEmpty() ? defaultKeyFile() : std::move(keyFile))
{
}

QString PasswordProtector::defaultKeyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tarnvel/telvarix.key");
}

Result<std::string> PasswordProtector::readKey() const
{
    QFile file(m_keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(PlatformError::NoKey, "key file cannot be read", m_keyFile.toStdString());
    const QByteArray key = file.read(KeySize + 1);
    if (key.size() != KeySize)
        return makeError(PlatformError::BadKey, "key file does not hold a key", m_keyFile.toStdString());
    return stringOf(key);
}

Result<std::string> PasswordProtector::readOrCreateKey() const
{
    if (QFileInfo::exists(m_keyFile))
        return readKey();
#ifdef _WIN32
    return makeError(PlatformError::NoKey, "not used on this system");
#else
    const QFileInfo info(m_keyFile);
    QDir folder = info.absoluteDir();
    if (!folder.exists() && !folder.mkpath(QStringLiteral(".")))
        return makeError(PlatformError::NoKey, "key folder cannot be created", folder.path().toStdString());
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    unsigned char key[KeySize];
    if (RAND_bytes(key, KeySize) != 1)
        return makeError(PlatformError::NoKey, "no random bytes for a key");

    // Written under a temporary name with the final permissions from the start, then renamed
    // without replacing: when two processes race, both end up with the key that landed first.
    const QString temp = m_keyFile + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
            return makeError(PlatformError::NoKey, "key file cannot be written", temp.toStdString());
        const bool written = file.write(reinterpret_cast<const char*>(key), KeySize) == KeySize && file.flush();
        file.close();
        if (!written) {
            QFile::remove(temp);
            return makeError(PlatformError::NoKey, "key file cannot be written", temp.toStdString());
        }
    }
    const bool renamed = QFile::rename(temp, m_keyFile);
    QFile::remove(temp);
    if (!renamed && !QFileInfo::exists(m_keyFile))
        return makeError(PlatformError::NoKey, "key file cannot be written", m_keyFile.toStdString());
    return readKey();
#endif
}

#ifdef _WIN32

Result<std::string> PasswordProtector::protect(std::string_view plain) const
{
    QByteArray in = bytesOf(plain);
    DATA_BLOB input { static_cast<DWORD>(in.size()), reinterpret_cast<BYTE*>(in.data()) };
    DATA_BLOB output {};
    if (!CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
        return makeError(PlatformError::ProtectFailed, "data protection refused");
    const QByteArray out(reinterpret_cast<const char*>(output.pbData), static_cast<qsizetype>(output.cbData));
    LocalFree(output.pbData);
    return stringOf(out.toBase64());
}

Result<std::string> PasswordProtector::unprotect(std::string_view stored) const
{
    auto decoded = decodeBase64(stored);
    if (!decoded)
        return decoded.error();
    DATA_BLOB input { static_cast<DWORD>(decoded->size()), reinterpret_cast<BYTE*>(decoded->data()) };
    DATA_BLOB output {};
    if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
        return makeError(PlatformError::NotProtected, "value does not unprotect");
    std::string plain(reinterpret_cast<const char*>(output.pbData), output.cbData);
    LocalFree(output.pbData);
    return plain;
}

#else

Result<std::string> PasswordProtector::protect(std::string_view plain) const
{
    const auto key = readOrCreateKey();
    if (!key)
        return key.error();

    unsigned char nonce[NonceSize];
    if (RAND_bytes(nonce, NonceSize) != 1)
        return makeError(PlatformError::ProtectFailed, "no random bytes for a nonce");

    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray out(NonceSize + static_cast<qsizetype>(plain.size()) + TagSize, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    std::copy(nonce, nonce + NonceSize, bytes);
    int len = 0;
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key->data()), nonce) == 1
        && EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(Context.data()),
               static_cast<int>(Context.size())) == 1;
    int written = 0;
    ok = ok
        && EVP_EncryptUpdate(ctx.get(), bytes + NonceSize, &len, reinterpret_cast<const unsigned char*>(plain.data()),
               static_cast<int>(plain.size())) == 1;
    written = len;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), bytes + NonceSize + written, &len) == 1;
    ok = ok
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, bytes + NonceSize + plain.size()) == 1;
    if (!ok)
        return makeError(PlatformError::ProtectFailed, "encryption failed");
    return stringOf(out.toBase64());
}

Result<std::string> PasswordProtector::unprotect(std::string_view stored) const
{
    const auto decoded = decodeBase64(stored);
    if (!decoded)
        return decoded.error();
    if (decoded->size() < NonceSize + TagSize)
        return makeError(PlatformError::NotProtected, "value too short to be protected");
    const auto key = readKey();
    if (!key)
        return key.error();

    const auto* bytes = reinterpret_cast<const unsigned char*>(decoded->constData());
    const int cipherSize = static_cast<int>(decoded->size()) - NonceSize - TagSize;
    std::string plain(static_cast<std::size_t>(cipherSize), '\0');
    unsigned char tag[TagSize];
    std::copy(bytes + NonceSize + cipherSize, bytes + NonceSize + cipherSize + TagSize, tag);

    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key->data()), bytes) == 1
        && EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(Context.data()),
               static_cast<int>(Context.size())) == 1
        && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, bytes + NonceSize,
               cipherSize) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag) == 1;
    int last = 0;
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &last) == 1;
    if (!ok)
        return makeError(PlatformError::NotProtected, "value does not unprotect with this user's key");
    return plain;
}

#endif

Result<std::string> PasswordProtector::readStored(std::string_view stored) const
{
    if (stored.empty())
        return std::string();
    auto plain = unprotect(stored);
    if (plain)
        return plain;
    // Only the form of a hash in the clear (32 hexadecimal digits, what older versions stored)
    // is taken as it is. Anything else is a protected value that does not open, whole or
    // damaged: sent as the hash, the server would only answer that the password is wrong.
    if (isClearHash(stored))
        return std::string(stored);
    return makeError(PlatformError::PasswordUnreadable, "stored password does not unprotect: " + plain.error().message,
        m_keyFile.toStdString());
}

// Drops the error of unprotect(), so a caller cannot tell a clear hash from a protected value
// whose key is missing. Use readStored() where that difference matters.
std::string PasswordProtector::unprotectOrSelf(std::string_view stored) const
{
    if (stored.empty())
        return {};
    auto plain = unprotect(stored);
    return plain ? std::move(*plain) : std::string(stored);
}

} // namespace tarnvel::platform
