#include "app/activitylog.h"
#include "app/filesettingsstore.h"
#include "app/loginbar.h"
#include "app/optionsbar.h"
#include "app/radiorow.h"
#include "app/servicethread.h"
#include "app/systemmenu.h"
#include "sandboxwindow.h"
#include "tests/support/files.h"
#include "tests/support/smalldisk.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QSpinBox>

using tarnvel::testsupport::SandboxWindow;

namespace {

QString keyFileIn(const QString& runPath)
{
    return runPath + QStringLiteral("key/telvarix.key");
}

bool logHas(tarnvel::app::TFormtelvarif& w, const QString& text)
{
    for (const QString& line : w.log()->lines())
        if (line.contains(text))
            return true;
    return false;
}

// Which of the operator's choices can be changed right now.
struct Editable {
    bool account, employee, password, ports, options, spinner, design, upgrade, autostart, autolink;
};

Editable editable(tarnvel::app::TFormtelvarif& w)
{
    const auto* bar = w.loginBar();
    const auto* options = w.optionsBar();
    return { !bar->Editaccname->isReadOnly(), !bar->Editepno->isReadOnly(), !bar->editPassword->isReadOnly(),
        bar->ComboBoxPrint->isEnabled(),
        options->RzCheckBoxPreview->isEnabled() && options->RzCheckBoxSizeprt->isEnabled()
            && options->RzCheckBoxbarid->isEnabled() && options->RzRadioGrouphzfs->isEnabled()
            && options->RzRadioGroupSortfs->isEnabled(),
        options->RzSpinner1->isEnabled(), w.systemMenu()->designMenu->menuAction()->isEnabled(),
        w.systemMenu()->muLineupdate->isEnabled(), bar->CheckBox1->isEnabled(), bar->CheckBoxAutolink->isEnabled() };
}

void expectEditable(tarnvel::app::TFormtelvarif& w, bool choices, bool upgrade)
{
    const Editable e = editable(w);
    EXPECT_EQ(e.account, choices);
    EXPECT_EQ(e.employee, choices);
    EXPECT_EQ(e.password, choices);
    EXPECT_EQ(e.ports, choices);
    EXPECT_EQ(e.options, choices);
    EXPECT_EQ(e.spinner, choices);
    EXPECT_EQ(e.design, choices);
    EXPECT_EQ(e.upgrade, upgrade);
    // The start-up boxes stay usable in every state.
    EXPECT_TRUE(e.autostart);
    EXPECT_TRUE(e.autolink);
}

} // namespace

// Catches a failed login that leaves the button disabled, the controls frozen, the queue timer on,
// "linkok" at 1, or the failure unreported.
TEST(LoginFlowTest, FailedLoginsLeaveTheServiceIdleAndSayWhy)
{
    struct Case {
        const char* name;
        const char* account;
        const char* password;
        bool dropLogin; // the connection breaks on employelogin
        const char* line;
    };
    const Case cases[] = {
        { "unknown account", "NOSUCH", "123456", false, "注册账号NOSUCH无效！" },
        { "wrong password", "DEMO", "WRONG", false, "密码错误！" },
        { "network failure", "DEMO", "123456", true, "网络连接失败，请检查！" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SandboxWindow s;
        ASSERT_TRUE(s.cloud.ok()) << s.cloud.error();
        if (c.dropLogin)
            s.cloud.addFault({ .action = "employelogin", .kind = tarnvel::sandbox::FaultKind::Drop });
        auto& w = s.window();
        w.show();
        s.typeLogin(QString::fromUtf8(c.account), QStringLiteral("001"), QString::fromUtf8(c.password));
        s.click();
        ASSERT_TRUE(s.waitForLoginEnd());
        EXPECT_TRUE(logHas(w, QString::fromUtf8(c.line))) << w.log()->toPlainText().toStdString();
        EXPECT_EQ(w.loginBar()->BitBtnLogin->text(), QStringLiteral("启动"));
        EXPECT_FALSE(w.timer1().isActive());
        // "在线升级" stays off after an attempt until the next click or a stop.
        expectEditable(w, true, false);
        EXPECT_EQ(s.storedSettings().linkok, 0);
        // Nothing secret reaches the log.
        EXPECT_FALSE(w.log()->toPlainText().contains(QStringLiteral("ACCESSKEY\":\"")));
    }
}

// Catches a second look-up of an unchanged account, a print-port list loaded again, controls
// not frozen while running or not released by a stop, and a queue timer with the wrong interval.
TEST(LoginFlowTest, StartStopStartFreezesAndLooksTheAccountUpOnce)
{
    SandboxWindow s;
    ASSERT_TRUE(s.cloud.ok()) << s.cloud.error();
    auto& w = s.window();
    w.show();
    w.optionsBar()->RzSpinner1->setValue(7);
    s.typeLogin(QStringLiteral("demo"), QStringLiteral("001"), QStringLiteral("123456"));
    s.click();
    ASSERT_TRUE(s.waitForLoginEnd());
    // The stored print port "0" matches none: logged in, but the operator must choose.
    EXPECT_TRUE(logHas(w, QStringLiteral("请选择打印端口！"))) << w.log()->toPlainText().toStdString();
    QComboBox* ports = w.loginBar()->ComboBoxPrint;
    EXPECT_EQ(ports->count(), 25);
    EXPECT_EQ(ports->currentIndex(), -1);
    EXPECT_EQ(QApplication::focusWidget(), ports);
    EXPECT_EQ(w.loginBar()->BitBtnLogin->text(), QStringLiteral("启动"));

    ports->setCurrentIndex(2);
    const QString portName = ports->currentText();
    s.click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.loginState().running; }, 15000));
    EXPECT_EQ(w.loginBar()->BitBtnLogin->text(), QStringLiteral("停止"));
    EXPECT_TRUE(logHas(w, QStringLiteral("打印端口 ") + portName + QStringLiteral(" 准备完成...")));
    expectEditable(w, false, false);
    EXPECT_TRUE(w.timer1().isActive());
    EXPECT_EQ(w.timer1().interval(), 7000);
    EXPECT_EQ(s.storedSettings().linkok, 1);

    s.click(); // stop
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.loginState().running; }, 15000));
    EXPECT_EQ(w.loginBar()->BitBtnLogin->text(), QStringLiteral("启动"));
    expectEditable(w, true, true);
    EXPECT_FALSE(w.timer1().isActive());
    EXPECT_EQ(s.storedSettings().linkok, 1); // a stop does not touch it

    s.click(); // start again
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.loginState().running; }, 15000));
    EXPECT_EQ(s.cloud.journal("getaccregbyname").size(), 1u);
    EXPECT_EQ(s.cloud.journal("printsetlistx").size(), 3u);
    EXPECT_EQ(s.cloud.journal("employelogin").size(), 3u);
    EXPECT_EQ(ports->currentText(), portName);
}

// Catches an automatic connection that does not happen, does not hide the window, or happens
// again after the start-up sequence is over.
TEST(LoginFlowTest, AutomaticConnectionRunsOnceAndHidesTheWindow)
{
    SandboxWindow s([](const QString& runPath, tarnvel::testsupport::SandboxFixture& cloud) {
        tarnvel::testsupport::writeEarlierLogin(runPath, keyFileIn(runPath), cloud, { .autolink = true, .refresh = 30 });
    });
    ASSERT_TRUE(s.cloud.ok()) << s.cloud.error();
    auto& w = s.window();
    w.show();
    EXPECT_TRUE(w.pFirstbj());
    EXPECT_TRUE(w.timer2().isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.loginState().running; }, 15000)) << w.log()->toPlainText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible() || w.isMinimized(); }, 5000));
    EXPECT_FALSE(w.pFirstbj());
    EXPECT_EQ(w.loginBar()->ComboBoxPrint->currentIndex(), 0);
    EXPECT_EQ(w.timer1().interval(), 30000);

    // Restored from the tray: nothing is read again and no second login starts.
    w.muShowClick();
    EXPECT_FALSE(w.timer2().isActive());
    EXPECT_FALSE(QTest::qWaitFor([&] { return s.cloud.journal("employelogin").size() > 1; }, 700))
        << "a second login started";
    EXPECT_EQ(s.cloud.journal("employelogin").size(), 1u);
}

// Catches settings that do not survive a restart: what the login wrote, what the window wrote
// when it closed, and the autostart box.
TEST(LoginFlowTest, SettingsRoundTripThroughTheFile)
{
    SandboxWindow s;
    ASSERT_TRUE(s.cloud.ok()) << s.cloud.error();
    {
        auto& w = s.window();
        w.show();
        // An empty program folder: the defaults.
        EXPECT_TRUE(w.loginBar()->Editaccname->text().isEmpty());
        EXPECT_EQ(w.optionsBar()->RzSpinner1->value(), 5);
        EXPECT_EQ(w.httphead().toStdString(), s.cloud.url());

        w.optionsBar()->RzRadioGrouphzfs->setItemIndex(2);
        w.optionsBar()->RzRadioGroupSortfs->setItemIndex(1);
        s.typeLogin(QStringLiteral("DEMO"), QStringLiteral("001"), QStringLiteral("123456"));
        s.click();
        ASSERT_TRUE(s.waitForLoginEnd());
        w.loginBar()->CheckBoxAutolink->setChecked(true);
        w.optionsBar()->RzCheckBoxbarid->setChecked(true);
        w.optionsBar()->RzSpinner1->setValue(120);
        tarnvel::testsupport::answerNextMessageBox(QMessageBox::Yes);
        w.systemMenu()->N4->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.service()->isFinished(); }, 5000));
    }
    const tarnvel::settings::Settings stored = s.storedSettings();
    EXPECT_EQ(stored.accname, "DEMO");
    EXPECT_EQ(stored.password, tarnvel::api::passwordHash(s.cloud.constants(), "123456"));
    EXPECT_EQ(stored.hzfs, 2);
    EXPECT_EQ(stored.sortfs, 1);
    EXPECT_TRUE(stored.autolink);
    EXPECT_TRUE(stored.barid);
    EXPECT_EQ(stored.refresh, 120);

    s.harness.window = std::make_unique<tarnvel::app::TFormtelvarif>(s.harness.setup);
    auto& again = s.window();
    again.show();
    EXPECT_EQ(again.loginBar()->Editaccname->text(), QStringLiteral("DEMO"));
    EXPECT_EQ(again.loginBar()->Editepno->text(), QStringLiteral("001"));
    EXPECT_EQ(again.loginBar()->editPassword->text(), QStringLiteral("123456789")); // the placeholder
    EXPECT_EQ(again.storedPasswordHash().toStdString(), stored.password);
    EXPECT_EQ(again.optionsBar()->RzRadioGrouphzfs->itemIndex(), 2);
    EXPECT_EQ(again.optionsBar()->RzRadioGroupSortfs->itemIndex(), 1);
    EXPECT_TRUE(again.loginBar()->CheckBoxAutolink->isChecked());
    EXPECT_TRUE(again.optionsBar()->RzCheckBoxbarid->isChecked());
    EXPECT_EQ(again.optionsBar()->RzSpinner1->value(), 120);
}

// Catches settings writes whose failure nobody hears of: on a full disk the login, the
// autostart box and the exit each write telvarix.ini, and each must say that the settings could
// not be saved (the log while the window lives, a message box as it closes) while the file
// keeps what it held, byte for byte.
TEST(LoginFlowTest, SettingsThatCannotBeSavedAreTold)
{
    tarnvel::testing::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    tarnvel::testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    QTemporaryDir keys;
    const QString ini = disk.filePath(QStringLiteral("telvarix.ini"));
    const QByteArray held = QByteArray::fromStdString(
        "; station 3\n[option]\nhttp=" + cloud.url() + "\nprintid=" + cloud.firstPrintPort() + "\nrefresh=30\n");
    ASSERT_TRUE(tarnvel::testing::writeFile(ini, held));
    auto store = std::make_shared<tarnvel::app::FileSettingsStore>(
        disk.path() + QLatin1Char('/'), keys.filePath(QStringLiteral("telvarix.key")));
    tarnvel::testsupport::WindowHarness h(store, [&](const QString& runPath) {
        EXPECT_TRUE(cloud.writeProgramFolder(runPath.toStdString()).ok());
    });
    ASSERT_TRUE(disk.fill());
    const QString unsaved = QStringLiteral("-设置无法保存: 磁盘空间不足 ") + QDir::toNativeSeparators(ini);

    auto& w = *h.window;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.loginBar()->Editaccname->setText(QStringLiteral("DEMO"));
    w.loginBar()->Editepno->setText(QStringLiteral("001"));
    w.loginBar()->editPassword->setFocus();
    w.loginBar()->editPassword->setText(QStringLiteral("123456"));
    QTest::mouseClick(w.loginBar()->BitBtnLogin, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.loginState().running; }, 15000)) << w.log()->toPlainText().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return logHas(w, unsaved); }, 5000)) << w.log()->toPlainText().toStdString();

    w.log()->clearLog();
    QTest::mouseClick(w.loginBar()->CheckBox1, Qt::LeftButton);
    EXPECT_TRUE(logHas(w, QStringLiteral("-设置开机启动成功!")));
    EXPECT_TRUE(w.log()->lines().last().endsWith(unsaved)) << w.log()->toPlainText().toStdString();

    QString title;
    QString text;
    tarnvel::testsupport::onNextModal([&](QWidget* question) {
        tarnvel::testsupport::answerNextMessageBox(QMessageBox::Ok, &title, &text);
        if (auto* box = qobject_cast<QMessageBox*>(question))
            box->button(QMessageBox::Yes)->click();
    });
    w.systemMenu()->N4->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.service()->isFinished(); }, 15000));
    EXPECT_EQ(title, w.windowTitle());
    EXPECT_EQ(text, unsaved.mid(1));
    EXPECT_EQ(tarnvel::testing::readFile(ini), held);
}
