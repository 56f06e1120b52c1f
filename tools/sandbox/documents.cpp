#include "tools/sandbox/documents.h"

#include "tools/sandbox/sandboxerror.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

namespace tarnvel::sandbox {

namespace {

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through untouched.
std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Strips spaces but not tabs or line breaks; a text of nothing but spaces becomes empty.
std::string trim(std::string_view text)
{
    std::size_t begin = text.find_first_not_of(' ');
    // Without this return, substr below would get npos as its start and throw.
    if (begin == std::string_view::npos)
        return {};
    std::size_t end = text.find_last_not_of(' ');
    return std::string(text.substr(begin, end - begin + 1));
}

// Percent to factor: 100 gives the integer 1, 85 gives 0.85. Whole factors stay integers so that
// the JSON shows 1 and not 1.0.
Json discountJson(int percent)
{
    if (percent % 100 == 0)
        return percent / 100;
    return static_cast<double>(percent) / 100.0;
}

// line.article is a position in b.articles, not an article number, and has to be in range.
const Article& articleOf(const Business& b, const Line& line)
{
    return b.articles[static_cast<std::size_t>(line.article)];
}

// Looks the house up by id; an unknown id gives an empty name instead of failing.
std::string houseName(const Business& b, int id)
{
    const House* h = b.house(id);
    return h ? h->name : std::string();
}

// Detail lines merged by the aggregation key, in order of first entry.
struct Group {
    // Pointers into Document::lines, so a group must not outlive the document or a change to that
    // vector. A group gets its first line as soon as it is created, which makes front() valid
    // everywhere below.
    std::vector<const Line*> lines;
    std::size_t firstEntry = 0;
    std::int64_t qty = 0;
    Fen curr = 0;
};

// Merges lines whose key is equal. Level 0 keys on article, colour and size, level 1 ignores the
// size and level 2 the colour as well. Two lines of one article and colour, 3 pieces in one size
// and 4 in another, stay two groups at level 0 and become one group of 7 at level 1.
std::vector<Group> groupLines(const Document& doc, int level)
{
    // Maps a key to a position in groups. Positions stay right when the vector grows, whereas
    // pointers to its elements would not.
    std::map<std::tuple<int, int, int>, std::size_t> index;
    std::vector<Group> groups;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        const Line& l = doc.lines[i];
        // An ignored part of the key becomes -1, which no real index uses, so it is equal for all
        // lines.
        auto key = std::make_tuple(l.article, level >= 2 ? -1 : l.colour, level >= 1 ? -1 : l.size);
        // groups.size() is the position the new group is about to take, so the lookup has to come
        // before emplace_back. For a known key the stored position is kept.
        auto [it, inserted] = index.try_emplace(key, groups.size());
        if (inserted) {
            groups.emplace_back();
            groups.back().firstEntry = i;
        }
        // Taken after the possible emplace_back, which may move the elements and leave an earlier
        // reference dangling.
        Group& g = groups[it->second];
        g.lines.push_back(&l);
        g.qty += l.qty;
        // Summed in fen per line, so differing prices add up exactly: 2 at 1050 and 1 at 990 make
        // 3090.
        g.curr += l.qty * l.price;
    }
    return groups;
}

// Reorders the groups in place. A value of sortfs other than 0 or 2 leaves them in order of entry.
void sortGroups(const Business& b, std::vector<Group>& groups, int sortfs)
{
    // Compares the first lines of two groups by article number, colour number and size. The size
    // compares by its index in the size group, so sizes follow the group's own order and not the
    // alphabet.
    auto byArticle = [&](const Group& x, const Group& y) {
        const Line& a = *x.lines.front();
        const Line& c = *y.lines.front();
        auto ka = std::make_tuple(
            articleOf(b, a).wareno, b.colours[static_cast<std::size_t>(a.colour)].no, a.size);
        auto kc = std::make_tuple(
            articleOf(b, c).wareno, b.colours[static_cast<std::size_t>(c.colour)].no, c.size);
        return ka < kc;
    };
    // Both sorts are stable, so groups that compare equal stay in order of entry and the same
    // request gives the same row order.
    if (sortfs == 0)
        std::stable_sort(groups.begin(), groups.end(), byArticle);
    else if (sortfs == 2)
        std::stable_sort(groups.begin(), groups.end(),
            [](const Group& x, const Group& y) { return x.qty > y.qty; });
    // 1: order of entry, as grouped
}

// The article columns shared by detail, size-across and label rows.
void addArticleColumns(const Business& b, const Article& a, Json& row)
{
    row["WARENO"] = a.wareno;
    row["WARENAME"] = a.name;
    row["UNITS"] = a.units;
    row["BRANDNAME"] = a.brand;
    row["TYPENAME"] = a.type;
    row["MODEL"] = a.model;
    row["LOCALE"] = a.locale;
    row["AREANAME"] = a.area;
    row["PRODNO"] = a.prodno;
    row["SIZEGROUPNO"] = b.sizeGroups[static_cast<std::size_t>(a.sizeGroup)].no;
    row["SALENAME"] = a.salename;
    row["SSDATE"] = a.ssdate;
    row["RETAILSALE"] = amountJson(a.retail);
    row["GBBAR"] = a.gbbar;
}

// The stored names and the column names differ here: wholesale goes out as SALE4 and pack as
// SALE5.
void addPriceTiers(const Article& a, Json& row)
{
    row["TJTAG"] = a.tjtag;
    row["SALE1"] = amountJson(a.sale1);
    // Without a second sale price the column is absent from the row, not null or 0.
    if (a.hasSale2)
        row["SALE2"] = amountJson(a.sale2);
    row["SALE3"] = amountJson(a.sale3);
    row["SALE4"] = amountJson(a.wholesale);
    row["SALE5"] = amountJson(a.pack);
}

// Merged lines can carry different remarks; the first non-empty one in order of entry is used, and
// an empty text when there is none.
std::string firstRemark(const Group& g)
{
    for (const Line* l : g.lines)
        if (!l->remark.empty())
            return l->remark;
    return {};
}

// Some documents send their amounts as decimal strings, as the real server does for some
// tables.
Json maybeText(const Document& doc, std::size_t position, Fen fen)
{
    // The choice depends on the document id and the zero-based row position after sorting, so it
    // repeats from call to call. In document 9 the rows at positions 1 and 3 get text and those at
    // 0 and 2 numbers; in document 10 all rows get numbers.
    if (doc.id % 3 == 0 && position % 2 == 1)
        return fenText(fen);
    return amountJson(fen);
}

// The number of copies of a label row ("AMOUNT" is kept as its JSON text: 2 or "2").
double copies(const LabelRow& row)
{
    // The amount has to be valid JSON text, since parse throws on anything else, and a string in
    // it has to begin with a number for stod.
    Json value = Json::parse(row.amount);
    if (value.is_string())
        return std::stod(value.get<std::string>());
    return value.get<double>();
}

} // namespace

// Several types can share an action, hence a list; an unknown action gives an empty one.
std::vector<std::int64_t> progidsOfHeaderAction(std::string_view action)
{
    std::vector<std::int64_t> ids;
    for (const DocType& t : docTypes())
        if (action == t.headerAction)
            ids.push_back(t.progid);
    return ids;
}

std::vector<std::int64_t> progidsOfTable(std::string_view table)
{
    std::vector<std::int64_t> ids;
    // The money documents have an empty table name, so without the first test an empty request
    // would match them.
    for (const DocType& t : docTypes())
        if (!table.empty() && table == t.table)
            ids.push_back(t.progid);
    return ids;
}

// Whole yuan become a JSON integer and the rest a floating-point number: 12300 gives 123, 12345
// gives 123.45 and -50 gives -0.5.
Json amountJson(Fen fen)
{
    if (fen % 100 == 0)
        return fen / 100;
    return static_cast<double>(fen) / 100.0;
}

// Fills one wide record for every type of document, including columns that mean little for some of
// them, so that a column list can pick from it by name. Retail documents replace some of the
// values near the end.
Json headerRecord(const Business& b, const Document& d, std::int64_t accid)
{
    Json r = Json::object();
    const bool supplier = usesSupplier(d.progid);
    // The index is used whatever the type, so retail sales and transfers between houses need a
    // valid customer index too.
    const Partner& partner = supplier ? b.suppliers[static_cast<std::size_t>(d.partner)]
                                      : b.customers[static_cast<std::size_t>(d.partner)];
    const Fen total = d.totalCurr();
    // The amount due after both deductions. With a total of 10000, freecurr 500 and jfcurr 200 it
    // is 9300; a retail customer who pays 10000 gets 700 fen back, sent as CHANGECURR 7.
    const Fen check = total - d.freecurr - d.jfcurr;
    r["ID"] = d.id;
    r["ACCID"] = accid;
    r["NOTENO"] = d.noteno;
    r["NOTEDATE"] = d.notedate;
    r["HANDNO"] = d.handno;
    r["REMARK"] = d.remark;
    r["OPERANT"] = d.operant;
    r["CHECKMAN"] = d.checkman;
    r["STATETAG"] = 1;
    r["HOUSEID"] = d.house;
    r["HOUSENAME"] = houseName(b, d.house);
    // Only 1402 has its other house as the destination and only 1403 has it as the source. In all
    // other cases both pairs of columns name the document's own house.
    r["TOHOUSEID"] = d.progid == 1402 ? d.otherHouse : d.house;
    r["TOHOUSENAME"] = houseName(b, d.progid == 1402 ? d.otherHouse : d.house);
    r["FROMHOUSEID"] = d.progid == 1403 ? d.otherHouse : d.house;
    r["FROMHOUSENAME"] = houseName(b, d.progid == 1403 ? d.otherHouse : d.house);
    // The same partner fills the CUST and the PROV columns, so either name works for any type.
    r["CUSTID"] = partner.id;
    r["CUSTNAME"] = partner.name;
    r["PROVID"] = partner.id;
    r["PROVNAME"] = partner.name;
    r["ADDRESS"] = partner.address;
    r["TEL"] = partner.tel;
    r["LINKMAN"] = partner.linkman;
    r["MOBILE"] = partner.mobile;
    r["CUSTREMARK"] = partner.remark;
    r["DPTNAME"] = d.dptname;
    r["TOTALAMT"] = d.totalQty();
    r["TOTALCURR"] = amountJson(total);
    r["FREECURR"] = amountJson(d.freecurr);
    r["CHECKCURR"] = amountJson(check);
    r["ZPAYCURR"] = amountJson(d.paid());
    r["CHANGECURR"] = amountJson(isRetail(d.progid) ? d.paid() - check : 0);
    r["CURR"] = amountJson(d.moneyCurr);
    r["PAYNAME"] = d.progid == 1601 ? "银行转账" : "现金";
    // Money documents: the partner's balance after the receipt or payment.
    r["BALCURR"] = amountJson(d.balance0 - d.moneyCurr);
    r["SALEMANLIST"] = d.salemanlist;
    r["XSFYLIST"] = d.xsfylist;
    r["CENT"] = amountJson(d.cent);
    r["USECENT"] = amountJson(d.usecent);
    r["JFCURR"] = amountJson(d.jfcurr);
    // Has to come after the partner columns, because for retail it overwrites MOBILE and BALCURR
    // with the member's values. A guest index below 0 means a sale without a member.
    if (isRetail(d.progid)) {
        // A sale without a member: the member columns of the joined table are null.
        const Guest* g = d.guest >= 0 ? &b.guests[static_cast<std::size_t>(d.guest)] : nullptr;
        // Both branches are wrapped in Json because the conditional operator needs a common type.
        r["GUESTID"] = g ? Json(g->id) : Json(nullptr);
        r["GUESTNAME"] = g ? Json(g->name) : Json(nullptr);
        r["VIPNO"] = g ? Json(g->vipno) : Json(nullptr);
        r["MOBILE"] = g ? Json(g->mobile) : Json(nullptr);
        r["BALCURR"] = g ? amountJson(g->balcurr) : Json(nullptr);
        r["BALCENT"] = g ? amountJson(g->balcent) : Json(nullptr);
        // Builds name:amount pairs joined by commas, with no comma before the first; without
        // payments the text stays empty.
        std::string paylist;
        for (const Payment& p : d.payments)
            paylist += (paylist.empty() ? "" : ",") + p.payname + ":" + fenNumberText(p.curr);
        r["PAYLIST"] = paylist;
    } else {
        // MOBILE and BALCURR are not cleared here: outside retail they keep the partner's number
        // and the balance set above.
        r["GUESTID"] = nullptr;
        r["GUESTNAME"] = nullptr;
        r["VIPNO"] = nullptr;
        r["BALCENT"] = nullptr;
        r["PAYLIST"] = "";
    }
    return r;
}

// The names returned here are keys of headerRecord, so a column renamed there has to be renamed
// here as well.
std::vector<std::string> headerExtras(std::int64_t progid, bool showbalcurr)
{
    switch (progid) {
    case 1607:
    case 1601:
        // The balance goes along only when the caller asks for it.
        return showbalcurr ? std::vector<std::string> { "BALCURR" } : std::vector<std::string> {};
    case 1402:
        return { "TOHOUSENAME" };
    case 1403:
        return { "FROMHOUSENAME" };
    case 1302:
    case 1303:
        return { "SALEMANLIST", "XSFYLIST" };
    case 1201:
    case 1210:
        return { "SALEMANLIST" };
    default:
        return {};
    }
}

Result<std::vector<std::string>> fieldlistColumns(std::string_view fieldlist)
{
    std::vector<std::string> columns;
    std::size_t start = 0;
    while (start <= fieldlist.size()) {
        std::size_t comma = fieldlist.find(',', start);
        std::string_view item = fieldlist.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        std::string column = trim(item);
        std::string lowered = column;
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        std::size_t as = lowered.find(" as ");
        if (as != std::string::npos)
            column = trim(std::string_view(column).substr(as + 4));
        std::size_t dot = column.find('.');
        if (dot != std::string::npos)
            column = column.substr(dot + 1);
        if (column.empty())
            return makeError(SandboxError::FieldList, "empty column in the field list", std::string(fieldlist));
        columns.push_back(upper(column));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return columns;
}

// Groups, sorts, then writes one row per group. The level hzfs decides both what is merged and
// which columns appear.
std::vector<Json> detailRows(const Business& b, const Document& d, int hzfs, int sortfs)
{
    std::vector<Group> groups = groupLines(d, hzfs);
    sortGroups(b, groups, sortfs);
    // An id missing from the table gives an empty name, and the row then gets none of the
    // table-specific columns.
    const std::string table = docType(d.progid) ? docType(d.progid)->table : "";
    std::vector<Json> rows;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Group& g = groups[i];
        const Line& first = *g.lines.front();
        const Article& a = articleOf(b, first);
        const Colour& colour = b.colours[static_cast<std::size_t>(first.colour)];
        // A size index counts within the size group of the line's article, so the same index can
        // mean another size for another article.
        const std::string& size = b.sizeGroups[static_cast<std::size_t>(a.sizeGroup)]
                                      .sizes[static_cast<std::size_t>(first.size)];
        Json row = Json::object();
        addArticleColumns(b, a, row);
        // A merged row may cover several colours or sizes, so the column is left out rather than
        // showing that of the first line.
        if (hzfs < 2)
            row["COLORNAME"] = colour.name;
        if (hzfs < 1)
            row["SIZENAME"] = size;
        row["AMOUNT"] = g.qty;
        // Prices are sent only when every merged line had the same one.
        bool onePrice = std::all_of(g.lines.begin(), g.lines.end(), [&](const Line* l) {
            return l->price == first.price && l->price0 == first.price0
                && l->discount == first.discount;
        });
        // Lines of 2 at 1000 and 1 at 900 merge into a row without PRICE0, DISCOUNT and PRICE,
        // while CURR still carries the sum, 29.
        if (onePrice) {
            row["PRICE0"] = amountJson(first.price0);
            row["DISCOUNT"] = discountJson(first.discount);
            row["PRICE"] = maybeText(d, i, first.price);
        }
        row["CURR"] = maybeText(d, i, g.curr);
        // Article number, colour number and size name, cut down to the parts that are the same for
        // the whole group.
        row["BARCODE"] = a.wareno + (hzfs < 2 ? colour.no : "") + (hzfs < 1 ? size : "");
        if (table == "wareoutm" || table == "shopsalem")
            addPriceTiers(a, row);
        if (table == "shopsalem") {
            // House and salesperson are not part of the grouping key, so a merged row shows those
            // of its first line.
            row["HOUSENAME"] = houseName(b, first.house);
            row["SALEMANNAME"] = first.saleman;
        }
        std::string remark = firstRemark(g);
        // The mall counter leaves the line remark out when there is none.
        if (table != "shopsalem" || !remark.empty())
            row["REMARK0"] = remark;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Works like detailRows, except that the sizes of a group are spread over columns instead of
// making rows of their own.
std::vector<Json> acrossRows(const Business& b, const Document& d, int hzfs, int sortfs)
{
    // Lines are merged over sizes in any case, so hzfs 0 gives the same rows as 1.
    std::vector<Group> groups = groupLines(d, hzfs >= 2 ? 2 : 1);
    sortGroups(b, groups, sortfs);
    const std::string table = docType(d.progid) ? docType(d.progid)->table : "";
    // Documents with an even id send the amounts per size as numbers, the others as text. The
    // total in AMOUNT is a number in both.
    const bool numbers = d.id % 2 == 0;
    std::vector<Json> rows;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Group& g = groups[i];
        const Line& first = *g.lines.front();
        const Article& a = articleOf(b, first);
        const auto& sizes = b.sizeGroups[static_cast<std::size_t>(a.sizeGroup)].sizes;
        Json row = Json::object();
        addArticleColumns(b, a, row);
        row["COLORNAME"]
            = hzfs >= 2 ? std::string() : b.colours[static_cast<std::size_t>(first.colour)].name;
        std::vector<std::int64_t> perSize(sizes.size(), 0);
        // Kept apart from the sums so that a size whose quantities cancel out, such as 2 and -2,
        // shows 0 and not an empty text.
        std::vector<bool> present(sizes.size(), false);
        for (const Line* l : g.lines) {
            perSize[static_cast<std::size_t>(l->size)] += l->qty;
            present[static_cast<std::size_t>(l->size)] = true;
        }
        // Slot n carries the n-th size of the group; slots the group does not use, and sizes
        // the line has none of, are empty texts.
        for (std::size_t n = 0; n < 15; ++n) {
            // Slots count from 0 and columns from 1, so slot 0 fills SIZE1 and AMOUNT1.
            std::string key = std::to_string(n + 1);
            bool used = n < sizes.size();
            row["SIZE" + key] = used ? sizes[n] : std::string();
            if (used && present[n])
                row["AMOUNT" + key] = numbers ? Json(perSize[n]) : Json(std::to_string(perSize[n]));
            else
                row["AMOUNT" + key] = "";
        }
        row["AMOUNT"] = g.qty;
        // The prices are those of the group's first line, while CURR adds up all lines, so PRICE
        // times AMOUNT need not equal CURR.
        row["PRICE0"] = amountJson(first.price0);
        row["DISCOUNT"] = discountJson(first.discount);
        row["PRICE"] = amountJson(first.price);
        row["CURR"] = amountJson(g.curr);
        if (table == "wareoutm")
            addPriceTiers(a, row);
        row["REMARK0"] = firstRemark(g);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Json> paymentRows(const Document& d)
{
    std::vector<Json> rows;
    for (const Payment& p : d.payments) {
        Json row = Json::object();
        if (!isRetail(d.progid))
            row["PAYNO"] = p.payno;
        row["PAYNAME"] = p.payname;
        // Each payment carries its own choice between text and number, so one list can mix both.
        row["CURR"] = p.asText ? Json(fenText(p.curr)) : amountJson(p.curr);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Sorts row positions instead of the rows themselves: the list stays unchanged, and the original
// position remains at hand for the identification code.
std::vector<Json> labelRows(const Business& b, const LabelList& list, bool idbj, int sortfs)
{
    std::vector<std::size_t> order(list.rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto wareno = [&](std::size_t i) {
        return b.articles[static_cast<std::size_t>(list.rows[i].article)].wareno;
    };
    // Stable sorts again keep equal rows in list order, and another sortfs leaves the list order
    // as it is.
    if (sortfs == 0)
        std::stable_sort(order.begin(), order.end(),
            [&](std::size_t x, std::size_t y) { return wareno(x) < wareno(y); });
    else if (sortfs == 2)
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            // Compared as numbers, because the amounts may be stored as text, where "10" would
            // sort before "9".
            return copies(list.rows[x]) > copies(list.rows[y]);
        });
    std::vector<Json> rows;
    for (std::size_t i : order) {
        const LabelRow& l = list.rows[i];
        const Article& a = b.articles[static_cast<std::size_t>(l.article)];
        const Colour& colour = b.colours[static_cast<std::size_t>(l.colour)];
        const std::string& size = b.sizeGroups[static_cast<std::size_t>(a.sizeGroup)]
                                      .sizes[static_cast<std::size_t>(l.size)];
        Json row = Json::object();
        std::string barcode = a.wareno + colour.no + size;
        row["BARCODE"] = barcode;
        // Takes ten characters of gbbar from position 2. The code below also reads position 12, so
        // with idbj gbbar needs at least 13 characters, that one being a digit.
        std::string barcodeId = a.gbbar.substr(2, 10) + colour.no;
        if (idbj) {
            char code[8];
            // The code comes from that digit and the position in the unsorted list, so a label
            // keeps its code under every sort order. Digit 7 at position 0 gives 7317; at position
            // 9 it gives 10170, cut to 170 and padded to 0170.
            std::snprintf(code, sizeof code, "%04d",
                static_cast<int>((a.gbbar[12] - '0') * 1000 + 317 * (i + 1)) % 10000);
            barcodeId += code;
        }
        row["BARCODEID"] = barcodeId;
        row["WARENAME"] = a.name;
        row["WARENO"] = a.wareno;
        row["GBBAR"] = a.gbbar;
        row["UNITS"] = a.units;
        row["BRANDNAME"] = a.brand;
        row["TYPENAME"] = a.type;
        row["TYPENAME0"] = a.type0;
        row["MODEL"] = a.model;
        row["ZXBZ"] = a.zxbz;
        row["XDSM"] = a.xdsm;
        // All five columns are present in each row; those beyond the article's materials are
        // empty.
        for (std::size_t m = 0; m < 5; ++m)
            row["USERITEM" + std::to_string(m + 1)]
                = m < a.materials.size() ? a.materials[m] : std::string();
        row["PRODNO"] = a.prodno;
        row["DJ"] = "合格品";
        row["JLMAN"] = "检验07";
        row["SJMAN"] = "林设计";
        row["COLORNAME"] = colour.name;
        row["COLORNO"] = colour.no;
        row["SIZENAME"] = size;
        row["BARSALE"] = amountJson(a.barsale);
        row["RETAILSALE"] = amountJson(a.retail);
        row["WHOLESALE"] = amountJson(a.wholesale);
        row["PACKSALE"] = amountJson(a.pack);
        row["SALE1"] = amountJson(a.sale1);
        row["SALE2"] = amountJson(a.sale2);
        row["SALE3"] = amountJson(a.sale3);
        row["REMARK"] = l.remark;
        row["LOCALE"] = a.locale;
        row["AREANAME"] = a.area;
        row["SSDATE"] = a.ssdate;
        row["SHDATE"] = a.shdate;
        // Parsing the stored text keeps its JSON type, so "2" goes out as a string and 2 as a
        // number.
        row["AMOUNT"] = Json::parse(l.amount);
        rows.push_back(std::move(row));
    }
    return rows;
}

// One ShiftItem type serves all three lists, and each list gives its fields other column names.
Json shiftAnswer(const Business& b, const Shift& s)
{
    Json r = Json::object();
    r["result"] = 1;
    r["HOUSENAME"] = houseName(b, s.house);
    r["MINDATE"] = s.mindate;
    r["MAXDATE"] = s.maxdate;
    r["CURRQC"] = amountJson(s.currqc);
    r["CURRXJ"] = amountJson(s.currxj);
    r["CURRXS"] = amountJson(s.currxs);
    r["CURRYE"] = amountJson(s.currye);
    r["CURRYK"] = amountJson(s.curryk);
    r["CURRYH"] = amountJson(s.curryh);
    r["CURRJC"] = amountJson(s.currjc);
    Json sales = Json::array();
    // The sold amount also passes through amountJson, so it is held in hundredths: 300 goes out as
    // 3. A braced list of name and value pairs becomes a JSON object.
    for (const ShiftItem& i : s.sales)
        sales.push_back({ { "WARENAME", i.name }, { "WARENO", i.code },
            { "AMOUNT", amountJson(i.a) }, { "CURR", amountJson(i.b) } });
    Json payments = Json::array();
    for (const ShiftItem& i : s.payments)
        payments.push_back({ { "PAYNAME", i.name }, { "PAYCURR0", amountJson(i.a) },
            { "PAYCURR1", amountJson(i.b) }, { "PAYCURR2", amountJson(i.c) } });
    Json expenses = Json::array();
    for (const ShiftItem& i : s.expenses)
        expenses.push_back({ { "CGNAME", i.name }, { "CURR0", amountJson(i.a) },
            { "CURR1", amountJson(i.b) }, { "CURR2", amountJson(i.c) } });
    r["XSLIST"] = sales;
    r["PAYCURRLIST"] = payments;
    r["FYLIST"] = expenses;
    return r;
}

// PRTHEADER and PRTFOOTER are absent, not empty, when nothing is to be printed. Both texts contain
// HTML markup for spaces and line breaks.
Json printSettings(const Business& b, std::int64_t progid, int houseid)
{
    Json r = Json::object();
    r["result"] = 1;
    const House* house = b.house(houseid);
    // Shops and the mall counter print a custom header and footer on receipts and delivery
    // notes; the warehouse and the picking list print none.
    if (progid == 1309 || (house && house->warehouse))
        return r;
    // An unknown house id is not refused; the header then carries the name of house 5.
    std::string name = house ? house->name : houseName(b, 5);
    r["PRTHEADER"] = "欢迎光临&nbsp;&nbsp;" + name;
    r["PRTFOOTER"] = "谢谢惠顾，欢迎再次光临！<br/> 退换货请在七日内凭小票办理<br/> "
                     "服务热线：400-820-6677&nbsp;&nbsp;营业时间 9:00-21:30";
    return r;
}

} // namespace tarnvel::sandbox
