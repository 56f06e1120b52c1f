#include "platform/programfolder.h"

#include "core/common/coreerror.h"
#include "platform/platformerror.h"

#include "platform/wholefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#ifndef TARNVEL_SYSCONF_DIR
// A build may define another folder, but it must be a string literal, since systemPlaces() joins
// it to "/telvarix" at compile time.
#define TARNVEL_SYSCONF_DIR "/etc"
#endif

namespace tarnvel::platform {

namespace {

const QString DeployFileName = QStringLiteral("telvarix.deploy.ini");
const QString ManifestName = QStringLiteral("shipped-templates.txt");
// Templates are refused beyond this size when they are read, so none larger is shipped.
constexpr qint64 MaxTemplateBytes = 64LL * 1024 * 1024;

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool isFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

// "<sha256>  <name>" per line, as sha256sum writes it.
QSet<QString> readManifest(const QString& path)
{
    QByteArray bytes;
    QSet<QString> lines;
    // A true result is an error here. The empty set then makes provideShippedTemplates() keep each
    // existing template that differs from the shipped one.
    if (readWholeFile(path, 4 * 1024 * 1024, bytes))
        return lines;
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.insert(QString::fromUtf8(trimmed));
    }
    return lines;
}

// toHex() gives lowercase digits, so manifest lines must use lowercase too or the lookup misses
// them.
QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

Error fileError(const QString& what, const QString& path, const FileError& error)
{
    const ErrorCode code = error.fault == FileFault::DiskFull ? ErrorCode(CoreError::DiskFull) : PlatformError::TemplateCopy;
    return makeError(code, what.toStdString() + ": " + error.reason, path.toStdString());
}

} // namespace

SystemPlaces systemPlaces(const QString& executableFolder)
{
    SystemPlaces places;
    // cleanPath() resolves the ".." in the text: "/usr/bin" gives "/usr/bin/../share/telvarix" and
    // ends as "/usr/share/telvarix/".
    places.sharedFolder = withSlash(QDir::cleanPath(executableFolder + QStringLiteral("/../share/telvarix")));
    places.configFolder = withSlash(QStringLiteral(TARNVEL_SYSCONF_DIR "/telvarix"));
    return places;
}

QString userDataFolder()
{
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/telvarix"));
}

ProgramFolder locateProgramFolder(const QString& executableFolder, const SystemPlaces& system, const QString& dataFolder)
{
    ProgramFolder folder;
    folder.executableFolder = withSlash(executableFolder);
    folder.system = system;
    const bool packageLayout = !system.sharedFolder.isEmpty() && isFile(system.sharedFolder + ManifestName);
    folder.installed = packageLayout || !QFileInfo(folder.executableFolder).isWritable();
    folder.path = folder.installed ? withSlash(dataFolder) : folder.executableFolder;
    return folder;
}

ProgramFolder locateProgramFolder(const QString& executableFolder)
{
    return locateProgramFolder(executableFolder, systemPlaces(executableFolder), userDataFolder());
}

QString deployFilePath(const ProgramFolder& folder)
{
    const QString candidates[] = {
        folder.path,
        folder.system.configFolder,
        folder.system.sharedFolder,
        folder.executableFolder,
    };
    for (const QString& candidate : candidates) {
        // An empty candidate is skipped because withSlash() would turn it into "/" and the search
        // would look in the root folder.
        if (!candidate.isEmpty() && isFile(withSlash(candidate) + DeployFileName))
            return withSlash(candidate) + DeployFileName;
    }
    return folder.path + DeployFileName;
}

Result<TemplateCopy> provideShippedTemplates(const QString& sourceFolder, const QString& folder)
{
    const QDir source(sourceFolder);
    if (!QDir().mkpath(folder))
        return makeError(PlatformError::TemplateCopy, "cannot create the program folder", folder.toStdString());
    const QSet<QString> shipped = readManifest(source.filePath(ManifestName));

    TemplateCopy done;
    const QStringList names = source.entryList({ QStringLiteral("prt_*.fr5"), QStringLiteral("prth_*.fr5") },
        QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QByteArray bytes;
        if (const auto error = readWholeFile(source.filePath(name), MaxTemplateBytes, bytes))
            return fileError(QStringLiteral("cannot read a shipped template"), source.filePath(name), *error);
        const QString target = QDir(folder).filePath(name);
        if (QFileInfo::exists(target)) {
            QByteArray present;
            if (const auto error = readWholeFile(target, MaxTemplateBytes, present); error || present == bytes) {
                // Unreadable or too large: not a shipped version, so the operator's.
                if (error)
                    done.kept.append(name);
                continue;
            }
            if (!shipped.contains(sha256Hex(present) + QStringLiteral("  ") + name)) {
                done.kept.append(name);
                continue;
            }
        }
        if (const auto error = replaceWholeFile(target, bytes))
            return fileError(QStringLiteral("cannot write a template"), target, *error);
        done.copied.append(name);
    }
    return done;
}

Result<TemplateCopy> prepareProgramFolder(const ProgramFolder& folder)
{
    if (!folder.installed)
        return TemplateCopy {};
    // Without the manifest in the shared folder, locateProgramFolder() sets installed only because
    // the executable's folder cannot be written; the templates are then taken from beside the
    // executable.
    const QString source = isFile(folder.system.sharedFolder + ManifestName) ? folder.system.sharedFolder
                                                                              : folder.executableFolder;
    return provideShippedTemplates(source, folder.path);
}

} // namespace tarnvel::platform
