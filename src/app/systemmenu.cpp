#include "app/systemmenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace tarnvel::app {

const std::vector<DesignEntry>& designEntries()
{
    static const std::vector<DesignEntry> entries {
        { "店铺零售单", 1201 },
        { "商场零售单", 1210 },
        { "批发出库单", 1302 },
        { "批发退货单", 1303 },
        { "客户订单", 1301 },
        { "配货单", 1309 },
        { "退货申请单", 1308 },
        { nullptr, 0 },
        { "采购订单", 1101 },
        { "采购入库单", 1102 },
        { "采购退货单", 1103 },
        { nullptr, 0 },
        { "调拨出库单", 1402 },
        { "调拨入库单", 1403 },
        { "临时盘点单 ", 1501 },
        { "销售收款", 1607 },
        { "采购付款", 1601 },
        { nullptr, 0 },
        { "商品条码", 1015 },
        { "收银交班表", 1208 },
    };
    return entries;
}

namespace {

// Object names follow the handlers: labels and the shift report have their own, every document
// type goes to the one design handler of the standard layout.
QString designObjectName(std::int64_t tag)
{
    if (tag == 1015)
        return QStringLiteral("muBarprint");
    if (tag == 1208)
        return QStringLiteral("mudaycheck");
    return QStringLiteral("mu_ls%1").arg(tag);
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
    for (const DesignEntry& entry : designEntries()) {
        if (!entry.caption) {
            designMenu->addSeparator();
            continue;
        }
        QAction* action = designMenu->addAction(QString::fromUtf8(entry.caption));
        action->setObjectName(designObjectName(entry.tag));
        action->setData(QVariant::fromValue<qlonglong>(entry.tag));
        const std::int64_t tag = entry.tag;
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
