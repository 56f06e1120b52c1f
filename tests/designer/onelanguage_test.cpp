/*
 * Checks the words the designer shows against what it stores and does, mostly through the real
 * window from the fixture. Paper and printer names are compared in two places, the page setup
 * dialog and the property grid, while the document keeps the language-neutral keys. Shortcut names
 * are gathered from the window's actions and from the context menu into one map, so a second name
 * for the same keys shows up as a clash. The last test follows the status text and the undo button
 * through edit, save and undo.
 */
#include "designer/designerview.h"
#include "designer/designerwindow.h"
#include "designer/pagesetupdialog.h"
#include "designer/propertymodel.h"
#include "engine/model/templatedocument.h"
#include "platform/qttranslations.h"
#include "tests/designer/designerfixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QUndoStack>

#include <map>

namespace tarnvel::designer {
namespace {

    using testing::DesignerFixture;
    using testing::objectId;

    // Reduces an action's text to its bare name: "复制对象(&D)" loses the ampersand, then everything
    // from the bracket on, and becomes "复制对象". A bracket at the very start is kept, since cutting
    // there would leave nothing.
    QString plain(QString text)
    {
        text.remove(QLatin1Char('&'));
        if (const qsizetype at = text.indexOf(QLatin1Char('(')); at > 0)
            text.truncate(at);
        return text.trimmed();
    }

    // Catches Qt's standard buttons and dialogs left in English ("OK", "Cancel", "Look in")
    // beside the designer's Chinese.
    TEST(OneLanguageTest, QtsOwnButtonsSpeakChinese)
    {
        // Installed before the button box is made, because the standard texts are looked up when
        // its buttons are created.
        QTranslator* translator = platform::installQtTranslations(*QCoreApplication::instance());
        ASSERT_NE(translator, nullptr) << "qtbase_zh_CN.qm not found (package qt6-translations-l10n)";
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
        // The checks above do not end the test when they fail, so this is still reached and the
        // translator does not stay installed. It is removed before it is deleted.
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }

    // Catches paper names shown in English (Roll80, Letter) and a file that stores the Chinese
    // name instead of its key.
    TEST(OneLanguageTest, PapersAreNamedInChineseAndStoredByTheirKeys)
    {
        DesignerFixture f;
        engine::PageSettings page = f.document.report().page;
        PageSetupDialog dialog(page, {});
        auto* paper = dialog.findChild<QComboBox*>(QStringLiteral("paper"));
        ASSERT_NE(paper, nullptr);
        QStringList shown;
        // Collects every entry; joined with "|" below, one search covers the whole list and a
        // failure prints all of it.
        for (int i = 0; i < paper->count(); ++i)
            shown << paper->itemText(i);
        for (const char* english : { "Roll80", "Roll58", "Letter" })
            EXPECT_FALSE(shown.join(QLatin1Char('|')).contains(QLatin1String(english))) << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(shown.join(QLatin1Char('|')).contains(QStringLiteral("80毫米卷纸")));
        EXPECT_TRUE(shown.join(QLatin1Char('|')).contains(QStringLiteral("58毫米卷纸")));
        dialog.show();
        paper->setFocus();
        // Matched by its beginning, so an entry that goes on after the name, with its size for
        // example, is found too.
        const int roll58 = paper->findText(QStringLiteral("58毫米卷纸"), Qt::MatchStartsWith);
        ASSERT_GE(roll58, 0);
        // Steps down with the keyboard as a user would, one entry per key press, until the 58 mm
        // roll is current.
        while (paper->currentIndex() < roll58)
            QTest::keyClick(paper, Qt::Key_Down);
        f.window->applyPageSettings(dialog.settings());
        EXPECT_EQ(f.document.report().page.paper, "Roll58");
        EXPECT_DOUBLE_EQ(f.document.report().page.widthMm, 58);
        // One undo must bring back the old paper, so applying the dialog's settings has to be a
        // single step.
        f.document.undoStack()->undo();
        EXPECT_EQ(f.document.report().page.paper, "A4");

        // The grid offers the same names.
        f.window->setSelection({});
        const QModelIndex index = f.window->propertyModel()->indexOfKey("paper");
        ASSERT_TRUE(index.isValid());
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), QStringLiteral("A4"));
        // The model takes the key and shows the name: "Roll80" goes in, the Chinese name is
        // displayed, and the document holds "Roll80".
        ASSERT_TRUE(f.window->propertyModel()->setData(index, QStringLiteral("Roll80")));
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), QStringLiteral("80毫米卷纸"));
        EXPECT_EQ(f.document.report().page.paper, "Roll80");

        // The printer the file calls "Default" reads as the page setup names it.
        const QModelIndex printer = f.window->propertyModel()->indexOfKey("printer");
        ASSERT_TRUE(printer.isValid());
        EXPECT_EQ(printer.data(Qt::DisplayRole).toString(), QStringLiteral("默认打印机"));
    }

    // Catches one shortcut under two names (Ctrl+D as "复制对象" in 编辑 and "再制" on the canvas).
    TEST(OneLanguageTest, EveryShortcutHasOneName)
    {
        DesignerFixture f;
        f.window->show();
        // Maps each key sequence, written as text, to the first name seen for it.
        std::map<QString, QString> names;
        // emplace leaves an existing entry alone and reports whether it added one. A new shortcut
        // passes; one already known must carry the same name, so the same action met twice does no
        // harm.
        const auto take = [&names](const QAction* action) {
            for (const QKeySequence& keys : action->shortcuts()) {
                const QString key = keys.toString();
                auto [it, first] = names.emplace(key, plain(action->text()));
                EXPECT_TRUE(first || it->second == plain(action->text()))
                    << key.toStdString() << ": " << it->second.toStdString() << " / " << plain(action->text()).toStdString();
            }
        };
        for (const QAction* action : f.window->findChildren<QAction*>())
            take(action);

        // The canvas's context menu, as a right click on an object opens it.
        f.window->setSelection({ objectId(f.document, "货号") });
        DesignerView* view = f.window->view();
        const auto rect = view->objectPageRect(objectId(f.document, "货号"));
        ASSERT_TRUE(rect);
        // One millimetre inside the object's corner, so that the click hits the object and not its
        // edge.
        const QPoint at = view->viewPointOf(rect->x + 1, rect->y + 1);
        bool seen = false;
        // Set up before the event is sent, because an open menu runs its own event loop and holds
        // up sendEvent. The timer fires inside that loop, reads the entries and closes the menu,
        // which lets the test go on.
        QTimer::singleShot(50, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* action : menu->actions())
                    take(action);
                seen = true;
                menu->close();
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        // Without this, a menu that did not open would pass unnoticed, as no names would have been
        // compared.
        EXPECT_TRUE(seen);
        // Looked up with count first, since operator[] on a missing key would add an empty name.
        ASSERT_TRUE(names.count(QKeySequence(Qt::CTRL | Qt::Key_D).toString()));
        EXPECT_EQ(names[QKeySequence(Qt::CTRL | Qt::Key_D).toString()], QStringLiteral("复制对象"));
    }

    // Catches "已保存" left in the status bar after the next edit, and the undo button growing
    // with the name of the step (the tool bar shifted under the mouse).
    TEST(OneLanguageTest, SavedWordGoesWithTheNextEditAndUndoButtonKeepsItsWidth)
    {
        DesignerFixture f;
        f.window->show();
        auto* toolbar = f.window->findChild<QToolBar*>(QStringLiteral("standardToolBar"));
        auto* undo = f.window->findChild<QAction*>(QStringLiteral("toolUndo"));
        ASSERT_TRUE(toolbar && undo);
        QWidget* button = toolbar->widgetForAction(undo);
        ASSERT_NE(button, nullptr);
        // Lets the tool bar finish its layout, so the width measured next is the one the user
        // sees.
        QCoreApplication::processEvents();
        const int width = button->width();
        EXPECT_FALSE(undo->isEnabled());

        const engine::ElementId code = objectId(f.document, "货号");
        // A full copy of the report, compared with the document again after the undos.
        const engine::Report before = f.document.report();
        f.window->setSelection({ code });
        DesignerView* view = f.window->view();
        view->setFocus();
        QTest::keyClick(view->viewport(), Qt::Key_Right);
        ASSERT_NE(f.document.report(), before);
        QCoreApplication::processEvents();
        EXPECT_TRUE(undo->isEnabled());
        EXPECT_EQ(button->width(), width);
        EXPECT_EQ(undo->text(), QStringLiteral("撤销"));
        // The button keeps the fixed word; the name of the step has to go into the tool tip, which
        // is why that must be longer.
        EXPECT_GT(undo->toolTip().size(), QStringLiteral("撤销").size()) << undo->toolTip().toStdString();

        auto* status = f.window->statusBar()->findChild<QLabel*>();
        ASSERT_NE(status, nullptr);
        f.window->findChild<QAction*>(QStringLiteral("fileSave"))->trigger();
        EXPECT_EQ(status->text(), QStringLiteral("已保存"));
        // The second edit comes after the save and must clear the status text at once, with no
        // events processed in between.
        QTest::keyClick(view->viewport(), Qt::Key_Down);
        EXPECT_EQ(status->text(), QString());

        // One click for each of the two arrow keys. The second goes back past the save, so saving
        // must not empty the undo stack.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(f.document.report(), before);
        EXPECT_FALSE(undo->isEnabled());
        EXPECT_EQ(button->width(), width);
    }

} // namespace
} // namespace tarnvel::designer
