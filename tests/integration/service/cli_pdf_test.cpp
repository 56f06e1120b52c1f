// The headless runner's PDF output under a kill: a PDF file in the output folder is always whole.
#include "tests/integration/sandbox_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#ifndef TELVARIX_CLI
#define TELVARIX_CLI "telvarix-cli"
#endif

namespace {

using namespace tarnvel;
namespace fs = std::filesystem;

QProcessEnvironment headless(const QTemporaryDir& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    return env;
}

// Whether the process has a file open in `folder`: it is writing its output there.
bool writesInto(qint64 pid, const fs::path& folder)
{
    std::error_code ec;
    const std::string prefix = folder.string() + "/";
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const fs::path target = fs::read_symlink(fd.path(), ec);
        if (!ec && target.string().starts_with(prefix))
            return true;
    }
    return false;
}

// A PDF that was written to its end: the header, and the end-of-file mark in its last bytes.
bool wholePdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return bytes.startsWith("%PDF-") && bytes.right(32).contains("%%EOF");
}

#ifdef __linux__
// Catches PDF files left empty or cut off when the runner is killed while writing them (a
// station reads the folder as finished printouts). Each run is killed the moment it has a file
// open in the output folder; then no file there may be a PDF that is not whole, the job must
// still be queued, and a last run writes it whole, clearing what the killed runs left.
TEST(ServiceCliPdf, KilledWhileWritingLeavesNoPartialPdf)
{
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    QTemporaryDir dir;
    const QString station = dir.filePath(QStringLiteral("station"));
    ASSERT_TRUE(cloud.writeProgramFolder(station.toStdString()).ok());
    fs::copy_file(fs::path(TARNVEL_TEMPLATES_DIR) / "prt_1015.fr5", fs::path(station.toStdString()) / "prt_1015.fr5");
    // Thousands of labels, one a page: writing the file takes long enough to be killed in.
    sandbox::Fault many;
    many.action = "warebarprintlist";
    many.kind = sandbox::FaultKind::WrongType;
    many.member = "AMOUNT";
    many.value = 300;
    cloud.addFault(many);
    const auto job = cloud.enqueue(sandbox::JobRequest { .progid = 1015 });
    ASSERT_TRUE(job.ok()) << job.error().text();

    QProcess login;
    login.setProcessEnvironment(headless(dir));
    login.start(QStringLiteral(TELVARIX_CLI), { QStringLiteral("login"), QStringLiteral("--account"), QStringLiteral("DEMO"),
        QStringLiteral("--employee"), QStringLiteral("001"), QStringLiteral("--password-stdin"), QStringLiteral("--port"),
        QString::fromStdString(cloud.firstPrintPort()), QStringLiteral("--dir"), station });
    login.write("123456\n");
    login.closeWriteChannel();
    ASSERT_TRUE(login.waitForFinished(60000));
    ASSERT_EQ(login.exitCode(), 0) << login.readAll().toStdString();

    const QString pdfs = dir.filePath(QStringLiteral("pdf"));
    const fs::path pdfFolder = fs::weakly_canonical(fs::path(pdfs.toStdString()));
    const QStringList runArgs { QStringLiteral("run"), QStringLiteral("--once"), QStringLiteral("--pdf-dir"), pdfs,
        QStringLiteral("--dir"), station };
    int killedWhileWriting = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        QProcess run;
        run.setProcessEnvironment(headless(dir));
        run.start(QStringLiteral(TELVARIX_CLI), runArgs);
        ASSERT_TRUE(run.waitForStarted(10000));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        bool seen = false;
        while (!seen && run.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline) {
            seen = writesInto(run.processId(), pdfFolder);
            if (!seen)
                QThread::usleep(200);
        }
        run.kill();
        run.waitForFinished(30000);
        killedWhileWriting += seen && run.exitStatus() == QProcess::CrashExit ? 1 : 0;
        for (const QString& name : QDir(pdfs).entryList({ QStringLiteral("*.pdf") }, QDir::Files))
            EXPECT_TRUE(wholePdf(QDir(pdfs).filePath(name))) << name.toStdString() << " is not a whole PDF";
        if (run.exitStatus() == QProcess::CrashExit) {
            const auto queue = cloud.queue();
            EXPECT_EQ(queue.size(), 1u) << "a killed run acknowledged the job";
        }
        // The next run may number its file on; that is fine, only whole files count.
    }
    EXPECT_GT(killedWhileWriting, 0) << "no run was killed while its file was being written";

    QProcess last;
    last.setProcessEnvironment(headless(dir));
    last.start(QStringLiteral(TELVARIX_CLI), runArgs);
    ASSERT_TRUE(last.waitForFinished(300000));
    EXPECT_EQ(last.exitCode(), 0) << last.readAllStandardOutput().toStdString();
    const QStringList left = QDir(pdfs).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-prt_1015-job\\d+\\.pdf$")).match(left.first()).hasMatch())
        << left.first().toStdString();
    EXPECT_TRUE(wholePdf(QDir(pdfs).filePath(left.first())));
    EXPECT_TRUE(cloud.queue().empty()) << "the printed job was not acknowledged";
}
#endif

} // namespace
