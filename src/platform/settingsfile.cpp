#include "platform/settingsfile.h"

#include "core/settings/inidocument.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QSaveFile>

#include <algorithm>
#include <optional>

namespace tarnvel::platform {

namespace {

Result<settings::IniDocument> readDocument(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return settings::IniDocument::parse({});
    if (!file.open(QIODevice::ReadOnly))
        return makeError("settings-unreadable", "settings file cannot be read", path.toStdString());
    const QByteArray text = file.readAll();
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
    if (!doc)
        return settings::Settings {};
    settings::Settings s
        = settings::fromValues([&](std::string_view section, std::string_view key) { return doc->value(section, key); });
    auto hash = m_protector.readStored(s.password);
    s.passwordUnreadable = !hash;
    s.password = hash ? std::move(*hash) : std::string();
    return s;
}

Result<void> SettingsFile::write(const std::vector<settings::IniEntry>& entries)
{
    QMutexLocker lock(&m_mutex);
    auto doc = readDocument(m_path);
    if (!doc)
        return doc.error();
    for (const auto& entry : entries)
        doc->set(entry.section, entry.key, entry.value);

    const std::string text = doc->text();
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return makeError("settings-unwritable", "settings file cannot be written", m_path.toStdString());
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        file.cancelWriting();
        return makeError("settings-unwritable", "settings file cannot be written", m_path.toStdString());
    }
    if (!file.commit())
        return makeError("settings-unwritable", "settings file cannot be replaced", m_path.toStdString());
    return {};
}

Result<void> SettingsFile::saveLogin(const settings::LoginKeys& keys)
{
    auto entries = settings::mysaveiniEntries(keys);
    std::optional<Error> protectError;
    if (keys.keepPassword) {
        std::erase_if(entries, [](const auto& e) { return e.key == "password"; });
    } else if (!keys.password.empty()) {
        const auto entry = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.key == "password"; });
        auto protectedHash = m_protector.protect(keys.password);
        if (protectedHash) {
            entry->value = std::move(*protectedHash);
        } else {
            protectError = protectedHash.error();
            entries.erase(entry);
        }
    }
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
