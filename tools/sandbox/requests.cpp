/*
 * Answers one API request against the server state and creates the print jobs that wait in its
 * queue. A request is checked, written to the journal, possibly met by an installed fault, and
 * only then run as an action. The helpers decide how lists are sent, cache the rows built from
 * documents and issue session keys. Nothing here locks the state, so callers must hold the lock
 * that guards it. Generated values follow from the seed, which makes runs repeatable.
 */
#include "core/api/envelope.h"

#include "tools/sandbox/sandboxerror.h"
#include "tools/sandbox/documents.h"
#include "tools/sandbox/state.h"

#include <algorithm>

namespace tarnvel::sandbox {

namespace {

bool isActionName(const std::string& action)
{
    return !action.empty()
        && std::all_of(action.begin(), action.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The 32-bit FNV-1a hash, in which multiplication wraps modulo 2^32. Unlike std::hash it gives the
// same value on every platform. Reading the characters as unsigned keeps bytes above 127 from
// being sign-extended.
std::uint32_t fnv1a(const std::string& text)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

bool sendsListAsText(const ServerState& state, const std::string& salt)
{
    switch (state.lists) {
    case ListMode::Arrays:
        return false;
    case ListMode::Strings:
        return true;
    case ListMode::Mixed:
        break;
    }
    // Mixed mode decides by bit 7 of the hash: a hash of 128 gives 1 and sends text, 127 gives 0
    // and sends an array. With the same seed a given salt gets the same form each time.
    return (fnv1a(salt + std::to_string(state.options.seed)) >> 7) % 2 == 1;
}

// Rows are built on first use and then served from the cache, so a document must not change once
// its rows were asked for. All four parts of the key affect the result; leaving one out would hand
// back rows grouped or sorted for another request.
const std::vector<Json>& documentRows(
    ServerState& state, const Document& doc, int hzfs, int sortfs, bool across)
{
    auto key = std::make_tuple(doc.id, hzfs, sortfs, across);
    auto it = state.rowCache.find(key);
    if (it == state.rowCache.end()) {
        auto rows = across ? acrossRows(state.business, doc, hzfs, sortfs)
                           : detailRows(state.business, doc, hzfs, sortfs);
        it = state.rowCache.emplace(key, std::move(rows)).first;
    }
    return it->second;
}

// As text, the array becomes a JSON string holding its own serialisation: [1,2] is sent as "[1,2]"
// with the quotes, and the client has to parse it a second time.
Json listValue(const Json& array, bool asText)
{
    return asText ? Json(array.dump()) : array;
}

std::string deviceNumber(const api::ProtocolConstants& constants, const std::string& epno)
{
    return api::StrMD5(constants.devicePrefix + epno + constants.commonSuffix);
}

// The running count makes the key source differ between calls, even for the same employee: with
// seed 7, account 1 and employee 2 the first call uses "7:1:2:1", a later one ends in another
// number. The same seed and order of calls repeat the keys. The reference points into
// state.sessions, so read it before that list changes.
IssuedSession& issueSession(ServerState& state, const Account& account, const Employee& employee)
{
    ++state.issuedCount;
    std::string base = std::to_string(state.options.seed) + ":" + std::to_string(account.accid)
        + ":" + std::to_string(employee.epid) + ":" + std::to_string(state.issuedCount);
    IssuedSession s { account.accid, employee.epid, api::StrMD5("key:" + base),
        api::StrMD5("key0:" + base), employee.epno };
    state.sessions.push_back(std::move(s));
    return state.sessions.back();
}

ApiResponse handleApiRequest(ServerState& state, const std::string& action, const std::string& body)
{
    ApiResponse response;
    JournalEntry entry;
    entry.seq = state.nextSeq++;
    entry.action = action;
    Verified verified;
    bool accepted = false;
    // A malformed name is refused before verification, while an unknown but well-formed one is
    // refused after it. Either way the request reaches the journal with its reason.
    if (!isActionName(action))
        entry.refusal = "接口名称无效";
    else
        accepted = verifyRequest(state, action, body, entry, verified);
    if (accepted && !isKnownAction(action)) {
        accepted = false;
        entry.accepted = false;
        entry.refusal = "接口不存在：" + action;
    }
    // A demo left polling for days keeps only the most recent requests.
    constexpr std::size_t JournalLimit = 20000;
    // Drops the oldest 2000 entries at once when 20000 are reached, so shifting the rest forward
    // is paid once in 2000 requests and not each time. The sequence numbers run on.
    if (state.journal.size() >= JournalLimit)
        state.journal.erase(state.journal.begin(), state.journal.begin() + JournalLimit / 10);
    state.journal.push_back(entry);
    if (!accepted) {
        response.body = Json { { "syserror", entry.refusal } }.dump();
        return response;
    }

    // Asked for only once the request is accepted, so a refused request does not meet a fault.
    std::optional<Fault> fault = nextFault(state, action);
    if (fault) {
        // The kinds handled here return before runAction, so the action has no effect on the
        // state. Other kinds let it run and change its answer afterwards.
        switch (fault->kind) {
        case FaultKind::Syserror:
            response.body = Json {
                { "syserror", fault->body.empty() ? "数据库连接失败" : fault->body }
            }.dump();
            return response;
        case FaultKind::SyserrorEmpty:
            response.body = R"({"syserror":""})";
            return response;
        case FaultKind::SyserrorNull:
            response.body = R"({"syserror":null})";
            return response;
        case FaultKind::Drop:
            response.drop = true;
            response.delayMs = fault->delayMs;
            // For a dropped answer only the length counts: serveApi announces these 12 bytes and
            // then sends none.
            response.body = R"({"result":1})";
            return response;
        default:
            break;
        }
    }
    Json answer = runAction(state, action, verified);
    if (fault)
        applyFault(*fault, answer, response);
    // A body already written by applyFault wins over the action's answer.
    if (response.body.empty())
        response.body = answer.dump();
    return response;
}

std::vector<QueuedJob> demoJobs(ServerState& state)
{
    std::vector<QueuedJob> jobs;
    for (const DocType& type : docTypes()) {
        auto job = makeJob(state, JobRequest { type.progid, {}, {}, {}, {} });
        if (job)
            jobs.push_back(*job);
    }
    // makeJob treats these two program ids apart from the document types, so they are queued
    // separately.
    for (std::int64_t progid : { 1015, 1208 }) {
        auto job = makeJob(state, JobRequest { progid, {}, {}, {}, {} });
        if (job)
            jobs.push_back(*job);
    }
    return jobs;
}

// Values given in the request win; empty ones are filled from the generated business. An unknown
// print port is an error, but a document that is not found is not: the job is still made. At least
// one account must exist, and without a requested port the first account needs one.
Result<QueuedJob> makeJob(ServerState& state, const JobRequest& request)
{
    const Business& b = state.business;
    QueuedJob job;
    job.progid = request.progid;
    job.noteid = request.noteid;
    job.noteno = request.noteno;
    job.houseid = request.houseid;
    job.prtid = request.prtid.empty() ? std::to_string(b.accounts.front().ports.front().prtid)
                                      : request.prtid;
    bool portExists = false;
    for (const Account& a : b.accounts)
        for (const PrintPort& p : a.ports)
            portExists = portExists || std::to_string(p.prtid) == job.prtid;
    if (!portExists)
        return makeError(SandboxError::Prtid, "no such print port", job.prtid);

    if (request.progid == 1015) {
        const LabelList& list = b.labelLists.front();
        if (job.noteid.empty())
            job.noteid = std::to_string(list.epid);
        if (job.houseid.empty())
            job.houseid = std::to_string(list.houseid);
    } else if (request.progid == 1208) {
        const Shift& shift = b.shifts.front();
        if (job.noteid.empty())
            job.noteid = std::to_string(shift.classid);
        if (job.houseid.empty())
            job.houseid = std::to_string(shift.house);
    } else if (docType(request.progid)) {
        const Document* doc = nullptr;
        if (!job.noteid.empty()) {
            // std::stoll throws for text that does not start with a number or is out of range;
            // that is treated as a document not found.
            try {
                doc = b.document(std::stoll(job.noteid));
            } catch (const std::exception&) {
                doc = nullptr;
            }
        } else if (!job.noteno.empty()) {
            doc = b.documentByNoteno(job.noteno);
        } else {
            // With neither id nor number given, the first document of the type is taken.
            for (const Document& d : b.documents) {
                if (d.progid == request.progid) {
                    doc = &d;
                    break;
                }
            }
        }
        if (doc) {
            if (job.noteid.empty())
                job.noteid = std::to_string(doc->id);
            if (job.noteno.empty())
                job.noteno = doc->noteno;
            if (job.houseid.empty())
                job.houseid = std::to_string(doc->house);
        }
    }
    // Reached empty when no document was found or the program id is unknown; "0" keeps the field
    // filled.
    if (job.noteid.empty())
        job.noteid = "0";
    if (job.houseid.empty())
        job.houseid = "0";
    // Taken last, so a refused request uses up no job number.
    job.id = state.nextJobId++;
    return job;
}

} // namespace tarnvel::sandbox
