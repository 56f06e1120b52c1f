#pragma once

#include "core/common/result.h"

#include <QString>

#include <string>
#include <string_view>

namespace tarnvel::platform {

// Protects the stored password hash for the current user, so that a copied settings file does
// not give the hash away. On Windows the system's data protection for the user; elsewhere
// AES-256-GCM under a random 32-byte key kept in a file readable by the user alone (0600, in a
// 0700 folder), created on the first protect. The protected form is Base64 on one line.
class PasswordProtector {
public:
    // `keyFile` overrides where the key lives (tests); empty means defaultKeyFile().
    explicit PasswordProtector(QString keyFile = {});

    // <the user's configuration folder>/tarnvel/telvarix.key
    static QString defaultKeyFile();

    Result<std::string> protect(std::string_view plain) const;
    Result<std::string> unprotect(std::string_view stored) const;
    // The stored value as the hash: unprotected, or the value itself when it does not unprotect
    // (a hash kept in the clear by an older version is read, and protected at the next write).
    std::string unprotectOrSelf(std::string_view stored) const;
    // The stored value as the hash, telling a hash kept in the clear (32 hexadecimal digits,
    // taken as it is) from a value that does not open (the key file is missing or damaged, the
    // value was protected for another user, or the value itself is damaged): the latter is an
    // error, so that nobody sends it as the hash or stores it again under a new key.
    Result<std::string> readStored(std::string_view stored) const;

    const QString& keyFile() const { return m_keyFile; }

private:
    Result<std::string> readKey() const;
    Result<std::string> readOrCreateKey() const;

    QString m_keyFile;
};

} // namespace tarnvel::platform
