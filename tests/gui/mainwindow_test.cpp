/*
 * These tests build the main window without a real settings store and check what its parts show
 * and how they react to input. Each MainWindowTest case makes its own WindowHarness over a
 * recording store, so no state passes from one case to the next. A case reaches the bars, the
 * menus, the tray and the log through the window's accessors and then compares captions, limits,
 * focus or text. ActivityLogTest needs no window and uses the log widget alone. Cases that depend
 * on focus must show and activate the window before they send keys.
 */
#include "app/activitylog.h"
#include "app/loginbar.h"
#include "app/optionsbar.h"
#include "app/passwordedit.h"
#include "app/radiorow.h"
#include "app/systemmenu.h"
#include "app/trayicon.h"
#include "core/api/logincontroller.h"
#include "windowharness.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using tarnvel::app::ActivityLog;
using tarnvel::app::TFormtelvarif;
using tarnvel::testsupport::RecordingSettingsStore;
using tarnvel::testsupport::WindowHarness;

namespace {

// Flattens a menu into its captions in order, with "-" for a separator, so that one list
// comparison covers captions, order and separator positions. Mnemonic marks such as "&H" stay in
// the text and are compared too.
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

// Catches controls missing under their names, wrong captions, limits or defaults of a fresh start.
TEST(MainWindowTest, FreshStartShowsTheDefaults)
{
    // The test keeps its own pointer because it reads the load counter after the harness has
    // received the store.
    auto store = std::make_shared<RecordingSettingsStore>();
    WindowHarness h(store);
    TFormtelvarif& w = *h.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarnvel打印服务 Ver 5.0.0.41"));
    EXPECT_EQ(w.tray()->hint(), QStringLiteral("双击打开"));
    w.show();
    EXPECT_EQ(store->loads, 1);

    // findChild searches the whole widget tree by objectName, so a control may move to another
    // parent but may not be renamed. The trace gives the missing name, and EXPECT lets the loop go
    // on to the remaining ones.
    for (const char* name : { "Editaccname", "Editepno", "editPassword", "ComboBoxPrint", "CheckBox1",
             "CheckBoxAutolink", "BitBtnLogin", "RzRadioGrouphzfs", "RzRadioGroupSortfs", "RzSpinner1",
             "RzCheckBoxSizeprt", "RzCheckBoxPreview", "RzCheckBoxbarid", "Memo1" }) {
        SCOPED_TRACE(name);
        EXPECT_NE(w.findChild<QWidget*>(QString::fromLatin1(name)), nullptr);
    }

    const auto* bar = w.loginBar();
    EXPECT_TRUE(bar->Editaccname->text().isEmpty());
    EXPECT_TRUE(bar->Editepno->text().isEmpty());
    // The box is not empty on a fresh start. Its text and storedPasswordHash() are separate
    // values, as the input test below relies on.
    EXPECT_EQ(bar->editPassword->text(), QStringLiteral("123456789"));
    EXPECT_EQ(bar->editPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(bar->Editaccname->maxLength(), 12);
    EXPECT_EQ(bar->Editepno->maxLength(), 12);
    EXPECT_EQ(bar->editPassword->maxLength(), 10);
    EXPECT_FALSE(bar->CheckBox1->isChecked());
    EXPECT_FALSE(bar->CheckBoxAutolink->isChecked());
    EXPECT_EQ(bar->BitBtnLogin->text(), QStringLiteral("启动"));
    EXPECT_EQ(bar->ComboBoxPrint->count(), 0);

    const auto* options = w.optionsBar();
    EXPECT_EQ(options->RzRadioGrouphzfs->itemIndex(), 0);
    EXPECT_EQ(options->RzRadioGroupSortfs->itemIndex(), 0);
    EXPECT_EQ(options->RzSpinner1->value(), 5);
    EXPECT_EQ(options->RzSpinner1->minimum(), 1);
    EXPECT_EQ(options->RzSpinner1->maximum(), 120);
    EXPECT_FALSE(options->RzCheckBoxSizeprt->isChecked());
    EXPECT_FALSE(options->RzCheckBoxPreview->isChecked());
    EXPECT_FALSE(options->RzCheckBoxbarid->isChecked());
    EXPECT_EQ(options->RzCheckBoxPreview->toolTip(), QStringLiteral("打印输出到屏幕显示"));

    // No automatic connection: the start-up sequence is over at once, nothing more is read.
    EXPECT_FALSE(w.pFirstbj());
    EXPECT_FALSE(w.timer2().isActive());
    EXPECT_FALSE(w.timer1().isActive());
    // A second show must not read the settings again, so the load count stays at 1.
    w.hide();
    w.show();
    EXPECT_EQ(store->loads, 1);
}

// Catches menu entries out of order, with wrong captions, tags or names, or greyed out.
TEST(MainWindowTest, SystemMenuAndDesignSubmenuInOrder)
{
    WindowHarness h(std::make_shared<RecordingSettingsStore>());
    const auto* menu = h.window->systemMenu();
    EXPECT_EQ(menu->menu->title(), QStringLiteral("系统(&S)"));
    EXPECT_EQ(actionTexts(menu->menu),
        (QStringList { QStringLiteral("隐藏(&H)"), QStringLiteral("清除(&C)"), QStringLiteral("打印设计"),
            QStringLiteral("打印记录"), QStringLiteral("-"), QStringLiteral("在线升级"), QStringLiteral("退出(&X)") }));
    // The trailing space in "临时盘点单 " belongs to the caption; trimming it in the menu fails this
    // comparison.
    EXPECT_EQ(actionTexts(menu->designMenu),
        (QStringList { QStringLiteral("店铺零售单"), QStringLiteral("商场零售单"), QStringLiteral("批发出库单"),
            QStringLiteral("批发退货单"), QStringLiteral("客户订单"), QStringLiteral("配货单"),
            QStringLiteral("退货申请单"), QStringLiteral("-"), QStringLiteral("采购订单"),
            QStringLiteral("采购入库单"), QStringLiteral("采购退货单"), QStringLiteral("-"),
            QStringLiteral("调拨出库单"), QStringLiteral("调拨入库单"), QStringLiteral("临时盘点单 "),
            QStringLiteral("销售收款"), QStringLiteral("采购付款"), QStringLiteral("-"),
            QStringLiteral("商品条码"), QStringLiteral("收银交班表") }));
    // designActions() has to leave the separators out: the submenu has 20 entries, 3 of them
    // separators, against 17 tags and 17 names. The lists match by position, so the third action
    // is "批发出库单" with tag 1302 and name "mu_pf". An action without data would show up as tag 0.
    QList<qlonglong> tags;
    QStringList names;
    for (QAction* action : menu->designActions()) {
        tags.append(action->data().toLongLong());
        names.append(action->objectName());
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_EQ(menu->designMenu->objectName(), QStringLiteral("muDis"));
    EXPECT_EQ(tags, (QList<qlonglong> { 1201, 1210, 1302, 1303, 1301, 1309, 1308, 1101, 1102, 1103, 1402, 1403, 1501,
                        1607, 1601, 1015, 1208 }));
    EXPECT_EQ(names, (QStringList { QStringLiteral("mu_ls"), QStringLiteral("mu_scls"), QStringLiteral("mu_pf"),
                         QStringLiteral("mu_pfth"), QStringLiteral("mu_khdh"), QStringLiteral("mu_peihuo"),
                         QStringLiteral("mu_thsq"), QStringLiteral("mu_cgdh"), QStringLiteral("mu_cg"),
                         QStringLiteral("mu_cgth"), QStringLiteral("mu_dbck"), QStringLiteral("mu_Dbrk"),
                         QStringLiteral("mu_tempcheck"), QStringLiteral("mu_incomecurr"), QStringLiteral("mu_paycurr"),
                         QStringLiteral("muBarprint"), QStringLiteral("mudaycheck") }));
    EXPECT_TRUE(menu->muLineupdate->isEnabled());
    EXPECT_EQ(actionTexts(h.window->tray()->menu()),
        (QStringList { QStringLiteral("显示"), QStringLiteral("-"), QStringLiteral("退出") }));
}

// Catches a log that keeps more than 100 lines, drops the wrong end, or starts "+" text on a
// second line of an empty log.
TEST(ActivityLogTest, LinesAndAppendsAndTheHundredLineCap)
{
    ActivityLog log;
    // "+" joins text to the last line. An empty log has none, so the text must become the first
    // line, with no blank line before it.
    log.myShowAndSCROLL(QStringLiteral("ok"), QStringLiteral("+"));
    EXPECT_EQ(log.lines(), QStringList { QStringLiteral("ok") });
    // Emptied so that the loop below goes exactly one line over the cap.
    log.clearLog();

    for (int i = 1; i <= 101; ++i)
        log.myShowAndSCROLL(QStringLiteral("line %1").arg(i));
    // Fatal on a mismatch, because first() and last() must not be called on an empty list.
    ASSERT_EQ(log.lineCount(), 100);
    EXPECT_EQ(log.lines().first(), QStringLiteral("line 2"));
    EXPECT_EQ(log.lines().last(), QStringLiteral("line 101"));

    log.myShowAndSCROLL(QStringLiteral("正在打印 XS0001 ... "));
    log.myShowAndSCROLL(QStringLiteral("ok"), QStringLiteral("+"));
    EXPECT_EQ(log.lineCount(), 100);
    EXPECT_EQ(log.lines().last(), QStringLiteral("正在打印 XS0001 ... ok"));
    EXPECT_EQ(log.lines().first(), QStringLiteral("line 3"));
    // The newest line is in view.
    EXPECT_EQ(log.textCursor().position(), log.document()->characterCount() - 1);
}

// Catches "清除(&C)" or a double click on the log that leaves lines behind.
TEST(MainWindowTest, ClearMenuAndDoubleClickEmptyTheLog)
{
    WindowHarness h(std::make_shared<RecordingSettingsStore>());
    TFormtelvarif& w = *h.window;
    w.show();
    // The two lambdas have different types, so both are wrapped in std::function to share one
    // list. The double click goes to the viewport, which is where a scroll area receives its mouse
    // events.
    for (const auto& clear : { std::function<void()>([&] { w.systemMenu()->N3->trigger(); }),
             std::function<void()>([&] { QTest::mouseDClick(w.log()->viewport(), Qt::LeftButton); }) }) {
        w.myShowAndSCROLL(QStringLiteral("a"));
        w.myShowAndSCROLL(QStringLiteral("b"));
        clear();
        // A text document keeps one block even when empty, so lineCount() has to report 0 here and
        // not the block count.
        EXPECT_EQ(w.log()->lineCount(), 0);
    }
}

// Catches Enter that does nothing in the top bar, or skips a control.
TEST(MainWindowTest, EnterMovesTheFocusAlongTheTopBar)
{
    WindowHarness h(std::make_shared<RecordingSettingsStore>());
    TFormtelvarif& w = *h.window;
    w.show();
    // focusWidget() is null while no window of the application is active, so the focus checks must
    // wait for activation.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const auto* bar = w.loginBar();
    const std::pair<QWidget*, QWidget*> steps[] = {
        { bar->Editaccname, bar->Editepno },
        { bar->Editepno, bar->editPassword },
        { bar->editPassword, bar->ComboBoxPrint },
    };
    // Each step sets its own starting focus, so one broken link does not make the following steps
    // fail.
    for (const auto& [from, to] : steps) {
        SCOPED_TRACE(from->objectName().toStdString());
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), to);
    }
}

// Catches lower-case input reaching the account, the employee code or the password hash.
TEST(MainWindowTest, InputIsUpperCaseAndThePasswordHashFollowsEditsOnLeaving)
{
    // The lambda fills the settings before the window is built, so "STORED" is what start-up
    // finds.
    WindowHarness h(tarnvel::testsupport::recordingStore([](auto& s) { s.password = "STORED"; }));
    TFormtelvarif& w = *h.window;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* bar = w.loginBar();
    bar->Editaccname->setFocus();
    // Typed as key events, the way an operator enters it, and not set from code.
    QTest::keyClicks(bar->Editaccname, QStringLiteral("demo"));
    EXPECT_EQ(bar->Editaccname->text(), QStringLiteral("DEMO"));

    // Entering and leaving the box without typing keeps the stored hash.
    bar->editPassword->setFocus();
    bar->Editepno->setFocus();
    EXPECT_EQ(w.storedPasswordHash(), QStringLiteral("STORED"));

    bar->editPassword->setFocus();
    // Typing replaces the selection. Without it the new characters would be added to the text
    // already there, within the limit of 10.
    bar->editPassword->selectAll();
    QTest::keyClicks(bar->editPassword, QStringLiteral("abc123"));
    EXPECT_EQ(bar->editPassword->text(), QStringLiteral("ABC123"));
    EXPECT_EQ(w.storedPasswordHash(), QStringLiteral("STORED")); // not before leaving
    bar->Editepno->setFocus();
    // Computed from the upper-case text with the harness's own constants, so a hash of "abc123"
    // would not match. This checks what is hashed and when, not the hash function itself.
    const std::string expected = tarnvel::api::passwordHash(h.setup.service.constants, "ABC123");
    EXPECT_EQ(w.storedPasswordHash().toStdString(), expected);

    bar->editPassword->setFocus();
    // An emptied box must clear the stored value on leaving; neither the previous hash nor a hash
    // of empty text may remain.
    bar->editPassword->clear();
    bar->Editepno->setFocus();
    EXPECT_TRUE(w.storedPasswordHash().isEmpty());
}
