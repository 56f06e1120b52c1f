#pragma once

#include "core/common/result.h"

#include <QString>

namespace tarnvel::platform {

// The entry that starts the program when the user logs on: on Linux an XDG autostart desktop
// file "<name>.desktop" in the user's autostart folder, on Windows the value "<name>" under the
// current user's Run key. Both carry the executable's full path in double quotes.
class AutostartEntry {
public:
    // `name` is the entry's name ("telvarix"). `folder` overrides the autostart folder (tests);
    // empty means $XDG_CONFIG_HOME/autostart (or ~/.config/autostart). Unused on Windows.
    explicit AutostartEntry(QString name, QString folder = {});

    // Writes the entry for `executablePath`, replacing an earlier one.
    Result<void> enable(const QString& executablePath) const;
    // Removes the entry; an absent entry is no error.
    Result<void> disable() const;
    bool exists() const;

    // Where the entry lives: the desktop file, or the registry key and value name.
    QString location() const;

    // The Exec= value of a desktop entry for `executablePath`: the path quoted as a single
    // argument, with the escapes desktop entries require ("\"", "`", "$", "\\" inside quotes,
    // "%" doubled, and the backslashes of the string value itself doubled).
    static QString desktopExec(const QString& executablePath);

private:
    QString m_name;
    QString m_folder;
};

} // namespace tarnvel::platform
