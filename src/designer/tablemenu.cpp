// The designer window's table menu: the table tool and its column edits.
#include "designer/designerview.h"
#include "designer/designerwindow.h"
#include "designer/tabletool.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace tarnvel::designer {

// Each action calls the table tool directly, and the tool works out the table and column from the
// selection when it is called. Whether an action is enabled is worked out afresh each time the
// menu opens.
void DesignerWindow::buildTableMenu()
{
    TableTool* tool = m_view->tableTool();
    QMenu* menu = menuBar()->addMenu(QStringLiteral("表格(&T)"));
    QAction* toggle = menu->addAction(QStringLiteral("表格工具"));
    toggle->setObjectName(QStringLiteral("tableTool"));
    toggle->setCheckable(true);
    toggle->setToolTip(QStringLiteral("按列编辑明细表：单击列标题选中整列，拖动列的右边线改变列宽"));
    // Tick and tool follow each other in both directions. This does not loop, because setEnabled
    // returns early on an unchanged value and toggled fires only on a real change.
    connect(toggle, &QAction::toggled, tool, &TableTool::setEnabled);
    connect(tool, &TableTool::enabledChanged, toggle, &QAction::setChecked);
    menu->addSeparator();
    const auto add = [&](const char* name, const QString& text, auto call) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, tool, call);
        return action;
    };
    QAction* insert = add("tableInsertColumn", QStringLiteral("插入列"), [tool] { tool->insertColumn(); });
    QAction* remove = add("tableDeleteColumn", QStringLiteral("删除列"), [tool] { tool->deleteColumn(); });
    QAction* left = add("tableMoveLeft", QStringLiteral("列左移"), [tool] { tool->moveColumn(-1); });
    QAction* right = add("tableMoveRight", QStringLiteral("列右移"), [tool] { tool->moveColumn(1); });
    QAction* width = add("tableColumnWidth", QStringLiteral("列宽(&W)..."), [this, tool] {
        const std::optional<TableTool::Current> c = tool->current();
        if (!c || c->column < 0)
            return;
        bool ok = false;
        const double now = c->columns.columns()[static_cast<std::size_t>(c->column)].width;
        // The dialog starts at the present width and accepts 2 to 1000 mm with one decimal;
        // cancelling leaves ok false and the column as it was.
        const double wanted = QInputDialog::getDouble(this, QStringLiteral("列宽"), QStringLiteral("列宽（毫米）："), now,
            TableColumns::MinWidth, 1000, 1, &ok);
        if (ok)
            tool->resizeColumn(wanted);
    });
    connect(menu, &QMenu::aboutToShow, this, [tool, insert, remove, left, right, width] {
        const std::optional<TableTool::Current> c = tool->current();
        const bool column = c && c->column >= 0;
        // Inserting needs only a table: with no column selected, the new one goes to the right
        // end.
        insert->setEnabled(c.has_value());
        for (QAction* a : { remove, width })
            a->setEnabled(column);
        // Of three columns, column 0 can only move right and column 2 only left.
        left->setEnabled(column && c->column > 0);
        right->setEnabled(column && c->column + 1 < c->columns.count());
    });
    // The tool bar must already be a child of the window here, otherwise the toggle appears in the
    // menu alone.
    if (auto* objects = findChild<QToolBar*>(QStringLiteral("objectToolBar"))) {
        objects->addSeparator();
        objects->addAction(toggle);
    }
}

} // namespace tarnvel::designer
