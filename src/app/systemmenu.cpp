#include "app/systemmenu.h"

#include "core/print/catalogue.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace tarnvel::app {

namespace {

// Object names follow the handlers: labels and the shift report have their own, every document
// type goes to the one design handler of the standard layout.
QString designObjectName(const print::DocumentType& type)
{
    switch (type.routine) {
    case print::Routine::Labels:
        return QStringLiteral("muBarprint");
    case print::Routine::Shift:
        return QStringLiteral("mudaycheck");
    case print::Routine::Document:
        break;
    }
    return QStringLiteral("mu_ls%1").arg(type.progid);
}

} // namespace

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
    designMenu->setObjectName(QStringLiteral("muPrintDesign"));
    int group = -1;
    for (const print::DocumentType* entry : print::designMenu()) {
        if (group >= 0 && entry->menu.group != group)
            designMenu->addSeparator();
        group = entry->menu.group;
        QAction* action = designMenu->addAction(QString::fromStdString(entry->caption));
        action->setObjectName(designObjectName(*entry));
        action->setData(QVariant::fromValue<qlonglong>(entry->progid));
        const std::int64_t tag = entry->progid;
        connect(action, &QAction::triggered, this, [this, tag] { emit designRequested(tag); });
    }

    menu->addSeparator();
    muLineupdate = menu->addAction(QStringLiteral("在线升级"));
    muLineupdate->setObjectName(QStringLiteral("muLineupdate"));
    N4 = menu->addAction(QStringLiteral("退出(&X)"));
    N4->setObjectName(QStringLiteral("N4"));

    setDesignerAvailable(false);
}

void SystemMenu::setDesignerAvailable(bool available)
{
    for (QAction* action : designActions())
        action->setEnabled(available);
}

std::vector<QAction*> SystemMenu::designActions() const
{
    std::vector<QAction*> result;
    for (QAction* action : designMenu->actions())
        if (!action->isSeparator())
            result.push_back(action);
    return result;
}

} // namespace tarnvel::app
