/*
 * Runs the sandbox's HTTP server on a thread of its own and gives callers in the same process
 * access to its state. API requests and the direct methods work on one shared state under one
 * mutex, so a test may queue jobs or add faults while clients are polling. The upgrade host and
 * the printers are kept apart from that state, as pointers the sandbox does not own. start() binds
 * the port and waits for the server to run; stop() ends it and joins the thread.
 */
#include "tools/sandbox/sandbox.h"

#include "tools/sandbox/admin.h"
#include "tools/sandbox/documents.h"
#include "tools/sandbox/sandboxerror.h"
#ifdef TARNVEL_PRINTER_SIMULATORS
#include "tools/sandbox/simulatedprinter.h"
#endif
#include "tools/sandbox/state.h"

#include <atomic>
#include <chrono>
#include <httplib.h>
#include <mutex>
#include <thread>

namespace tarnvel::sandbox {

// Keeps the server, its thread and everything they share behind one pointer. The HTTP handlers
// refer to this object, so it must stay in place while the server runs.
struct Sandbox::Impl {
    explicit Impl(Options options)
    {
        // The order counts: seeding and generation read the stored options, and demoJobs needs the
        // finished business to choose documents from.
        state.options = std::move(options);
        state.faultDraws.seed(state.options.seed);
        state.business = generateBusiness(state.options.seed, state.options.constants);
        state.lists = state.options.lists;
        if (state.options.demo)
            state.queue = demoJobs(state);
    }

    // Runs on httplib's worker threads. Only the handling of the request holds the mutex; the
    // answer is a local copy, so sending it or waiting does not block other requests.
    void serveApi(const httplib::Request& req, httplib::Response& res)
    {
        ApiResponse response;
        {
            std::lock_guard lock(mutex);
            response = handleApiRequest(state, req.get_param_value("action"), req.body);
        }
        // A delay is waited out without the lock, in steps, so that stop() is not held up.
        for (int waited = 0; waited < response.delayMs && !stopping; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.status = response.status;
        if (response.drop) {
            // The headers promise a body that never comes: the client sees the connection end
            // in the middle of the answer.
            res.set_content_provider(response.body.size(), response.contentType,
                [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        res.set_content(response.body, response.contentType);
    }

    // Guards `state`; the list of printers has its own mutex.
    std::mutex mutable mutex;
    ServerState state;
    httplib::Server server;
    std::thread thread;
    // Atomic because workers read it in their delay loop while stop() sets it from another thread.
    std::atomic<bool> stopping { false };
    // Tells the waiting start() that the listener returned without running; otherwise that wait
    // would not end.
    std::atomic<bool> listenEnded { false };
    int port = 0;
    // Atomic rather than locked, since the host may be attached while requests are already being
    // served.
    std::atomic<UpgradeHost*> upgradeHost { nullptr };
    std::mutex mutable printersMutex;
    // Not owned: whoever attaches a printer must keep it alive while it can still be reached here.
    std::vector<SimulatedPrinter*> printers;
};

namespace {

constexpr std::size_t KeptRequests = 10000;
constexpr std::size_t Workers = 48;

} // namespace

Sandbox::Sandbox(Options options)
    : m_impl(std::make_unique<Impl>(std::move(options)))
{
}

// Needed because destroying a std::thread that is still joinable terminates the program.
Sandbox::~Sandbox()
{
    stop();
}

Result<int> Sandbox::start(int port)
{
    if (m_impl->thread.joinable())
        return makeError(SandboxError::Running, "the sandbox is already running", url());
    Impl& impl = *m_impl;
    impl.server.Post("/morvane/api",
        [&impl](const httplib::Request& req, httplib::Response& res) { impl.serveApi(req, res); });
    installAdminRoutes(impl.server, *this);
    // Connections are kept as a cloud's front end keeps them: many requests each, idle for a
    // few seconds. A kept connection holds a worker, so there are workers enough for a client
    // with a few dozen requests in flight beside the tests' own.
    impl.server.set_keep_alive_max_count(KeptRequests);
    impl.server.new_task_queue = [] { return new httplib::ThreadPool(Workers); };
    // Stays 0 when a fixed port cannot be bound, and httplib reports a failed ephemeral bind as a
    // negative number; the test below catches both.
    int bound = 0;
    if (port == 0)
        bound = impl.server.bind_to_any_port("127.0.0.1");
    else if (impl.server.bind_to_port("127.0.0.1", port))
        bound = port;
    if (bound <= 0)
        return makeError(SandboxError::Bind, "cannot listen on 127.0.0.1:" + std::to_string(port),
            "127.0.0.1:" + std::to_string(port));
    // Set before url() is called, as the address is composed from it.
    impl.port = bound;
    {
        std::lock_guard lock(impl.mutex);
        impl.state.url = url();
    }
    // Both flags are reset before the thread exists, or values left by an earlier run could cut
    // delays short or end the wait below too soon.
    impl.stopping = false;
    impl.listenEnded = false;
    impl.thread = std::thread([&impl] {
        impl.server.listen_after_bind();
        impl.listenEnded = true;
    });
    // stop() only ends a server that has entered its accept loop; wait for it, so that a
    // start followed at once by a stop cannot leave the thread serving forever.
    while (!impl.server.is_running() && !impl.listenEnded)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return bound;
}

// The flag goes first so that workers waiting out a delay finish early; otherwise the join would
// last as long as the longest delay. A second call does nothing, because a joined thread is no
// longer joinable.
void Sandbox::stop()
{
    if (!m_impl || !m_impl->thread.joinable())
        return;
    m_impl->stopping = true;
    m_impl->server.stop();
    m_impl->thread.join();
}

int Sandbox::port() const
{
    return m_impl->port;
}

std::string Sandbox::url() const
{
    return "http://127.0.0.1:" + std::to_string(m_impl->port);
}

// A refused job leaves the queue as it was. The returned copy carries the id and the values
// makeJob filled in.
Result<QueuedJob> Sandbox::enqueue(const JobRequest& request)
{
    std::lock_guard lock(m_impl->mutex);
    auto job = makeJob(m_impl->state, request);
    if (job)
        m_impl->state.queue.push_back(*job);
    return job;
}

std::vector<QueuedJob> Sandbox::queue(const std::string& prtid) const
{
    std::lock_guard lock(m_impl->mutex);
    std::vector<QueuedJob> jobs;
    for (const QueuedJob& job : m_impl->state.queue)
        if (prtid.empty() || job.prtid == prtid)
            jobs.push_back(job);
    return jobs;
}

// Returns a copy made under the lock, which later requests do not change.
std::vector<JournalEntry> Sandbox::journal() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.journal;
}

void Sandbox::clearJournal()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->state.journal.clear();
}

// Restores the journal, faults, list mode and queue. Sessions stay valid, and the job and sequence
// counters run on, so numbers are not reused.
void Sandbox::reset()
{
    {
        std::lock_guard lock(m_impl->mutex);
        ServerState& s = m_impl->state;
        s.journal.clear();
        s.faults.clear();
        s.lists = s.options.lists;
        s.queue = s.options.demo ? demoJobs(s) : std::vector<QueuedJob> {};
    }
#ifdef TARNVEL_PRINTER_SIMULATORS
    // Runs after the state lock is released, on the copy that printers() returns, so neither mutex
    // is held while a printer is called.
    for (SimulatedPrinter* printer : printers()) {
        (void)printer->setFault({});
        printer->clearRecord();
    }
#endif
}

void Sandbox::forgetSessions()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->state.sessions.clear();
}

void Sandbox::addFault(Fault fault)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->state.faults.push_back({ std::move(fault), 0 });
}

void Sandbox::clearFaults()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->state.faults.clear();
}

std::vector<Fault> Sandbox::faults() const
{
    std::lock_guard lock(m_impl->mutex);
    std::vector<Fault> out;
    for (const InstalledFault& f : m_impl->state.faults)
        out.push_back(f.fault);
    return out;
}

void Sandbox::setListMode(ListMode mode)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->state.lists = mode;
}

// A progid of 0 lists all documents. Counting lines builds the rows through the cache, so the
// first call does the work and later requests with the same settings reuse it. acrossLines stays 0
// for types without a size-across form.
std::vector<DocumentInfo> Sandbox::documents(std::int64_t progid) const
{
    std::lock_guard lock(m_impl->mutex);
    ServerState& s = m_impl->state;
    std::vector<DocumentInfo> out;
    for (const Document& d : s.business.documents) {
        if (progid != 0 && d.progid != progid)
            continue;
        DocumentInfo info { d.progid, std::to_string(d.id), d.noteno, std::to_string(d.house),
            static_cast<int>(documentRows(s, d, 0, 1, false).size()), 0 };
        const DocType* type = docType(d.progid);
        if (type && type->across)
            info.acrossLines = static_cast<int>(documentRows(s, d, 1, 1, true).size());
        out.push_back(std::move(info));
    }
    return out;
}

std::string Sandbox::firstPrintPort() const
{
    std::lock_guard lock(m_impl->mutex);
    return std::to_string(m_impl->state.business.accounts.front().ports.front().prtid);
}

// Issues a session directly, without a login request. Each call creates new keys, and earlier
// sessions of the same employee remain in the list.
Result<api::Session> Sandbox::openSession(const std::string& account, const std::string& epno)
{
    std::lock_guard lock(m_impl->mutex);
    ServerState& s = m_impl->state;
    const Account* a = s.business.accountByName(account);
    if (!a)
        return makeError(SandboxError::Account, "no such account", account);
    for (const Employee& e : a->employees) {
        if (e.epno != epno)
            continue;
        IssuedSession& issued = issueSession(s, *a, e);
        api::Session session;
        session.httphead = s.url;
        session.pAccid = std::to_string(a->accid);
        session.pUserid = std::to_string(e.epid);
        session.pAccesskey = issued.accesskey;
        session.pAccesskey0 = issued.accesskey0;
        session.pQXPUBLIC = "1111111111";
        session.pLevelid = std::to_string(e.levelid);
        session.pHouseid = e.houseid;
        session.pUsername = e.name;
        session.pDeviceno = deviceNumber(s.options.constants, e.epno);
        // An account without print ports still gets a session, with this field empty.
        session.pPrintidstr
            = a->ports.empty() ? std::string() : std::to_string(a->ports.front().prtid);
        return session;
    }
    return makeError(SandboxError::Epno, "no such employee", epno);
}

void Sandbox::attachUpgradeHost(UpgradeHost* host)
{
    m_impl->upgradeHost = host;
}

UpgradeHost* Sandbox::upgradeHost() const
{
    return m_impl->upgradeHost;
}

void Sandbox::attachPrinter(SimulatedPrinter* printer)
{
    std::lock_guard lock(m_impl->printersMutex);
    auto& printers = m_impl->printers;
#ifdef TARNVEL_PRINTER_SIMULATORS
    // One printer is kept per protocol, so a lookup by protocol finds the one attached last. The
    // protocol is read from the printers already listed, so they must still exist at this moment.
    std::erase_if(printers, [printer](SimulatedPrinter* p) { return p->protocol() == printer->protocol(); });
#endif
    printers.push_back(printer);
}

// Returns a copy, so a caller can go through it while another printer is being attached.
std::vector<SimulatedPrinter*> Sandbox::printers() const
{
    std::lock_guard lock(m_impl->printersMutex);
    return m_impl->printers;
}

// Hands out a reference without locking; no method of this class changes the options after
// construction.
const Options& Sandbox::options() const
{
    return m_impl->state.options;
}

} // namespace tarnvel::sandbox
