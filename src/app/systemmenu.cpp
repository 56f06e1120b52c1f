/*
 * Builds the system menu on the given menu bar and links its design entries to catalogue rows. The
 * constructor walks print::designMenu() and stores each row's progid as its action's data.
 * designRow() later searches the same list for that number, so an action and its row are tied only
 * by the progid.
 */
#include "app/systemmenu.h"

#include "core/catalogue/catalogue.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace tarnvel::app {

SystemMenu::SystemMenu(QMenuBar* bar)
    : QObject(bar)
{
    menu = bar->addMenu(QStringLiteral("系统(&S)"));
    menu->setObjectName(QStringLiteral("N0"));
    N1 = menu->addAction(QStringLiteral("隐藏(&H)"));
    N1->setObjectName(QStringLiteral("N1"));
    N3 = menu->addAction(QStringLiteral("清除(&C)"));
    N3->setObjectName(QStringLiteral("N3"));

    designMenu = menu->addMenu(QStringLiteral("打印设计"));
    designMenu->setObjectName(QStringLiteral("muDis"));
    // -1 means no entry has been added yet, so no separator comes first. Groups 0, 0, 1 give two
    // entries, a separator, then the third; rows of one group must therefore be adjacent in the
    // list.
    int group = -1;
    for (const print::DocumentType* entry : print::designMenu()) {
        if (group >= 0 && entry->menu.group != group)
            designMenu->addSeparator();
        group = entry->menu.group;
        QAction* action = designMenu->addAction(QString::fromStdString(entry->caption));
        action->setObjectName(QString::fromStdString(entry->menu.item));
        action->setData(QVariant::fromValue<qlonglong>(entry->progid));
    }

    muHistory = menu->addAction(QStringLiteral("打印记录"));
    muHistory->setObjectName(QStringLiteral("muHistory"));

    menu->addSeparator();
    muLineupdate = menu->addAction(QStringLiteral("在线升级"));
    muLineupdate->setObjectName(QStringLiteral("muLineupdate"));
    N4 = menu->addAction(QStringLiteral("退出(&X)"));
    N4->setObjectName(QStringLiteral("N4"));
}

std::vector<QAction*> SystemMenu::designActions() const
{
    std::vector<QAction*> result;
    // QMenu lists its separators as actions too, and these carry no progid.
    for (QAction* action : designMenu->actions())
        if (!action->isSeparator())
            result.push_back(action);
    return result;
}

const print::DocumentType* SystemMenu::designRow(const QAction* action)
{
    // An action without data reads as 0 and so finds nothing unless a row has progid 0.
    const qlonglong tag = action->data().toLongLong();
    for (const print::DocumentType* entry : print::designMenu()) {
        if (entry->progid == tag)
            return entry;
    }
    return nullptr;
}

} // namespace tarnvel::app
