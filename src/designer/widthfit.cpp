#include "designer/widthfit.h"

#include "core/print/printeraddress.h"
#include "designer/pagelayout.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarnvel::designer {

using engine::ElementId;

namespace {

constexpr double Eps = 1e-6;

// Sizes are kept to tenths of a millimetre and half points, as an author would type them.
double tenth(double mm) { return std::round(mm * 10) / 10; }
double halfPoint(double pt) { return std::round(pt * 2) / 2; }

QString nameOf(const engine::ReportObject& o)
{
    return o.name.empty() ? QStringLiteral("#%1").arg(o.id) : QString::fromStdString(o.name);
}

} // namespace

PrintableSpan printableSpan(const engine::PageSettings& page)
{
    double width = 0;
    double height = 0;
    paperSize(page, width, height);
    double left = page.margins.left;
    double right = width - page.margins.right;
    if (const std::optional<print::PrintHead> head = print::printHeadOf(page.printer, width)) {
        left = std::max(left, head->leftMm);
        right = std::min(right, head->rightMm());
    }
    return PrintableSpan { left - page.margins.left, std::max(1.0, right - left) };
}

double printableWidth(const engine::PageSettings& page) { return printableSpan(page).width; }

double contentWidth(const engine::Report& report)
{
    double right = 0;
    for (const engine::Band& band : report.bands)
        for (const engine::ReportObject& o : band.objects)
            right = std::max(right, o.x + o.width);
    return right;
}

WidthFit planWidthFit(const engine::Report& report, double fromWidth, double toWidth, double minFontPt, const TextCutOff& cutOff,
    double toLeft)
{
    WidthFit fit;
    if (fromWidth <= Eps || toWidth <= Eps)
        return fit;
    fit.scale = toWidth / fromWidth;
    const double s = fit.scale;
    for (const engine::Band& band : report.bands) {
        for (const engine::ReportObject& o : band.objects) {
            const engine::RectMm before { o.x, o.y, o.width, o.height };
            // Both edges are scaled and rounded, so objects that touched still touch.
            // Rounded up at the left and down at the right where the new span begins or ends
            // inside a tenth, so that no edge lands outside it.
            const double toRight = toLeft + toWidth;
            double left = tenth(toLeft + o.x * s);
            if (left < toLeft - Eps && o.x >= -Eps)
                left = std::ceil(toLeft * 10 - 1e-9) / 10;
            engine::RectMm after { left, o.y, std::max(0.0, tenth(toLeft + (o.x + o.width) * s) - left), o.height };
            // Rounding never pushes an edge past the new width.
            if (after.x + after.width > toRight + Eps && o.x + o.width <= fromWidth + Eps)
                after.width = std::max(0.0, std::floor((toRight - after.x) * 10 + 1e-9) / 10);
            if (!(after == before))
                fit.geometry.emplace_back(o.id, after);

            if (s < 1 && o.kind == engine::ObjectKind::Text) {
                const double wanted = o.font.sizePt * s;
                engine::ReportObject fitted = o;
                fitted.x = after.x;
                fitted.width = after.width;
                fitted.font.sizePt = std::min(o.font.sizePt, std::max(minFontPt, halfPoint(wanted)));
                const bool literal = o.text.find('[') == std::string::npos;
                const bool measured = cutOff && literal;
                // A heading narrowed with its column may not fit at the scaled size ("序号" in a
                // 4.7 mm column): it gets smaller still, by half points down to the least size.
                bool cut = measured && cutOff(fitted);
                while (cut && fitted.font.sizePt - 0.5 >= minFontPt - Eps) {
                    fitted.font.sizePt -= 0.5;
                    cut = cutOff(fitted);
                }
                if (std::abs(fitted.font.sizePt - o.font.sizePt) > Eps)
                    fit.fonts.emplace_back(o.id, fitted.font);
                if (cut)
                    fit.unfitted.push_back(QStringLiteral("“%1”：%2 磅时文字超出框，打印会被截断")
                                               .arg(nameOf(o))
                                               .arg(fitted.font.sizePt));
                else if (!measured && wanted < minFontPt - Eps)
                    fit.unfitted.push_back(QStringLiteral("“%1”：字号不小于 %2 磅，文字可能放不下")
                                               .arg(nameOf(o))
                                               .arg(fitted.font.sizePt));
            } else if (s < 1 && o.kind == engine::ObjectKind::Barcode) {
                fit.unfitted.push_back(QStringLiteral("“%1”：条码变窄到 %2 毫米，请试扫").arg(nameOf(o)).arg(after.width));
            }
            if (after.x + after.width > toLeft + toWidth + Eps)
                fit.unfitted.push_back(QStringLiteral("“%1”：仍超出纸张的可打印宽度").arg(nameOf(o)));
        }
    }
    return fit;
}

void applyWidthFit(engine::TemplateDocument& document, const WidthFit& fit, const QString& text)
{
    if (fit.empty())
        return;
    document.beginMacro(text);
    if (!fit.geometry.empty())
        (void)document.setGeometry(fit.geometry);
    for (const auto& [id, font] : fit.fonts)
        (void)document.setProperty({ id }, "font", font);
    document.endMacro();
}

} // namespace tarnvel::designer
