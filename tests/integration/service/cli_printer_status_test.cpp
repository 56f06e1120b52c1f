// telvarix-cli printer-status against a label printer on a loopback port.

#include "tests/support/tsplresponder.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

#ifndef TELVARIX_CLI
// Used only if the build sets no path; a bare name makes QProcess search PATH.
#define TELVARIX_CLI "telvarix-cli"
#endif

namespace {

using tarnvel::testsupport::TsplResponder;

struct Outcome {
    int exitCode = -1;
    std::string out;
};

// Joins stdout and then stderr, so a case can look for its words without knowing which stream
// carried them.
Outcome printerStatus(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(TELVARIX_CLI), QStringList { QStringLiteral("printer-status") } + args);
    // EXPECT, not ASSERT: gtest's fatal checks need a function returning void.
    EXPECT_TRUE(process.waitForFinished(20000));
    return { process.exitCode(), process.readAllStandardOutput().toStdString() + process.readAllStandardError().toStdString() };
}

} // namespace

// Support staff read the printer's state in words; scripts read the exit code.
TEST(PrinterStatusCli, TellsTheStateInWordsAndByExitCode)
{
    TsplResponder ready('\x00'), paperOut('\x04'), open('\x01');
    // Only the port number outlives the inner block; the "switched off" case dials it after its
    // responder is destroyed.
    int refused;
    {
        TsplResponder gone('\x00');
        refused = gone.port;
    }
    const auto at = [](int port) { return QStringLiteral("tspl://127.0.0.1:%1").arg(port); };
    const struct {
        const char* name;
        QStringList args;
        // 0 is a ready printer, 1 one that is reached but not ready or is offline, 2 a missing or
        // rejected address.
        int exitCode;
        const char* words;
    } cases[] = {
        { "ready", { at(ready.port) }, 0, "打印机就绪" },
        { "paper out", { at(paperOut.port) }, 1, "打印机缺纸" },
        { "cover open", { at(open.port) }, 1, "打印机盖未关" },
        { "switched off", { at(refused) }, 1, "打印机离线" },
        { "no address", {}, 2, "用法: telvarix-cli printer-status ADDRESS" },
        { "bad address", { QStringLiteral("tspl://127.0.0.1?dpi=150") }, 2, "dpi must be 203 or 300" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = printerStatus(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        // A substring match, so other output around the words does not matter.
        EXPECT_NE(outcome.out.find(c.words), std::string::npos) << outcome.out;
    }
}
