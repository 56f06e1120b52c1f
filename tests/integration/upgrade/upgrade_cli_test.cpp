/*
 * Runs the command-line client and the release tool as separate processes and judges them by exit
 * code, by output and by what the station's program reports when it is run afterwards. The long
 * test writes a deployment file with the key the release tool printed, publishes into the folder
 * the sandbox host serves, then runs the client against the station folder. Its steps build on one
 * another: the last publication and the last fault set are what the next client run meets.
 */
#include "tests/integration/upgrade/upgrade_support.h"
#include "tests/support/notonwindows.h"

#include <QProcess>

#ifndef TELVARIX_CLI
// A bare name is looked up through PATH when the build passes no full path.
#define TELVARIX_CLI "telvarix-cli"
#endif
#ifndef TARNVEL_RELEASE
#define TARNVEL_RELEASE "tarnvel-release"
#endif

namespace tarnvel::upgradetest {
namespace {

struct Outcome {
    // Stays -1 when the program did not start, ran out of time or crashed, so none of these can
    // pass for an expected code of 0 to 3.
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    Outcome result;
    // False when the program could not be started as well as after 60 s; both texts are then
    // empty, and the QProcess destructor kills a child still running.
    if (!process.waitForFinished(60000))
        return result;
    // exitCode() means something only after a normal exit.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The station's deployment file: the sandbox's upgrade host and the key the station trusts.
void writeDeploy(const UpgradeRig& rig, const std::string& publicKey)
{
    const std::string text = "[server]\napi_host=127.0.0.1\nupgrade_host=" + rig.host.hostAndPort()
        + "\n[protocol]\nsignature_salt=tv;Salt#015\nkey_prefix=kP re;7\nkey_suffix=sfx=End 10\n"
          "password_prefix=pw#Pre\ndevice_prefix=TarnvelDev-01\ncommon_suffix=C;s 5\n[upgrade]\npublic_key="
        + publicKey + "\n";
    // A fatal assertion needs a function returning void, and it leaves this helper only, not the
    // test that called it.
    ASSERT_TRUE(writeFile(rig.stationFile(QStringLiteral("telvarix.deploy.ini")), QByteArray::fromStdString(text)));
}

// Publishes with the release tool itself, as a publisher would.
void publishWithTool(const UpgradeRig& rig, const QString& version)
{
    const QString build = rig.dir.filePath(QStringLiteral("build"));
    // Also succeeds when the folder exists, as on the second publication of a test.
    QDir().mkpath(build);
    ASSERT_TRUE(writeFile(build + QStringLiteral("/telvarix"), programText(version.toStdString())));
    // The output folder is the one the host serves, so the signed files are on offer without a
    // copy step. The notes have two lines because the check's output is searched for the second
    // one.
    const Outcome signed_ = run(QStringLiteral(TARNVEL_RELEASE),
        { QStringLiteral("sign"), QStringLiteral("--key"), rig.keyPath("ours"), QStringLiteral("--version"), version,
            QStringLiteral("--notes"), QStringLiteral("第一行\n第二行"), QStringLiteral("--out"),
            QString::fromStdString(rig.host.folder()), build + QStringLiteral("/telvarix") });
    ASSERT_EQ(signed_.exitCode, 0) << signed_.err.toStdString();
}

// Catches the headless command installing what the window would refuse, exit codes that a
// service manager cannot act on, and a release tool whose key or file the stations reject.
TEST(UpgradeCli, ChecksInstallsAndRefusesWithExitCodes)
{
    TARNVEL_NOT_ON_WINDOWS("the upgrade rig's stand-in programs are shell scripts under Linux names; replacing telvarix.exe is not tested under Wine yet");
    UpgradeRig rig;
    const Outcome key = run(QStringLiteral(TARNVEL_RELEASE), { QStringLiteral("public-key"), QStringLiteral("--key"), rig.keyPath("ours") });
    ASSERT_EQ(key.exitCode, 0) << key.err.toStdString();
    // The tool derives the public key from the same key file it signs with; the trimming drops the
    // line end it prints.
    EXPECT_EQ(key.out.trimmed().toStdString(), rig.publicKey());
    writeDeploy(rig, key.out.trimmed().toStdString());
    const QString dir = rig.station();

    publishWithTool(rig, QStringLiteral("5.0.0.41"));
    Outcome r = run(QStringLiteral(TELVARIX_CLI), { QStringLiteral("upgrade"), QStringLiteral("--check"), QStringLiteral("--dir"), dir });
    // The client's codes differ by outcome: 0 for an update found or installed, 1 for a refused
    // update, 2 for a bad command line, 3 for nothing newer.
    EXPECT_EQ(r.exitCode, 3) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("没有更新的版本"))) << r.out.toStdString();

    publishWithTool(rig, QStringLiteral("5.0.0.42"));
    r = run(QStringLiteral(TELVARIX_CLI), { QStringLiteral("upgrade"), QStringLiteral("--check"), QStringLiteral("--dir"), dir });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("有新版本 5.0.0.42"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("  第二行"))) << r.out.toStdString();
    EXPECT_EQ(rig.runProgram(), QString::fromLatin1(Running)) << "--check installs nothing";

    ASSERT_TRUE(rig.host.setFault({ sandbox::UpgradeFaultKind::BadSignature, 0 }).ok());
    r = run(QStringLiteral(TELVARIX_CLI), { QStringLiteral("upgrade"), QStringLiteral("--dir"), dir });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("签名不对"))) << r.err.toStdString();
    EXPECT_EQ(rig.runProgram(), QString::fromLatin1(Running));

    ASSERT_TRUE(rig.host.setFault({ sandbox::UpgradeFaultKind::None, 0 }).ok());
    r = run(QStringLiteral(TELVARIX_CLI), { QStringLiteral("upgrade"), QStringLiteral("--dir"), dir });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("已安装 5.0.0.42"))) << r.out.toStdString();
    EXPECT_EQ(rig.runProgram(), QStringLiteral("5.0.0.42"));

    r = run(QStringLiteral(TELVARIX_CLI), { QStringLiteral("upgrade"), QStringLiteral("--bogus") });
    EXPECT_EQ(r.exitCode, 2);
}

// Catches the release tool publishing a file the stations must never take (a template).
TEST(UpgradeCli, ReleaseToolRefusesProtectedFiles)
{
    UpgradeRig rig;
    const QString templ = rig.dir.filePath(QStringLiteral("prt_1302.fr5"));
    ASSERT_TRUE(writeFile(templ, "template"));
    // The empty notes still take one argument, so --out is not read as their text.
    const Outcome r = run(QStringLiteral(TARNVEL_RELEASE),
        { QStringLiteral("sign"), QStringLiteral("--key"), rig.keyPath("ours"), QStringLiteral("--version"),
            QStringLiteral("5.0.0.42"), QStringLiteral("--notes"), QString(), QStringLiteral("--out"),
            rig.dir.filePath(QStringLiteral("out")), templ });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("prt_1302.fr5"))) << r.err.toStdString();
    // The information file is what announces a version, so a refused file must not leave one
    // behind.
    EXPECT_FALSE(QFile::exists(rig.dir.filePath(QStringLiteral("out/telvarix.inf"))));
}

} // namespace
} // namespace tarnvel::upgradetest
