/*
 * Lays out the printing choices in one row of widgets and turns their state into a PrintOptions
 * value on request. The widgets themselves hold the state, with no copy beside them, so options()
 * reads what is on screen at that moment. A click in either radio row or a toggle of a check box
 * raises optionsChanged() without a value, and the listener then calls options(). The check
 * interval stays outside this path: it is not in PrintOptions, and changing it raises no signal
 * here.
 */
#include "app/optionsbar.h"

#include "app/radiorow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace tarnvel::app {

namespace {

QCheckBox* checkBox(const QString& name, const QString& caption, const QString& hint, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setToolTip(hint);
    return box;
}

} // namespace

OptionsBar::OptionsBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    // The order of the items is part of the contract: options() passes on the bare position, so
    // the third item, "货号", is stored as hzfs 2. Reordering the captions changes what a stored
    // number selects.
    RzRadioGrouphzfs = new RadioRow(QStringLiteral("RzRadioGrouphzfs"),
        { QStringLiteral("货号,颜色,尺码"), QStringLiteral("货号,颜色"), QStringLiteral("货号") }, this);
    RzRadioGrouphzfs->setToolTip(QStringLiteral("设定打印商品明细的时是否打印颜色或尺码"));
    RzRadioGroupSortfs = new RadioRow(QStringLiteral("RzRadioGroupSortfs"),
        { QStringLiteral("货号"), QStringLiteral("录入顺序"), QStringLiteral("数量") }, this);
    RzRadioGroupSortfs->setToolTip(QStringLiteral("设定单据中商品的排序显示方式"));

    RzSpinner1 = new QSpinBox(this);
    RzSpinner1->setObjectName(QStringLiteral("RzSpinner1"));
    // The range comes before any value because a spin box clamps to its current range. With Qt's
    // default of 0 to 99, a stored interval of 120 would be cut to 99.
    RzSpinner1->setRange(MinRefresh, MaxRefresh);
    RzSpinner1->setValue(20); // replaced by the stored interval at the first showing
    RzSpinner1->setToolTip(QStringLiteral("检查一次打印队列的时间秒数"));

    RzCheckBoxSizeprt = checkBox(QStringLiteral("RzCheckBoxSizeprt"), QStringLiteral("尺码横向打印"),
        QStringLiteral("店铺零售、商场零售不支持尺码横向打印"), this);
    RzCheckBoxPreview = checkBox(QStringLiteral("RzCheckBoxPreview"), QStringLiteral("预览"),
        QStringLiteral("打印输出到屏幕显示"), this);
    RzCheckBoxbarid = checkBox(QStringLiteral("RzCheckBoxbarid"), QStringLiteral("打印条码识别码"),
        QStringLiteral("输出带4位唯一识别码的条码"), this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(new QLabel(QStringLiteral("汇总方式:"), this));
    layout->addWidget(RzRadioGrouphzfs);
    layout->addWidget(new QLabel(QStringLiteral("排序方式:"), this));
    layout->addWidget(RzRadioGroupSortfs);
    layout->addWidget(new QLabel(QStringLiteral("刷新频率:"), this));
    layout->addWidget(RzSpinner1);
    layout->addWidget(new QLabel(QStringLiteral("秒"), this));
    layout->addStretch(1);
    layout->addWidget(RzCheckBoxSizeprt);
    layout->addWidget(RzCheckBoxPreview);
    layout->addWidget(RzCheckBoxbarid);

    // RadioRow reports only clicks, so an index set from code changes options() without raising
    // optionsChanged(). The check boxes below use toggled, which also fires when code changes
    // them.
    connect(RzRadioGrouphzfs, &RadioRow::changed, this, &OptionsBar::optionsChanged);
    connect(RzRadioGroupSortfs, &RadioRow::changed, this, &OptionsBar::optionsChanged);
    for (QCheckBox* box : { RzCheckBoxSizeprt, RzCheckBoxPreview, RzCheckBoxbarid })
        connect(box, &QCheckBox::toggled, this, &OptionsBar::optionsChanged);
}

PrintOptions OptionsBar::options() const
{
    PrintOptions o;
    o.hzfs = RzRadioGrouphzfs->itemIndex();
    o.sortfs = RzRadioGroupSortfs->itemIndex();
    o.preview = RzCheckBoxPreview->isChecked();
    o.sizeprt = RzCheckBoxSizeprt->isChecked();
    o.barid = RzCheckBoxbarid->isChecked();
    return o;
}

// Disabled widgets keep their values, so options() still answers while frozen. The casts give the
// list one element type, since it mixes three widget classes.
void OptionsBar::setFrozen(bool frozen)
{
    for (QWidget* w : { static_cast<QWidget*>(RzRadioGrouphzfs), static_cast<QWidget*>(RzRadioGroupSortfs),
             static_cast<QWidget*>(RzSpinner1), static_cast<QWidget*>(RzCheckBoxSizeprt),
             static_cast<QWidget*>(RzCheckBoxPreview), static_cast<QWidget*>(RzCheckBoxbarid) })
        w->setEnabled(!frozen);
}

} // namespace tarnvel::app
