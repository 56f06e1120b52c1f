// The forms of wholesale, purchase, transfer, stock count and order documents: a page header
// with the document's name and header fields on every page, a framed detail table whose
// headings repeat on every page, the document totals after the last line, the amount in
// capitals, payments and signatures, and the page's own totals at its foot when a document
// runs over several pages.
#include "templates/gen/defaulttemplates.h"
#include "templates/gen/formkit.h"

#include <algorithm>

namespace tarnvel::templategen {

using engine::Band;
using engine::BandKind;
using engine::HAlign;
using engine::Report;

namespace {

    std::string trimmed(std::string s)
    {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }

    const std::vector<LabelledItem>& headerItems()
    {
        static const std::vector<LabelledItem> items {
            { "单据号" },
            { "单据日期", "日期" },
            { "日期" },
            { "自编号" },
            { "店铺" },
            { "调出店铺" },
            { "调入店铺" },
            { "客户" },
            { "供应商" },
            { "销售部门" },
            { "联系人" },
            { "电话" },
            { "移动电话" },
            { "地址", {}, 2 },
            { "客户备注" },
        };
        return items;
    }

    const std::vector<LabelledItem>& settlementItems()
    {
        static const std::vector<LabelledItem> items {
            { "结算金额" },
            { "折让金额" },
            { "收款金额" },
            { "退款金额" },
            { "付款金额" },
            { "挂账金额" },
            { "上次欠款" },
            { "累计欠款" },
            { "结算方式", {}, 2 },
            { "销售人" },
            { "销售费用" },
            { "摘要", {}, 2 },
        };
        return items;
    }

    // The detail columns in the order they print; a column whose field the type lacks is left
    // out and the name column takes the room that is left.
    struct ColumnChoice {
        const char* field;
        double width; // 0: takes the room that is left
    };

    std::vector<Column> detailColumns(const Fields& detail, double pageWidth, bool across)
    {
        static const std::vector<ColumnChoice> standard { { "货号", 24 }, { "商品名称", 0 }, { "颜色", 16 },
            { "尺码", 12 }, { "单位", 10 }, { "数量", 15 }, { "原价", 17 }, { "折扣", 12 }, { "单价", 17 },
            { "金额", 22 }, { "备注", 24 } };
        static const std::vector<ColumnChoice> sizeAcross { { "货号", 24 }, { "商品名称", 0 }, { "颜色", 16 },
            { "slots", 8.5 }, { "小计", 13 }, { "单价", 16 }, { "金额", 21 } };

        std::vector<Column> columns { { "序号", 8, "[Line#]", {}, HAlign::Center, {} } };
        for (const ColumnChoice& choice : across ? sizeAcross : standard) {
            const std::string field = choice.field;
            if (field == "slots") {
                for (int n = 1; n <= print::SizeSlots; ++n) {
                    const std::string slot = "数量" + std::to_string(n);
                    if (detail.has(slot))
                        columns.push_back({ slot, choice.width, part("B", slot), QuantityFormat, HAlign::Center, {} });
                }
                continue;
            }
            const print::FieldSpec* spec = detail.find(field);
            if (!spec)
                continue;
            Column c { field, choice.width, part("B", field), {}, HAlign::Left, {} };
            if (spec->kind == FieldKind::Number) {
                c.format = field == "折扣" ? QuantityFormat : numberFormat(field);
                c.align = HAlign::Right;
                if (field == "数量" || field == "小计" || field == "金额")
                    c.sum = ref("B", field);
            }
            columns.push_back(c);
        }
        const double left = pageWidth - columnsWidth(columns);
        for (Column& c : columns)
            if (c.width == 0)
                c.width = std::max(left, 20.0);
        return columns;
    }

    // The title line: the document's name in the middle, the page count at the right.
    double addTitle(Band& band, double y, double width, const std::string& title)
    {
        auto t = text("标题", 0, y, width, TitleHeight, title, TitleFont, true);
        t.hAlign = HAlign::Center;
        band.objects.push_back(t);
        auto pages = text("页码", width - 45, y, 45, TitleHeight, "第 [Page#] 页 共 [TotalPages#] 页", BodyFont);
        pages.hAlign = HAlign::Right;
        pages.vAlign = engine::VAlign::Bottom;
        band.objects.push_back(pages);
        return TitleHeight;
    }

    // The operator's own page header line (the shop's name, a slogan) above the title.
    double addCustomHeader(Band& band, const Fields& header, double width)
    {
        if (!header.has("自定义页眉"))
            return 0;
        auto o = text("自定义页眉", 0, 0, width, RowHeight, part("A", "自定义页眉"), 10, true);
        o.hAlign = HAlign::Center;
        o.wordWrap = false;
        band.objects.push_back(o);
        return RowHeight;
    }

    Band pageHeader(const print::DocumentType& type, const Fields& header, double width, int gridColumns)
    {
        Band b = band("页眉", BandKind::PageHeader, 0);
        double y = addCustomHeader(b, header, width);
        y += addTitle(b, y, width, trimmed(type.caption));
        LabelGrid grid(header, "A", gridColumns, width, LineHeight);
        grid.addAll(headerItems());
        y += grid.placeInto(b, y, "表头");
        b.height = y + 1;
        return b;
    }

    // The page footer: the page's own totals when the document runs over several pages, and the
    // operator's page footer text. Its lines are separated by carriage returns.
    Band pageFooter(const Fields& header, const std::vector<Column>& columns, double width)
    {
        Band b = band("页脚", BandKind::PageFooter, LineHeight);
        const std::string shown = "TotalPages# > 1 and COUNT('明细') > 0";
        std::string totals = "[IIF(" + shown + ", '本页小计', '')]";
        for (const Column& c : columns) {
            if (c.sum.empty())
                continue;
            totals += "[IIF(" + shown + ", '  " + c.heading + "：' + FormatFloat('" + c.format + "', SUM(" + c.sum
                + ")), '')]";
        }
        auto t = text("本页小计", 0, 0, width, LineHeight, totals, BodyFont);
        t.wordWrap = false;
        b.objects.push_back(t);
        if (header.has("自定义页脚")) {
            // Three lines of the operator's footer text; more would crowd out the lines.
            auto f = clipped(text("自定义页脚", 0, LineHeight, width, 10.8, part("A", "自定义页脚"), 7));
            f.hAlign = HAlign::Center;
            b.objects.push_back(f);
            b.height += 10.8;
        }
        return b;
    }

    // After the last line: payments, the amount in capitals, remarks and signatures.
    Band summary(const print::DocumentType& type, const Fields& header, double width, int gridColumns)
    {
        Band b = band("结算", BandKind::ReportSummary, 0);
        double y = 0.5;
        LabelGrid grid(header, "A", gridColumns, width, LineHeight);
        grid.addAll(settlementItems());
        grid.breakLine();
        const double signature = width / gridColumns;
        y += grid.placeInto(b, y, "结算项");
        y += 0.5;
        std::vector<std::string> signs { "制单：" + part("A", "制单"), "审核：" };
        if (type.form.receiverSigns)
            signs.push_back("收货人：");
        for (std::size_t i = 0; i < signs.size(); ++i) {
            auto s = text("签字" + std::to_string(i + 1), static_cast<double>(i) * signature, y, signature, LineHeight,
                signs[i], BodyFont);
            b.objects.push_back(s);
        }
        b.height = y + RowHeight;
        return b;
    }

    bool isSizeColumn(const Column& c)
    {
        return c.heading.starts_with("数量") && c.heading != "数量";
    }

    // "数量7" -> "尺码7": the size name that heads a quantity column.
    std::string sizeNameOf(const Column& c)
    {
        return "尺码" + c.heading.substr(std::string("数量").size());
    }

    // The size-across headings: the fixed captions with one "尺码" over the size columns, then a
    // line for the size names that shows only on continuation pages (see below).
    Band sizeAcrossHeadings(const std::vector<Column>& columns)
    {
        Band heading = band("列头", BandKind::ColumnHeader, HeadingHeight + RowHeight);
        heading.canShrink = true;
        const auto first = std::find_if(columns.begin(), columns.end(), isSizeColumn);
        const auto last = std::find_if(first, columns.end(), [](const Column& c) { return !isSizeColumn(c); });
        const std::vector<Column> before(columns.begin(), first);
        const std::vector<Column> after(last, columns.end());
        const double sizesWidth = columnsWidth(std::vector<Column>(first, last));
        const double left = columnsWidth(before);

        addHeadings(heading, before, 0, HeadingHeight);
        heading.objects.push_back(cell("列头尺码", left, 0, sizesWidth, HeadingHeight, "尺码", HAlign::Center, true));
        Band rest = band("后", BandKind::ColumnHeader, 0);
        addHeadings(rest, after, 0, HeadingHeight);
        for (auto& o : rest.objects) {
            o.x += left + sizesWidth;
            heading.objects.push_back(o);
        }

        // A page that continues a size group repeats its size names here; on the first page the
        // group's own line follows at once, so these texts are empty and the band shrinks.
        const auto shrinking = [](engine::ReportObject o) {
            o.canShrink = true;
            return o;
        };
        heading.objects.push_back(shrinking(cell("续页尺码组", 0, HeadingHeight, left, RowHeight,
            "[IIF(Page# > 1, '尺码组：' + " + ref("B", "尺码组") + ", '')]", HAlign::Left, true)));
        double x = left;
        for (auto it = first; it != last; ++it) {
            heading.objects.push_back(shrinking(cell("续页" + sizeNameOf(*it), x, HeadingHeight, it->width, RowHeight,
                "[IIF(Page# > 1, " + ref("B", sizeNameOf(*it)) + " + ' ', '')]", HAlign::Center, true)));
            x += it->width;
        }
        heading.objects.push_back(shrinking(cell("续页空白", x, HeadingHeight, columnsWidth(after), RowHeight,
            "[IIF(Page# > 1, ' ', '')]", HAlign::Center)));
        return heading;
    }

    // A line of size names wherever the size group changes, kept with the group's first line.
    Band sizeGroupLine(const std::vector<Column>& columns)
    {
        Band group = band("尺码组", BandKind::GroupHeader, RowHeight);
        group.condition = ref("B", "尺码组");
        group.keepTogether = true;
        const auto first = std::find_if(columns.begin(), columns.end(), isSizeColumn);
        const double left = columnsWidth(std::vector<Column>(columns.begin(), first));
        group.objects.push_back(
            cell("组尺码组", 0, 0, left, RowHeight, "尺码组：" + part("B", "尺码组"), HAlign::Left, true));
        double x = left;
        for (auto it = first; it != columns.end(); ++it) {
            const bool size = isSizeColumn(*it);
            group.objects.push_back(cell("组" + (size ? sizeNameOf(*it) : it->heading), x, 0, it->width, RowHeight,
                size ? part("B", sizeNameOf(*it)) : std::string(), HAlign::Center, true));
            x += it->width;
        }
        return group;
    }

    // The document's totals; on money documents with the amount in capitals beside them.
    std::string totalsCaption(const print::DocumentType& type, const Fields& header)
    {
        if (!type.form.amountInWords || !header.has("总金额"))
            return "合计";
        return "合计金额（大写）：[SUMTOSTR(" + ref("A", "总金额") + ")]";
    }

    void addDetailBands(Report& report, const std::vector<Column>& columns, bool across, const std::string& caption)
    {
        if (across) {
            report.bands.push_back(sizeAcrossHeadings(columns));
            report.bands.push_back(sizeGroupLine(columns));
        } else {
            Band heading = band("列头", BandKind::ColumnHeader, HeadingHeight);
            addHeadings(heading, columns, 0, HeadingHeight);
            report.bands.push_back(heading);
        }

        Band data = band("明细", BandKind::MasterData, RowHeight, "B");
        addDataRow(data, columns, RowHeight);
        report.bands.push_back(data);

        Band totals = band("合计", BandKind::Footer, RowHeight);
        addTotalsRow(totals, columns, 0, RowHeight, caption, "合计");
        report.bands.push_back(totals);
    }

    Report formFor(const print::DocumentType& type, bool across)
    {
        Report report;
        report.name = trimmed(type.caption);
        if (across) {
            report.page.paper = "A4";
            report.page.orientation = engine::Orientation::Landscape;
            report.page.margins = { 10, 8, 10, 8 };
        } else {
            report.page.paper = "241x140";
            report.page.widthMm = 241;
            report.page.heightMm = 140;
            report.page.margins = { 8, 5, 8, 5 };
        }
        const double width = (across ? 297.0 : 241.0) - report.page.margins.left - report.page.margins.right;
        const int gridColumns = across ? 4 : 3;
        const Fields header(type.header);
        const Fields detail(type.detail);
        const std::vector<Column> columns = detailColumns(detail, width, across);

        report.bands.push_back(pageHeader(type, header, width, gridColumns));
        addDetailBands(report, columns, across, totalsCaption(type, header));
        report.bands.push_back(summary(type, header, width, gridColumns));
        report.bands.push_back(pageFooter(header, columns, width));
        return report;
    }

} // namespace

Report businessForm(const print::DocumentType& type)
{
    return formFor(type, false);
}

Report sizeAcrossForm(const print::DocumentType& type)
{
    return formFor(type, true);
}

Report paymentForm(const print::DocumentType& type)
{
    Report report;
    report.name = trimmed(type.caption);
    report.page.paper = "241x93";
    report.page.widthMm = 241;
    report.page.heightMm = 93;
    report.page.margins = { 8, 5, 8, 5 };
    const double width = 241 - 16;
    const Fields header(type.header);

    Band top = band("页眉", BandKind::PageHeader, 0);
    double y = addTitle(top, 0, width, trimmed(type.caption));
    top.objects.push_back(hline("标题线", 0, y + 0.5, width));
    y += 1.5;
    LabelGrid grid(header, "A", 3, width, 6);
    grid.addAll({ { "单据号" }, { "日期" }, { "自编号" }, { "客户" }, { "供应商" }, { "店铺" }, { "电话" },
        { "地址", {}, 2 } });
    grid.breakLine();
    grid.addAll({ { "结算方式" }, { "金额", type.form.moneyReceived ? "收款金额" : "付款金额" }, { "累计欠款" } });
    grid.breakLine();
    grid.add({ {}, "金额大写", 3, "[SUMTOSTR(" + ref("A", "金额") + ")]" });
    grid.add({ "备注", {}, 3 });
    y += grid.placeInto(top, y, "表头");
    top.objects.push_back(hline("结尾线", 0, y + 1, width));
    y += 3;
    const double third = width / 3;
    top.objects.push_back(text("签字1", 0, y, third, RowHeight, "制单：" + part("A", "制单")));
    top.objects.push_back(text("签字2", third, y, third, RowHeight, "审核："));
    top.objects.push_back(text("签字3", 2 * third, y, third, RowHeight, type.form.moneyReceived ? "交款人：" : "收款人："));
    top.height = y + RowHeight;
    report.bands.push_back(top);
    return report;
}

} // namespace tarnvel::templategen
