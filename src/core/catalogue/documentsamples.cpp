#include "core/catalogue/designrows.h"
#include "core/catalogue/samplebuilder.h"

// The standard layout's design tables. Their field names are those the print routines define,
// but orders and widths are the sessions' own, and a few types differ on purpose: the shop
// receipt's header has no "销售部门", the mall receipt's has "摘要" and its lines no "零售价".
namespace tarnvel::design {

using namespace sample;

namespace {

    // Which of the varying sample values a type's lines carry.
    struct LineSamples {
        bool green = false; // the first line green in XL instead of white in M
        bool barcode = false; // "条形码" on both lines
        bool retailPrice = false; // "零售价" on the second line
        bool mall = false; // a shop and a sales person per line
    };

    std::vector<SampleRecord> lines(LineSamples v)
    {
        SampleRecord first { { "商品名称", "上衣" }, { "货号", "A3001" },
            { "颜色", v.green ? "绿色" : "白色" }, { "单位", "件" },
            { "尺码", v.green ? "XL" : "M" }, { "品牌", Brand }, { "类型", "女装" },
            { "销售类型", "首单" }, { "数量", amount(1) }, { "原价", amount(780) },
            { "折扣", amount(1) }, { "单价", amount(780) }, { "金额", amount(780) },
            { "国标码", "9734958231091" } };
        SampleRecord second { { "商品名称", "裤子" }, { "货号", "B2001" }, { "颜色", "灰色" },
            { "单位", "件" }, { "尺码", "160" }, { "品牌", Brand }, { "类型", "女装" },
            { "销售类型", "首单" }, { "数量", amount(1) }, { "原价", amount(480) },
            { "折扣", amount(1) }, { "单价", amount(480) }, { "金额", amount(480) },
            { "国标码", "9734958231091" } };
        if (v.retailPrice)
            second.push_back({ "零售价", amount(480) });
        if (v.barcode) {
            first.push_back({ "条形码", "435983434" });
            second.push_back({ "条形码", "435983434" });
        }
        if (v.mall) {
            first.insert(first.end(), { { "店铺", Shop }, { "销售人", SalesPerson } });
            second.insert(second.end(), { { "店铺", Shop }, { "销售人", OtherSalesPerson } });
        }
        return { std::move(first), std::move(second) };
    }

    // Transfers: the lines the other stock documents and the customer documents build on.
    std::vector<FieldDef> transferLines()
    {
        return { text("商品名称", 40), text("货号", 10), text("颜色", 10), text("单位", 10),
            text("尺码", 10), text("品牌", 20), text("类型", 20), text("规格", 20),
            text("货位", 20), text("区位", 20), text("尺码组", 20), text("厂家编码", 20),
            number("数量"), number("单价"), number("金额"), number("零售价"), text("国标码", 20),
            text("条形码", 20), text("备注", 100) };
    }

    std::vector<FieldDef> customerLines()
    {
        return insertedBefore(transferLines(), "单价", { number("原价"), number("折扣") });
    }

    std::vector<FieldDef> retailLines()
    {
        return insertedBefore(customerLines(), "备注", { integer("特价") });
    }

    std::vector<FieldDef> pickingLines()
    {
        return { text("商品名称", 40), text("货号", 10), text("颜色", 10), text("单位", 10),
            text("品牌", 20), text("类型", 20), text("规格", 20), text("货位", 20),
            text("区位", 20), text("销售类型", 20), text("尺码", 10), text("厂家编码", 20),
            text("尺码组", 20), number("数量"), number("原价"), number("折扣"), number("单价"),
            number("金额"), number("零售价"), text("国标码", 20), text("条形码", 20),
            text("备注", 100) };
    }

    std::vector<FieldDef> purchaseReceiptLines()
    {
        return { text("商品名称", 40), text("货号", 10), text("颜色", 10), text("单位", 10),
            text("品牌", 20), text("类型", 20), text("规格", 20), text("尺码", 10),
            text("货位", 20), text("区位", 20), text("厂家编码", 20), text("尺码组", 20),
            number("数量"), number("原价"), number("折扣"), number("单价"), number("金额"),
            text("国标码", 20), text("条形码", 20), number("零售价"), text("备注", 100) };
    }

    // The customer block of the wholesale and picking documents; the address and telephone are
    // left to the designer.
    std::vector<HeaderField> customerContact()
    {
        return { { text("客户", 100), Customer }, { text("地址", 100), std::nullopt },
            { text("电话", 40), std::nullopt }, { text("联系人", 20), Contact },
            { text("移动电话", 30), Mobile }, { text("客户备注", 200), std::nullopt },
            { text("销售部门", 100), std::nullopt } };
    }

    std::vector<HeaderField> joined(std::vector<HeaderField> a, const std::vector<HeaderField>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

} // namespace

DesignTables paymentTables(bool income)
{
    return { { headerTable({ noteno("SK"), { dateTime("日期"), Now {} },
        income ? HeaderField { text("客户", 100), Customer }
               : HeaderField { text("供应商", 100), Supplier },
        { text("地址", 100), Address }, { text("电话", 40), Telephone }, { text("店铺", 40), Shop },
        { text("结算方式", 40), "现金" }, { number("金额"), amount(2800) },
        { number("累计欠款"), amount(3800) }, handno(), { text("备注", 200), std::nullopt },
        operant() }) } };
}

DesignTables stockCountTables()
{
    return tables(headerTable({ noteno("KO"), noteDate(), handno(), { text("店铺", 100), Shop },
                      totalQuantity(2), totalAmount(1260), summary(), operant() }),
        detailTable(without(transferLines(), "零售价"), lines({ .barcode = true })));
}

DesignTables transferTables(bool out)
{
    std::vector<FieldDef> detail = transferLines();
    if (!out)
        detail = without(std::move(detail), "零售价");
    return tables(transferHeader(out, 2, 1260),
        detailTable(std::move(detail), lines({ .barcode = true, .retailPrice = out })));
}

DesignTables purchaseOrderTables()
{
    return tables(
        headerTable({ noteno("CO"), noteDate(), handno(), { text("供应商", 100), Supplier },
            { text("地址", 100), Address }, { text("电话", 40), Telephone }, totalQuantity(2),
            totalAmount(1260), { number("上次欠款"), std::nullopt }, summary(), operant() }),
        detailTable(
            { text("商品名称", 40), text("货号", 10), text("颜色", 10), text("单位", 10),
                text("尺码", 10), text("品牌", 20), text("类型", 20), text("规格", 20),
                text("货位", 20), text("区位", 20), text("厂家编码", 20), text("尺码组", 20),
                number("数量"), number("原价"), number("折扣"), number("单价"), number("金额"),
                text("国标码", 20), text("条形码", 20), text("备注", 100) },
            lines({ .barcode = true })));
}

DesignTables purchaseReceiptTables()
{
    return tables(
        headerTable({ noteno("CG"), { text("店铺", 100), Shop }, noteDate(), handno(),
            { text("供应商", 100), Supplier }, totalQuantity(2), totalAmount(1260),
            { number("折让金额"), amount(0) }, { number("结算金额"), amount(1260) },
            { number("付款金额"), amount(1000) }, { number("挂账金额"), amount(260) },
            { number("累计欠款"), amount(3000) }, { number("上次欠款"), balanceBefore("付款金额") },
            { text("结算方式", 200), "现金:1000" }, summary(), operant() }),
        detailTable(purchaseReceiptLines(), lines({ .green = true })));
}

DesignTables purchaseReturnTables()
{
    std::vector<FieldDef> detail = resized(purchaseReceiptLines(), "类型", 40);
    detail = without(insertedAfter(std::move(detail), "尺码", { text("上市日期", 10) }), "零售价");
    return tables(headerTable({ noteno("CT"), { text("店铺", 100), Shop }, noteDate(), handno(),
                      { text("供应商", 100), Supplier }, totalQuantity(2), totalAmount(1260),
                      { number("累计欠款"), amount(3000) }, summary(), operant() }),
        detailTable(std::move(detail), lines({ .green = true })));
}

DesignTables pickingTables()
{
    return tables(
        headerTable(joined({ noteno("XS"), { text("店铺", 100), Shop }, noteDate(), handno() },
            joined(
                customerContact(), { totalQuantity(2), totalAmount(1260), summary(), operant() }))),
        detailTable(pickingLines(), lines({ .green = true })));
}

DesignTables deliveryTables()
{
    const std::vector<HeaderField> head { noteno("XS"), { text("店铺", 100), Shop }, noteDate(),
        handno() };
    const std::vector<HeaderField> amounts { totalQuantity(2), totalAmount(1260),
        { number("折让金额"), amount(0) }, { number("结算金额"), amount(1260) },
        { number("收款金额"), amount(1000) }, { number("挂账金额"), amount(260) },
        { number("累计欠款"), amount(3000) }, { number("上次欠款"), balanceBefore("收款金额") },
        { text("结算方式", 200), "现金:1000" }, summary(), { text("销售费用", 200), "运费:80" },
        { text("销售人", 100), SalesPeople }, { text("自定义页眉", 50), std::nullopt },
        { text("自定义页脚", 500), std::nullopt }, operant() };
    return tables(headerTable(joined(joined(head, customerContact()), amounts)),
        detailTable(
            { text("商品名称", 40), text("货号", 10), text("颜色", 10), text("单位", 10),
                text("品牌", 20), text("类型", 20), text("规格", 20), text("货位", 20),
                text("区位", 20), text("销售类型", 20), text("厂家编码", 20), text("尺码组", 20),
                text("尺码", 10), number("数量"), number("原价"), number("折扣"), number("单价"),
                number("金额"), number("零售价"), text("国标码", 20), text("条形码", 20),
                integer("特价"), number("批发价"), number("打包价"), number("售价1"),
                number("售价2"), number("售价3"), text("备注", 100) },
            lines({ .green = true })));
}

// Like the delivery note with "退款金额" for "收款金额" and "销售费用" before "摘要"; its amounts
// are left to the designer but for the totals and the balance.
DesignTables returnNoteTables()
{
    const std::vector<HeaderField> head { noteno("XT"), { text("店铺", 100), Shop }, noteDate(),
        handno() };
    const std::vector<HeaderField> amounts { totalQuantity(2), totalAmount(1260),
        { number("折让金额"), std::nullopt }, { number("结算金额"), std::nullopt },
        { number("退款金额"), std::nullopt }, { number("挂账金额"), std::nullopt },
        { number("累计欠款"), amount(3450) }, { number("上次欠款"), std::nullopt },
        { text("结算方式", 200), std::nullopt }, { text("销售费用", 200), "运费:70" }, summary(),
        { text("销售人", 100), SalesPerson }, { text("自定义页眉", 50), std::nullopt },
        { text("自定义页脚", 500), std::nullopt }, operant() };
    std::vector<FieldDef> detail
        = insertedBefore(resized(pickingLines(), "类型", 40), "备注", { integer("特价") });
    return tables(headerTable(joined(joined(head, customerContact()), amounts)),
        detailTable(std::move(detail), lines({ .green = true })));
}

DesignTables customerTables(bool order)
{
    std::vector<HeaderField> header { noteno("KO"), noteDate(), handno(),
        { text("客户", 100), Customer }, { text("地址", 100), Address },
        { text("电话", 40), Telephone }, { text("客户备注", 200), std::nullopt }, totalQuantity(2),
        totalAmount(1260) };
    if (order)
        header.push_back({ number("上次欠款"), std::nullopt });
    header.insert(header.end(), { summary(), operant() });
    return tables(headerTable(header), detailTable(customerLines(), lines({ .barcode = true })));
}

DesignTables retailTables(bool mall)
{
    std::vector<HeaderField> header { noteno(mall ? "XC" : "XX") };
    if (!mall)
        header.push_back({ text("店铺", 100), Shop });
    header.insert(header.end(),
        { noteDate(), handno(), { text("会员姓名", 10), Member }, { text("会员卡号", 100), "6666" },
            { text("积分余额", 100), amount(3000) }, { text("本次积分", 100), amount(2800) },
            { text("储值余额", 100), amount(5000) }, { text("移动电话", 100), Mobile } });
    if (mall)
        header.push_back({ text("销售部门", 100), std::nullopt });
    header.insert(header.end(),
        { totalQuantity(2), totalAmount(1260), { number("免单金额"), amount(0) },
            { number("抵扣金额"), amount(0) }, { number("使用积分"), amount(0) },
            { number("结算金额"), amount(1260) }, { number("收款金额"), amount(1260) },
            { number("找零金额"), amount(40) }, { text("结算方式", 200), "现金:1300" }, summary(),
            { text("销售人", mall ? 300 : 100), SalesPeople },
            { text("自定义页眉", 50), std::nullopt }, { text("自定义页脚", 500), std::nullopt },
            { text("收银", 10), "演示" } });

    std::vector<FieldDef> detail = retailLines();
    if (mall) {
        detail = without(resized(std::move(detail), "类型", 40), "零售价");
        detail
            = insertedBefore(std::move(detail), "特价", { text("店铺", 30), text("销售人", 20) });
    }
    return tables(headerTable(header), detailTable(std::move(detail), lines({ .mall = mall })));
}

} // namespace tarnvel::design
