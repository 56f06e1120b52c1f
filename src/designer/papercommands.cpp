// The designer window's paper commands: fitting the layout to the printable width, on its own
// or when the page setup changes the paper or the margins.
#include "designer/designerwindow.h"
#include "designer/widthfitdialog.h"
#include "engine/model/templatedocument.h"

#include <QAction>
#include <QLabel>

#include <cmath>
#include <optional>

namespace tarnvel::designer {

namespace {

// Less than this is no change of width worth a question.
constexpr double WidthChangeMm = 0.5;

// False for a report without bands as well; there is then nothing to scale and changePage() does
// not ask.
bool hasObjects(const engine::Report& report)
{
    for (const engine::Band& band : report.bands)
        if (!band.objects.empty())
            return true;
    return false;
}

} // namespace

QAction* DesignerWindow::makeFitWidthAction()
{
    auto* action = new QAction(QStringLiteral("适应纸张宽度(&W)..."), this);
    action->setObjectName(QStringLiteral("fitPaperWidth"));
    action->setToolTip(QStringLiteral("按纸张的可打印宽度缩放各对象的水平位置和宽度"));
    connect(action, &QAction::triggered, this, &DesignerWindow::fitToPaperWidth);
    return action;
}

// The question comes before any change, while the report still has its old page. Declining it
// skips only the fit; the new page settings are applied either way, and both changes share one
// macro, so one undo takes them back.
void DesignerWindow::changePage(const engine::PageSettings& page)
{
    const engine::Report& report = m_document->report();
    const double from = printableWidth(report.page);
    const PrintableSpan to = printableSpan(page);
    std::optional<WidthFit> fit;
    // From 190 to 190.3 mm with the same left edge nothing is asked; 190 to 180 asks, and so does
    // a left edge that moves right by more than 0.05 mm at equal width.
    if ((std::abs(from - to.width) >= WidthChangeMm || to.left > printableSpan(report.page).left + 0.05) && hasObjects(report)) {
        WidthFitDialog ask(report, from, to.width, this, to.left);
        if (ask.exec() == QDialog::Accepted)
            fit = ask.plan();
    }
    m_document->beginMacro(QStringLiteral("页面设置"));
    applyPageSettings(page);
    if (fit)
        applyWidthFit(*m_document, *fit, QStringLiteral("适应纸张宽度"));
    m_document->endMacro();
}

// Measures from the width of the content, not of the old printable area, since the page itself
// stays as it is.
void DesignerWindow::fitToPaperWidth()
{
    const engine::Report& report = m_document->report();
    const double from = contentWidth(report);
    const PrintableSpan to = printableSpan(report.page);
    // Content 190 wide on a span from 0 to 190 is already fitted. A span starting at 5 goes on to
    // the dialog even if the right edges meet.
    if (from <= 0 || (std::abs(from - to.left - to.width) < 0.05 && to.left < 0.05)) {
        m_status->setText(QStringLiteral("版面已经和纸张一样宽"));
        return;
    }
    WidthFitDialog ask(report, from, to.width, this, to.left);
    if (ask.exec() != QDialog::Accepted)
        return;
    applyWidthFit(*m_document, ask.plan(), QStringLiteral("适应纸张宽度"));
}

} // namespace tarnvel::designer
