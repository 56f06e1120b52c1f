/*
 * Supplies the tables a design session works with for labels and shift reports, filled with
 * made-up records. Field definitions are taken from the printing field lists, so names and kinds
 * cannot drift apart; only order and one width are changed for the labels. Samples are tied to
 * fields by name in the label records and the shift header, but by position in the shift's other
 * three tables.
 */
#include "core/catalogue/designrows.h"
#include "core/catalogue/samplebuilder.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <string_view>

namespace tarnvel::design {

using namespace sample;

namespace {

    // Keeps the order of the list, on which listTable() and the shift header rely.
    std::vector<FieldDef> defs(const std::vector<print::FieldSpec>& fields)
    {
        std::vector<FieldDef> out;
        for (const print::FieldSpec& f : fields)
            out.push_back(f.def());
        return out;
    }

    // Fields not named here, such as "备注" or "货位", get no sample value. Only the two barcodes vary
    // with i.
    SampleRecord labelSample(int i)
    {
        // Room for two digits and the terminating null, so i must stay within 0 to 99. For i = 7
        // the suffix is "07" and "条码" becomes "2309922107".
        char k[3];
        std::snprintf(k, sizeof k, "%02d", i);
        return { { "条码", std::string("23099221") + k },
            { "条码ID", std::string("309922123000") + k }, { "国标条码", "9787302289345" },
            { "商品名称", "西裤" }, { "商品编码", "A001" }, { "颜色", "黑色" }, { "品牌", Brand },
            { "类型", "男裤" }, { "大类", "裤子" }, { "区位", "服饰区" }, { "吊牌价", amount(500) },
            { "零售价", amount(480) }, { "批发价", amount(320) }, { "打包价", amount(320) },
            { "售价一", amount(0) }, { "售价二", amount(0) }, { "售价三", amount(0) },
            { "尺码", "42" }, { "等级", "一级" }, { "检验员", "007" }, { "设计师", Designer } };
    }

    // A table of `fields` with records given as values in field order; the values of a record
    // may stop before the last field, whose samples then stay null.
    DesignTable listTable(std::string dataset, const std::vector<print::FieldSpec>& fields,
        std::initializer_list<std::vector<SampleValue>> rows)
    {
        DesignTable table { std::move(dataset), defs(fields), {} };
        for (const std::vector<SampleValue>& row : rows) {
            // A row may be shorter than the field list but not longer, since the loop below
            // indexes fields by the row's position.
            assert(row.size() <= fields.size());
            SampleRecord record;
            // The first "B" row of the shift report pairs "商品" with "上衣090", "数量" with 8 and "金额"
            // with 4000. Reordering the field list would therefore move the samples to other
            // fields.
            for (std::size_t i = 0; i < row.size(); ++i)
                record.push_back({ fields[i].name, row[i] });
            table.records.push_back(std::move(record));
        }
        return table;
    }

} // namespace

// The printer's label fields in the order the session defines them, "色码" twice as wide.
DesignTables labelTables(const std::vector<print::FieldSpec>& printing)
{
    static constexpr std::string_view Order[]
        = { "条码", "条码ID", "商品名称", "商品编码", "国标条码", "计量单位", "品牌", "规格",
              "类型", "大类", "货位", "区位", "执行标准", "洗涤说明", "面料成份", "里料成份",
              "配料成份", "毛料成份", "填充物", "厂家编码", "等级", "检验员", "设计师", "颜色",
              "颜色备注", "色码", "尺码", "吊牌价", "零售价", "批发价", "打包价", "售价一",
              "售价二", "售价三", "条码说明", "备注", "商品图片", "上市日期", "上货日期" };
    // Together with the lookup below this makes the match complete: equal counts, and each name in
    // Order found among the printed fields.
    assert(std::size(Order) == printing.size() && "every printed label field is designed");
    DesignTable table { "B", {}, {} };
    for (std::string_view name : Order) {
        const auto it = std::find_if(printing.begin(), printing.end(),
            [&](const print::FieldSpec& f) { return f.name == name; });
        assert(it != printing.end());
        table.fields.push_back(it->def());
    }
    // Printing defines "色码" with width 10. Only the copied definitions change here, so the
    // printing list keeps its 10.
    table.fields = resized(std::move(table.fields), "色码", 20);
    for (int i = 1; i <= 20; ++i)
        table.records.push_back(labelSample(i));
    return { { std::move(table) } };
}

// The figures are chosen to agree: the "B" amounts 4000, 2800 and 1200 add up to the header's
// sales of 8000. In the header, 1000 + 2500 - 100 gives the balance of 3400, and less the 3000
// banked it leaves 400.
DesignTables shiftTables(const print::DocumentType& shift)
{
    DesignTable header { "A", defs(shift.header),
        { { { "店铺名称", Shop }, { "开班时间", TodayAt { 9, 0, 0 } },
            { "交班时间", TodayAt { 20, 30, 0 } }, { "上班结存", amount(1000) },
            { "现金收支", amount(2500) }, { "销售总额", amount(8000) }, { "费用开支", amount(100) },
            { "本班余额", amount(3400) }, { "损益金额", amount(0) }, { "银行存款", amount(3000) },
            { "本班结存", amount(400) }, { "收银员", Clerk } } } };
    return { {
        std::move(header),
        listTable("B", shift.detail,
            { { "上衣090", amount(8), amount(4000) }, { "西裤087", amount(4), amount(2800) },
                { "连衣裙066", amount(3), amount(1200) } }),
        listTable("C", shift.tablec,
            { { "现金", amount(4000), amount(0), amount(4000) },
                { "银行卡", amount(6500), amount(0), amount(6500) } }),
        listTable("D", shift.tabled,
            { { "活动费", amount(100), amount(0), amount(100) },
                { "搬运费", amount(80), amount(0), amount(80) } }),
    } };
}

} // namespace tarnvel::design
