// Every document action of the sandbox through the client's envelope: the members, types and
// paging each document type reads.

#include "core/api/envelope.h"
#include "core/api/reading.h"
#include "tests/integration/sandbox_client.h"

#include <gtest/gtest.h>
#include <set>

namespace tarnvel::testsupport {
namespace {

using api::PayloadBuilder;
using nlohmann::json;
namespace read = api::read;

// Sends document, payment, print-setting, queue, label and shift requests to the sandbox server
// and checks the members and the arithmetic of the answers. A table of header cases drives the
// header test and most of the detail test: the type number picks sample documents from the
// sandbox, and a second lookup turns it into the table name that the detail requests carry. The
// fixture starts the sandbox, logs a client in against it and offers one helper for header
// requests and one that walks the detail pages. Gtest builds a new fixture object for each test,
// and a test may change the queue or the list mode of its sandbox.
struct HeaderCase {
    // Identifies the row, which the action cannot do: 1102 and 1103 share one header action, and
    // so do 1302 and 1303.
    std::int64_t progid;
    const char* action;
    // Sent exactly as written, mixed case included. The answer's keys are upper case whatever the
    // spelling here: "B.provNAME" is read back as "PROVNAME", and "b.remark as custremark" as
    // "CUSTREMARK".
    const char* fieldlist;
    std::vector<std::string> keys; // what the client reads, besides the columns of the list
};

// Each column list below names these four, so they are checked once for all types. "NOTENO" is not
// among them because the header test compares its value with the requested document.
const std::vector<std::string> commonKeys { "NOTEDATE", "HANDNO", "REMARK", "OPERANT" };

// The column lists the client sends, and the keys it then reads from the header object.
const std::vector<HeaderCase>& headerCases()
{
    // Built on the first call and shared by reference afterwards. The 1607 row has to stay first:
    // the refused-column check takes front() and pairs it with a document of type 1607. Some
    // expected keys have no column in the list, such as "TOHOUSENAME", "SALEMANLIST" or
    // "XSFYLIST"; the server has to add those by itself.
    static const std::vector<HeaderCase> cases {
        { 1607, "getincomecurrbyidx",
            "a.ID,a.ACCID,a.NOTENO,a.NOTEDATE,a.HANDNO,a.CURR,a.REMARK,a.OPERANT,a.CHECKMAN,B."
            "CUSTNAME,d.housename,b.address,b.tel,C.PAYNAME",
            { "CUSTNAME", "ADDRESS", "TEL", "HOUSENAME", "PAYNAME", "CURR", "BALCURR" } },
        { 1601, "getpaycurrbyidx",
            "a.ID,a.ACCID,a.NOTENO,a.NOTEDATE,a.HANDNO,a.CURR,a.REMARK,a.OPERANT,a.CHECKMAN,B."
            "provNAME,d.housename,b.address,b.tel,C.PAYNAME",
            { "PROVNAME", "ADDRESS", "TEL", "HOUSENAME", "PAYNAME", "CURR", "BALCURR" } },
        { 1501, "gettempcheckhbyidx",
            "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.houseid,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
            "B.houseNAME,a.totalamt,a.totalcurr",
            { "HOUSENAME", "TOTALAMT", "TOTALCURR" } },
        { 1402, "getallotouthbyidx",
            "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.houseid,a.TOHOUSEID,a.HANDNO,a.REMARK,a."
            "OPERANT,a.CHECKMAN,B.houseNAME,a.totalamt,a.totalcurr",
            { "HOUSENAME", "TOHOUSENAME", "TOTALAMT", "TOTALCURR" } },
        { 1403, "getallotinhbyidx",
            "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.houseid,a.fromHOUSEID,a.HANDNO,a.REMARK,a."
            "OPERANT,a.CHECKMAN,B.houseNAME,a.totalamt,a.totalcurr",
            { "HOUSENAME", "FROMHOUSENAME", "TOTALAMT", "TOTALCURR" } },
        { 1101, "getprovorderhbyidx",
            "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.PROVID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
            "B.PROVNAME,b.address,b.tel,a.totalamt,a.totalcurr",
            { "PROVID", "PROVNAME", "ADDRESS", "TEL", "TOTALAMT", "TOTALCURR" } },
        { 1102, "getwareinhbyidx",
            "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.PROVID,a.HOUSEID,a.HANDNO,a.REMARK,a.OPERANT,a."
            "CHECKMAN,B.PROVNAME,C.HOUSENAME,a.totalamt,a.totalcurr,a.freecurr,a.checkcurr",
            { "HOUSENAME", "PROVNAME", "TOTALAMT", "TOTALCURR", "CHECKCURR" } },
        { 1103, "getwareinhbyidx",
            "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.PROVID,a.HOUSEID,a.HANDNO,a.REMARK,a.OPERANT,a."
            "CHECKMAN,B.PROVNAME,C.HOUSENAME,a.totalamt,a.totalcurr,a.freecurr,a.checkcurr",
            { "HOUSENAME", "PROVNAME", "TOTALAMT", "TOTALCURR" } },
        { 1309, "getwarepeihbyidx",
            "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HOUSEID,a.HANDNO,a.REMARK,a.OPERANT,a."
            "CHECKMAN,b.address,b.tel,b.linkman,b.mobile,b.remark as "
            "custremark,b.custname,c.housename,a.totalamt,a.totalcurr,d.dptname",
            { "HOUSEID", "HOUSENAME", "CUSTNAME", "ADDRESS", "TEL", "LINKMAN", "MOBILE",
                "CUSTREMARK", "DPTNAME", "TOTALAMT", "TOTALCURR" } },
        { 1302, "getwareouthbyidx",
            "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HOUSEID,a.statetag,a.HANDNO,a.REMARK,"
            "a.OPERANT,a.CHECKMAN,B.CUSTNAME,b.address,b.tel,b.linkman,b.mobile,b.remark as "
            "custremark,C.HOUSENAME,a.totalamt,a.totalcurr,a.freecurr,a.checkcurr,a.zpaycurr,e."
            "dptname",
            { "HOUSEID", "HOUSENAME", "CUSTNAME", "ADDRESS", "TEL", "LINKMAN", "MOBILE",
                "CUSTREMARK", "DPTNAME", "TOTALAMT", "TOTALCURR", "CHECKCURR", "ZPAYCURR",
                "SALEMANLIST", "XSFYLIST" } },
        { 1303, "getwareouthbyidx",
            "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HOUSEID,a.HANDNO,a.REMARK,a.OPERANT,a."
            "CHECKMAN,B.CUSTNAME,b.address,b.remark as "
            "custremark,b.tel,b.linkman,b.mobile,C.HOUSENAME,a.totalamt,a.totalcurr,a.freecurr,"
            "a.checkcurr,a.zpaycurr,e.dptname",
            { "HOUSEID", "HOUSENAME", "CUSTNAME", "LINKMAN", "MOBILE", "CHECKCURR", "ZPAYCURR",
                "SALEMANLIST", "XSFYLIST" } },
        { 1308, "getrefundaskhbyidx",
            "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
            "B.CUSTNAME,b.remark as custremark,b.address,b.tel,a.totalamt,a.totalcurr",
            { "CUSTNAME", "CUSTREMARK", "ADDRESS", "TEL", "TOTALAMT", "TOTALCURR" } },
        { 1301, "getcustorderhbyidx",
            "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
            "B.CUSTNAME,b.remark as custremark,b.address,b.tel,a.totalamt,a.totalcurr",
            { "CUSTID", "CUSTNAME", "CUSTREMARK", "ADDRESS", "TEL", "TOTALAMT", "TOTALCURR" } },
        { 1201, "getwaresalehbyidx",
            "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.GUESTID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
            "a.houseid,C.HOUSENAME,B.GUESTNAME,b.mobile,b.vipno,b.balcurr,b.balcent,a.CENT,a."
            "totalamt,a.totalcurr,a.freecurr,a.usecent,a.jfcurr,a.checkcurr,a.zpaycurr,a."
            "changecurr,e.dptname",
            { "HOUSEID", "HOUSENAME", "GUESTNAME", "VIPNO", "BALCENT", "CENT", "BALCURR", "MOBILE",
                "DPTNAME", "TOTALAMT", "TOTALCURR", "FREECURR", "JFCURR", "USECENT", "CHECKCURR",
                "ZPAYCURR", "CHANGECURR", "SALEMANLIST" } },
        { 1210, "getshopsalehbyidx",
            "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.GUESTID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
            "B.GUESTNAME,b.mobile,b.vipno,b.balcurr,b.balcent,a.CENT,a.totalamt,a.totalcurr,a."
            "freecurr,a.usecent,a.jfcurr,a.checkcurr,a.zpaycurr,a.changecurr,a.paylist,e."
            "dptname",
            { "GUESTNAME", "VIPNO", "BALCENT", "CENT", "BALCURR", "MOBILE", "TOTALCURR",
                "CHANGECURR", "SALEMANLIST", "PAYLIST" } },
    };
    return cases;
}

// Gives the "tablename" of a detail request. Several types share a table, for example 1201, 1302
// and 1303, so the name alone does not tell the type. 1601 and 1607 fall through to the empty
// text, which is why the detail test skips them. A new type with detail lines needs a case here,
// since the list-form test sends this result for each document that has lines.
const char* tableOf(std::int64_t progid)
{
    switch (progid) {
    case 1501:
        return "tempcheckm";
    case 1402:
        return "allotoutm";
    case 1403:
        return "allotinm";
    case 1101:
        return "provorderm";
    case 1102:
    case 1103:
        return "wareinm";
    case 1309:
        return "warepeim";
    case 1302:
    case 1303:
    case 1201:
        return "wareoutm";
    case 1308:
        return "refundoutm";
    case 1301:
        return "custorderm";
    case 1210:
        return "shopsalem";
    default:
        return "";
    }
}

class SandboxDocuments : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so no test runs with a null client.
    void SetUp() override
    {
        ASSERT_TRUE(cloud.ok()) << cloud.error();
        client = std::make_unique<SandboxClient>(cloud, cloud.session());
    }

    // Asks for one document by number and id together, with the column list of its type. It
    // returns the raw answer without checking for an error, because one caller expects a refusal.
    json header(const HeaderCase& c, const sandbox::DocumentInfo& doc)
    {
        PayloadBuilder p;
        p.str("noteno", doc.noteno).bare("id", doc.noteid);
        // These two types expect "BALCURR" although their column lists do not name it; this member
        // asks the server to add it. Type 1201 also reads "BALCURR" but gets it from its own
        // column b.balcurr.
        if (c.progid == 1607 || c.progid == 1601)
            p.bare("showbalcurr", 1);
        p.str("fieldlist", c.fieldlist);
        return client->call(c.action, p);
    }

    // Reads every detail page as the pipelines do (while (page - 1) * 10 <= total) and returns
    // the rows; `pages` gets the number of requests.
    std::vector<json> details(const std::string& action, std::int64_t progid,
        const std::string& noteno, int hzfs, int sortfs, int& pages, bool sendHzfs = true)
    {
        std::vector<json> rows;
        // Reset here because callers pass the same variable to several calls in a row.
        pages = 0;
        // Has no end condition of its own: the loop ends at the total check below or on an
        // unreadable page.
        for (int page = 1;; ++page) {
            PayloadBuilder p;
            p.bare("rows", 10)
                .bare("page", page)
                .str("tablename", tableOf(progid))
                .str("noteno", noteno);
            // Leaves the member out altogether instead of sending a default, for the types whose
            // size-across request has no such member.
            if (sendHzfs)
                p.bare("hzfs", hzfs);
            p.bare("sortfs", sortfs);
            json answer = client->call(action, p);
            ++pages;
            // Non-fatal on purpose: ASSERT macros return without a value and do not compile in a
            // function that returns rows.
            EXPECT_FALSE(read::hasSyserror(answer)) << client->lastBody();
            auto total = read::total(answer);
            auto list = read::list(answer, "rows");
            // Must come before both are dereferenced below. The rows gathered so far are still
            // returned, and the recorded failure marks the test as failed.
            if (!total || !list) {
                ADD_FAILURE() << "unreadable page: " << client->lastBody();
                break;
            }
            for (const json& row : *list)
                rows.push_back(row);
            // Stops once the pages asked for reach past the total. With 317 lines, page 31 gives
            // 310 and goes on, page 32 gives 320 and ends. With exactly 10 lines, 10 > 10 is false
            // after page 1, so an empty page 2 is requested too.
            if (*total == 0 || (page * 10) > *total)
                break;
        }
        return rows;
    }

    // Declared before the client that is built from it, so the client is destroyed first.
    SandboxFixture cloud;
    // A pointer because the client can only be created in SetUp, after the sandbox is known to
    // have started.
    std::unique_ptr<SandboxClient> client;
};

// Every header action answers the client's own column list with every key the client reads,
// rows always a real array, NOTEDATE a date-time, and "total" 0 for a document it lacks.
TEST_F(SandboxDocuments, HeadersCarryEveryKeyTheirTypeReads)
{
    for (const HeaderCase& c : headerCases()) {
        SCOPED_TRACE(c.progid);
        auto docs = cloud.documents(c.progid);
        // Guards the front() calls below and also fails when the sandbox has no sample of a type,
        // which would otherwise leave that type untested.
        ASSERT_FALSE(docs.empty());
        json answer = header(c, docs.front());
        ASSERT_FALSE(read::hasSyserror(answer)) << client->lastBody();
        // The fallback 0 differs from the expected 1, so an unreadable total fails. Further down
        // the expected value is 0, and the fallback there is -1 for the same reason.
        EXPECT_EQ(read::integer(answer, "total").valueOr(0), 1);
        // Looks at the raw member because read::list also accepts a string holding an array, which
        // is not allowed for header rows. It is fatal since the next line indexes into it.
        ASSERT_TRUE(answer["rows"].is_array());
        const json& h = answer["rows"][0];
        for (const auto& key : commonKeys)
            EXPECT_TRUE(h.contains(key)) << key;
        for (const auto& key : c.keys)
            EXPECT_TRUE(h.contains(key)) << key;
        EXPECT_TRUE(read::dateTime(h, "NOTEDATE").ok()) << h["NOTEDATE"];
        EXPECT_EQ(h["NOTENO"], docs.front().noteno);
        // Not every column list asks for the house id, so its type is checked only where it came
        // back.
        if (h.contains("HOUSEID")) {
            EXPECT_TRUE(read::strictInteger(h, "HOUSEID").ok());
        }
        if (c.progid == 1210) {
            EXPECT_TRUE(h["PAYLIST"].is_string()); // plain text, copied unchanged
        }

        // Only the id is changed and the document number stays valid, so the expected total of 0
        // also shows that a matching number alone does not find a document.
        sandbox::DocumentInfo missing = docs.front();
        missing.noteid = "999999";
        json none = header(c, missing);
        EXPECT_EQ(read::integer(none, "total").valueOr(-1), 0);
    }
    // A column the server does not have is refused, as a failed statement is.
    HeaderCase broken = headerCases().front();
    // Works on a copy, which leaves the shared table intact. One valid column stays in the list,
    // so the refusal must come from the unknown one.
    broken.fieldlist = "a.ID,a.NOSUCHCOLUMN";
    EXPECT_TRUE(read::hasSyserror(header(broken, cloud.documents(1607).front())));
}

// Detail pages: ten rows a page, "total" over the document (exact multiples of 10 cost one
// more, empty page), the keys of the type's table, and aggregation that really merges lines.
TEST_F(SandboxDocuments, DetailPagesAggregateAndPage)
{
    // Collects the line counts met on the way, so that the test can prove at the end that the
    // paging edge cases really occurred.
    std::set<int> totals;
    for (const HeaderCase& c : headerCases()) {
        if (c.progid == 1607 || c.progid == 1601)
            continue;
        SCOPED_TRACE(c.progid);
        for (const auto& doc : cloud.documents(c.progid)) {
            int pages = 0;
            auto rows = details("loadprintnotenox", c.progid, doc.noteno, 0, 1, pages);
            // Mode 0 merges nothing, so there must be exactly one row for each line of the
            // document.
            ASSERT_EQ(static_cast<int>(rows.size()), doc.lines);
            // Integer division: 1 line costs 1 page, 10 lines cost 2, 20 cost 3 and 317 cost 32.
            // This is the same count that the stop rule in details() produces.
            EXPECT_EQ(pages, doc.lines / 10 + 1);
            totals.insert(doc.lines);
            for (const json& row : rows) {
                for (const char* key :
                    { "WARENO", "WARENAME", "UNITS", "BRANDNAME", "TYPENAME", "MODEL", "LOCALE",
                        "AREANAME", "PRODNO", "SIZEGROUPNO", "COLORNAME", "SIZENAME", "AMOUNT",
                        "CURR", "RETAILSALE", "GBBAR", "BARCODE", "SSDATE", "SALENAME" })
                    ASSERT_TRUE(row.contains(key)) << key;
                // Rows of type 1210 are checked for a house and a salesman on each line, where the
                // other types are checked for a remark.
                if (c.progid != 1210) {
                    ASSERT_TRUE(row.contains("REMARK0"));
                } else {
                    ASSERT_TRUE(row.contains("HOUSENAME") && row.contains("SALEMANNAME"));
                }
            }
        }
    }
    // Covers a single line, two exact multiples of ten and a long document. If the generated data
    // changes and one of these sizes disappears, this fails instead of letting the paging check
    // lose its edge cases.
    EXPECT_TRUE(totals.count(1) && totals.count(10) && totals.count(20) && totals.count(317));

    // Aggregation by article and colour drops the size, by article also the colour; the
    // quantities add up to the same total.
    auto doc = cloud.documents(1302).back(); // the long delivery note
    int pages = 0;
    // Adds the quantities over all rows, so that lists merged to different degrees can be compared
    // by their total.
    auto sumOf = [](const std::vector<json>& rows) {
        double sum = 0;
        for (const json& r : rows)
            sum += read::amount(r, "AMOUNT").valueOr({}).toDouble();
        return sum;
    };
    // The same document at three levels of merging: 0 keeps article, colour and size apart, 1
    // merges the sizes, 2 merges the colours as well.
    auto bySize = details("loadprintnotenox", 1302, doc.noteno, 0, 0, pages);
    auto byColour = details("loadprintnotenox", 1302, doc.noteno, 1, 0, pages);
    auto byArticle = details("loadprintnotenox", 1302, doc.noteno, 2, 0, pages);
    // Strictly greater, so the chosen document must hold some colour in several sizes and, for the
    // next check, some article in several colours. With a document lacking either, these would
    // fail although the server merges properly.
    EXPECT_GT(bySize.size(), byColour.size());
    EXPECT_GT(byColour.size(), byArticle.size());
    EXPECT_FALSE(byColour.front().contains("SIZENAME"));
    EXPECT_FALSE(byArticle.front().contains("COLORNAME"));
    EXPECT_DOUBLE_EQ(sumOf(bySize), sumOf(byArticle));
    // sortfs 0 orders by article number, 2 by quantity, largest first.
    for (std::size_t i = 1; i < byArticle.size(); ++i)
        EXPECT_LE(byArticle[i - 1]["WARENO"].get<std::string>(),
            byArticle[i]["WARENO"].get<std::string>());
    // Keeps the article level and changes only the order. Neighbours are compared with "not less",
    // since two articles may have the same quantity.
    auto byQuantity = details("loadprintnotenox", 1302, doc.noteno, 2, 2, pages);
    for (std::size_t i = 1; i < byQuantity.size(); ++i)
        EXPECT_GE(byQuantity[i - 1]["AMOUNT"].get<double>(), byQuantity[i]["AMOUNT"].get<double>());
}

// Size-across rows: fifteen slots, the group's sizes in order, quantity texts, empty slots as
// empty texts, the line total equal to the slot sum; hzfs merges colours where it is sent.
TEST_F(SandboxDocuments, SizeAcrossRowsCarryFifteenSlots)
{
    // The two sale types 1201 and 1210 are left out, as are the payment types 1601 and 1607, which
    // have no detail table.
    for (std::int64_t progid :
        { 1402, 1403, 1501, 1101, 1102, 1103, 1302, 1309, 1308, 1301, 1303 }) {
        SCOPED_TRACE(progid);
        auto doc = cloud.documents(progid).front();
        int pages = 0;
        // Only these three types send the merge mode here. For the others the value 1 passed below
        // is dropped by details(), and the row count must still match the one expected for merging
        // by colour.
        bool sendsHzfs = progid == 1101 || progid == 1302 || progid == 1309;
        auto rows = details("loadprintnotenoh", progid, doc.noteno, 1, 0, pages, sendsHzfs);
        ASSERT_EQ(static_cast<int>(rows.size()), doc.acrossLines);
        for (const json& row : rows) {
            double sum = 0;
            // Slots count from 1, giving "SIZE1" and "AMOUNT1" up to "SIZE15" and "AMOUNT15". A
            // missing pair is fatal because the lines below index both names.
            for (int n = 1; n <= 15; ++n) {
                std::string size = "SIZE" + std::to_string(n);
                std::string amount = "AMOUNT" + std::to_string(n);
                ASSERT_TRUE(row.contains(size) && row.contains(amount)) << n;
                // Two levels of result: ok() tells whether the text could be read, has_value()
                // whether it held a quantity at all. An empty text is therefore valid and
                // different from a malformed one.
                auto quantity = read::quantity(row, amount);
                ASSERT_TRUE(quantity.ok()) << row[amount];
                if (row[size] == "") {
                    EXPECT_FALSE(quantity->has_value()) << "a slot without a size has no quantity";
                }
                // Empty slots add nothing: with quantities 2 and 3 and thirteen empty slots, the
                // line's "AMOUNT" must be 5.
                sum += quantity->value_or(0);
            }
            EXPECT_DOUBLE_EQ(sum, read::amount(row, "AMOUNT").valueOr({}).toDouble());
            for (const char* key : { "SIZEGROUPNO", "COLORNAME", "PRICE0", "DISCOUNT", "PRICE",
                     "CURR", "RETAILSALE", "GBBAR", "REMARK0" })
                EXPECT_TRUE(row.contains(key)) << key;
        }
    }
    auto doc = cloud.documents(1302).back();
    int pages = 0;
    auto perColour = details("loadprintnotenoh", 1302, doc.noteno, 1, 1, pages);
    auto perArticle = details("loadprintnotenoh", 1302, doc.noteno, 2, 1, pages);
    // Needs a document with at least one article in several colours; the last 1302 document is the
    // long one that the detail test uses too.
    EXPECT_GT(perColour.size(), perArticle.size());
    // Size-across rows merged by article keep the key with an empty text, whereas the plain detail
    // rows drop it altogether.
    EXPECT_EQ(perArticle.front()["COLORNAME"], "");
}

// The balance, payment and print-settings actions of the documents that use them.
TEST_F(SandboxDocuments, FurtherRequestsAnswerWhatTheDocumentsRead)
{
    // Returns a copy, so the document stays usable after the list it came from is gone.
    auto first = [&](std::int64_t progid) { return cloud.documents(progid).front(); };
    // Builds a payload through the callback, sends it and reports a server error under the
    // action's name. The failure is not fatal, and the answer is returned in either case.
    auto call = [&](const char* action, const std::function<void(PayloadBuilder&)>& fill) {
        PayloadBuilder p;
        fill(p);
        json answer = client->call(action, p);
        EXPECT_FALSE(read::hasSyserror(answer)) << action << ": " << client->lastBody();
        return answer;
    };
    EXPECT_TRUE(
        read::has(call("getpaybaltimex", [](PayloadBuilder& p) { p.bare("provid", 1); }), "CURR"));
    EXPECT_TRUE(read::has(
        call("getincomebaltimex", [](PayloadBuilder& p) { p.bare("custid", 2); }), "CURR"));
    EXPECT_TRUE(read::has(
        call("getpaybalnotenox", [&](PayloadBuilder& p) { p.str("noteno", first(1103).noteno); }),
        "CURR"));

    // The list must be readable, but it may be empty; the key check then has nothing to look at.
    // The retail payments further down must have at least one entry.
    json inPay
        = call("getwareinpayx", [&](PayloadBuilder& p) { p.str("noteno", first(1102).noteno); });
    auto payments = read::list(inPay, "rows");
    ASSERT_TRUE(payments.ok());
    for (const json& pay : *payments)
        EXPECT_TRUE(pay.contains("PAYNO") && pay.contains("CURR"));

    for (const char* action : { "getwareoutpayex", "getrefundoutpayex" }) {
        SCOPED_TRACE(action);
        // Each action needs a document of its own kind: 1302 for the first, 1303 for the refund.
        auto doc = first(std::string(action) == "getwareoutpayex" ? 1302 : 1303);
        json summary = call(action,
            [&](PayloadBuilder& p) { p.str("noteno", doc.noteno).bare("houseid", doc.houseid); });
        for (const char* key : { "QKCURR", "BALCURR", "BALCURR0", "FREECURR" })
            EXPECT_TRUE(read::has(summary, key)) << key;
        // Read as a list here, unlike the "PAYLIST" in the header of type 1210, which is plain
        // text.
        auto list = read::list(summary, "PAYLIST");
        ASSERT_TRUE(list.ok());
        // Account summary adds up: debt after = debt before + put on account.
        EXPECT_EQ((read::amount(summary, "BALCURR0").valueOr({})
                      + read::amount(summary, "QKCURR").valueOr({})),
            read::amount(summary, "BALCURR").valueOr({}));
    }
    json salePay
        = call("getwaresalepayx", [&](PayloadBuilder& p) { p.str("noteno", first(1201).noteno); });
    auto sale = read::list(salePay, "rows");
    ASSERT_TRUE(sale.ok());
    // Fatal because the next check indexes the first entry.
    ASSERT_FALSE(sale->empty());
    EXPECT_TRUE((*sale)[0].contains("PAYNAME") && (*sale)[0].contains("CURR"));

    // Print settings: shops get a header with "&nbsp;" and a footer with "<br/> " line marks;
    // the mall receipt sends no houseid.
    json shop
        = call("getprintcsx", [](PayloadBuilder& p) { p.bare("progid", 1302).bare("houseid", 1); });
    EXPECT_EQ(read::text(shop, "result").valueOr(""), "1");
    EXPECT_NE(shop.value("PRTHEADER", "").find("&nbsp;"), std::string::npos);
    EXPECT_NE(shop.value("PRTFOOTER", "").find("<br/> "), std::string::npos);
    json mall = call("getprintcsx", [](PayloadBuilder& p) { p.bare("progid", 1210); });
    EXPECT_EQ(read::text(mall, "result").valueOr(""), "1");
    // A result of "1" does not promise a header text: this house answers with success and has no
    // "PRTHEADER" member, so a reader has to cope with its absence.
    json picking
        = call("getprintcsx", [](PayloadBuilder& p) { p.bare("progid", 1309).bare("houseid", 4); });
    EXPECT_EQ(read::text(picking, "result").valueOr(""), "1");
    EXPECT_FALSE(picking.contains("PRTHEADER"));
}

// The queue per print port: ten a page with "total", a job leaves it when acknowledged, and
// acknowledging twice is harmless.
TEST_F(SandboxDocuments, QueuePagesAndAcknowledgements)
{
    const std::string port = cloud.firstPrintPort();
    // Keeps the job ids in queueing order, so that single jobs can be acknowledged later.
    std::vector<std::int64_t> ids;
    // Twelve jobs, six of each type in turn, are enough to fill one page of ten and leave two for
    // the second.
    for (int i = 0; i < 12; ++i) {
        auto job = cloud.enqueue({ .progid = i % 2 ? 1302 : 1201 });
        ASSERT_TRUE(job.ok());
        ids.push_back(job->id);
    }
    // Brings the whole queue to 13 jobs while the total for the first port must stay 12, which
    // shows that the port filter works.
    ASSERT_TRUE(cloud.enqueue({ .progid = 1302, .prtid = "3002" }).ok()); // another port's job
    auto page = [&](int n) {
        PayloadBuilder p;
        p.bare("rows", 10).bare("page", n).bare("prtid", port);
        return client->call("backprintlist", p);
    };
    json first = page(1);
    // The total counts the port's whole queue, not the page, so it is 12 although only ten rows
    // come back.
    EXPECT_EQ(read::strictTotal(first).valueOr(-1), 12);
    auto rows = read::list(first, "rows");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 10u);
    for (const json& row : *rows) {
        EXPECT_TRUE(read::strictInteger(row, "PROGID").ok());
        for (const char* key : { "ID", "NOTEID", "NOTENO", "HOUSEID" })
            EXPECT_TRUE(row.contains(key)) << key;
    }
    EXPECT_EQ(read::list(page(2), "rows")->size(), 2u);

    // Sends the acknowledgement and hands back the raw answer; the caller decides whether an error
    // matters.
    auto ack = [&](std::int64_t id) {
        PayloadBuilder p;
        p.bare("id", id);
        return client->call("overbackprint", p);
    };
    EXPECT_FALSE(read::hasSyserror(ack(ids[0])));
    // Repeats the same id on purpose. The second call must neither fail nor take another job, so
    // 11 jobs remain on this port and 12 in the whole queue, counting the one on the other port.
    EXPECT_FALSE(read::hasSyserror(ack(ids[0])));
    EXPECT_EQ(cloud.queue(port).size(), 11u);
    EXPECT_EQ(cloud.queue().size(), 12u);

    // Another account cannot see or acknowledge this port's jobs.
    SandboxClient other(cloud, cloud.session("TENPORT", "001"));
    PayloadBuilder p;
    // This job is still queued, so an acknowledgement that wrongly got through would lower the
    // count from 11 to 10. The answer itself is ignored; only the queue decides.
    p.bare("id", ids[1]);
    other.call("overbackprint", p);
    EXPECT_EQ(cloud.queue(port).size(), 11u);
}

// Label rows: "AMOUNT" copies, the identification code only with idbj, line marks in the
// material texts; shifts: the totals and the three lists.
TEST_F(SandboxDocuments, LabelRowsAndShiftReports)
{
    // Requests one page of labels for a fixed house and article. The idbj member is sent only when
    // the code is wanted and is otherwise absent, not 0.
    auto labels = [&](bool idbj, int page) {
        PayloadBuilder p;
        p.bare("rows", 10).bare("page", page).bare("houseid", 1).bare("epid", 10011);
        if (idbj)
            p.bare("idbj", 1);
        p.bare("sortfs", 1);
        return client->call("warebarprintlist", p);
    };
    json plain = labels(false, 1);
    json coded = labels(true, 1);
    EXPECT_EQ(read::integer(plain, "total").valueOr(0), 12);
    auto plainRows = read::list(plain, "rows");
    auto codedRows = read::list(coded, "rows");
    ASSERT_TRUE(plainRows.ok() && codedRows.ok());
    // Twelve labels in pages of ten leave two on the second page.
    EXPECT_EQ(read::list(labels(false, 2), "rows")->size(), 2u);
    // Rows can be compared by index because both requests ask for the same page in the same order
    // and differ only in idbj.
    for (std::size_t i = 0; i < plainRows->size(); ++i) {
        std::string id = (*plainRows)[i]["BARCODEID"];
        std::string withCode = (*codedRows)[i]["BARCODEID"];
        // The code is four characters added at the end, so the plain id must remain as an
        // unchanged prefix.
        EXPECT_EQ(withCode.size(), id.size() + 4);
        EXPECT_EQ(withCode.substr(0, id.size()), id);
        EXPECT_TRUE(read::text((*plainRows)[i], "AMOUNT").ok());
    }
    EXPECT_NE((*plainRows)[0]["USERITEM1"].get<std::string>().find("<br/> "), std::string::npos);

    // Three shifts cover the cases: 501 has entries in each list, 502 exists but has no sales
    // lines, and 9999 is unknown and answers with result 0.
    PayloadBuilder shift;
    shift.bare("classid", 501);
    json s = client->call("houseworktotalx", shift);
    EXPECT_NE(read::integer(s, "result").valueOr(0), 0);
    EXPECT_TRUE(read::dateTime(s, "MINDATE").ok());
    for (const char* list : { "XSLIST", "PAYCURRLIST", "FYLIST" })
        EXPECT_FALSE(read::list(s, list)->empty()) << list;
    PayloadBuilder empty;
    empty.bare("classid", 502);
    json e = client->call("houseworktotalx", empty);
    EXPECT_TRUE(read::list(e, "XSLIST")->empty());
    PayloadBuilder missing;
    missing.bare("classid", 9999);
    EXPECT_EQ(read::integer(client->call("houseworktotalx", missing), "result").valueOr(-1), 0);
}

// The same seed gives the same business (tests and the demo rely on fixed numbers and lines);
// another seed gives another one.
TEST_F(SandboxDocuments, GeneratedDataDependsOnlyOnTheSeed)
{
    // Joins the identifying fields and line counts in list order, so two texts agree only if the
    // same documents come in the same order.
    auto summary = [](const std::vector<sandbox::DocumentInfo>& docs) {
        std::string text;
        for (const auto& d : docs)
            text += d.noteid + d.noteno + d.houseid + std::to_string(d.lines)
                + std::to_string(d.acrossLines) + ";";
        return text;
    };
    sandbox::Options options = cloud.server().options();
    sandbox::Sandbox same(options);
    // Changed only after the first sandbox was built, so that one starts from the fixture's own
    // seed and the second from the next number.
    options.seed += 1;
    sandbox::Sandbox other(options);
    EXPECT_EQ(summary(same.documents(0)), summary(cloud.documents(0)));
    EXPECT_NE(summary(other.documents(0)), summary(cloud.documents(0)));
}

// Lists go as arrays or as strings holding arrays, as the real server sends them; "Strings"
// and "Arrays" force one form so that each client path can be tested on its own.
TEST_F(SandboxDocuments, ListsComeAsArraysOrAsStrings)
{
    auto doc = cloud.documents(1302).front();
    // Returns the raw answer because the test has to see how "rows" was sent; details() passes on
    // only parsed rows and would hide the difference.
    auto firstPage = [&] {
        PayloadBuilder p;
        p.bare("rows", 10)
            .bare("page", 1)
            .str("tablename", "wareoutm")
            .str("noteno", doc.noteno)
            .bare("hzfs", 0)
            .bare("sortfs", 0);
        return client->call("loadprintnotenox", p);
    };
    cloud.server().setListMode(sandbox::ListMode::Strings);
    json asText = firstPage();
    EXPECT_TRUE(asText["rows"].is_string());
    EXPECT_TRUE(asText["total"].is_string());
    // The reader must unpack the text form into the same ten entries, so callers need not know
    // which form was sent.
    EXPECT_EQ(read::list(asText, "rows")->size(), 10u);
    cloud.server().setListMode(sandbox::ListMode::Arrays);
    EXPECT_TRUE(firstPage()["rows"].is_array());

    // Mixed, the default: both forms occur among the documents, never for header rows.
    cloud.server().setListMode(sandbox::ListMode::Mixed);
    // A set of bool holds at most two values, so a final size of 2 means that both the text and
    // the array form were seen.
    std::set<bool> forms;
    for (const auto& d : cloud.documents(0)) {
        // Documents without detail lines have no rows whose form could be judged.
        if (d.lines == 0)
            continue;
        PayloadBuilder p;
        p.bare("rows", 10)
            .bare("page", 1)
            .str("tablename", tableOf(d.progid))
            .str("noteno", d.noteno)
            .bare("hzfs", 0)
            .bare("sortfs", 0);
        forms.insert(client->call("loadprintnotenox", p)["rows"].is_string());
    }
    EXPECT_EQ(forms.size(), 2u);
}

} // namespace
} // namespace tarnvel::testsupport
