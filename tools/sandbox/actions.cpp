/*
 * Answers the actions of a simulated server: runAction finds the handler for a name in one table
 * and hands it the verified request. Handlers read the payload through small checked readers that
 * throw BadRequest, which runAction turns into a "syserror" answer, so handlers do not catch it
 * themselves. List handlers collect all rows first, then cut out one page and send it as an array
 * or as text. Handlers share the ServerState: a login issues a session and an acknowledgement
 * removes jobs from the queue, while documents, labels and shifts are answered for the first
 * account only.
 */
#include "core/api/envelope.h"
#include "tools/sandbox/documents.h"
#include "tools/sandbox/state.h"

#include <algorithm>
#include <functional>
#include <map>

namespace tarnvel::sandbox {

namespace {

// A payload that lacks a member or carries one of the wrong kind is refused as the server
// refuses a failed SQL statement.
struct BadRequest {
    std::string message;
};

Json refusal(const std::string& message)
{
    return Json { { "syserror", message } };
}

// The result refers into `p`, so `p` must outlive it. A member that is present but null passes
// here; text and integer then refuse it as the wrong kind.
const Json& member(const Json& p, const char* key)
{
    auto it = p.find(key);
    if (it == p.end())
        throw BadRequest { std::string("缺少参数") + key };
    return *it;
}

std::string text(const Json& p, const char* key)
{
    const Json& v = member(p, key);
    if (!v.is_string())
        throw BadRequest { std::string("参数类型错误：") + key };
    return v.get<std::string>();
}

std::int64_t integer(const Json& p, const char* key)
{
    const Json& v = member(p, key);
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    // A whole number written as a float is accepted: 5.0 gives 5, while 5.5 truncates to 5,
    // compares unequal and is refused.
    if (v.is_number_float()
        && v.get<double>() == static_cast<double>(static_cast<std::int64_t>(v.get<double>())))
        return static_cast<std::int64_t>(v.get<double>());
    throw BadRequest { std::string("参数类型错误：") + key };
}

std::optional<std::int64_t> optionalInteger(const Json& p, const char* key)
{
    auto it = p.find(key);
    // Missing and null both count as not given; a value of another wrong kind still throws in
    // integer.
    if (it == p.end() || it->is_null())
        return std::nullopt;
    return integer(p, key);
}

int choice(const Json& p, const char* key, int fallback)
{
    // Only a missing member takes the fallback. Unlike in optionalInteger, a null goes to integer
    // and is refused. Accepted values are 0, 1 and 2.
    auto value = p.contains(key) ? std::optional<std::int64_t>(integer(p, key)) : std::nullopt;
    if (!value)
        return fallback;
    if (*value < 0 || *value > 2)
        throw BadRequest { std::string("参数值无效：") + key };
    return static_cast<int>(*value);
}

// "page" and "rows" of a list request.
struct Paging {
    std::int64_t page = 1;
    std::int64_t rows = 10;
};

Paging paging(const Json& p)
{
    Paging g { integer(p, "page"), integer(p, "rows") };
    // Pages count from 1, and both members are required. Positive values keep the start index in
    // pageOf from being negative, and the upper limit bounds the size of one answer.
    if (g.page < 1 || g.rows < 1 || g.rows > 1000)
        throw BadRequest { "分页参数无效" };
    return g;
}

Json pageOf(const std::vector<Json>& all, const Paging& g)
{
    Json rows = Json::array();
    // Page 3 of 10 rows starts at index 20, so from 25 rows it takes indexes 20 to 24. Page 4
    // starts past the end and gives an empty array, not an error.
    std::int64_t first = (g.page - 1) * g.rows;
    for (std::int64_t i = first; i < first + g.rows && i < static_cast<std::int64_t>(all.size());
         ++i)
        rows.push_back(all[static_cast<std::size_t>(i)]);
    return rows;
}

// A list answer: "total" and "rows", both sent as text when the list goes as a string.
Json listAnswer(const ServerState& state, const std::vector<Json>& all, const Paging& g,
    const std::string& salt)
{
    bool asText = sendsListAsText(state, salt);
    Json answer = Json::object();
    // The total counts the whole list, not the page: page 3 of 25 rows still says 25, or "25" when
    // sent as text.
    answer["total"] = asText ? Json(std::to_string(all.size())) : Json(all.size());
    answer["rows"] = listValue(pageOf(all, g), asText);
    return answer;
}

const Account* sessionAccount(const ServerState& state, const Verified& r)
{
    // May be null, so callers check the result before they use it.
    return state.business.account(r.accid);
}

// Documents belong to the demo account; other accounts have none.
const Document* accountDocument(const ServerState& state, const Verified& r, const Document* doc)
{
    const Account* account = sessionAccount(state, r);
    // A null `doc` is let through to here on purpose of the lookups that pass their result
    // straight in: not found and not yours both come back as null.
    if (!doc || !account || account->accid != state.business.accounts.front().accid)
        return nullptr;
    return doc;
}

const Document* documentOfTypes(const ServerState& state, const Verified& r,
    const std::string& noteno, const std::vector<std::int64_t>& progids)
{
    const Document* doc = accountDocument(state, r, state.business.documentByNoteno(noteno));
    // The type is part of the lookup: a document whose progid is not in the list counts as not
    // found, and an empty list matches nothing.
    if (!doc || std::find(progids.begin(), progids.end(), doc->progid) == progids.end())
        return nullptr;
    return doc;
}

Json accountLookup(ServerState& state, const Verified& r)
{
    std::string name = text(r.payload, "accname");
    const Account* account = state.business.accountByName(name);
    // An unknown name is answered with a total of 0 and no rows, not with a refusal.
    Json rows = Json::array();
    if (account)
        rows.push_back({ { "ACCID", account->accid } });
    return { { "total", rows.size() }, { "rows", rows } };
}

Json employeeLogin(ServerState& state, const Verified& r)
{
    // A failed check answers result 0 with a message, whereas a missing member throws and ends as
    // a "syserror". When several things are wrong, the order of the checks decides which message
    // the client sees.
    auto no = [](const char* message) { return Json { { "result", 0 }, { "msg", message } }; };
    std::string accid = text(r.payload, "accid");
    std::string epno = text(r.payload, "epno");
    std::string password = text(r.payload, "password");
    std::string deviceno = text(r.payload, "deviceno");
    std::string devicetype = text(r.payload, "devicetype");
    const Account* account = nullptr;
    // The payload carries accid as text and the comparison is on text, so "007" does not match
    // account 7.
    for (const Account& a : state.business.accounts)
        if (std::to_string(a.accid) == accid)
            account = &a;
    if (!account)
        return no("企业账号无效！");
    auto employee = std::find_if(account->employees.begin(), account->employees.end(),
        [&](const Employee& e) { return e.epno == epno; });
    if (employee == account->employees.end())
        return no("职员编号不存在！");
    if (employee->disabled)
        return no("该职员已停用！");
    // The value is compared with passwordHash as it arrives; nothing is hashed here, so the client
    // has to send the hashed form.
    if (password != employee->passwordHash)
        return no("密码错误！");
    if (devicetype != "PRT")
        return no("设备类型无效！");
    // The expected number is computed from the configured constants and the employee number, so
    // the client must derive it from the same constants.
    if (deviceno != deviceNumber(state.options.constants, epno))
        return no("设备号无效！");
    // Reached only after every check has passed, so a refused login issues no session.
    IssuedSession& s = issueSession(state, *account, *employee);
    return {
        { "result", 1 },
        { "msg", "登录成功" },
        { "QXPUBLIC", "1111111111" },
        { "ACCESSKEY", s.accesskey },
        { "ACCESSKEY0", s.accesskey0 },
        { "EPID", employee->epid },
        { "LEVELID", employee->levelid },
        { "HOUSEID", employee->houseid },
        { "EPNAME", employee->name },
    };
}

Json printPorts(ServerState& state, const Verified& r)
{
    Paging g = paging(r.payload);
    const Account* account = sessionAccount(state, r);
    if (!account)
        return refusal("企业账号不存在");
    std::vector<Json> all;
    for (const PrintPort& p : account->ports)
        all.push_back({ { "PRTID", p.prtid }, { "PRTNAME", p.name } });
    return listAnswer(state, all, g, "printsetlistx" + std::to_string(g.page));
}

bool portOfAccount(const ServerState& state, std::int64_t accid, const std::string& prtid)
{
    const Account* account = state.business.account(accid);
    if (!account)
        return false;
    return std::any_of(account->ports.begin(), account->ports.end(),
        [&](const PrintPort& p) { return std::to_string(p.prtid) == prtid; });
}

Json queuePage(ServerState& state, const Verified& r)
{
    Paging g = paging(r.payload);
    std::string prtid = std::to_string(integer(r.payload, "prtid"));
    std::vector<Json> all;
    // A port that is not the account's own gives an empty list with a total of 0, the same answer
    // as a port with nothing queued.
    if (portOfAccount(state, r.accid, prtid)) {
        for (const QueuedJob& job : state.queue) {
            if (job.prtid != prtid)
                continue;
            all.push_back({ { "ID", job.id }, { "PROGID", job.progid }, { "NOTEID", job.noteid },
                { "NOTENO", job.noteno }, { "HOUSEID", job.houseid } });
        }
    }
    return listAnswer(state, all, g, "backprintlist" + std::to_string(g.page) + prtid);
}

Json acknowledge(ServerState& state, const Verified& r)
{
    std::int64_t id = integer(r.payload, "id");
    // A job acknowledged twice, or one that is not queued, is no error.
    std::erase_if(state.queue, [&](const QueuedJob& job) {
        // The port check keeps an account from removing jobs queued for another one. The answer is
        // the same whether or not anything was removed.
        return job.id == id && portOfAccount(state, r.accid, job.prtid);
    });
    return { { "result", 1 }, { "msg", "操作成功" } };
}

Json header(ServerState& state, const std::string& action, const Verified& r)
{
    // Called only for its check: noteno must be present and be text, but the document is found by
    // id.
    text(r.payload, "noteno");
    std::int64_t id = integer(r.payload, "id");
    auto columns = fieldlistColumns(text(r.payload, "fieldlist"));
    if (!columns)
        return refusal("列名无效");
    bool showbalcurr = optionalInteger(r.payload, "showbalcurr").value_or(0) == 1;
    const Document* doc = accountDocument(state, r, state.business.document(id));
    auto progids = progidsOfHeaderAction(action);
    // A document of a type this action does not serve is treated as missing, so it gives the empty
    // list below and not a refusal.
    if (doc && std::find(progids.begin(), progids.end(), doc->progid) == progids.end())
        doc = nullptr;
    if (!doc)
        return { { "total", 0 }, { "rows", Json::array() } };
    Json record = headerRecord(state.business, *doc, r.accid);
    Json row = Json::object();
    for (const std::string& c : *columns) {
        // Column names are compared with the record of a real document, so a name the record lacks
        // is refused only when the document was found; otherwise the empty answer above comes
        // first.
        if (!record.contains(c))
            return refusal("列名无效：" + c);
        row[c] = record[c];
    }
    // These columns are added whether or not fieldlist asked for them.
    for (const std::string& extra : headerExtras(doc->progid, showbalcurr))
        row[extra] = record[extra];
    Json rows = Json::array();
    rows.push_back(row);
    return { { "total", 1 }, { "rows", rows } };
}

Json detailPage(ServerState& state, const Verified& r, bool across)
{
    Paging g = paging(r.payload);
    std::string table = text(r.payload, "tablename");
    std::string noteno = text(r.payload, "noteno");
    // The across list falls back to 1. For the plain list the fallback 0 never reaches the rows,
    // because the check below refuses a payload without hzfs.
    int hzfs = choice(r.payload, "hzfs", across ? 1 : 0);
    int sortfs = choice(r.payload, "sortfs", 0);
    if (!across && !r.payload.contains("hzfs"))
        throw BadRequest { "缺少参数hzfs" };
    const Document* doc = documentOfTypes(state, r, noteno, progidsOfTable(table));
    // A type without an across form is treated like a missing document and gives an empty page.
    if (doc && across && !docType(doc->progid)->across)
        doc = nullptr;
    static const std::vector<Json> none;
    const std::vector<Json>& all = doc ? documentRows(state, *doc, hzfs, sortfs, across) : none;
    return listAnswer(state, all, g, noteno + (across ? "h" : "x") + std::to_string(g.page));
}

Json printSettingsAnswer(ServerState& state, const Verified& r)
{
    std::int64_t progid = integer(r.payload, "progid");
    auto houseid = optionalInteger(r.payload, "houseid");
    if (!docType(progid))
        return { { "result", 0 }, { "msg", "未设置打印参数" } };
    // A missing or null houseid is passed on as 0.
    return printSettings(state.business, progid, static_cast<int>(houseid.value_or(0)));
}

const Partner* partner(const std::vector<Partner>& partners, std::int64_t id)
{
    for (const Partner& p : partners)
        if (p.id == id)
            return &p;
    return nullptr;
}

Json balance(Fen fen)
{
    return { { "CURR", amountJson(fen) } };
}

Json supplierBalance(ServerState& state, const Verified& r)
{
    // An unknown id gives a balance of 0, not an error; customerBalance does the same.
    const Partner* p = partner(state.business.suppliers, integer(r.payload, "provid"));
    return balance(p ? p->balance : 0);
}

Json customerBalance(ServerState& state, const Verified& r)
{
    const Partner* p = partner(state.business.customers, integer(r.payload, "custid"));
    return balance(p ? p->balance : 0);
}

Json balanceAfterNote(ServerState& state, const Verified& r)
{
    const Document* doc = documentOfTypes(state, r, text(r.payload, "noteno"), { 1102, 1103 });
    if (!doc)
        return balance(0);
    // With a total of 10000, freecurr 500, payments of 6000 and balance0 2000, `check` is 9500 and
    // the result is 2000 + 9500 - 6000 = 5500.
    Fen check = doc->totalCurr() - doc->freecurr;
    return balance(doc->balance0 + check - doc->paid());
}

Json paymentList(ServerState& state, const Verified& r, std::vector<std::int64_t> progids)
{
    std::string noteno = text(r.payload, "noteno");
    const Document* doc = documentOfTypes(state, r, noteno, progids);
    std::vector<Json> all = doc ? paymentRows(*doc) : std::vector<Json> {};
    // This request has no paging members, so a fixed first page of 1000 rows, the most that paging
    // would accept, stands in for them.
    return listAnswer(state, all, Paging { 1, 1000 }, noteno + "pay");
}

Json accountSummary(ServerState& state, const Verified& r, std::int64_t progid)
{
    std::string noteno = text(r.payload, "noteno");
    // The value does not affect the answer; the call only refuses a houseid of the wrong kind.
    optionalInteger(r.payload, "houseid");
    const Document* doc = documentOfTypes(state, r, noteno, { progid });
    if (!doc)
        return refusal("单据不存在：" + noteno);
    Fen check = doc->totalCurr() - doc->freecurr;
    // The part of this document still unpaid: a total of 10000 less freecurr 500 and payments of
    // 6000 leaves 3500. Added to a balance0 of 2000 it gives a BALCURR of 5500, by the same sum as
    // in balanceAfterNote.
    Fen qk = check - doc->paid();
    Json payments = Json::array();
    for (const Json& p : paymentRows(*doc))
        payments.push_back(p);
    return { { "QKCURR", amountJson(qk) }, { "BALCURR", amountJson(doc->balance0 + qk) },
        { "BALCURR0", amountJson(doc->balance0) }, { "FREECURR", amountJson(doc->freecurr) },
        { "PAYLIST", listValue(payments, sendsListAsText(state, noteno + "paylist")) } };
}

Json labelPage(ServerState& state, const Verified& r)
{
    Paging g = paging(r.payload);
    std::int64_t houseid = integer(r.payload, "houseid");
    std::int64_t epid = integer(r.payload, "epid");
    bool idbj = optionalInteger(r.payload, "idbj").value_or(0) == 1;
    int sortfs = choice(r.payload, "sortfs", 0);
    std::vector<Json> all;
    if (sessionAccount(state, r) && r.accid == state.business.accounts.front().accid) {
        // Each match replaces `all`, so if several lists share the house and employee, the last
        // one is sent.
        for (const LabelList& list : state.business.labelLists)
            if (list.houseid == houseid && list.epid == epid)
                all = labelRows(state.business, list, idbj, sortfs);
    }
    return listAnswer(state, all, g, "labels" + std::to_string(epid) + std::to_string(g.page));
}

Json shiftReport(ServerState& state, const Verified& r)
{
    std::int64_t classid = integer(r.payload, "classid");
    if (r.accid == state.business.accounts.front().accid) {
        for (const Shift& s : state.business.shifts) {
            if (s.classid != classid)
                continue;
            Json answer = shiftAnswer(state.business, s);
            // Each list has its own salt, made of classid and the list's name, so the choice
            // between array and text is made for each list separately.
            for (const char* list : { "XSLIST", "PAYCURRLIST", "FYLIST" })
                answer[list] = listValue(
                    answer[list], sendsListAsText(state, std::to_string(classid) + list));
            return answer;
        }
    }
    return { { "result", 0 }, { "msg", "班次不存在" } };
}

using Handler = std::function<Json(ServerState&, const Verified&)>;

const std::map<std::string, Handler>& handlers()
{
    // Built once, on the first call, and only read afterwards. The initialization of a local
    // static is thread-safe, so requests may arrive here in parallel.
    static const std::map<std::string, Handler> table = [] {
        std::map<std::string, Handler> t {
            { "getaccregbyname", accountLookup },
            { "employelogin", employeeLogin },
            { "printsetlistx", printPorts },
            { "backprintlist", queuePage },
            { "overbackprint", acknowledge },
            { "loadprintnotenox",
                [](ServerState& s, const Verified& r) { return detailPage(s, r, false); } },
            { "loadprintnotenoh",
                [](ServerState& s, const Verified& r) { return detailPage(s, r, true); } },
            { "getprintcsx", printSettingsAnswer },
            { "getpaybaltimex", supplierBalance },
            { "getincomebaltimex", customerBalance },
            { "getpaybalnotenox", balanceAfterNote },
            { "getwareinpayx",
                [](ServerState& s, const Verified& r) {
                    return paymentList(s, r, { 1102, 1103 });
                } },
            { "getwaresalepayx",
                [](ServerState& s, const Verified& r) { return paymentList(s, r, { 1201 }); } },
            { "getwareoutpayex",
                [](ServerState& s, const Verified& r) { return accountSummary(s, r, 1302); } },
            { "getrefundoutpayex",
                [](ServerState& s, const Verified& r) { return accountSummary(s, r, 1303); } },
            { "warebarprintlist", labelPage },
            { "houseworktotalx", shiftReport },
        };
        for (const DocType& type : docTypes()) {
            std::string action = type.headerAction;
            // emplace keeps an existing entry, so types that share a header action add it once and
            // cannot replace a handler from the list above. The lambda holds its own copy of the
            // name because header needs it to find the progids allowed for that action.
            t.emplace(action,
                [action](ServerState& s, const Verified& r) { return header(s, action, r); });
        }
        return t;
    }();
    return table;
}

} // namespace

bool isKnownAction(const std::string& action)
{
    return handlers().count(action) != 0;
}

Json runAction(ServerState& state, const std::string& action, const Verified& request)
{
    auto it = handlers().find(action);
    if (it == handlers().end())
        return refusal("接口不存在：" + action);
    // Only BadRequest becomes an answer; any other exception goes on to the caller.
    try {
        return it->second(state, request);
    } catch (const BadRequest& bad) {
        return refusal(bad.message);
    }
}

} // namespace tarnvel::sandbox
