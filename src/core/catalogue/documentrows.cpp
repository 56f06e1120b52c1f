/*
 * Describes the fifteen document types of the standard layout and the eleven that also print
 * size-across, as data for the common print pipeline. Small helpers produce single fields, list
 * builders arrange them into headers and detail tables, and the two row functions combine those
 * lists with the request names, the further requests, the menu place and the design tables.
 * Captions are the link between the parts: detail lists are written as captions and looked up in
 * one table per layout, which supplies width, JSON member and reading. The computed header fields
 * have no member of their own and depend on the further requests named in the same row.
 */
#include "core/catalogue/cataloguerows.h"
#include "core/catalogue/designrows.h"
#include "core/catalogue/fieldspecs.h"

#include <algorithm>
#include <cassert>

namespace tarnvel::print {

using namespace field;

namespace {

    // Header fields that most types share.
    FieldSpec shop()
    {
        // moneyHeader defines its own 店铺 field, 40 wide instead of 100, so a change here does not
        // reach the payment documents.
        return text("店铺", 100, "HOUSENAME");
    }
    FieldSpec noteDate()
    {
        return dateTime("单据日期");
    }
    FieldSpec handno()
    {
        return text("自编号", 20, "HANDNO");
    }
    FieldSpec totalAmt()
    {
        return amount("总数量", "TOTALAMT");
    }
    FieldSpec totalCurr()
    {
        return amount("总金额", "TOTALCURR");
    }
    FieldSpec summary()
    {
        // Payment documents print the same REMARK member under the caption 备注, so they do not use
        // this helper.
        return text("摘要", 200, "REMARK");
    }
    FieldSpec operant()
    {
        // The retail receipts show the same OPERANT member under 收银 and add that field themselves.
        return text("制单", 10, "OPERANT");
    }

    // Finds a field by its exact caption and returns a reference into the given list, so the list
    // has to outlive the use; both callers pass a static one and copy the result. A caption that
    // is not in the list trips the assertion in debug builds, so a new caption must be added to
    // the look-up table before a row names it.
    const FieldSpec& byName(const std::vector<FieldSpec>& fields, std::string_view name)
    {
        const auto it = std::find_if(
            fields.begin(), fields.end(), [&](const FieldSpec& f) { return f.name == name; });
        assert(it != fields.end() && "every caption in a type's list has a source");
        return *it;
    }

    // Detail fields of the standard layout by caption: the usual kind, width, member and
    // whether it is optional. Types that differ override after the look-up.
    FieldSpec standardDetail(std::string_view name)
    {
        // Built once, on the first call. The order here has no effect on a document, since the
        // list passed to standardDetails decides the order of the fields. A trailing true marks
        // the field optional: SALE1, for example, is written only when the line's JSON object has
        // that key, while CURR has no such condition.
        static const std::vector<FieldSpec> fields {
            text("货号", 20, "WARENO"),
            text("商品名称", 40, "WARENAME"),
            text("单位", 20, "UNITS"),
            text("颜色", 20, "COLORNAME", true),
            text("品牌", 20, "BRANDNAME"),
            text("类型", 40, "TYPENAME"),
            text("规格", 40, "MODEL"),
            text("货位", 20, "LOCALE"),
            text("区位", 20, "AREANAME"),
            text("上市日期", 10, "SSDATE"),
            text("厂家编码", 20, "PRODNO"),
            text("尺码组", 20, "SIZEGROUPNO"),
            text("销售类型", 20, "SALENAME"),
            text("店铺", 40, "HOUSENAME"),
            text("尺码", 20, "SIZENAME", true),
            amount("数量", "AMOUNT"),
            amount("原价", "PRICE0", true),
            amount("折扣", "DISCOUNT", true),
            amount("单价", "PRICE", true),
            amount("金额", "CURR"),
            amount("零售价", "RETAILSALE"),
            text("国标码", 20, "GBBAR"),
            text("条形码", 30, "BARCODE"),
            text("销售人", 20, "SALEMANNAME"),
            integer("特价", "TJTAG", true),
            amount("批发价", "SALE4", true),
            amount("打包价", "SALE5", true),
            amount("售价1", "SALE1", true),
            amount("售价2", "SALE2", true),
            amount("售价3", "SALE3", true),
            text("备注", 100, "REMARK0"),
        };
        // The copy lets a caller change width or flag for one type without touching the shared
        // table.
        return byName(fields, name);
    }

    // Keeps the order of the given captions, and a caption given twice would give two fields of
    // the same name.
    std::vector<FieldSpec> standardDetails(std::initializer_list<std::string_view> names)
    {
        std::vector<FieldSpec> out;
        for (std::string_view name : names)
            out.push_back(standardDetail(name));
        return out;
    }

    // Detail fields of the size-across layout: the same members, other widths and optional
    // flags, and the slots. `slots` in a list stands for the fifteen pairs.
    FieldSpec acrossDetail(std::string_view name)
    {
        // Differs from the standard table in more than order: 颜色, 原价, 折扣 and 单价 are not optional
        // here, 备注 is 60 wide instead of 100, and AMOUNT appears as 小计, the row's total over its
        // sizes. There is no 尺码, 数量, 条形码, 店铺 or 销售人, so a size-across list cannot name those
        // captions.
        static const std::vector<FieldSpec> fields {
            text("货号", 20, "WARENO"),
            text("商品名称", 40, "WARENAME"),
            text("单位", 20, "UNITS"),
            text("颜色", 20, "COLORNAME"),
            text("货位", 20, "LOCALE"),
            text("区位", 20, "AREANAME"),
            text("厂家编码", 20, "PRODNO"),
            text("品牌", 20, "BRANDNAME"),
            text("类型", 40, "TYPENAME"),
            text("规格", 40, "MODEL"),
            text("销售类型", 20, "SALENAME"),
            text("上市日期", 10, "SSDATE"),
            text("尺码组", 20, "SIZEGROUPNO"),
            amount("小计", "AMOUNT"),
            amount("原价", "PRICE0"),
            amount("折扣", "DISCOUNT"),
            amount("单价", "PRICE"),
            amount("金额", "CURR"),
            amount("零售价", "RETAILSALE"),
            amount("批发价", "SALE4", true),
            amount("打包价", "SALE5", true),
            amount("售价1", "SALE1", true),
            amount("售价2", "SALE2", true),
            amount("售价3", "SALE3", true),
            text("国标码", 20, "GBBAR"),
            integer("特价", "TJTAG", true),
            text("备注", 60, "REMARK0"),
        };
        return byName(fields, name);
    }

    std::vector<FieldSpec> acrossDetails(std::initializer_list<std::string_view> names)
    {
        std::vector<FieldSpec> out;
        for (std::string_view name : names) {
            // "slots" is a marker and not a caption; it must be caught before the look-up, which
            // has no entry for it.
            if (name != "slots") {
                out.push_back(acrossDetail(name));
                continue;
            }
            // Adds thirty fields in alternating order: 尺码1 from SIZE1, 数量1 from AMOUNT1, 尺码2 from
            // SIZE2, and so on up to 数量15 from AMOUNT15.
            for (int n = 1; n <= SizeSlots; ++n) {
                const std::string slot = std::to_string(n);
                out.push_back(text("尺码" + slot, 10, "SIZE" + slot));
                // The quantity arrives as text but goes into a number field. With QuantityText an
                // unused slot's empty string leaves the field null instead of becoming a zero. The
                // values follow the member order of FieldSpec: name, kind, width, key, reading,
                // optional.
                out.push_back({ "数量" + slot, FieldKind::Number, 0, "AMOUNT" + slot,
                    Reading::QuantityText, false });
            }
        }
        return out;
    }

    // Swaps in another definition under the same caption and keeps its position in the list. The
    // list is taken by value, so the caller's own copy is unchanged. If no field has the caption,
    // the result equals the input and nothing reports it.
    std::vector<FieldSpec> replaced(std::vector<FieldSpec> fields, const FieldSpec& with)
    {
        for (FieldSpec& f : fields) {
            if (f.name == with.name)
                f = with;
        }
        return fields;
    }

    // ---- header field lists, shared by both layouts where they agree ----

    std::vector<FieldSpec> moneyHeader(bool income)
    {
        // Both payment documents have the same twelve fields in the same order; only the third
        // changes, to 客户 from CUSTNAME for money received or 供应商 from PROVNAME for money paid.
        // 累计欠款 is read from the response here, which is why these rows set showbalcurr, whereas
        // other types compute it through a further request.
        return {
            noteno(),
            dateTime("日期"),
            income ? text("客户", 100, "CUSTNAME") : text("供应商", 100, "PROVNAME"),
            text("地址", 100, "ADDRESS"),
            text("电话", 40, "TEL"),
            text("店铺", 40, "HOUSENAME"),
            text("结算方式", 40, "PAYNAME"),
            amount("金额", "CURR"),
            amount("累计欠款", "BALCURR"),
            handno(),
            text("备注", 200, "REMARK"),
            operant(),
        };
    }

    // Has no computed field, which fits the 1501 rows, as they list no further requests.
    std::vector<FieldSpec> stockCountHeader()
    {
        return { noteno(), noteDate(), handno(), shop(), totalAmt(), totalCurr(), summary(),
            operant() };
    }

    // A transfer's own shop is the sending one going out and the receiving one coming in.
    std::vector<FieldSpec> transferHeader(bool out)
    {
        // For 1402 调出店铺 reads HOUSENAME and 调入店铺 reads TOHOUSENAME; for 1403 they read
        // FROMHOUSENAME and HOUSENAME. The captions stay the same in both directions, so only the
        // source members change.
        return { noteno(), noteDate(), handno(),
            text("调出店铺", 100, out ? "HOUSENAME" : "FROMHOUSENAME"),
            text("调入店铺", 100, out ? "TOHOUSENAME" : "HOUSENAME"), totalAmt(), totalCurr(),
            summary(), operant() };
    }

    std::vector<FieldSpec> purchaseOrderHeader()
    {
        // 上次欠款 is computed and relies on the PayBalTime request in both 1101 rows.
        return { noteno(), noteDate(), handno(), text("供应商", 100, "PROVNAME"),
            text("地址", 100, "ADDRESS"), text("电话", 40, "TEL"), totalAmt(), totalCurr(),
            computed("上次欠款"), summary(), operant() };
    }

    // Builds the header for 1102 (receipt) and 1103 (return). The receipt has sixteen fields and
    // the return ten, because a return carries no settlement or payment details and keeps only
    // 累计欠款 of the balance fields.
    std::vector<FieldSpec> purchaseHeader(bool receipt)
    {
        std::vector<FieldSpec> h { noteno(), shop(), noteDate(), handno(),
            text("供应商", 100, "PROVNAME"), totalAmt(), totalCurr() };
        // Of these four only 结算金额 comes straight from the header response, as CHECKCURR. The
        // others depend on the further requests of the 1102 rows, WareinPay and PayBalNoteno.
        if (receipt) {
            h.push_back(computed("折让金额"));
            h.push_back(amount("结算金额", "CHECKCURR"));
            h.push_back(computed("付款金额"));
            h.push_back(computed("挂账金额"));
        }
        h.push_back(computed("累计欠款"));
        // Tested a second time because 累计欠款, which both documents have, stands between the two
        // groups of receipt fields.
        if (receipt) {
            h.push_back(computed("上次欠款"));
            h.push_back(computed("结算方式", 200));
        }
        h.push_back(summary());
        h.push_back(operant());
        return h;
    }

    // The two layouts have the same fields in the same order; size-across only widens 联系人 from 20
    // to 40 and 移动电话 from 30 to 40.
    std::vector<FieldSpec> pickingHeader(bool across)
    {
        return { noteno(), shop(), noteDate(), handno(), text("客户", 100, "CUSTNAME"),
            text("地址", 100, "ADDRESS"), text("电话", 40, "TEL"),
            text("联系人", across ? 40 : 20, "LINKMAN"),
            text("移动电话", across ? 40 : 30, "MOBILE"), text("客户备注", 200, "CUSTREMARK"),
            text("销售部门", 100, "DPTNAME"), totalAmt(), totalCurr(), summary(), operant() };
    }

    // 1302 (delivery) and 1303 (return). The standard return note orders its last fields
    // differently and widens the contact fields; the size-across layout uses one list for both.
    std::vector<FieldSpec> wholesaleHeader(bool delivery, bool across)
    {
        // Only the standard delivery note gets the narrow contact fields, 20 and 30 wide. The
        // standard return and both size-across documents get 40 for each.
        const bool wide = across || !delivery;
        std::vector<FieldSpec> h { noteno(), shop(), noteDate(), handno(),
            text("客户", 100, "CUSTNAME"), text("地址", 100, "ADDRESS"), text("电话", 40, "TEL"),
            text("联系人", wide ? 40 : 20, "LINKMAN"), text("移动电话", wide ? 40 : 30, "MOBILE"),
            text("客户备注", 200, "CUSTREMARK"), text("销售部门", 100, "DPTNAME"), totalAmt(),
            totalCurr(), computed("折让金额"), amount("结算金额", "CHECKCURR"),
            amount(delivery ? "收款金额" : "退款金额", "ZPAYCURR"), computed("挂账金额"),
            computed("累计欠款"), computed("上次欠款"), computed("结算方式", 200),
            text("销售费用", 200, "XSFYLIST") };
        // Both branches add the same four fields, so every variant ends with 26 and only the order
        // differs. A field added to one branch has to be added to the other as well, or the
        // variants stop agreeing on their captions.
        if (delivery || across) {
            h.push_back(computed("自定义页眉", 50));
            h.push_back(computed("自定义页脚", 500));
            h.push_back(text("销售人", 100, "SALEMANLIST"));
            h.push_back(summary());
        } else {
            h.push_back(summary());
            h.push_back(text("销售人", 100, "SALEMANLIST"));
            h.push_back(computed("自定义页眉", 50));
            h.push_back(computed("自定义页脚", 500));
        }
        h.push_back(operant());
        return h;
    }

    std::vector<FieldSpec> customerHeader(bool order)
    {
        std::vector<FieldSpec> h { noteno(), noteDate(), handno(), text("客户", 100, "CUSTNAME"),
            text("地址", 100, "ADDRESS"), text("电话", 40, "TEL"),
            text("客户备注", 200, "CUSTREMARK"), totalAmt(), totalCurr() };
        // Only the customer order, 1301, shows the earlier balance, and only its rows ask for
        // IncomeBalTime to fill it. The return request, 1308, has neither.
        if (order)
            h.push_back(computed("上次欠款"));
        h.push_back(summary());
        h.push_back(operant());
        return h;
    }

    // True stands for the mall receipt, 1210, and false for the shop receipt, 1201. The mall
    // receipt leaves out 店铺 and 摘要 in the header; its shop and its salesperson are named on each
    // detail line instead. That gives 23 fields for the mall and 25 for the shop.
    std::vector<FieldSpec> retailHeader(bool shopSale)
    {
        std::vector<FieldSpec> h { noteno() };
        if (!shopSale)
            h.push_back(shop());
        // Points and stored balance are amounts kept in text fields, so they appear as the
        // shortest decimal text: 12.5000 becomes 12.5. The money fields below them stay numbers.
        const std::vector<FieldSpec> rest { noteDate(), handno(), text("会员姓名", 10, "GUESTNAME"),
            text("会员卡号", 100, "VIPNO"), amountText("积分余额", 100, "BALCENT"),
            amountText("本次积分", 100, "CENT"), amountText("储值余额", 100, "BALCURR"),
            text("移动电话", 100, "MOBILE"), text("销售部门", 100, "DPTNAME"), totalAmt(),
            totalCurr(), amount("免单金额", "FREECURR"), amount("抵扣金额", "JFCURR"),
            amount("使用积分", "USECENT"), amount("结算金额", "CHECKCURR"),
            amount("收款金额", "ZPAYCURR"), amount("找零金额", "CHANGECURR") };
        // Copies the common part behind one or two leading fields, which is why it is a separate
        // list and not part of the first one.
        h.insert(h.end(), rest.begin(), rest.end());
        // A mall receipt carries its payments in the header already.
        h.push_back(shopSale ? text("结算方式", 200, "PAYLIST") : computed("结算方式", 200));
        if (!shopSale)
            h.push_back(summary());
        h.push_back(text("销售人", shopSale ? 300 : 100, "SALEMANLIST"));
        // These two fields belong to the PrintSettings request, which both retail rows make.
        h.push_back(computed("自定义页眉", 50));
        h.push_back(computed("自定义页脚", 500));
        h.push_back(text("收银", 10, "OPERANT"));
        return h;
    }

    // ---- header requests ----

    const std::string StockCountList
        = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.houseid,a.HANDNO,a.REMARK,a.OPERANT,"
          "a.CHECKMAN,B.houseNAME,a.totalamt,a.totalcurr";
    // Used by 1101 in both layouts. These strings are initialised when the program starts and are
    // read by the row functions, so the rows must not be built from another file's static
    // initialiser; documentCatalogue() builds them on its first call.
    const std::string PurchaseOrderList
        = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.PROVID,a.HANDNO,a.REMARK,"
          "a.OPERANT,a.CHECKMAN,B.PROVNAME,b.address,b.tel,a.totalamt,a.totalcurr";
    // One list serves receipts and returns, 1102 and 1103, in both layouts. A column added here
    // therefore goes out with four rows' requests.
    const std::string PurchaseList
        = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.PROVID,a.HOUSEID,a.HANDNO,a.REMARK,"
          "a.OPERANT,a.CHECKMAN,B.PROVNAME,C.HOUSENAME,a.totalamt,a.totalcurr,"
          "a.freecurr,a.checkcurr";
    // Serves 1301 and 1308 in the standard layout only. The size-across rows write out the same
    // text themselves, so a change made here has to be repeated there. The alias custremark keeps
    // the customer's remark apart from the document's own a.REMARK.
    const std::string CustomerList
        = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HANDNO,a.REMARK,a.OPERANT,"
          "a.CHECKMAN,B.CUSTNAME,b.remark as custremark,b.address,b.tel,a.totalamt,"
          "a.totalcurr";
    // For the standard 1303 only. The size-across row asks for the same columns with b.remark and
    // b.address in the other order, and since lists are sent exactly as written, the two are kept
    // separately.
    const std::string ReturnList
        = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HOUSEID,a.HANDNO,a.REMARK,"
          "a.OPERANT,a.CHECKMAN,B.CUSTNAME,b.address,b.remark as custremark,b.tel,"
          "b.linkman,b.mobile,C.HOUSENAME,a.totalamt,a.totalcurr,a.freecurr,"
          "a.checkcurr,a.zpaycurr,e.dptname";

} // namespace

// Designated initialisers must follow the order in which DocumentType declares its members, so a
// newly set member has to be placed accordingly. Members left out keep their defaults: the
// standard layout, the document routine, no further requests, and an aggregation choice sent with
// the detail pages. The order of the rows is the catalogue order and is independent of the menu:
// group 2 lists 1402, 1403, 1501, 1607 and 1601, although the payments are added first.
std::vector<DocumentType> standardRows()
{
    std::vector<DocumentType> c;

    // The two lists differ in one column, the party's name: B.CUSTNAME for money received and
    // B.provNAME for money paid.
    const auto moneyList = [](bool income) {
        return std::string("a.ID,a.ACCID,a.NOTENO,a.NOTEDATE,a.HANDNO,a.CURR,a.REMARK,a.OPERANT,a."
                           "CHECKMAN,")
            + (income ? "B.CUSTNAME" : "B.provNAME") + ",d.housename,b.address,b.tel,C.PAYNAME";
    };
    // No detail table is named, so the job has a header only and printFields gives nothing for
    // "B". moneyReceived is the one form setting that separates this row from 1601.
    c.push_back({ .progid = 1607, .caption = "销售收款", .menu = { 2, 4, "mu_incomecurr" }, .headerAction = "getincomecurrbyidx",
        .fieldlist = moneyList(true), .showbalcurr = true, .header = moneyHeader(true),
        .form = { .kind = FormKind::Payment, .amountInWords = true, .moneyReceived = true },
        .design = [](const DocumentType&) { return design::paymentTables(true); } });
    // Uses the same builders as 1607 with false, which has to agree across the column list, the
    // header and the design tables.
    c.push_back({ .progid = 1601, .caption = "采购付款", .menu = { 2, 5, "mu_paycurr" }, .headerAction = "getpaycurrbyidx",
        .fieldlist = moneyList(false), .showbalcurr = true, .header = moneyHeader(false),
        .form = { .kind = FormKind::Payment, .amountInWords = true },
        .design = [](const DocumentType&) { return design::paymentTables(false); } });

    // Serves the stock count and both transfers, whose lines show a single price without 原价 and
    // 折扣.
    const auto stockDetail = [](bool retail) {
        std::vector<FieldSpec> d = standardDetails({ "货号", "商品名称", "单位", "品牌", "类型",
            "规格", "货位", "区位", "厂家编码", "尺码组", "颜色", "尺码", "数量", "单价", "金额",
            "零售价", "国标码", "条形码", "备注" });
        // Erasing by position is valid because the list just above always contains 零售价. The full
        // list has nineteen fields and the shortened one eighteen.
        if (!retail)
            d.erase(std::find_if(
                d.begin(), d.end(), [](const FieldSpec& f) { return f.name == "零售价"; }));
        // 规格 is 20 wide in these three documents, not the usual 40.
        return replaced(d, text("规格", 20, "MODEL"));
    };
    // The caption ends in a space, in the size-across row too, and the menu entry takes it from
    // here.
    c.push_back({ .progid = 1501, .caption = "临时盘点单 ", .menu = { 2, 3, "mu_tempcheck" }, .headerAction = "gettempcheckhbyidx",
        .fieldlist = StockCountList, .header = stockCountHeader(), .detailTable = "tempcheckm",
        .detail = stockDetail(false),
        .design = [](const DocumentType&) { return design::stockCountTables(); } });
    // The only one of the three stockDetail users that keeps 零售价.
    c.push_back({ .progid = 1402, .caption = "调拨出库单", .menu = { 2, 1, "mu_dbck" }, .headerAction = "getallotouthbyidx",
        .fieldlist = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.houseid,a.TOHOUSEID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
            "B.houseNAME,a.totalamt,a.totalcurr", .header = transferHeader(true), .detailTable = "allotoutm",
        .detail = stockDetail(true),
        .form = { .receiverSigns = true },
        .design = [](const DocumentType&) { return design::transferTables(true); } });
    // The mirror of 1402: the column list asks for fromHOUSEID in place of TOHOUSEID, and the
    // header is built for the receiving side.
    c.push_back({ .progid = 1403, .caption = "调拨入库单", .menu = { 2, 2, "mu_Dbrk" }, .headerAction = "getallotinhbyidx",
        .fieldlist = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.houseid,a.fromHOUSEID,a.HANDNO,a.REMARK,a.OPERANT,"
            "a.CHECKMAN,B.houseNAME,a.totalamt,a.totalcurr", .header = transferHeader(false),
        .detailTable = "allotinm", .detail = stockDetail(false),
        .form = { .receiverSigns = true },
        .design = [](const DocumentType&) { return design::transferTables(false); } });

    // Builds the detail list by inserting a type's extra captions into a common sequence of
    // twenty. 1101 takes the sequence as it is, 1102 and 1103 add one field each, and 1309, a
    // picking note with the same basic columns, adds two.
    const auto purchaseDetail = [](std::int64_t progid) {
        std::vector<std::string_view> names { "货号", "商品名称", "单位", "品牌", "类型", "规格",
            "货位", "区位" };
        if (progid == 1103)
            names.push_back("上市日期");
        names.insert(names.end(), { "厂家编码", "尺码组" });
        if (progid == 1309)
            names.push_back("销售类型");
        names.insert(names.end(), { "颜色", "尺码", "数量", "原价", "折扣", "单价", "金额" });
        // 零售价 has a different place by type: before 国标码 for 1309, and after 条形码 for 1102. That is
        // why it is tested twice.
        if (progid == 1309)
            names.push_back("零售价");
        names.insert(names.end(), { "国标码", "条形码" });
        if (progid == 1102)
            names.push_back("零售价");
        names.push_back("备注");
        std::vector<FieldSpec> out;
        // The captions are only known at run time, so they are looked up singly; standardDetails
        // accepts just a literal list. The views point at string literals and stay valid.
        for (std::string_view n : names)
            out.push_back(standardDetail(n));
        return out;
    };
    // PROVID is listed under headerKeys because the header has no field for it, yet the balance
    // request needs to know the supplier.
    c.push_back({ .progid = 1101, .caption = "采购订单", .menu = { 1, 1, "mu_cgdh" }, .headerAction = "getprovorderhbyidx",
        .fieldlist = PurchaseOrderList, .header = purchaseOrderHeader(), .headerKeys = { "PROVID" },
        .further = { Further::PayBalTime }, .detailTable = "provorderm", .detail = purchaseDetail(1101),
        .form = { .amountInWords = true },
        .design = [](const DocumentType&) { return design::purchaseOrderTables(); } });
    // The payment list is requested before the balance, in the order given here. Together they
    // supply the six computed fields of the receipt header.
    c.push_back({ .progid = 1102, .caption = "采购入库单", .menu = { 1, 2, "mu_cg" }, .headerAction = "getwareinhbyidx",
        .fieldlist = PurchaseList, .header = purchaseHeader(true),
        .further = { Further::WareinPay, Further::PayBalNoteno }, .detailTable = "wareinm",
        .detail = purchaseDetail(1102),
        .form = { .amountInWords = true, .receiverSigns = true },
        .design = [](const DocumentType&) { return design::purchaseReceiptTables(); } });
    // Shares the header action, column list and detail table with 1102. What differs is the
    // shorter header, the single further request and the 上市日期 column.
    c.push_back({ .progid = 1103, .caption = "采购退货单", .menu = { 1, 3, "mu_cgth" }, .headerAction = "getwareinhbyidx",
        .fieldlist = PurchaseList, .header = purchaseHeader(false), .further = { Further::PayBalNoteno },
        .detailTable = "wareinm", .detail = purchaseDetail(1103),
        .form = { .amountInWords = true, .receiverSigns = true },
        .design = [](const DocumentType&) { return design::purchaseReturnTables(); } });
    // HOUSEID is kept from the header response for the print settings request, which carries it by
    // default. The header itself shows the shop's name only.
    c.push_back({ .progid = 1309, .caption = "配货单", .menu = { 0, 6, "mu_peihuo" }, .headerAction = "getwarepeihbyidx",
        .fieldlist = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HOUSEID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
            "b.address,b.tel,b.linkman,b.mobile,b.remark as custremark,b.custname,c.housename,a.totalamt,a.totalcurr,"
            "d.dptname", .header = pickingHeader(false), .headerKeys = { "HOUSEID" },
        .further = { Further::PrintSettings }, .detailTable = "warepeim", .detail = purchaseDetail(1309),
        .form = { .receiverSigns = true },
        .design = [](const DocumentType&) { return design::pickingTables(); } });
    // The column list also asks for a.statetag, which the size-across row of the same type does
    // not. The five sale prices, 批发价 to 售价3, and 特价 are optional, so a line without those keys
    // leaves them unwritten.
    c.push_back({ .progid = 1302, .caption = "批发出库单", .menu = { 0, 3, "mu_pf" }, .headerAction = "getwareouthbyidx",
        .fieldlist = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HOUSEID,a.statetag,a.HANDNO,a.REMARK,a.OPERANT,"
            "a.CHECKMAN,B.CUSTNAME,b.address,b.tel,b.linkman,b.mobile,b.remark as custremark,C.HOUSENAME,a.totalamt,"
            "a.totalcurr,a.freecurr,a.checkcurr,a.zpaycurr,e.dptname", .header = wholesaleHeader(true, false),
        .headerKeys = { "HOUSEID" }, .further = { Further::PrintSettings, Further::WareoutPay },
        .detailTable = "wareoutm",
        .detail = standardDetails({ "货号", "商品名称", "单位", "品牌", "类型", "规格", "货位", "区位", "厂家编码",
            "尺码组", "销售类型", "颜色", "尺码", "数量", "原价", "折扣", "单价", "金额", "零售价", "国标码",
            "条形码", "特价", "批发价", "打包价", "售价1", "售价2", "售价3", "备注" }),
        .form = { .amountInWords = true, .receiverSigns = true },
        .design = [](const DocumentType&) { return design::deliveryTables(); } });
    // The header comes from the same action as 1302, but the account summary is RefundoutPay,
    // whose amounts are reversed. The detail list is written out separately because 颜色 comes
    // before 品牌 here and the sale prices are absent.
    c.push_back({ .progid = 1303, .caption = "批发退货单", .menu = { 0, 4, "mu_pfth" }, .headerAction = "getwareouthbyidx",
        .fieldlist = ReturnList, .header = wholesaleHeader(false, false), .headerKeys = { "HOUSEID" },
        .further = { Further::PrintSettings, Further::RefundoutPay }, .detailTable = "wareoutm",
        .detail = standardDetails({ "货号", "商品名称", "单位", "颜色", "品牌", "类型", "规格", "货位", "区位",
            "厂家编码", "尺码组", "销售类型", "尺码", "数量", "原价", "折扣", "单价", "金额", "零售价", "国标码",
            "条形码", "特价", "备注" }),
        .form = { .amountInWords = true, .receiverSigns = true },
        .design = [](const DocumentType&) { return design::returnNoteTables(); } });
    // Shared by the return request and the customer order, so a column added here appears in both.
    const auto customerDetail = [] {
        return standardDetails({ "货号", "商品名称", "单位", "品牌", "类型", "规格", "货位", "区位",
            "厂家编码", "尺码组", "颜色", "尺码", "数量", "原价", "折扣", "单价", "金额", "零售价",
            "国标码", "条形码", "备注" });
    };
    // Makes no further requests, in keeping with a header that has no computed field.
    c.push_back({ .progid = 1308, .caption = "退货申请单", .menu = { 0, 7, "mu_thsq" }, .headerAction = "getrefundaskhbyidx",
        .fieldlist = CustomerList, .header = customerHeader(false), .detailTable = "refundoutm",
        .detail = customerDetail(),
        .form = { .amountInWords = true },
        .design = [](const DocumentType&) { return design::customerTables(false); } });
    // CUSTID has no field in the header and is kept for the customer balance request.
    c.push_back({ .progid = 1301, .caption = "客户订单", .menu = { 0, 5, "mu_khdh" }, .headerAction = "getcustorderhbyidx",
        .fieldlist = CustomerList, .header = customerHeader(true), .headerKeys = { "CUSTID" },
        .further = { Further::IncomeBalTime }, .detailTable = "custorderm", .detail = customerDetail(),
        .form = { .amountInWords = true },
        .design = [](const DocumentType&) { return design::customerTables(true); } });
    // Starts with a comma, so it must follow at least one column. Each receipt adds its own last
    // columns behind it: 1201 adds e.dptname, and 1210 adds a.paylist and e.dptname.
    const std::string retailTail
        = ",b.vipno,b.balcurr,b.balcent,a.CENT,a.totalamt,a.totalcurr,a.freecurr,"
          "a.usecent,a.jfcurr,a.checkcurr,a.zpaycurr,a.changecurr";
    // Reads its lines from wareoutm, the same detail table as 1302 and 1303. retailWords gives
    // this row the retail endings for a failed page or failed output.
    c.push_back({ .progid = 1201, .caption = "店铺零售单", .menu = { 0, 1, "mu_ls" }, .headerAction = "getwaresalehbyidx",
        .fieldlist = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.GUESTID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,a.houseid,"
            "C.HOUSENAME,B.GUESTNAME,b.mobile" + retailTail + ",e.dptname", .header = retailHeader(false),
        .headerKeys = { "HOUSEID" }, .further = { Further::PrintSettings, Further::WaresalePay },
        .detailTable = "wareoutm",
        .detail = standardDetails({ "货号", "商品名称", "单位", "颜色", "品牌", "类型", "规格", "货位", "区位",
            "厂家编码", "尺码组", "尺码", "数量", "原价", "折扣", "单价", "金额", "零售价", "国标码", "条形码",
            "特价", "备注" }), .retailWords = true,
        .form = { .kind = FormKind::Receipt },
        .design = [](const DocumentType&) { return design::retailTables(false); } });
    // The column list has no house id and headerKeys is empty, so printSettingsHouseid is off.
    // PAYLIST arrives with the header, so no payment request is needed. 备注 is replaced by an
    // optional version of the same width and is written only when the line has REMARK0.
    c.push_back({ .progid = 1210, .caption = "商场零售单", .menu = { 0, 2, "mu_scls" }, .headerAction = "getshopsalehbyidx",
        .fieldlist = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.GUESTID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,B.GUESTNAME,"
            "b.mobile" + retailTail + ",a.paylist,e.dptname", .header = retailHeader(true),
        .further = { Further::PrintSettings }, .detailTable = "shopsalem",
        .detail = replaced(standardDetails({ "货号", "商品名称", "单位", "颜色", "品牌", "类型", "规格", "货位",
            "区位", "厂家编码", "尺码组", "店铺", "尺码", "数量", "原价", "折扣", "单价", "金额", "零售价", "国标码",
            "条形码", "销售人", "特价", "备注" }), text("备注", 100, "REMARK0", true)), .printSettingsHouseid = false,
        .retailWords = true,
        .form = { .kind = FormKind::Receipt },
        .design = [](const DocumentType&) { return design::retailTables(true); } });
    return c;
}

// These rows set no menu place, so the default group of -1 keeps them out of designMenu() and each
// type appears there once, through its standard row. Their program ids all exist in the standard
// layout as well, and both rows name the same header action and detail table. sendsHzfs is turned
// off for eight of the eleven; 1101, 1302 and 1309 leave it on.
std::vector<DocumentType> sizeAcrossRows()
{
    std::vector<DocumentType> c;
    c.push_back({ .progid = 1402, .layout = Layout::SizeAcross, .caption = "调拨出库单",
        .headerAction = "getallotouthbyidx",
        .fieldlist = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.houseid,a.tohouseid,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
            "B.housename,a.totalamt,a.totalcurr", .header = transferHeader(true), .detailTable = "allotoutm",
        .detail = acrossDetails({ "货号", "商品名称", "单位", "颜色", "货位", "区位", "厂家编码", "品牌", "类型",
            "规格", "尺码组", "slots", "小计", "单价", "金额", "零售价", "国标码", "备注" }), .sendsHzfs = false,
        .form = { .receiverSigns = true },
        .design = [](const DocumentType&) { return design::across::transferTables(true); } });
    // The size-across list of 1402 without 零售价, for the other transfer and the stock count. Its
    // sixteen captions and the slots make 46 fields.
    const auto stockAcross = [] {
        return acrossDetails({ "货号", "商品名称", "单位", "颜色", "货位", "区位", "厂家编码",
            "品牌", "类型", "规格", "尺码组", "slots", "小计", "单价", "金额", "国标码", "备注" });
    };
    // The header is shared with the standard layout, while the column list is separate because it
    // spells fromhouseid and housename in lower case.
    c.push_back({ .progid = 1403, .layout = Layout::SizeAcross, .caption = "调拨入库单",
        .headerAction = "getallotinhbyidx",
        .fieldlist = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.houseid,a.fromhouseid,a.HANDNO,a.REMARK,a.OPERANT,"
            "a.CHECKMAN,B.housename,a.totalamt,a.totalcurr", .header = transferHeader(false),
        .detailTable = "allotinm", .detail = stockAcross(), .sendsHzfs = false,
        .form = { .receiverSigns = true },
        .design = [](const DocumentType&) { return design::across::transferTables(false); } });
    // Differs from the standard list only in the case of B.housename, and is written out here
    // because the text is sent unchanged.
    c.push_back({ .progid = 1501, .layout = Layout::SizeAcross, .caption = "临时盘点单 ",
        .headerAction = "gettempcheckhbyidx",
        .fieldlist = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.houseid,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,B.housename,"
            "a.totalamt,a.totalcurr", .header = stockCountHeader(), .detailTable = "tempcheckm",
        .detail = stockAcross(), .sendsHzfs = false,
        .design = [](const DocumentType&) { return design::across::stockCountTables(); } });
    // The size-across counterpart of purchaseDetail, for 1101, 1102 and 1103 only; 1309 gives its
    // list directly. 1101 ends up with 48 fields, the other two with 49.
    const auto purchaseAcross = [](std::int64_t progid) {
        std::vector<std::string_view> names { "货号", "商品名称", "单位", "颜色", "品牌", "类型",
            "规格", "货位", "区位" };
        if (progid == 1103)
            names.push_back("上市日期");
        names.insert(names.end(),
            { "厂家编码", "尺码组", "slots", "小计", "原价", "折扣", "单价", "金额", "国标码" });
        if (progid == 1102)
            names.push_back("零售价");
        names.push_back("备注");
        std::vector<FieldSpec> out;
        for (std::string_view n : names) {
            // Each name is expanded as a list of its own, because only acrossDetails understands
            // "slots". That entry returns thirty fields and every other name returns one, so the
            // whole part is appended.
            const auto part = acrossDetails({ n });
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    };
    // Leaves sendsHzfs at its default, unlike the receipt and the return that follow, so its
    // detail pages still carry the aggregation choice.
    c.push_back({ .progid = 1101, .layout = Layout::SizeAcross, .caption = "采购订单",
        .headerAction = "getprovorderhbyidx", .fieldlist = PurchaseOrderList, .header = purchaseOrderHeader(),
        .headerKeys = { "PROVID" }, .further = { Further::PayBalTime }, .detailTable = "provorderm",
        .detail = purchaseAcross(1101),
        .form = { .amountInWords = true },
        .design = [](const DocumentType&) { return design::across::purchaseOrderTables(); } });
    // Header, column list and further requests are those of the standard 1102 row; the detail
    // columns, the aggregation choice and the design tables are what change.
    c.push_back({ .progid = 1102, .layout = Layout::SizeAcross, .caption = "采购入库单",
        .headerAction = "getwareinhbyidx", .fieldlist = PurchaseList, .header = purchaseHeader(true),
        .further = { Further::WareinPay, Further::PayBalNoteno }, .detailTable = "wareinm",
        .detail = purchaseAcross(1102), .sendsHzfs = false,
        .form = { .amountInWords = true, .receiverSigns = true },
        .design = [](const DocumentType&) { return design::across::purchaseReceiptTables(); } });
    // Keeps the single balance request of the standard row, since purchaseHeader(false) still has
    // 累计欠款 to fill.
    c.push_back({ .progid = 1103, .layout = Layout::SizeAcross, .caption = "采购退货单",
        .headerAction = "getwareinhbyidx", .fieldlist = PurchaseList, .header = purchaseHeader(false),
        .further = { Further::PayBalNoteno }, .detailTable = "wareinm", .detail = purchaseAcross(1103),
        .sendsHzfs = false,
        .form = { .amountInWords = true, .receiverSigns = true },
        .design = [](const DocumentType&) { return design::across::purchaseReturnTables(); } });
    // Passing true twice selects the delivery caption 收款金额 and the wide contact fields. 销售类型
    // stands before 尺码组 here, while the standard row has them the other way round.
    c.push_back({ .progid = 1302, .layout = Layout::SizeAcross, .caption = "批发出库单",
        .headerAction = "getwareouthbyidx",
        .fieldlist = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HOUSEID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
            "B.CUSTNAME,b.address,b.tel,b.linkman,b.mobile,b.remark as custremark,C.HOUSENAME,a.totalamt,a.totalcurr,"
            "a.freecurr,a.checkcurr,a.zpaycurr,e.dptname", .header = wholesaleHeader(true, true),
        .headerKeys = { "HOUSEID" }, .further = { Further::PrintSettings, Further::WareoutPay },
        .detailTable = "wareoutm",
        .detail = acrossDetails({ "货号", "商品名称", "单位", "颜色", "品牌", "类型", "规格", "货位", "区位",
            "厂家编码", "销售类型", "尺码组", "slots", "小计", "原价", "折扣", "单价", "金额", "零售价", "批发价",
            "打包价", "售价1", "售价2", "售价3", "国标码", "特价", "备注" }),
        .form = { .amountInWords = true, .receiverSigns = true },
        .design = [](const DocumentType&) { return design::across::deliveryTables(); } });
    // Has the columns of a sales document, including 销售类型 and 零售价, but neither 特价 nor the five
    // sale prices of 1302.
    c.push_back({ .progid = 1309, .layout = Layout::SizeAcross, .caption = "配货单",
        .headerAction = "getwarepeihbyidx",
        .fieldlist = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HOUSEID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
            "B.CUSTNAME,b.remark as custremark,b.address,b.tel,b.linkman,b.mobile,C.HOUSENAME,a.totalamt,a.totalcurr,"
            "d.dptname", .header = pickingHeader(true), .headerKeys = { "HOUSEID" },
        .further = { Further::PrintSettings }, .detailTable = "warepeim",
        .detail = acrossDetails({ "货号", "商品名称", "单位", "颜色", "品牌", "类型", "规格", "货位", "区位",
            "厂家编码", "销售类型", "尺码组", "slots", "小计", "原价", "折扣", "单价", "金额", "零售价", "国标码",
            "备注" }),
        .form = { .receiverSigns = true },
        .design = [](const DocumentType&) { return design::across::pickingTables(); } });
    // Shared by 1308 and 1301, like customerDetail in the standard layout. Nineteen captions and
    // the slots make 49 fields, with 小计 in place of 数量 and no 条形码.
    const auto customerAcross = [] {
        return acrossDetails({ "货号", "商品名称", "单位", "颜色", "品牌", "类型", "规格", "货位",
            "区位", "厂家编码", "尺码组", "slots", "小计", "原价", "折扣", "单价", "金额", "零售价",
            "国标码", "备注" });
    };
    // The header has no computed field, so this row needs no further request in this layout
    // either.
    c.push_back({ .progid = 1308, .layout = Layout::SizeAcross, .caption = "退货申请单",
        .headerAction = "getrefundaskhbyidx",
        .fieldlist = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,B.CUSTNAME,"
            "b.remark as custremark,b.address,b.tel,a.totalamt,a.totalcurr", .header = customerHeader(false),
        .detailTable = "refundoutm", .detail = customerAcross(), .sendsHzfs = false,
        .form = { .amountInWords = true },
        .design = [](const DocumentType&) { return design::across::customerTables(false); } });
    // Needs CUSTID both in the column list and in headerKeys: the first fetches it, the second
    // keeps it for IncomeBalTime.
    c.push_back({ .progid = 1301, .layout = Layout::SizeAcross, .caption = "客户订单",
        .headerAction = "getcustorderhbyidx",
        .fieldlist = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,B.CUSTNAME,"
            "b.remark as custremark,b.address,b.tel,a.totalamt,a.totalcurr", .header = customerHeader(true),
        .headerKeys = { "CUSTID" }, .further = { Further::IncomeBalTime }, .detailTable = "custorderm",
        .detail = customerAcross(), .sendsHzfs = false,
        .form = { .amountInWords = true },
        .design = [](const DocumentType&) { return design::across::customerTables(true); } });
    // wholesaleHeader(false, true) takes the caption 退款金额 from the return but the closing field
    // order from the delivery note. Unlike the standard return, the detail has no 销售类型, and unlike
    // 1302 it turns the aggregation choice off.
    c.push_back({ .progid = 1303, .layout = Layout::SizeAcross, .caption = "批发退货单",
        .headerAction = "getwareouthbyidx",
        .fieldlist = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HOUSEID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
            "B.CUSTNAME,b.remark as custremark,b.address,b.tel,b.linkman,b.mobile,C.HOUSENAME,a.totalamt,a.totalcurr,"
            "a.freecurr,a.checkcurr,a.zpaycurr,e.dptname", .header = wholesaleHeader(false, true),
        .headerKeys = { "HOUSEID" }, .further = { Further::PrintSettings, Further::RefundoutPay },
        .detailTable = "wareoutm",
        .detail = acrossDetails({ "货号", "商品名称", "单位", "颜色", "品牌", "类型", "规格", "货位", "区位",
            "厂家编码", "尺码组", "slots", "小计", "原价", "折扣", "单价", "金额", "零售价", "国标码", "特价",
            "备注" }), .sendsHzfs = false,
        .form = { .amountInWords = true, .receiverSigns = true },
        .design = [](const DocumentType&) { return design::across::returnNoteTables(); } });
    return c;
}

} // namespace tarnvel::print
