#include "core/catalogue/designrows.h"
#include "core/catalogue/samplebuilder.h"

#include <string>

// The size-across layout's design tables: each line one article and colour with its sizes in the
// slots "尺码1".."尺码15" and "数量1".."数量15" after "尺码组". The field names are the
// size-across printer's, except "特价" on the purchase return and "销售类型" on the wholesale
// return, which only the sessions define; orders and widths are the sessions' own.
namespace tarnvel::design::across {

using namespace sample;

namespace {

    // Which of the varying sample values a type's lines carry.
    struct LineSamples {
        bool typeFirst = true; // "类型" on the first line
        bool typeSecond = true; // "类型" on the second line
        bool retailPrice = false; // "零售价" on both lines
    };

    // Both lines spread sizes S to XL over the first four slots, one piece each.
    std::vector<SampleRecord> lines(LineSamples v)
    {
        std::vector<SampleRecord> out;
        for (const bool first : { true, false }) {
            SampleRecord r { { "商品名称", first ? "上衣" : "裤子" },
                { "货号", first ? "A3001" : "B2001" }, { "颜色", first ? "绿色" : "灰色" },
                { "品牌", Brand }, { "销售类型", first ? "首单" : "补货" }, { "尺码组", "通用" } };
            if (first ? v.typeFirst : v.typeSecond)
                r.push_back({ "类型", "女装" });
            const char* sizes[] = { "S", "M", "L", "XL" };
            for (int n = 1; n <= 4; ++n) {
                r.push_back({ "尺码" + std::to_string(n), sizes[n - 1] });
                r.push_back({ "数量" + std::to_string(n), amount(1) });
            }
            r.insert(r.end(),
                { { "小计", amount(4) }, { "原价", amount(350) }, { "折扣", amount(1) },
                    { "单价", amount(350) }, { "金额", amount(1400) },
                    { "国标码", "9734958231091" } });
            if (v.retailPrice)
                r.push_back({ "零售价", amount(350) });
            out.push_back(std::move(r));
        }
        return out;
    }

    std::vector<FieldDef> slots()
    {
        std::vector<FieldDef> out;
        for (int n = 1; n <= print::SizeSlots; ++n) {
            out.push_back(text("尺码" + std::to_string(n), 10));
            out.push_back(number("数量" + std::to_string(n)));
        }
        return out;
    }

    // The transfer's lines, which the other types' lines build on.
    std::vector<FieldDef> transferLines()
    {
        std::vector<FieldDef> out { text("商品名称", 40), text("货号", 10), text("颜色", 10),
            text("单位", 10), text("品牌", 20), text("类型", 20), text("规格", 20),
            text("货位", 20), text("区位", 20), text("厂家编码", 20), text("尺码组", 20) };
        const std::vector<FieldDef> sizes = slots();
        out.insert(out.end(), sizes.begin(), sizes.end());
        out.insert(out.end(),
            { number("小计"), number("单价"), number("金额"), number("零售价"), text("国标码", 20),
                text("备注", 60) });
        return out;
    }

    std::vector<FieldDef> customerLines()
    {
        return insertedBefore(transferLines(), "单价", { number("原价"), number("折扣") });
    }

    std::vector<FieldDef> pickingLines()
    {
        return insertedBefore(customerLines(), "厂家编码", { text("销售类型", 20) });
    }

    std::vector<FieldDef> purchaseOrderLines()
    {
        return resized(without(customerLines(), "零售价"), "规格", 40);
    }

    HeaderField shop()
    {
        return { text("店铺", 100), Shop };
    }
    HeaderField blank(FieldDef def)
    {
        return { std::move(def), std::nullopt };
    }

    // The wholesale delivery and return notes differ in the payment's name, where "摘要"
    // stands and which fields have samples.
    std::vector<HeaderField> wholesaleHeader(bool delivery)
    {
        const auto value = [&](FieldDef def, SampleValue sample) {
            return delivery ? HeaderField { std::move(def), std::move(sample) }
                            : blank(std::move(def));
        };
        std::vector<HeaderField> h { noteno(delivery ? "XS" : "XT"), shop(), noteDate(), handno(),
            { text("客户", 100), Customer }, blank(text("地址", 100)), blank(text("电话", 40)),
            delivery ? blank(text("联系人", 20)) : HeaderField { text("联系人", 20), Contact },
            delivery ? blank(text("移动电话", 30)) : HeaderField { text("移动电话", 30), Mobile },
            blank(text("客户备注", 200)), blank(text("销售部门", 100)), totalQuantity(4),
            totalAmount(2800), value(number("折让金额"), amount(0)),
            value(number("结算金额"), amount(2800)),
            value(number(delivery ? "收款金额" : "退款金额"), amount(1800)),
            value(number("挂账金额"), amount(1000)),
            { number("累计欠款"), amount(delivery ? 3100 : 3450) },
            value(number("上次欠款"), balanceBefore("收款金额")),
            value(text("结算方式", 200), "现金:1800"),
            { text("销售费用", 200), delivery ? "运费:90" : "运费:60" } };
        if (!delivery)
            h.push_back(summary());
        h.insert(h.end(), { blank(text("自定义页眉", 50)), blank(text("自定义页脚", 500)) });
        if (delivery)
            h.push_back(summary());
        h.insert(h.end(), { { text("销售人", 100), SalesPeople }, operant() });
        return h;
    }

} // namespace

DesignTables transferTables(bool out)
{
    std::vector<FieldDef> detail = transferLines();
    if (!out)
        detail = without(std::move(detail), "零售价");
    return tables(transferHeader(out, 4, 2800),
        detailTable(std::move(detail), lines({ .retailPrice = out })));
}

DesignTables stockCountTables()
{
    return tables(headerTable({ noteno("PD"), noteDate(), handno(), shop(), totalQuantity(4),
                      totalAmount(2800), summary(), operant() }),
        detailTable(without(transferLines(), "零售价"), lines({})));
}

DesignTables purchaseOrderTables()
{
    return tables(
        headerTable({ noteno("CO"), noteDate(), handno(), { text("供应商", 100), Supplier },
            blank(text("地址", 100)), blank(text("电话", 40)), totalQuantity(4), totalAmount(2800),
            blank(number("上次欠款")), summary(), operant() }),
        detailTable(purchaseOrderLines(), lines({ .typeFirst = false, .typeSecond = false })));
}

DesignTables purchaseReceiptTables()
{
    std::vector<FieldDef> detail = resized(purchaseOrderLines(), "规格", 20);
    detail = insertedBefore(std::move(detail), "备注", { number("零售价") });
    return tables(
        headerTable({ noteno("CG"), shop(), noteDate(), handno(), { text("供应商", 100), Supplier },
            totalQuantity(4), totalAmount(2800), { number("折让金额"), amount(0) },
            { number("结算金额"), amount(2800) }, { number("付款金额"), amount(1300) },
            { number("挂账金额"), amount(1500) }, { number("累计欠款"), amount(3610) },
            { number("上次欠款"), balanceBefore("付款金额") },
            { text("结算方式", 200), "现金:1300" }, summary(), operant() }),
        detailTable(std::move(detail), lines({})));
}

DesignTables purchaseReturnTables()
{
    std::vector<FieldDef> detail = resized(purchaseOrderLines(), "规格", 20);
    detail = insertedAfter(std::move(detail), "区位", { text("上市日期", 10) });
    detail = insertedBefore(std::move(detail), "备注", { integer("特价") });
    return tables(headerTable({ noteno("CT"), shop(), noteDate(), handno(),
                      { text("供应商", 100), Supplier }, summary(), totalQuantity(8),
                      totalAmount(2800), { number("累计欠款"), amount(3000) }, operant() }),
        detailTable(std::move(detail), lines({ .typeSecond = false })));
}

DesignTables pickingTables()
{
    return tables(
        headerTable({ noteno("PH"), shop(), noteDate(), handno(), { text("客户", 100), Customer },
            blank(text("地址", 100)), blank(text("电话", 40)), blank(text("联系人", 20)),
            blank(text("移动电话", 30)), blank(text("客户备注", 200)), blank(text("销售部门", 100)),
            totalQuantity(4), totalAmount(2800), summary(), operant() }),
        detailTable(pickingLines(), lines({})));
}

DesignTables deliveryTables()
{
    std::vector<FieldDef> detail = insertedBefore(pickingLines(), "备注",
        { number("批发价"), number("打包价"), number("售价1"), number("售价2"), number("售价3"),
            integer("特价") });
    return tables(headerTable(wholesaleHeader(true)), detailTable(std::move(detail), lines({})));
}

DesignTables returnNoteTables()
{
    std::vector<FieldDef> detail = without(pickingLines(), "销售类型");
    detail = insertedAfter(std::move(detail), "单位", { text("销售类型", 20) });
    detail = insertedBefore(std::move(detail), "备注", { integer("特价") });
    return tables(headerTable(wholesaleHeader(false)), detailTable(std::move(detail), lines({})));
}

DesignTables customerTables(bool order)
{
    std::vector<HeaderField> header { noteno("KO"), noteDate(), handno(),
        { text("客户", 100), Customer }, blank(text("地址", 100)), blank(text("电话", 40)),
        blank(text("客户备注", 200)), totalQuantity(4), totalAmount(2800) };
    if (order)
        header.push_back(blank(number("上次欠款")));
    header.insert(header.end(), { summary(), operant() });
    return tables(headerTable(header), detailTable(customerLines(), lines({})));
}

} // namespace tarnvel::design::across
