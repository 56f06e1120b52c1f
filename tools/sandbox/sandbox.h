#pragma once

#include "core/api/deployconfig.h"
#include "core/api/session.h"
#include "core/common/result.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// The sandbox cloud: a loopback stand-in for the cloud API that speaks the signed, encrypted
// envelope, holds a generated clothing business, keeps a print queue per print port, journals
// every request and injects faults on demand. Used by the demo and every integration test.
namespace tarnvel::sandbox {

// Demo credentials of the generated data (see tools/sandbox/README.md).
inline constexpr const char* DemoAccount = "DEMO"; // 25 print ports, every document type
inline constexpr const char* TenPortAccount = "TENPORT"; // exactly 10 print ports
inline constexpr const char* NoPortAccount = "NOPORT"; // no print port
inline constexpr const char* DemoEmployee = "001";
inline constexpr const char* DemoPassword = "123456";

// How the lists that the client parses again ("rows" of list actions and detail pages, payment
// lists, PAYLIST, the shift lists) are sent: as the real server does, sometimes as arrays and
// sometimes as strings holding arrays (Mixed, decided per document and page), or always one way.
enum class ListMode { Mixed, Arrays, Strings };

struct Options {
    api::ProtocolConstants constants;
    std::uint32_t seed = 20150107;
    bool demo = false; // start with one job of every type queued for the first print port
    ListMode lists = ListMode::Mixed;
};

struct QueuedJob {
    std::int64_t id = 0; // "ID", sent back by overbackprint
    std::int64_t progid = 0;
    std::string noteid {}; // document id; employee id for labels (1015); shift id (1208)
    std::string noteno {};
    std::string houseid {};
    std::string prtid {};
};

// A job to queue. Members left empty are taken from the generated data: the first document of
// the type (its id, number and shop), and the first print port of the demo account.
struct JobRequest {
    std::int64_t progid = 0;
    std::string noteno {};
    std::string noteid {};
    std::string houseid {};
    std::string prtid {};
};

// One received request, in arrival order.
struct JournalEntry {
    std::int64_t seq = 0;
    std::string action {};
    std::string block {}; // the decoded "sign" (signature block)
    std::string payload {}; // the decrypted "data"; empty when it could not be decrypted
    bool accepted = false;
    std::string refusal {}; // the "syserror" text of a refused request
};

enum class FaultKind {
    Syserror, // {"syserror":`body` or a message} instead of the answer; not carried out
    SyserrorEmpty, // {"syserror":""}
    SyserrorNull, // {"syserror":null}
    HttpStatus, // the answer (or `body`) with HTTP status `status`; the request is carried out
    NotJson, // a body that is not JSON (`body`, or an HTML error page)
    MissingMember, // `member` left out
    WrongType, // `member` replaced by `value`, or by a value of another JSON type
    Delay, // the answer after `delayMs`
    Drop, // the connection is closed without a complete answer (after `delayMs`); not carried out
};

// A fault for one action ("*": every action) on some of its calls, counted from the moment the
// fault is added: calls firstCall .. firstCall + calls - 1 (calls 0: every call from firstCall).
// `member` is looked for at the top level of the answer, else in every element of "rows".
struct Fault {
    std::string action {};
    FaultKind kind = FaultKind::Syserror;
    int firstCall = 1;
    int calls = 0;
    std::string member {};
    int row = -1; // with `member` in the lists: only this element (0-based); -1 every element
    std::optional<nlohmann::json> value {};
    int status = 500;
    std::string body {};
    int delayMs = 0;
    // The share of the calls in the window that the fault hits, drawn from a generator seeded
    // with the server's seed (1: every call); a long run gets faults scattered at this rate.
    double rate = 1.0;
};

// A generated document, for tests that need to know what the server holds.
struct DocumentInfo {
    std::int64_t progid = 0;
    std::string noteid {};
    std::string noteno {};
    std::string houseid {};
    int lines = 0; // detail rows by article, colour and size (hzfs 0)
    int acrossLines = 0; // size-across rows (article and colour)
};

class UpgradeHost;
class SimulatedPrinter;

class Sandbox {
public:
    explicit Sandbox(Options options);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Binds 127.0.0.1:port (0: an ephemeral port) and serves on a thread of its own.
    // Returns the bound port.
    Result<int> start(int port = 0);
    // Stops serving and joins the thread; safe to call twice.
    void stop();
    int port() const;
    // "http://127.0.0.1:PORT", the value for Session::httphead.
    std::string url() const;

    // Admin operations, also offered over HTTP under /admin (tools/sandbox/README.md).
    Result<QueuedJob> enqueue(const JobRequest& request);
    std::vector<QueuedJob> queue(const std::string& prtid = {}) const;
    std::vector<JournalEntry> journal() const;
    void clearJournal();
    // Back to the generated state: queue (demo jobs again with --demo), journal, faults, call
    // counters and list mode. Sessions already issued stay valid; job ids go on counting.
    void reset();
    // As a restarted cloud: every session issued so far is refused from now on ("syserror")
    // until the client logs in again.
    void forgetSessions();
    void addFault(Fault fault);
    void clearFaults();
    std::vector<Fault> faults() const;
    void setListMode(ListMode mode);

    std::vector<DocumentInfo> documents(std::int64_t progid) const;
    // The first print port of the demo account.
    std::string firstPrintPort() const;
    // Issues a session as a successful employelogin would, without HTTP: httphead, pAccid,
    // pUserid, pAccesskey, pAccesskey0, pHouseid, pUsername and pDeviceno are filled.
    Result<api::Session> openSession(
        const std::string& account = DemoAccount, const std::string& epno = DemoEmployee);

    const Options& options() const;

    // The upgrade host whose faults the admin interface sets (/admin/upgrade); not owned.
    void attachUpgradeHost(UpgradeHost* host);
    UpgradeHost* upgradeHost() const;

    // The simulated printers the admin interface shows and sets (/admin/printers), one per
    // command set; not owned. reset() also clears their faults and records.
    void attachPrinter(SimulatedPrinter* printer);
    std::vector<SimulatedPrinter*> printers() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// JSON forms of the admin objects, as the admin HTTP interface speaks them.
Result<Fault> faultFromJson(const nlohmann::json& json);
nlohmann::json toJson(const Fault& fault);
nlohmann::json toJson(const QueuedJob& job);
nlohmann::json toJson(const JournalEntry& entry);
nlohmann::json toJson(const DocumentInfo& info);
Result<JobRequest> jobRequestFromJson(const nlohmann::json& json);
Result<ListMode> listModeFromText(const std::string& text);

} // namespace tarnvel::sandbox
