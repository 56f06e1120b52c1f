/*
 * Previews a width fit while the user picks the least font size. Each change of the spin box
 * recomputes the whole plan from the unchanged report and rebuilds the message list and summary.
 * The dialog itself edits nothing: a caller reads the resulting plan and applies it, and since the
 * plan is computed on request, it follows the value set at that moment.
 */
#include "designer/widthfitdialog.h"

#include "designer/objectpicture.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnvel::designer {

// The report is held by reference, not copied, so it must outlive the dialog, and plan() sees its
// current state.
WidthFitDialog::WidthFitDialog(const engine::Report& report, double fromWidth, double toWidth, QWidget* parent, double toLeft)
    : QDialog(parent)
    , m_report(report)
    , m_from(fromWidth)
    , m_to(toWidth)
    , m_toLeft(toLeft)
    , m_pictures(std::make_unique<engine::ObjectDrawing>())
{
    setObjectName(QStringLiteral("widthFitDialog"));
    setWindowTitle(QStringLiteral("适应纸张宽度"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("可打印宽度从 %1 毫米变为 %2 毫米。按新宽度缩放各对象的水平位置和宽度吗？")
                                 .arg(fromWidth, 0, 'f', 1)
                                 .arg(toWidth, 0, 'f', 1),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    m_minFont = new QDoubleSpinBox(this);
    m_minFont->setObjectName(QStringLiteral("minFontSize"));
    m_minFont->setRange(4, 72);
    m_minFont->setDecimals(1);
    m_minFont->setSingleStep(0.5);
    m_minFont->setSuffix(QStringLiteral(" 磅"));
    // Set before valueChanged is connected, because replan() uses the summary label and the list,
    // which are created further down.
    m_minFont->setValue(DefaultMinFontPt);
    form->addRow(QStringLiteral("最小字号："), m_minFont);
    layout->addLayout(form);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("widthFitSummary"));
    layout->addWidget(m_summary);
    m_unfitted = new QListWidget(this);
    m_unfitted->setObjectName(QStringLiteral("widthFitUnfitted"));
    // Long lines (the list of field texts) wrap instead of running out of the window, and the
    // dialog can be made larger.
    m_unfitted->setWordWrap(true);
    m_unfitted->setTextElideMode(Qt::ElideNone);
    m_unfitted->setResizeMode(QListView::Adjust);
    m_unfitted->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_unfitted);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* scale = buttons->addButton(QStringLiteral("缩放"), QDialogButtonBox::AcceptRole);
    scale->setObjectName(QStringLiteral("widthFitScale"));
    // Enter accepts the scaling; Escape rejects, as in any QDialog.
    scale->setDefault(true);
    QPushButton* keep = buttons->addButton(QStringLiteral("不缩放"), QDialogButtonBox::RejectRole);
    keep->setObjectName(QStringLiteral("widthFitKeep"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_minFont, &QDoubleSpinBox::valueChanged, this, &WidthFitDialog::replan);
    // The first fill has to be explicit, as the initial value was set without a connected slot.
    replan();
    setSizeGripEnabled(true);
    resize(560, 420);
}

// Defined here because the header only forward-declares ObjectDrawing, and unique_ptr needs the
// complete type to delete it.
WidthFitDialog::~WidthFitDialog() = default;

double WidthFitDialog::minFontPt() const { return m_minFont->value(); }

WidthFit WidthFitDialog::plan() const
{
    engine::ObjectDrawing& pictures = *m_pictures;
    // The callback captures a reference to the drawing, which is enough because planWidthFit calls
    // it only while running and does not keep it.
    return planWidthFit(
        m_report, m_from, m_to, minFontPt(),
        [&pictures](const engine::ReportObject& fitted) { return pictures.textOverflows(fitted); }, m_toLeft);
}

void WidthFitDialog::replan()
{
    const WidthFit fit = plan();
    m_unfitted->clear();
    for (const QString& line : fit.unfitted)
        m_unfitted->addItem(line);
    m_unfitted->setVisible(!fit.unfitted.empty());
    // The number counts messages, not objects: field texts held at the least size share one line,
    // and one object can give two, for instance a cut text that also passes the printable width.
    m_summary->setText(fit.unfitted.empty() ? QStringLiteral("全部对象都能放下。")
                                            : QStringLiteral("以下 %1 项放不下或需要检查：").arg(fit.unfitted.size()));
}

} // namespace tarnvel::designer
