/*
 * Checks a report template before it prints and returns a list of findings with messages in
 * Chinese. A Checker built for one call first works out the paper, margins, print head and column
 * width, then goes through the page, the bands and their objects. Checks over the whole report
 * follow: data bands that share a dataset, and objects that reach into other bands. The checks
 * share one output list and a count of expression faults; a trial compile of the report comes
 * last, and only while that count is zero. The finished list is then shortened, so that one
 * repeated mistake does not bury the others.
 */
#include "engine/layout/templatecheck.h"

#include "core/print/printeraddress.h"
#include "engine/common/errorwords.h"
#include "engine/expressions/expression.h"
#include "engine/expressions/syntaxcheck.h"
#include "engine/expressions/textexpr.h"
#include "engine/layout/checkpage.h"
#include "engine/layout/compiledreport.h"
#include "engine/layout/overlaps.h"
#include "engine/model/objectkinds.h"
#include "engine/model/properties.h"
#include "engine/model/symbologies.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>

namespace tarnvel::engine {

namespace {

// Lengths closer than this are the same: a line on a band's edge is inside the band.
constexpr double Epsilon = 0.01;

// Millimetres for a message, to one decimal and without trailing zeros: 48.26 gives "48.3", and
// 12.04 gives "12".
std::string number(double mm)
{
    const double rounded = std::round(mm * 10) / 10;
    std::string text = std::to_string(rounded);
    // std::to_string writes six decimals, so the zeros end at the decimal point at the latest: 100
    // becomes "100.", then "100", and never "1".
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// A name without a matching choice is returned as it is, so a label never comes out empty for a
// kind the list lacks.
std::string captionOf(const std::vector<EnumChoice>& choices, const std::string& name)
{
    for (const EnumChoice& choice : choices)
        if (choice.name == name)
            return choice.caption.toStdString();
    return name;
}

std::string bandLabel(const Band& band)
{
    return band.name.empty() ? captionOf(bandKindChoices(), bandKindName(band.kind)) : band.name;
}

// The id is added because several unnamed objects of one kind in a band would otherwise read
// alike.
std::string objectLabel(const ReportObject& object)
{
    if (!object.name.empty())
        return object.name;
    return captionOf(objectKindChoices(), objectKindName(object.kind)) + "#" + std::to_string(object.id);
}

// How the findings of one issue are named where those beyond the limit are counted.
std::string issueWords(CheckIssue issue)
{
    // Without a default label, a compiler that warns about unhandled enumerators can point to an
    // issue added later; the return after the switch serves a value that is none of them.
    switch (issue) {
    case CheckIssue::OutsidePaper:
        return "超出纸张";
    case CheckIssue::InMargin:
        return "伸入页边距";
    case CheckIssue::OutsideBand:
        return "在报表带之外";
    case CheckIssue::CrossesBand:
        return "越过报表带";
    case CheckIssue::BandTooTall:
        return "报表带太高";
    case CheckIssue::ZeroHeightDataBand:
        return "数据带高度为 0";
    case CheckIssue::DataBandsOverlap:
        return "数据带重复";
    case CheckIssue::ObjectsOverlap:
        return "对象重叠";
    case CheckIssue::BadExpression:
        return "表达式错误";
    case CheckIssue::UnknownFunction:
        return "未知的函数";
    case CheckIssue::UnknownField:
        return "没有的字段";
    case CheckIssue::NotAPicture:
        return "不是图片";
    case CheckIssue::MissingPicture:
        return "缺少图片";
    case CheckIssue::BadStructure:
        return "报表带顺序错误";
    case CheckIssue::BadBarcodeData:
        return "条码数据不符";
    }
    return "问题";
}

// The first MaxFindingsPerKind findings of each issue and severity, in their order, and after
// them one finding for each kind that had more.
std::vector<CheckFinding> capped(std::vector<CheckFinding> findings)
{
    struct Kind {
        CheckIssue issue;
        CheckSeverity severity;
        std::size_t count;
    };
    std::vector<Kind> kinds; // in the order they first came
    std::vector<CheckFinding> kept;
    for (CheckFinding& f : findings) {
        // Issue and severity together make a kind, so errors and warnings of one issue are counted
        // apart.
        auto kind = std::find_if(kinds.begin(), kinds.end(),
            [&](const Kind& k) { return k.issue == f.issue && k.severity == f.severity; });
        if (kind == kinds.end())
            kind = kinds.insert(kinds.end(), Kind { f.issue, f.severity, 0 });
        // Dropped findings are counted too, since the closing line needs the full number: with 53
        // of a kind, 50 are kept and the line says 3 more.
        if (++kind->count <= MaxFindingsPerKind)
            kept.push_back(std::move(f));
    }
    // The summary lines keep the severity of their kind, so hasErrors gives the same answer for
    // the shortened list as for the full one.
    for (const Kind& k : kinds)
        if (k.count > MaxFindingsPerKind)
            kept.push_back({ k.severity, k.issue, 0, {},
                "另有 " + std::to_string(k.count - MaxFindingsPerKind) + " 处" + issueWords(k.issue) + "未列出" });
    return kept;
}

// Only ASCII letters change, whatever the locale, so the bytes of a UTF-8 name stay intact.
// checkField looks datasets up by this form, which means the keys of CheckFields must be in upper
// case.
std::string upperDataset(std::string name)
{
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// Collects the findings of one report. It keeps references to the constructor's arguments, which
// must outlive it, and it serves a single run, because run moves the list out.
class Checker {
public:
    Checker(const Report& report, const FunctionRegistry& functions, const std::optional<CheckFields>& fields)
        : m_report(report)
        , m_functions(functions)
        , m_fields(fields)
    {
        const PageSettings& page = report.page;
        // The page settings keep width and height as for portrait; landscape swaps them, so a 210
        // by 297 page is checked as 297 wide.
        const bool landscape = page.orientation == Orientation::Landscape;
        m_paperWidth = landscape ? page.heightMm : page.widthMm;
        m_paperHeight = landscape ? page.widthMm : page.heightMm;
        m_printableWidth = m_paperWidth - page.margins.left - page.margins.right;
        // A raw printer prints only what lies under its head, which on a roll is narrower than
        // the paper less the margins (a 58 mm roll: 48 mm).
        m_head = print::printHeadOf(page.printer, m_paperWidth);
        if (m_head) {
            // The usable span is where the margins and the print head overlap, first in paper
            // millimetres, then moved to band millimetres by taking off the left margin. On 58 mm
            // paper with margins of 2 and a head from 5 to 53, left is 5 and right is 53, so the
            // area begins at 3 in the band and is 48 wide.
            const double left = std::max(page.margins.left, m_head->leftMm);
            const double right = std::min(m_paperWidth - page.margins.right, m_head->rightMm());
            m_areaLeft = left - page.margins.left;
            m_printableWidth = right - left;
        }
        m_printableHeight = m_paperHeight - page.margins.top - page.margins.bottom;
        // At least one column, as the next line divides by the count.
        const int columns = std::max(1, page.columns);
        // The gaps lie between the columns, one fewer than there are columns: 190 mm with two
        // columns and a gap of 10 gives (190 - 10) / 2 = 90 each.
        m_columnWidth = (m_printableWidth - page.columnGapMm * (columns - 1)) / columns;
    }

    // The order here is the order of the findings. checkStructure has to stay last, since it
    // depends on the fault count that the band checks build up.
    std::vector<CheckFinding> run()
    {
        checkPage();
        for (const Band& band : m_report.bands)
            checkBand(band);
        checkDataBands();
        checkAcrossBands();
        if (!m_expressionFaults)
            checkStructure();
        // A member is not moved by a plain return, hence the explicit move; it leaves m_out
        // without its findings.
        return std::move(m_out);
    }

private:
    void add(CheckSeverity severity, CheckIssue issue, ElementId element, std::string where, std::string message,
        int position = -1)
    {
        m_out.push_back({ severity, issue, element, std::move(where), std::move(message), position });
    }

    void checkPage()
    {
        if (m_printableWidth <= Epsilon)
            add(CheckSeverity::Error, CheckIssue::OutsidePaper, 0, "页面",
                "左右页边距合计 " + number(m_report.page.margins.left + m_report.page.margins.right) + " 毫米，不小于纸宽 "
                    + number(m_paperWidth) + " 毫米");
        // A continuous page has no fixed height to exceed, so neither this check nor the one for
        // tall bands applies to it.
        if (!m_report.page.continuous && m_printableHeight <= Epsilon)
            add(CheckSeverity::Error, CheckIssue::OutsidePaper, 0, "页面",
                "上下页边距合计不小于纸高 " + number(m_paperHeight) + " 毫米");
    }

    void checkBand(const Band& band)
    {
        const std::string label = bandLabel(band);
        const bool data = band.kind == BandKind::MasterData;
        if (data && band.height <= Epsilon)
            add(CheckSeverity::Error, CheckIssue::ZeroHeightDataBand, band.id, label, "数据带高度为 0，每一行都会印在下一行上");
        // When the margins leave no height at all, checkPage has reported that once; without the
        // middle condition each band with a height would be reported again.
        if (!m_report.page.continuous && m_printableHeight > Epsilon && band.height > m_printableHeight + Epsilon)
            add(CheckSeverity::Error, CheckIssue::BandTooTall, band.id, label,
                "高 " + number(band.height) + " 毫米，超过一页的可打印高度 " + number(m_printableHeight) + " 毫米");
        if (band.kind == BandKind::GroupHeader)
            checkCondition(band, label);
        checkLone(band.printWhen, band.id, label, "打印条件");
        for (const ReportObject& object : band.objects) {
            const std::string where = label + " · " + objectLabel(object);
            checkPlace(band, object, where);
            checkContent(object, where);
            checkLone(object.printWhen, object.id, where, "打印条件");
            // The style condition is looked at for texts alone; on other kinds a leftover value is
            // ignored.
            if (object.kind == ObjectKind::Text)
                checkLone(object.styleWhen, object.id, where, "条件样式");
        }
        checkOverlaps(band, label);
    }

    // Gives at most one finding across and one down for an object. The tests run from the gravest
    // to the mildest, so an object beyond the paper is not also reported for the margin.
    void checkPlace(const Band& band, const ReportObject& o, const std::string& where)
    {
        // Across: the paper's edge cuts (where the print offset puts the object); the margin and
        // the next column are warnings.
        const double left = m_report.page.margins.left + m_report.page.offsetXMm + o.x;
        const double right = left + o.width;
        const bool columns = band.kind == BandKind::MasterData && m_report.page.columns > 1;
        // This limit is in band millimetres and is compared with o.x, while left and right are
        // measured from the paper's edge. In a data band with several columns an object has to fit
        // its own column; elsewhere it may use the whole printable width.
        const double area = columns ? m_columnWidth : m_areaLeft + m_printableWidth;
        // For example, on 210 mm paper with margins of 10 and no offset, an object at x 190 that
        // is 15 wide ends at 215 and is an error. At 5 wide it ends at 205, still on the paper but
        // past the 190 mm printable width, and gets the margin warning.
        if (left < -Epsilon || right > m_paperWidth + Epsilon) {
            add(CheckSeverity::Error, CheckIssue::OutsidePaper, o.id, where,
                "超出纸张：左 " + number(o.x) + "、宽 " + number(o.width) + " 毫米，纸张可打印宽度只有 "
                    + number(m_printableWidth) + " 毫米，超出的部分打印不出来");
        } else if (m_head && o.width > Epsilon && (left < m_head->leftMm - Epsilon || right > m_head->rightMm() + Epsilon)) {
            add(CheckSeverity::Error, CheckIssue::OutsidePaper, o.id, where,
                "超出打印机的打印宽度：左 " + number(o.x) + "、宽 " + number(o.width) + " 毫米，打印机只印 "
                    + number(m_head->widthMm) + " 毫米（" + std::to_string(m_head->dots) + " 点），超出的部分打印不出来");
        } else if (o.x < m_areaLeft - Epsilon || o.x + o.width > area + Epsilon) {
            add(CheckSeverity::Warning, CheckIssue::InMargin, o.id, where,
                std::string(columns ? "伸入下一栏" : "伸入页边距") + "：右边到 " + number(o.x + o.width) + " 毫米，"
                    + (columns ? "栏宽 " : "可打印宽度 ") + number(area) + " 毫米");
        }
        // Down: a band of no height is reported once for the band.
        if (band.height <= Epsilon)
            return;
        const double top = o.y;
        const double bottom = o.y + o.height;
        // This has to come before the test for lying wholly outside: a flat line exactly on the
        // lower edge also meets top >= height - Epsilon, yet it belongs to the band.
        if (top >= -Epsilon && bottom <= band.height + Epsilon)
            return;
        // In a band 10 mm high, an object 5 high at y 12 lies wholly outside and is an error; at y
        // 8 it reaches from 8 to 13 and only crosses the edge.
        if (bottom <= Epsilon || top >= band.height - Epsilon)
            add(CheckSeverity::Error, CheckIssue::OutsideBand, o.id, where,
                "在报表带之外（顶 " + number(o.y) + " 毫米，带高 " + number(band.height) + " 毫米），会印到别的报表带上");
        else
            add(CheckSeverity::Warning, CheckIssue::CrossesBand, o.id, where,
                "越过报表带的" + std::string(top < -Epsilon ? "上边" : "下边") + "（顶 " + number(o.y) + "、高 "
                    + number(o.height) + " 毫米，带高 " + number(band.height) + " 毫米）");
    }

    void checkContent(const ReportObject& o, const std::string& where)
    {
        switch (o.kind) {
        case ObjectKind::Text:
        case ObjectKind::Barcode: {
            // Parsing also gathers the fields that the text names into symbols. They are compared
            // with the tables only when the text parses, so a broken text yields its syntax fault
            // and no field warnings.
            Symbols symbols;
            symbols.functions = &m_functions;
            if (const auto fault = textSyntax(o.text, symbols))
                expressionFault(o.id, where, *fault);
            else
                checkFieldsOf(symbols, o.id, where);
            // Data written into the template is checked against its kind; data from fields is
            // only known when a job prints.
            if (o.kind == ObjectKind::Barcode && o.text.find('[') == std::string::npos)
                if (const std::string problem = barcodeDataProblem(o.symbology, o.text); !problem.empty())
                    add(CheckSeverity::Error, CheckIssue::BadBarcodeData, o.id, where, problem + "，会印成文字而不是条码");
            break;
        }
        case ObjectKind::Image:
            checkImage(o, where);
            break;
        // These kinds are drawn from their geometry and have no text, data or picture to check.
        case ObjectKind::Line:
        case ObjectKind::Rect:
        case ObjectKind::Gradient:
            break;
        }
    }

    void checkCondition(const Band& band, const std::string& label)
    {
        Symbols symbols;
        symbols.functions = &m_functions;
        // A group needs something to group by, so a blank condition is an error here, whereas
        // checkLone reads a blank one as no condition. It counts as a fault so that checkStructure
        // does not run on it.
        if (band.condition.find_first_not_of(" \t\r\n") == std::string::npos) {
            ++m_expressionFaults;
            add(CheckSeverity::Error, CheckIssue::BadExpression, band.id, label, "分组条件为空");
            return;
        }
        if (const auto fault = expressionSyntax(band.condition, symbols))
            expressionFault(band.id, label + "（分组条件）", *fault);
        else
            checkFieldsOf(symbols, band.id, label);
    }

    // A print condition or a style's condition: a lone expression, none when empty.
    void checkLone(const std::string& expression, ElementId id, const std::string& where, const char* what)
    {
        if (expression.find_first_not_of(" \t\r\n") == std::string::npos)
            return;
        Symbols symbols;
        symbols.functions = &m_functions;
        if (const auto fault = expressionSyntax(expression, symbols))
            expressionFault(id, where + "（" + what + "）", *fault);
        else
            checkFieldsOf(symbols, id, where);
    }

    // Common end of the syntax checks: it counts the fault, which holds back checkStructure, and
    // picks the issue.
    void expressionFault(ElementId id, const std::string& where, const SyntaxFault& fault)
    {
        ++m_expressionFaults;
        // The fault carries no code for its cause, so the start of its English message decides.
        // The wording must stay in step with the syntax check, or unknown functions are listed as
        // plain expression errors.
        const bool unknownFunction = fault.message.rfind("unknown function ", 0) == 0;
        // The message counts bytes from 1 for the reader, while the stored position counts from 0:
        // a fault at the very start reads 1 and is stored as 0.
        add(CheckSeverity::Error, unknownFunction ? CheckIssue::UnknownFunction : CheckIssue::BadExpression, id, where,
            "表达式有错误：" + errorWords(fault.message) + "（第 " + std::to_string(fault.offset + 1) + " 个字节处）",
            static_cast<int>(fault.offset));
    }

    // Every field the element names, once, against the tables when they are given.
    void checkFieldsOf(const Symbols& symbols, ElementId id, const std::string& where)
    {
        if (!m_fields)
            return;
        for (const FieldSlot& slot : symbols.fields)
            checkField(slot, id, where);
    }

    void checkField(const FieldSlot& slot, ElementId id, const std::string& where)
    {
        const auto dataset = m_fields->find(upperDataset(slot.dataset));
        if (dataset == m_fields->end()) {
            add(CheckSeverity::Warning, CheckIssue::UnknownField, id, where,
                "没有数据集 " + slot.dataset + "，字段“" + slot.field + "”会打印为空");
            // With the dataset unknown, its field cannot be looked up, so one warning covers both.
            return;
        }
        const auto& names = dataset->second;
        // Field names must match exactly, including case, unlike the dataset name above.
        if (std::find(names.begin(), names.end(), slot.field) == names.end())
            add(CheckSeverity::Warning, CheckIssue::UnknownField, id, where,
                "数据集 " + dataset->first + " 没有字段“" + slot.field + "”，会打印为空");
    }

    // A field takes precedence: once imageField is set, the embedded picture is not looked at,
    // even if one is named as well.
    void checkImage(const ReportObject& o, const std::string& where)
    {
        if (!o.imageField.empty()) {
            std::string text = o.imageField;
            // The field may be written with or without the brackets used in texts; parseExpression
            // gets the bare expression, so [B."图片"] becomes B."图片".
            if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
                text = text.substr(1, text.size() - 2);
            Symbols symbols;
            symbols.functions = &m_functions;
            const Result<Node> parsed = parseExpression(text, symbols);
            // Parsing is not enough, as the picture has to come from one field: an expression that
            // joins two fields parses, but its top node is not a field.
            if (!parsed || parsed->kind != Node::Kind::Field) {
                ++m_expressionFaults;
                add(CheckSeverity::Error, CheckIssue::BadExpression, o.id, where, "图片字段应写成 B.\"图片\" 这样的字段");
            } else {
                checkFieldsOf(symbols, o.id, where);
            }
            return;
        }
        if (o.image.empty()) {
            add(CheckSeverity::Warning, CheckIssue::MissingPicture, o.id, where, "没有指定图片，打印为空白");
            return;
        }
        const auto& images = m_report.images;
        const auto it = std::find_if(images.begin(), images.end(), [&](const EmbeddedImage& i) { return i.id == o.image; });
        // A picture that is missing and one that does not decode are told apart. Only the first
        // holds back checkStructure.
        if (it == images.end()) {
            ++m_expressionFaults; // the engine refuses to load such a template
            add(CheckSeverity::Error, CheckIssue::MissingPicture, o.id, where, "模板里没有图片“" + o.image + "”");
        } else if (!isPngOrJpeg(it->data.data(), it->data.size())) {
            add(CheckSeverity::Error, CheckIssue::NotAPicture, o.id, where,
                "图片“" + o.image + "”不是 PNG 或 JPEG 图片，打印不出来");
        }
    }

    // Each text or barcode that prints over an earlier one, once, naming one it prints over.
    void checkOverlaps(const Band& band, const std::string& label)
    {
        // Both lists grow together, so index i means the same object in texts, in boxes and in the
        // result of boxesPrintedOver.
        std::vector<const ReportObject*> texts;
        std::vector<OverlapBox> boxes;
        for (const ReportObject& o : band.objects) {
            if (o.kind != ObjectKind::Text && o.kind != ObjectKind::Barcode)
                continue;
            texts.push_back(&o);
            boxes.push_back({ o.x, o.y, o.width, o.height });
        }
        const std::vector<std::optional<std::size_t>> over = boxesPrintedOver(boxes);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (!over[i])
                continue;
            const ReportObject& b = *texts[i];
            add(CheckSeverity::Warning, CheckIssue::ObjectsOverlap, b.id, label + " · " + objectLabel(b),
                "与“" + objectLabel(*texts[*over[i]]) + "”重叠，文字会印在一起");
        }
    }

    // Objects that reach out of their band, on the page as it prints (the bands one under the
    // other, a data band's row under the previous one): what they print over in another band,
    // the first such object of each band, so that a thousand pasted copies reaching into the
    // next row give a finding each, not a million.
    void checkAcrossBands()
    {
        const SamplePage page = samplePage(m_report);
        // The placed objects of each placed band, which the page lists band by band.
        std::vector<std::pair<std::size_t, std::size_t>> ofBand(page.bands.size(), { 0, 0 });
        // Going backwards, the first object met in a band fixes the end of its range and each
        // further one lowers the start: objects 3, 4 and 5 give (3, 6), end excluded. This needs a
        // band's objects to lie side by side in the list. A band without objects keeps (0, 0), an
        // empty range.
        for (std::size_t k = page.objects.size(); k-- > 0;) {
            auto& range = ofBand[static_cast<std::size_t>(page.objects[k].band)];
            range.first = k;
            if (range.second == 0)
                range.second = k + 1;
        }
        // Objects that print no content are left out on both sides, as the one reaching out and as
        // the one printed over.
        const auto prints = [](const ReportObject& o) { return objectKindInfo(o.kind).printsContent; };
        const auto escapes = [&](const PlacedObject& p) {
            const PageBox& band = page.bands[static_cast<std::size_t>(p.band)].box;
            return p.box.x < band.x - Epsilon || p.box.y < band.y - Epsilon
                || p.box.x + p.box.width > band.x + band.width + Epsilon
                || p.box.y + p.box.height > band.y + band.height + Epsilon;
        };
        // Pairs already reported, smaller id first, so that A over B and B over A count as one.
        // The same template objects come up again in further sample rows, and this keeps those
        // repeats out too.
        std::set<std::pair<ElementId, ElementId>> reported;
        for (const PlacedObject& a : page.objects) {
            const Band& own = *page.bands[static_cast<std::size_t>(a.band)].band;
            // In a band of no height everything is outside; that is said of the band.
            if (!prints(*a.object) || own.height <= Epsilon || !escapes(a))
                continue;
            for (std::size_t j = 0; j < page.bands.size(); ++j) {
                if (static_cast<int>(j) == a.band)
                    continue;
                const auto [first, end] = ofBand[j];
                // The search covers only the objects of band j and stops at the first overlap.
                const auto hit = std::find_if(page.objects.begin() + static_cast<std::ptrdiff_t>(first),
                    page.objects.begin() + static_cast<std::ptrdiff_t>(end),
                    [&](const PlacedObject& b) { return prints(*b.object) && boxesOverlap(a.box, b.box, OverlapMm); });
                if (hit == page.objects.begin() + static_cast<std::ptrdiff_t>(end))
                    continue;
                const PlacedObject& b = *hit;
                const std::pair<ElementId, ElementId> pair { std::min(a.object->id, b.object->id), std::max(a.object->id, b.object->id) };
                if (!reported.insert(pair).second)
                    continue;
                const Band& other = *page.bands[static_cast<std::size_t>(b.band)].band;
                // Placed rows of one band point to the same Band, so equal addresses mean another
                // row of it, and the message speaks of the next row instead of naming a band.
                const std::string target = &other == &own ? "下一行的“" + objectLabel(*b.object) + "”"
                                                          : "“" + bandLabel(other) + " · " + objectLabel(*b.object) + "”";
                add(CheckSeverity::Warning, CheckIssue::ObjectsOverlap, a.object->id,
                    bandLabel(own) + " · " + objectLabel(*a.object), "伸出报表带，打印时压在" + target + "上");
            }
        }
    }

    void checkDataBands()
    {
        std::map<std::string, const Band*> byDataset;
        for (const Band& band : m_report.bands) {
            if (band.kind != BandKind::MasterData || band.dataset.empty())
                continue;
            // emplace keeps an entry that is already there, so later bands are all compared with
            // the first one: three bands over dataset A give two warnings, both naming the first.
            // Through upperDataset "a" and "A" count as one dataset.
            const auto [it, first] = byDataset.emplace(upperDataset(band.dataset), &band);
            if (!first)
                add(CheckSeverity::Warning, CheckIssue::DataBandsOverlap, band.id, bandLabel(band),
                    "与“" + bandLabel(*it->second) + "”都打印数据集 " + it->first + " 的记录，每条记录会打印两次");
        }
    }

    // The order of the bands, as the engine reads it: only worth asking once every expression
    // parses, since the engine stops at the first fault it meets.
    void checkStructure()
    {
        // Compiles the report only for its error; the result itself is dropped.
        const auto compiled = compileReport(m_report, m_functions);
        if (compiled)
            return;
        const Error& error = compiled.error();
        ElementId id = 0;
        std::string where = "报表带";
        static const std::string Bands = "bands[";
        // An error place that starts with bands[ is traced back to its band: for "bands[3]" stoul
        // reads 3 and stops at the bracket. Other places, or an index beyond the bands, leave the
        // finding on the report as a whole.
        if (error.where.rfind(Bands, 0) == 0) {
            const std::size_t index = std::stoul(error.where.substr(Bands.size()));
            if (index < m_report.bands.size()) {
                id = m_report.bands[index].id;
                where = bandLabel(m_report.bands[index]);
            }
        }
        add(CheckSeverity::Error, CheckIssue::BadStructure, id, where, errorWords(error.message));
    }

    const Report& m_report;
    const FunctionRegistry& m_functions;
    const std::optional<CheckFields>& m_fields;
    double m_paperWidth = 0;
    double m_paperHeight = 0;
    double m_printableWidth = 0;
    double m_areaLeft = 0; // where the printable width begins, in band millimetres
    std::optional<print::PrintHead> m_head;
    double m_printableHeight = 0;
    double m_columnWidth = 0;
    // Faults that would stop the engine from loading the template, a missing embedded picture
    // among them; while it is above zero, checkStructure is skipped.
    int m_expressionFaults = 0;
    std::vector<CheckFinding> m_out;
};

} // namespace

std::vector<CheckFinding> checkTemplate(const Report& report, const FunctionRegistry& functions,
    const std::optional<CheckFields>& fields)
{
    return capped(Checker(report, functions, fields).run());
}

bool isPngOrJpeg(const std::uint8_t* data, std::size_t size)
{
    // By their signature, then decoded as that format: Qt's readers would otherwise take many
    // a text for a picture of a format without a signature (TGA), which printing does not show.
    static constexpr std::uint8_t Png[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    static constexpr std::uint8_t Jpeg[] = { 0xff, 0xd8, 0xff };
    const char* format = nullptr;
    // The size is tested before the bytes are compared, so short data is not read past its end,
    // and empty data matches neither format.
    if (size >= sizeof Png && std::equal(std::begin(Png), std::end(Png), data))
        format = "PNG";
    else if (size >= sizeof Jpeg && std::equal(std::begin(Jpeg), std::end(Jpeg), data))
        format = "JPEG";
    // The length is handed to Qt as an int, so data too large for one is refused before the cast
    // could cut it.
    if (!format || size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    QImage image;
    return image.loadFromData(data, static_cast<int>(size), format) && !image.isNull();
}

bool hasErrors(const std::vector<CheckFinding>& findings)
{
    // Warnings alone do not count, and an empty list has no errors.
    return std::any_of(findings.begin(), findings.end(),
        [](const CheckFinding& f) { return f.severity == CheckSeverity::Error; });
}

std::string findingLine(const CheckFinding& finding)
{
    const std::string severity = finding.severity == CheckSeverity::Error ? "错误" : "警告";
    // The summary lines added by capped have no place, so the colon is left out with it.
    if (finding.where.empty())
        return severity + "  " + finding.message;
    return severity + "  " + finding.where + "：" + finding.message;
}

} // namespace tarnvel::engine
