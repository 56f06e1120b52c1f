/*
 * Carries an online upgrade through three separate calls: checkForUpdate fetches and verifies the
 * announcement, downloadUpdate puts the announced files beside the program under staged names, and
 * installUpdate renames them into place. The caller takes the UpgradeInfo out of the first call's
 * result and hands it to the other two, which do not verify its signature again. The staged files
 * in the program folder are the state those two share, so both must get the same info. A failure
 * comes back as a kind for the operator plus a technical detail.
 */
#include "platform/upgrade/upgrader.h"

#include "core/api/envelope.h"
#include "platform/platformerror.h"
#include "platform/upgrade/httpfetch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace tarnvel::upgrade {

namespace {

constexpr std::uint64_t MaxInfoBytes = 256 * 1024;
// Files of 10 MiB together thus need 11 MiB free before downloadUpdate starts.
constexpr qint64 SpareBytes = 1024 * 1024; // room left over after the new files

Failure failureOf(FailureKind kind, std::string detail)
{
    return Failure { kind, std::move(detail) };
}

std::string pathText(const QString& path)
{
    return path.toStdString();
}

// Plain concatenation: the folder must end with "/", or the folder's name and the file's name
// would run together.
QString installPath(const UpgradeSetup& setup, const UpdateFile& file)
{
    return setup.programFolder + QString::fromStdString(file.installName());
}

// Complete and SinkFailed are dealt with by downloadOne before it asks here. TooLarge becomes
// WrongSize because downloadOne sets the announced size as the limit.
FailureKind kindOfFetch(FetchEnd end)
{
    switch (end) {
    case FetchEnd::Unreachable: return FailureKind::Unreachable;
    case FetchEnd::Cancelled: return FailureKind::Cancelled;
    case FetchEnd::TooLarge: return FailureKind::WrongSize;
    case FetchEnd::HttpStatus:
    case FetchEnd::CutShort:
    case FetchEnd::SinkFailed:
    case FetchEnd::Complete: break;
    }
    return FailureKind::Interrupted;
}

// Qt reports a write that found no room as ResourceError; other errors count as a folder that
// cannot be written.
FailureKind kindOfFileError(const QFile& file)
{
    return file.error() == QFileDevice::ResourceError ? FailureKind::DiskFull : FailureKind::CannotWrite;
}

// Downloads one file into its staged name and checks it; the staged file is left for the caller
// to remove on failure.
std::optional<Failure> downloadOne(const UpgradeSetup& setup, const UpdateFile& file, std::uint64_t before,
    std::uint64_t total, const Progress& progress, const std::atomic<bool>* cancel)
{
    // Staged in the program folder itself, so that installUpdate needs only a rename there.
    // Truncate drops what an earlier attempt left under this name.
    const QString staged = setup.programFolder + stagedName(file.installName());
    QFile out(staged);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failureOf(kindOfFileError(out), pathText(staged) + ": " + out.errorString().toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashes the bytes on their way to the file, so the file need not be read a second time. A
    // short write returns false.
    const auto sink = [&](std::string_view bytes) {
        hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        return out.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    };
    // Turns the progress of one file into that of the whole update: with files of 300 and 700
    // bytes, half of the second reports 300 + 350 = 650 of 1000.
    const auto onProgress = [&](std::uint64_t received) {
        if (progress)
            progress(before + received, total);
    };
    FetchLimits limits;
    limits.maxBytes = file.size;
    const FetchResult fetched = httpGet(setup.hostUrl + "/" + file.path, limits, sink, onProgress, cancel);
    // QFile buffers its writes, so a full disk may show only when the last bytes are flushed. The
    // reason then lies in the file's error and not in the fetch result.
    if (fetched.end == FetchEnd::SinkFailed || (fetched.end == FetchEnd::Complete && !out.flush()))
        return failureOf(kindOfFileError(out), pathText(staged) + ": " + out.errorString().toStdString());
    if (fetched.end != FetchEnd::Complete)
        return failureOf(kindOfFetch(fetched.end), fetched.detail);
    out.close();
    if (out.error() != QFileDevice::NoError)
        return failureOf(kindOfFileError(out), pathText(staged) + ": " + out.errorString().toStdString());
    // Asked of the disk after the close, when no byte is left in a buffer. A body shorter than
    // announced is caught here; a longer one already met the limit.
    const auto size = static_cast<std::uint64_t>(QFileInfo(staged).size());
    if (size != file.size)
        return failureOf(FailureKind::WrongSize,
            file.path + ": " + std::to_string(size) + " bytes, announced " + std::to_string(file.size));
    // toHex gives lower-case digits, the same form the information file must use, so a plain
    // comparison is enough.
    if (hash.result().toHex().toStdString() != file.sha256)
        return failureOf(FailureKind::WrongHash, file.path + ": sha-256 " + hash.result().toHex().toStdString());
    return std::nullopt;
}

} // namespace

QString Failure::message() const
{
    switch (kind) {
    case FailureKind::NoKey:
        return QStringLiteral("没有配置升级公钥（telvarix.deploy.ini 的 [upgrade] public_key），不能在线升级。");
    case FailureKind::Unreachable:
        return QStringLiteral("无法连接升级服务器，请检查网络后再试。");
    case FailureKind::BadInfo:
        return QStringLiteral("升级服务器上的升级信息无法读取或格式不对，本次不升级。");
    case FailureKind::BadSignature:
        return QStringLiteral("升级信息的签名不对，不是来自本公司的发布，已拒绝升级。");
    case FailureKind::Interrupted:
        return QStringLiteral("下载中断，升级文件不完整，已删除。请稍后再试。");
    case FailureKind::WrongSize:
        return QStringLiteral("下载的文件大小与升级信息不符，已删除，本次不升级。");
    case FailureKind::WrongHash:
        return QStringLiteral("下载的文件校验不符（文件已损坏或被改动），已删除，本次不升级。");
    case FailureKind::DiskFull:
        return QStringLiteral("磁盘空间不足，无法保存升级文件。请清理磁盘后再试。");
    case FailureKind::CannotWrite:
        return QStringLiteral("程序目录无法写入，不能保存升级文件。");
    case FailureKind::CannotReplace:
        return QStringLiteral("无法替换程序文件，已恢复原来的版本。");
    case FailureKind::Cancelled:
        return QStringLiteral("升级已取消，继续使用当前版本。");
    case FailureKind::ManagedBySystem:
        return QStringLiteral("本程序是以系统软件包安装的，由系统的软件更新负责升级，不能在线升级。");
    }
    return {};
}

QString stagedName(const std::string& installName)
{
    return QString::fromStdString(installName) + QStringLiteral(".upgrade-new");
}

QString backupName(const std::string& installName)
{
    return QString::fromStdString(installName) + QStringLiteral(".bak");
}

CheckResult checkForUpdate(const UpgradeSetup& setup, const std::atomic<bool>* cancel)
{
    CheckResult result;
    // Fills in the failure and returns the result in one step; newer and info keep their defaults,
    // so a failed check offers no version.
    const auto fail = [&](FailureKind kind, std::string detail) {
        result.failed = true;
        result.failure = failureOf(kind, std::move(detail));
        return result;
    };
    if (setup.managedBySystem)
        return fail(FailureKind::ManagedBySystem, "the package manager owns " + setup.programFolder.toStdString());
    if (setup.publicKey.empty())
        return fail(FailureKind::NoKey, "[upgrade] public_key is empty");
    const auto key = api::base64Decode(setup.publicKey);
    if (!key || key->size() != 32)
        return fail(FailureKind::NoKey, "[upgrade] public_key is not a 32-byte key");

    std::string text;
    FetchLimits limits;
    limits.maxBytes = MaxInfoBytes;
    limits.totalTimeoutMs = 60000;
    const std::string url = setup.hostUrl + "/telvarix.inf";
    const FetchResult fetched = httpGet(url, limits, [&](std::string_view bytes) {
        text.append(bytes);
        return true;
    }, {}, cancel);
    // Here the host did answer, but not with a usable information file. Handled before
    // kindOfFetch, which would call these two Interrupted and WrongSize.
    if (fetched.end == FetchEnd::HttpStatus || fetched.end == FetchEnd::TooLarge)
        return fail(FailureKind::BadInfo, fetched.detail);
    if (fetched.end != FetchEnd::Complete)
        return fail(kindOfFetch(fetched.end), fetched.detail);

    const auto parsed = parseInfoFile(text);
    if (!parsed) {
        // A malformed file cannot be shown to be ours; a broken signature line is a bad signature.
        const bool signatureLine = parsed.error().code == platform::PlatformError::BadSignature;
        return fail(signatureLine ? FailureKind::BadSignature : FailureKind::BadInfo, url + ": " + parsed.error().text());
    }
    if (!verifySignature(*key, canonicalForm(parsed->info), parsed->signature))
        return fail(FailureKind::BadSignature, url + ": the signature does not match [upgrade] public_key");
    // Set only after the signature has matched. The same version as the running one gives newer =
    // false with failed = false: a completed check with nothing to install.
    result.info = parsed->info;
    result.newer = parsed->info.version > setup.running;
    return result;
}

namespace {

const QString RetiredMark = QStringLiteral(".retired-");

// Moves a backup that cannot be removed out of the way, under a name no other has.
void retire(const QString& backup)
{
    // Tries .retired-1 up to .retired-999. If none can be taken, the backup stays, and the rename
    // in installUpdate that needs its name fails and rolls back.
    for (int n = 1; n < 1000; ++n) {
        const QString aside = backup + RetiredMark + QString::number(n);
        if (!QFileInfo::exists(aside) && QFile::rename(backup, aside))
            return;
    }
}

} // namespace

int removeRetiredBackups(const QString& programFolder)
{
    int left = 0;
    const QDir folder(programFolder);
    // Matches names such as "telvarix.exe.bak.retired-2"; the plain "telvarix.exe.bak" of the last
    // upgrade is left alone.
    const QStringList names = folder.entryList({ QStringLiteral("*.bak") + RetiredMark + QLatin1Char('*') }, QDir::Files);
    for (const QString& name : names)
        if (!QFile::remove(folder.filePath(name)))
            ++left;
    return left;
}

// Goes by the announced names and ignores the result of each removal, so files that were never
// staged do no harm.
void removeStaged(const UpgradeSetup& setup, const UpgradeInfo& info)
{
    for (const UpdateFile& file : info.files)
        QFile::remove(setup.programFolder + stagedName(file.installName()));
}

std::optional<Failure> downloadUpdate(const UpgradeSetup& setup, const UpgradeInfo& info,
    const Progress& progress, const std::atomic<bool>* cancel)
{
    if (setup.managedBySystem)
        return failureOf(FailureKind::ManagedBySystem, "the package manager owns " + setup.programFolder.toStdString());
    std::uint64_t total = 0;
    for (const UpdateFile& file : info.files)
        total += file.size;
    // When the free space cannot be told, the download goes ahead, and a full disk then shows as a
    // write error.
    const QStorageInfo storage(setup.programFolder);
    if (storage.isValid() && storage.bytesAvailable() >= 0
        && static_cast<std::uint64_t>(storage.bytesAvailable()) < total + SpareBytes)
        return failureOf(FailureKind::DiskFull,
            std::to_string(storage.bytesAvailable()) + " bytes free, " + std::to_string(total) + " needed");

    std::uint64_t before = 0;
    for (const UpdateFile& file : info.files) {
        if (auto failure = downloadOne(setup, file, before, total, progress, cancel)) {
            // Takes away the files that were already complete too, so that no partial set is left
            // for installUpdate.
            removeStaged(setup, info);
            return failure;
        }
        before += file.size;
    }
    return std::nullopt;
}

std::optional<Failure> installUpdate(const UpgradeSetup& setup, const UpgradeInfo& info)
{
    if (setup.managedBySystem)
        return failureOf(FailureKind::ManagedBySystem, "the package manager owns " + setup.programFolder.toStdString());
    struct Swapped {
        QString target;
        QString backup; // empty when the file did not exist before
    };
    // Holds completed swaps only. If the third of three files fails, its own backup is put back on
    // the spot, then rollBack undoes the second and the first.
    std::vector<Swapped> done;
    removeRetiredBackups(setup.programFolder);
    const auto rollBack = [&](std::string detail) {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            // QFile::rename does not overwrite, so the new file must go before the backup can take
            // its name back. A file without a backup is new and is just removed.
            QFile::remove(it->target);
            if (!it->backup.isEmpty())
                QFile::rename(it->backup, it->target);
        }
        removeStaged(setup, info);
        return failureOf(FailureKind::CannotReplace, std::move(detail));
    };

    for (const UpdateFile& file : info.files) {
        const QString target = installPath(setup, file);
        const QString staged = setup.programFolder + stagedName(file.installName());
        const QFileInfo current(target);
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        Swapped step { target, {} };
        // exists() follows links, so a link whose target is gone reads as missing although it
        // still occupies the name.
        if (current.exists() || current.isSymLink()) {
            permissions = current.permissions();
            step.backup = setup.programFolder + backupName(file.installName());
            // The backup's name must be free, since the rename below fails on an existing file.
            if (QFileInfo(step.backup).isFile() && !QFile::remove(step.backup))
                retire(step.backup);
            if (!QFile::rename(target, step.backup))
                return rollBack(pathText(target) + ": cannot keep it as " + pathText(step.backup));
        }
        if (!QFile::rename(staged, target)) {
            // This step is not in done yet, so rollBack would not restore it.
            if (!step.backup.isEmpty())
                QFile::rename(step.backup, target);
            return rollBack(pathText(staged) + ": cannot take the name " + pathText(target));
        }
        done.push_back(step);
        QFile::setPermissions(target, permissions);
    }
    return std::nullopt;
}

} // namespace tarnvel::upgrade
