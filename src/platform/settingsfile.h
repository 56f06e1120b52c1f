#pragma once

#include "core/common/result.h"
#include "core/settings/settings.h"
#include "platform/passwordprotector.h"

#include <QMutex>
#include <QString>

#include <vector>

namespace tarnvel::platform {

// telvarix.ini in the program folder. Every write reads the file, changes its keys and replaces
// the whole file through a temporary file in the same folder, so that a crash or a kill during
// a write leaves the old file or the new one, never a part of either; so does a full disk, and
// the write then fails (CoreError::SettingsDiskFull). Keys and lines a write does not touch
// keep their values. A file beyond settings::MaxFileBytes is not read: it loads as the defaults
// and no write replaces it. Safe to use from several threads, one write at a time.
class SettingsFile {
public:
    SettingsFile(QString path, const PasswordProtector& protector);

    // `programFolder` + "telvarix.ini"
    static QString pathIn(const QString& programFolder);
    const QString& path() const { return m_path; }

    // A missing file or missing keys give the defaults; the password hash is unprotected. A file
    // that cannot be read, or is too large, gives the defaults with `trouble` saying why.
    settings::Settings load() const;

    // mysaveini: "epno", "accname", "password" (protected), "linkok", "hzfs", "printid", "sortfs".
    // When the hash cannot be protected, "password" keeps what the file had and the error is
    // returned after the other keys were written: the hash is never stored in the clear.
    Result<void> saveLogin(const settings::LoginKeys& keys);
    // Window close: "autolink", "Preview", "sizeprt", "barid", "refresh".
    Result<void> saveClose(const settings::CloseKeys& keys);
    // The autostart box: "kjqd" in section "Formtelvarif".
    Result<void> saveKjqd(bool checked);

    // Writes the entries in order, in one replacement of the file.
    Result<void> write(const std::vector<settings::IniEntry>& entries);

private:
    QString m_path;
    const PasswordProtector& m_protector;
    mutable QMutex m_mutex;
};

} // namespace tarnvel::platform
