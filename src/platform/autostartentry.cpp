#include "platform/autostartentry.h"

#include "platform/platformerror.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace tarnvel::platform {

namespace {

Error fileError(const QString& message, const QString& where)
{
    return makeError(PlatformError::Autostart, message.toStdString(), QDir::toNativeSeparators(where).toStdString());
}

#ifdef Q_OS_WIN
const QString RunKey = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");

Result<void> registryStatus(const QSettings& settings)
{
    if (settings.status() == QSettings::NoError)
        return {};
    return makeError(PlatformError::Autostart, "the registry refused the change", RunKey.toStdString());
}
#endif

} // namespace

AutostartEntry::AutostartEntry(QString name, QString folder)
    : m_name(std::move(name))
    , m_folder(std::move(folder))
{
    // An empty folder selects the usual one under the user's configuration; the registry versions
    // do not use it.
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/autostart");
}

QString AutostartEntry::location() const
{
#ifdef Q_OS_WIN
    return RunKey + QLatin1Char('\\') + m_name;
#else
    return m_folder + QLatin1Char('/') + m_name + QStringLiteral(".desktop");
#endif
}

// Works in two passes whose order matters: a$b becomes "a\$b" with its quotes, then "a\\$b". The
// second pass must also double the backslashes that the first one added.
QString AutostartEntry::desktopExec(const QString& executablePath)
{
    // Quoting rule of the Exec key first, then the escapes of a string value on top of it.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : executablePath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // A percent sign starts a field code in Exec, so a literal one is doubled.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');

    QString value;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else
            value += c;
    }
    return value;
}

#ifdef Q_OS_WIN

Result<void> AutostartEntry::enable(const QString& executablePath) const
{
    QSettings run(RunKey, QSettings::NativeFormat);
    // The quotes keep a path with spaces together as one program name.
    run.setValue(m_name, QLatin1Char('"') + QDir::toNativeSeparators(executablePath) + QLatin1Char('"'));
    run.sync();
    return registryStatus(run);
}

Result<void> AutostartEntry::disable() const
{
    QSettings run(RunKey, QSettings::NativeFormat);
    run.remove(m_name);
    run.sync();
    return registryStatus(run);
}

bool AutostartEntry::exists() const
{
    // Tells only that the name is present, not which program it points to.
    return QSettings(RunKey, QSettings::NativeFormat).contains(m_name);
}

#else

Result<void> AutostartEntry::enable(const QString& executablePath) const
{
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(m_folder))
        return fileError(QStringLiteral("cannot create the autostart folder"), m_folder);

    // Both values go into one arg() call: a "%1" or "%2" inside the name or path is then not
    // replaced in turn.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(m_name, desktopExec(executablePath));
    // Written aside and renamed over, so a failure never leaves half an entry behind.
    if (const auto failed = replaceWholeFile(location(), text.toUtf8()))
        return fileError(QString::fromStdString(failed->reason), location());
    return {};
}

Result<void> AutostartEntry::disable() const
{
    QFile file(location());
    // A missing file already counts as disabled.
    if (!file.exists() || file.remove())
        return {};
    return fileError(file.errorString().toLower(), location());
}

bool AutostartEntry::exists() const
{
    return QFile::exists(location());
}

#endif

} // namespace tarnvel::platform
