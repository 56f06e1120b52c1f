/*
 * Plans and applies the rescaling of a report to another printable width. The planner only reads
 * the report and gathers new rectangles, fonts, wrap flags and messages in a WidthFit, so a plan
 * can be computed repeatedly as a preview. Applying it is a separate step that writes those lists
 * to the document inside one macro. The optional text-measuring callback decides whether a
 * shrunken literal text wraps, loses more font size or is reported.
 */
#include "designer/widthfit.h"

#include "core/print/printeraddress.h"
#include "designer/pagelayout.h"

#include <QStringList>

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
    // The head can only narrow the span, as each edge takes the stricter of margin and head.
    if (const std::optional<print::PrintHead> head = print::printHeadOf(page.printer, width)) {
        left = std::max(left, head->leftMm);
        right = std::min(right, head->rightMm());
    }
    // The left edge is made relative to the margin, where band coordinates begin: 58 mm paper with
    // 2 mm margins and a head from 5 to 53 mm gives left 3 and width 48. The minimum of 1 mm keeps
    // the width positive when margins overlap, so that planWidthFit does not turn it down.
    return PrintableSpan { left - page.margins.left, std::max(1.0, right - left) };
}

double printableWidth(const engine::PageSettings& page) { return printableSpan(page).width; }

double contentWidth(const engine::Report& report)
{
    // Starting at 0 means that objects lying wholly left of the band's origin do not give a
    // negative width.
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
    // Without a usable width there is no factor to divide out; the fit stays empty with scale 1.
    if (fromWidth <= Eps || toWidth <= Eps)
        return fit;
    fit.scale = toWidth / fromWidth;
    const double s = fit.scale;
    QStringList heldAtLeast;
    for (const engine::Band& band : report.bands) {
        for (const engine::ReportObject& o : band.objects) {
            const engine::RectMm before { o.x, o.y, o.width, o.height };
            // Both edges are scaled and rounded, so objects that touched still touch.
            // Rounded up at the left and down at the right where the new span begins or ends
            // inside a tenth, so that no edge lands outside it.
            const double toRight = toLeft + toWidth;
            // Rounding the edges instead of the width keeps neighbours joined. From 200 to 48 mm
            // (factor 0.24), an object at 12 with width 21 gets edges 2.88 and 7.92, rounded to
            // 2.9 and 7.9; a neighbour starting at 33 also begins at 7.9.
            double left = tenth(toLeft + o.x * s);
            // With toLeft 3.04 the rounded 3.0 would lie outside, so it becomes 3.1; the 1e-9
            // stops an exact tenth from being raised by floating-point noise. Objects that began
            // left of 0 are not pulled in.
            if (left < toLeft - Eps && o.x >= -Eps)
                left = std::ceil(toLeft * 10 - 1e-9) / 10;
            engine::RectMm after { left, o.y, std::max(0.0, tenth(toLeft + (o.x + o.width) * s) - left), o.height };
            // Rounding never pushes an edge past the new width.
            if (after.x + after.width > toRight + Eps && o.x + o.width <= fromWidth + Eps)
                after.width = std::max(0.0, std::floor((toRight - after.x) * 10 + 1e-9) / 10);
            // Unchanged rectangles are left out, so a fit that alters nothing stays empty.
            if (!(after == before))
                fit.geometry.emplace_back(o.id, after);

            if (s < 1 && o.kind == engine::ObjectKind::Text) {
                const double wanted = o.font.sizePt * s;
                engine::ReportObject fitted = o;
                fitted.x = after.x;
                fitted.width = after.width;
                // With a least size of 7, a 10 pt font at factor 0.6 is held at 7 instead of 6,
                // while a 6 pt font stays at 6: fitting never enlarges a font.
                fitted.font.sizePt = std::min(o.font.sizePt, std::max(minFontPt, halfPoint(wanted)));
                // A text containing '[' is not measured, since its printed content depends on
                // data.
                const bool literal = o.text.find('[') == std::string::npos;
                const bool measured = cutOff && literal;
                // A heading narrowed with its column may not fit at the scaled size ("数量" in a
                // 5.6 mm column): it wraps where its row has room for the lines, else gets
                // smaller by half points, past the least size down to the floor.
                const auto fits = [&](engine::ReportObject& t) {
                    if (!cutOff(t))
                        return true;
                    if (t.wordWrap)
                        return false;
                    // On success the flag stays set in the caller's copy, which is how the wrap
                    // gets recorded below. On failure it is cleared, so the next smaller size is
                    // tried on one line first.
                    t.wordWrap = true;
                    if (!cutOff(t))
                        return true;
                    t.wordWrap = false;
                    return false;
                };
                bool cut = measured && !fits(fitted);
                // A least size under HeadingFloorPt lowers the floor too: with 4 the loop may go
                // down to 4, with 7 it stops at 5.
                const double floor = std::min(minFontPt, WidthFit::HeadingFloorPt);
                while (cut && fitted.font.sizePt - 0.5 >= floor - Eps) {
                    fitted.font.sizePt -= 0.5;
                    cut = !fits(fitted);
                }
                if (std::abs(fitted.font.sizePt - o.font.sizePt) > Eps)
                    fit.fonts.emplace_back(o.id, fitted.font);
                if (fitted.wordWrap && !o.wordWrap)
                    fit.wrapped.push_back(o.id);
                // The first two cases concern measured texts; one that fits at or above the least
                // size gives no message.
                if (cut)
                    fit.unfitted.push_back(QStringLiteral("“%1”（%2）：%3 磅时仍超出框，打印会被截断")
                                               .arg(nameOf(o), QString::fromStdString(o.text))
                                               .arg(fitted.font.sizePt));
                else if (measured && fitted.font.sizePt < minFontPt - Eps)
                    fit.unfitted.push_back(QStringLiteral("“%1”（%2）：缩小到 %3 磅才放得下，小于最小字号")
                                               .arg(nameOf(o), QString::fromStdString(o.text))
                                               .arg(fitted.font.sizePt));
                else if (!measured && wanted < minFontPt - Eps)
                    heldAtLeast.push_back(nameOf(o));
            } else if (s < 1 && o.kind == engine::ObjectKind::Barcode) {
                fit.unfitted.push_back(QStringLiteral("“%1”：条码变窄到 %2 毫米，请试扫").arg(nameOf(o)).arg(after.width));
            }
            // An object that already ran past fromWidth is not clamped above and can still end
            // outside.
            if (after.x + after.width > toLeft + toWidth + Eps)
                fit.unfitted.push_back(QStringLiteral("“%1”：仍超出纸张的可打印宽度").arg(nameOf(o)));
        }
    }
    if (!heldAtLeast.isEmpty())
        fit.unfitted.push_back(QStringLiteral("%1 个带字段的文本保持最小字号 %2 磅，内容较长时可能放不下：%3")
                                   .arg(heldAtLeast.size())
                                   .arg(minFontPt)
                                   .arg(heldAtLeast.join(QStringLiteral("、"))));
    return fit;
}

void applyWidthFit(engine::TemplateDocument& document, const WidthFit& fit, const QString& text)
{
    if (fit.empty())
        return;
    document.beginMacro(text);
    if (!fit.geometry.empty())
        (void)document.setGeometry(fit.geometry);
    // Fonts differ per object and need a call each, while the wrap flag is the same for all and
    // goes in one call.
    for (const auto& [id, font] : fit.fonts)
        (void)document.setProperty({ id }, "font", font);
    if (!fit.wrapped.empty())
        (void)document.setProperty(fit.wrapped, "wordWrap", true);
    document.endMacro();
}

} // namespace tarnvel::designer
