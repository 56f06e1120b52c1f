// Forms on an 80 mm receipt roll, whose page is as long as its content: the retail receipts and
// the cashier's shift report. Texts of any length (the shop's own header and footer, payment
// lists) sit in bands of their own, so that they can grow without covering what follows.
#include "core/catalogue/labelcatalogue.h"
#include "templates/gen/defaulttemplates.h"
#include "templates/gen/formkit.h"

namespace tarnvel::templategen {

using engine::Band;
using engine::BandKind;
using engine::HAlign;
using engine::Report;

namespace {

    constexpr double RollWidth = 72; // printable width of an 80 mm roll

    // The page both roll forms start from; the callers only append bands to it.
    Report rollReport(std::string name)
    {
        Report report;
        report.name = std::move(name);
        report.page.paper = "Roll80";
        report.page.widthMm = 80;
        report.page.heightMm = 297;
        // The side margins leave 80 - 4 - 4 = 72 mm, which is RollWidth. Change the two together,
        // or the bands no longer match the printable width.
        report.page.margins = { 4, 3, 4, 3 };
        report.page.continuous = true;
        return report;
    }

    // A band holding one centred text that grows with its lines and vanishes when it is empty.
    Band freeText(std::string name, BandKind kind, const std::string& content, double fontSize, bool bold)
    {
        // The name serves both the band and its text: band() gets a copy here, so that the later
        // call can move it.
        Band b = band(name, kind, RowHeight);
        // Growing and shrinking are allowed on the band as well as on the text, so that the band's
        // height can follow its content.
        b.canGrow = true;
        b.canShrink = true;
        auto o = text(std::move(name), 0, 0, RollWidth, RowHeight, content, fontSize, bold);
        o.hAlign = HAlign::Center;
        o.canGrow = true;
        o.canShrink = true;
        b.objects.push_back(o);
        return b;
    }

    // `top` is blank space above the title: it moves the text down and adds as much to the band,
    // so the 8 mm text box always fits.
    Band centredTitle(const std::string& title, double top = 0)
    {
        Band b = band("标题", BandKind::ReportTitle, top + 8);
        auto t = text("标题", 0, top, RollWidth, 8, title, 13, true);
        t.hAlign = HAlign::Center;
        b.objects.push_back(t);
        return b;
    }

    // Lets LabelGrid place the items and then sizes the band to what was used. Since items without
    // a field in `fields` take no room, the same list gives a lower band for a type with fewer
    // fields.
    Band gridBand(std::string name, BandKind kind, const Fields& fields, const std::string& dataset,
        const std::vector<LabelledItem>& items, int columns, bool ruleBelow)
    {
        // The height stays 0 until the grid has been placed, because only then is the number of
        // lines known.
        Band b = band(name, kind, 0);
        LabelGrid grid(fields, dataset, columns, RollWidth, 4.2, BodyFont);
        grid.addAll(items);
        double y = grid.placeInto(b, 0.5, name);
        // The rule lies 1 mm below the grid, with 0.5 mm after it and another 0.5 mm at the foot
        // of the band. With y = 8.4 the rule is at 9.4 and the band 10.4 mm high; without a rule
        // it is 8.9 mm.
        if (ruleBelow) {
            b.objects.push_back(hline(name + "线", 0, y + 1, RollWidth, 0.2));
            y += 1.5;
        }
        b.height = y + 0.5;
        return b;
    }

    // A small framed table of one dataset: a heading line over its columns, one line a record,
    // a totals line.
    void addRollTable(Report& report, const std::string& title, const std::string& dataset, std::vector<Column> columns)
    {
        // Holds two rows: the table's title in the first 5 mm and the column headings in the 6 mm
        // below, 11 mm in all.
        Band heading = band(title + "列头", BandKind::ColumnHeader, RowHeight + HeadingHeight);
        auto caption = text(title, 0, 0, RollWidth, RowHeight, title, BodyFont, true);
        heading.objects.push_back(caption);
        addHeadings(heading, columns, RowHeight, HeadingHeight);
        // addHeadings is not told which table it serves, and tables share columns such as 小计, so
        // the title in front keeps the object names apart. The loop also reaches the caption,
        // whose name becomes the title twice. It has to run before the band is copied into the
        // report.
        for (auto& o : heading.objects)
            o.name = title + o.name;
        report.bands.push_back(heading);

        Band data = band(title, BandKind::MasterData, RowHeight, dataset);
        addDataRow(data, columns, RowHeight);
        // The data cells get the same prefix; the totals row needs no loop, as addTotalsRow takes
        // the prefix as an argument.
        for (auto& o : data.objects)
            o.name = title + o.name;
        report.bands.push_back(data);

        // The extra 1.5 mm is a gap between this table and whatever follows it.
        Band totals = band(title + "合计", BandKind::Footer, RowHeight + 1.5);
        addTotalsRow(totals, columns, 0, RowHeight, "合计", title + "合计");
        report.bands.push_back(totals);
    }

    // A summed number column; the shift report's "小计" columns are money.
    Column figureColumn(const std::string& dataset, const std::string& field, double width)
    {
        // The field is given twice in two notations: `[B."金额"]` as the text a cell prints, and the
        // bare `B."金额"` as the expression to be summed. Leaving out the second would drop the
        // column from the totals.
        return { field, width, part(dataset, field), field == "数量" ? QuantityFormat : AmountFormat, HAlign::Right,
            ref(dataset, field) };
    }

} // namespace

// Built from top to bottom: the shop's header, title and document fields come from dataset A, the
// articles and their totals from B, and the settlement, member data and footer from A again.
Report receiptForm(const print::DocumentType& type)
{
    Report report = rollReport(type.caption);
    const Fields header(type.header);
    const Fields detail(type.detail);

    report.bands.push_back(freeText("自定义页眉", BandKind::ReportTitle, part("A", "自定义页眉"), 10, true));
    // freeText does not look the field up as the label grid does, so a type without 店铺 has to be
    // sorted out here; otherwise its template would refer to a field the tables lack.
    if (header.has("店铺"))
        report.bands.push_back(freeText("店铺", BandKind::ReportTitle, part("A", "店铺"), 10, true));
    report.bands.push_back(centredTitle(type.caption));
    // In a grid of two columns a span of 2 fills a line: number and date get one each, and the
    // remaining items pair up.
    report.bands.push_back(gridBand("表头", BandKind::ReportTitle, header, "A",
        { { "单据号", "单号", 2 }, { "单据日期", "日期", 2 }, { "收银" }, { "销售部门", "部门" }, { "会员姓名", "会员" },
            { "会员卡号", "卡号" } },
        2, true));

    // One article takes two lines: number and name, then colour, size and the figures.
    Band heading = band("列头", BandKind::ColumnHeader, 5.5);
    // Left edges of the figures, shared by the headings, the article lines and the totals so that
    // they line up. Quantity gets 30 to 38, price 38 to 53 and amount 53 to 72, which is 8, 15 and
    // 19 mm.
    constexpr double qtyX = 30, priceX = 38, amountX = 53;
    struct Figure {
        double x;
        double width;
        const char* field;
    };
    constexpr Figure figures[] { { qtyX, priceX - qtyX, "数量" }, { priceX, amountX - priceX, "单价" },
        { amountX, RollWidth - amountX, "金额" } };
    heading.objects.push_back(text("列头商品", 0, 0, qtyX, 4.5, "商品 / 颜色 尺码", BodyFont, true));
    for (const Figure& f : figures) {
        auto o = text(std::string("列头") + f.field, f.x, 0, f.width, 4.5, f.field, BodyFont, true);
        o.hAlign = HAlign::Right;
        heading.objects.push_back(o);
    }
    heading.objects.push_back(hline("列头线", 0, 5, RollWidth, 0.2));
    report.bands.push_back(heading);

    // Two lines of 4.2 mm each; the figures sit on the second one, beside colour and size.
    Band data = band("明细", BandKind::MasterData, 8.4, "B");
    data.objects.push_back(clipped(text("商品", 0, 0, RollWidth, 4.2, part("B", "货号") + " " + part("B", "商品名称"))));
    // Indented by 2 mm and narrowed by as much, so it ends at x = 30, where the quantity begins.
    data.objects.push_back(
        clipped(text("颜色尺码", 2, 4.2, qtyX - 2, 4.2, part("B", "颜色") + " " + part("B", "尺码"))));
    for (const Figure& f : figures) {
        auto o = text(std::string("明细") + f.field, f.x, 4.2, f.width, 4.2, part("B", f.field));
        o.hAlign = HAlign::Right;
        o.wordWrap = false;
        // The format follows from the field name, so quantities and money can share this loop.
        o.format = numberFormat(f.field);
        data.objects.push_back(o);
    }
    report.bands.push_back(data);

    Band totals = band("合计", BandKind::Footer, 6);
    totals.objects.push_back(hline("合计线", 0, 0.5, RollWidth, 0.2));
    totals.objects.push_back(text("合计", 0, 1, qtyX, 4.5, "合计", BodyFont, true));
    auto qty = text("合计数量", qtyX, 1, priceX - qtyX, 4.5, "[SUM(B.\"数量\")]", BodyFont, true);
    qty.hAlign = HAlign::Right;
    qty.format = QuantityFormat;
    totals.objects.push_back(qty);
    // Unit prices are not summed, so the total takes their column too: 72 - 38 = 34 mm for a
    // larger, bold figure, with its right edge still under the amounts.
    auto amount = text("合计金额", priceX, 1, RollWidth - priceX, 4.5, "[SUM(B.\"金额\")]", BodyFont, true);
    amount.hAlign = HAlign::Right;
    amount.format = AmountFormat;
    totals.objects.push_back(amount);
    report.bands.push_back(totals);

    report.bands.push_back(gridBand("结算", BandKind::ReportSummary, header, "A",
        { { "免单金额" }, { "抵扣金额" }, { "使用积分" }, { "结算金额", "应收" }, { "收款金额", "实收" },
            { "找零金额", "找零" } },
        2, false));
    {
        Band pay = band("结算方式", BandKind::ReportSummary, RowHeight);
        pay.canGrow = true;
        auto o = text("结算方式", 0, 0, RollWidth, 4.2, "结算方式：" + part("A", "结算方式"));
        o.canGrow = true;
        pay.objects.push_back(o);
        report.bands.push_back(pay);
    }
    report.bands.push_back(gridBand("会员", BandKind::ReportSummary, header, "A",
        { { "积分余额" }, { "本次积分" }, { "储值余额" }, { "销售人", {}, 2 }, { "摘要", {}, 2 } }, 2, true));
    report.bands.push_back(freeText("自定义页脚", BandKind::ReportSummary, part("A", "自定义页脚"), SmallFont, false));
    return report;
}

// Only the header fields are looked up in the type's tables. The columns of B, C and D are written
// out, so a wrong name there is not left out but reaches the template, where fieldProblems can
// report it.
Report shiftReportForm()
{
    const print::DocumentType& tables = labels::shiftType();
    // Fields keeps a pointer to this vector, so `tables` has to outlive `header`.
    const Fields header(tables.header);
    Report report = rollReport("收银交班表");

    report.bands.push_back(centredTitle("收银交班表"));
    report.bands.push_back(gridBand("班次", BandKind::ReportTitle, header, "A",
        { { "店铺名称", "店铺", 2 }, { "收银员", {}, 2 }, { "开班时间", {}, 2 }, { "交班时间", {}, 2 } }, 2, true));
    report.bands.push_back(gridBand("金额", BandKind::ReportTitle, header, "A",
        { { "上班结存" }, { "现金收支" }, { "销售总额" }, { "费用开支" }, { "本班余额" }, { "损益金额" }, { "银行存款" },
            { "本班结存" } },
        2, true));

    // The widths of each table add up to the roll: 46 + 8 + 18 = 72 here and 4 x 18 = 72 in the
    // next two. The loop after this call takes the first object of the data row for the article
    // cell, so 商品 must remain the first column.
    addRollTable(report, "销售明细", "B",
        { { "商品", 46, part("B", "商品"), {}, HAlign::Left, {} }, figureColumn("B", "数量", 8),
            figureColumn("B", "金额", 18) });
    // The article's name runs straight into its number: a smaller font keeps both on the line.
    for (auto& band : report.bands)
        if (band.name == "销售明细" && band.kind == BandKind::MasterData)
            band.objects.front().font.sizePt = SmallFont;
    addRollTable(report, "收款方式", "C",
        { { "结算方式", 18, part("C", "结算方式"), {}, HAlign::Left, {} }, figureColumn("C", "销售收入", 18),
            figureColumn("C", "费用支出", 18), figureColumn("C", "小计", 18) });
    // The heading 项目 differs from the field 项目名称, so this column is written out in full.
    addRollTable(report, "费用开支", "D",
        { { "项目", 18, part("D", "项目名称"), {}, HAlign::Left, {} }, figureColumn("D", "支出", 18),
            figureColumn("D", "收入", 18), figureColumn("D", "小计", 18) });

    {
        Band remark = band("备注", BandKind::ReportSummary, RowHeight);
        remark.canGrow = true;
        auto o = text("备注", 0, 0, RollWidth, 4.2, "备注：" + part("A", "备注"));
        o.canGrow = true;
        remark.objects.push_back(o);
        report.bands.push_back(remark);
    }
    // Two halves of 36 mm side by side. The texts start 3 mm down in a 10 mm band, which leaves
    // space to sign.
    Band signs = band("签字", BandKind::ReportSummary, 10);
    signs.objects.push_back(text("交班人", 0, 3, RollWidth / 2, RowHeight, "交班人："));
    signs.objects.push_back(text("接班人", RollWidth / 2, 3, RollWidth / 2, RowHeight, "接班人："));
    report.bands.push_back(signs);
    return report;
}

} // namespace tarnvel::templategen
