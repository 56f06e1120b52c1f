/*
 * Reads and rewrites one ini file as a whole. load() parses the text and maps its values to a
 * Settings, while the save methods only build entries and pass them to write(), which reads the
 * file again, sets the keys and replaces it. load() and write() each lock the mutex, which is not
 * recursive, so a save method must not hold it when it calls write().
 */
#include "platform/settingsfile.h"

#include "core/common/coreerror.h"
#include "core/settings/inidocument.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QMutexLocker>

#include <algorithm>
#include <optional>

namespace tarnvel::platform {

namespace {

std::string nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdString();
}

Result<settings::IniDocument> readDocument(const QString& path)
{
    QByteArray text;
    if (const auto failed = readWholeFile(path, static_cast<qint64>(settings::MaxFileBytes), text)) {
        if (failed->fault == FileFault::TooLarge)
            return makeError(CoreError::SettingsTooLarge, "settings file is larger than 1 MB",
                nativePath(path));
        return makeError(CoreError::SettingsUnreadable, "settings file cannot be read: " + failed->reason,
            nativePath(path));
    }
    return settings::IniDocument::parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

} // namespace

SettingsFile::SettingsFile(QString path, const PasswordProtector& protector)
    : m_path(std::move(path))
    , m_protector(protector)
{
}

QString SettingsFile::pathIn(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("telvarix.ini"));
}

settings::Settings SettingsFile::load() const
{
    QMutexLocker lock(&m_mutex);
    const auto doc = readDocument(m_path);
    if (!doc) {
        settings::Settings defaults;
        // Only the size limit has a trouble of its own; every other error from readDocument() is
        // shown as Unreadable.
        defaults.trouble = doc.error().code == CoreError::SettingsTooLarge ? settings::FileTrouble::TooLarge
                                                                              : settings::FileTrouble::Unreadable;
        return defaults;
    }
    settings::Settings s
        = settings::fromValues([&](std::string_view section, std::string_view key) { return doc->value(section, key); });
    // When the stored form cannot be unprotected, the password is emptied so that the protected
    // text is not mistaken for the hash, and passwordUnreadable records the failure.
    auto hash = m_protector.readStored(s.password);
    s.passwordUnreadable = !hash;
    s.password = hash ? std::move(*hash) : std::string();
    return s;
}

Result<void> SettingsFile::write(const std::vector<settings::IniEntry>& entries)
{
    // Held from the read to the replacement: otherwise two threads could start from the same old
    // text and the later one would undo the other's keys.
    QMutexLocker lock(&m_mutex);
    // A file that could not be read is never replaced: the lines it holds would be lost.
    auto doc = readDocument(m_path);
    if (!doc)
        return doc.error();
    for (const auto& entry : entries)
        doc->set(entry.section, entry.key, entry.value);

    const std::string text = doc->text();
    if (const auto failed = replaceWholeFile(m_path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())))) {
        const bool full = failed->fault == FileFault::DiskFull;
        return makeError(full ? CoreError::SettingsDiskFull : CoreError::SettingsUnwritable,
            "settings file cannot be written: " + failed->reason, nativePath(m_path));
    }
    return {};
}

Result<void> SettingsFile::saveLogin(const settings::LoginKeys& keys)
{
    auto entries = settings::mysaveiniEntries(keys);
    std::optional<Error> protectError;
    if (keys.keepPassword) {
        // Without an entry write() does not touch the key, so the password in the file stays.
        std::erase_if(entries, [](const auto& e) { return e.key == "password"; });
    } else if (!keys.password.empty()) {
        const auto entry = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.key == "password"; });
        auto protectedHash = m_protector.protect(keys.password);
        if (protectedHash) {
            entry->value = std::move(*protectedHash);
        } else {
            // The error is only remembered here, so that the other login keys still reach the
            // file.
            protectError = protectedHash.error();
            entries.erase(entry);
        }
    }
    // A failed write is reported ahead of a protection error; the latter therefore means that the
    // other keys were saved.
    const auto written = write(entries);
    if (!written)
        return written;
    if (protectError)
        return *protectError;
    return {};
}

Result<void> SettingsFile::saveClose(const settings::CloseKeys& keys)
{
    return write(settings::closeEntries(keys));
}

Result<void> SettingsFile::saveKjqd(bool checked)
{
    return write({ settings::kjqdEntry(checked) });
}

} // namespace tarnvel::platform
