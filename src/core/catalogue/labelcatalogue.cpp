/*
 * Builds the document types for the barcode labels and the cashier shift report: program id,
 * routine, menu place, field lists and the function that makes their design tables. The field
 * names here are also the keys by which the design code attaches its samples, so a rename has to
 * be made on both sides. The accessors at the end do not call the builders; they look the finished
 * row up by its template file name and keep the reference.
 */
#include "core/catalogue/labelcatalogue.h"

#include "core/catalogue/cataloguerows.h"
#include "core/catalogue/designrows.h"
#include "core/catalogue/fieldspecs.h"

namespace tarnvel {

using namespace print::field;
using print::DocumentType;
using print::FieldSpec;

// One record per label, in "B": fields in definition order with their row members.
DocumentType print::labelRow()
{
    // labelTables() names all 39 of these fields again in its own order and asserts that the
    // counts match, so a field added or removed here needs the same change there.
    std::vector<FieldSpec> fields {
        text("条码", 30, "BARCODE"), text("条码ID", 40, "BARCODEID"), text("商品名称", 100, "WARENAME"),
        text("商品编码", 20, "WARENO"), text("国标条码", 20, "GBBAR"), text("计量单位", 10, "UNITS"),
        text("品牌", 40, "BRANDNAME"), text("类型", 40, "TYPENAME"), text("大类", 40, "TYPENAME0"),
        text("规格", 40, "MODEL"), text("执行标准", 100, "ZXBZ"), text("洗涤说明", 100, "XDSM"),
        marked("面料成份", 100, "USERITEM1"), marked("里料成份", 100, "USERITEM2"),
        marked("配料成份", 100, "USERITEM3"), marked("毛料成份", 100, "USERITEM4"),
        marked("填充物", 100, "USERITEM5"), text("厂家编码", 30, "PRODNO"), text("等级", 60, "DJ"),
        text("检验员", 40, "JLMAN"), text("设计师", 40, "SJMAN"), text("颜色", 30, "COLORNAME"),
        computed("颜色备注", 40), text("色码", 10, "COLORNO"), text("尺码", 40, "SIZENAME"),
        amount("吊牌价", "BARSALE"), amount("零售价", "RETAILSALE"), amount("批发价", "WHOLESALE"),
        amount("打包价", "PACKSALE"), amount("售价一", "SALE1"), amount("售价二", "SALE2"), amount("售价三", "SALE3"),
        computed("条码说明", 100), text("备注", 60, "REMARK"), text("货位", 20, "LOCALE"),
        text("区位", 20, "AREANAME"), text("上市日期", 10, "SSDATE"), text("上货日期", 10, "SHDATE"),
        blob("商品图片"),
    };
    DocumentType row { .progid = labels::LabelProgid, .routine = Routine::Labels, .caption = "商品条码",
        .menu = { 3, 1, "muBarprint" }, .detail = std::move(fields) };
    // The lambda captures nothing and works on the type passed to it. A reference to the local row
    // would dangle once the row is returned.
    row.design = [](const print::DocumentType& type) { return design::labelTables(type.detail); };
    return row;
}

// Four tables: header "A", sales "B", payments "C", expenses "D". The header's "收银员" and the
// sales table's "商品" are computed by the printer.
DocumentType print::shiftRow()
{
    // "费用开支" and "备注" have no row member either. The first has no width and so is a number, the
    // second is text 500 wide.
    DocumentType row { .progid = labels::ShiftProgid, .routine = Routine::Shift, .caption = "收银交班表",
        .menu = { 3, 2, "mudaycheck" },
        .header = {
            text("店铺名称", 100, "HOUSENAME"),
            date("开班时间", "MINDATE"),
            date("交班时间", "MAXDATE"),
            amount("上班结存", "CURRQC"),
            amount("现金收支", "CURRXJ"),
            amount("销售总额", "CURRXS"),
            computed("费用开支"),
            amount("本班余额", "CURRYE"),
            amount("损益金额", "CURRYK"),
            amount("银行存款", "CURRYH"),
            amount("本班结存", "CURRJC"),
            computed("备注", 500),
            computed("收银员", 20),
        },
        .detail = { computed("商品", 100), amount("数量", "AMOUNT"), amount("金额", "CURR") },
        .tablec = { text("结算方式", 100, "PAYNAME"), amount("销售收入", "PAYCURR0"), amount("费用支出", "PAYCURR1"),
            amount("小计", "PAYCURR2") },
        .tabled = { text("项目名称", 100, "CGNAME"), amount("支出", "CURR0"), amount("收入", "CURR1"),
            amount("小计", "CURR2") } };
    // Passes the whole type, not just the detail list as the labels do, because the four tables
    // come from four separate lists.
    row.design = [](const print::DocumentType& type) { return design::shiftTables(type); };
    return row;
}

namespace labels {

    const DocumentType& labelType()
    {
        // Looked up once, on the first call, under "prt_1015.fr5"; later calls return the same
        // reference. The result is dereferenced at once, so the catalogue must already hold the
        // label row and must keep it in place afterwards.
        static const DocumentType& row = *print::typeForTemplate(templateFile(LabelProgid));
        return row;
    }

    const DocumentType& shiftType()
    {
        // Same one-time lookup and same precondition as labelType(), under "prt_1208.fr5".
        static const DocumentType& row = *print::typeForTemplate(templateFile(ShiftProgid));
        return row;
    }

} // namespace labels

} // namespace tarnvel
