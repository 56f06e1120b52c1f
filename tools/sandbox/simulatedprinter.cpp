/*
 * Plays a network printer on the loopback address: it takes print data over TCP, decodes it,
 * answers status requests and records what would have come out on paper. start() opens the port
 * and an accept thread, which gives each connection a thread of its own running serve(); that
 * feeds the bytes to a decoder and hands the resulting events to act(). The fault is shared state
 * under one mutex and is read again on each round, so setFault() changes jobs already under way.
 * stop() joins the accept thread before the connection threads.
 */
#include "tools/sandbox/simulatedprinter.h"

#include "tools/printersim/statusanswer.h"
#include "tools/sandbox/sandboxerror.h"

#include <QBuffer>
#include <QString>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tarnvel::sandbox {

namespace {

    using Json = nlohmann::json;
    using printersim::Condition;
    namespace fs = std::filesystem;

    // Beyond this the oldest job record is dropped, even if its connection is still open, so a
    // serving thread must expect its record to be gone.
    constexpr std::size_t MaxJobs = 200;
    // Limits only the images held in memory; page files in the folder and the totals are not
    // affected.
    constexpr std::size_t MaxPages = 64;
    // How long the loops wait before looking again at the stop flag and the fault, and so roughly
    // how late they notice a change.
    constexpr int PollMs = 20;

    // The one table for both directions: printerFaultFromJson() looks kinds up by name and
    // faultName() searches it by kind. A kind missing here could not be set over JSON and would be
    // reported as "none".
    const std::map<std::string, PrinterFaultKind>& faultNames()
    {
        static const std::map<std::string, PrinterFaultKind> names {
            { "none", PrinterFaultKind::None },
            { "paper-out", PrinterFaultKind::PaperOut },
            { "paper-near-end", PrinterFaultKind::PaperNearEnd },
            { "cover-open", PrinterFaultKind::CoverOpen },
            { "offline", PrinterFaultKind::Offline },
            { "paper-jam", PrinterFaultKind::PaperJam },
            { "no-status", PrinterFaultKind::NoStatus },
            { "drop", PrinterFaultKind::Drop },
            { "slow", PrinterFaultKind::Slow },
            { "off", PrinterFaultKind::Off },
            { "hung", PrinterFaultKind::Hung },
        };
        return names;
    }

    std::string faultName(PrinterFaultKind kind)
    {
        for (const auto& [name, k] : faultNames())
            if (k == kind)
                return name;
        return "none";
    }

    // Faults of the connection or of the answers (Drop, Slow, Hung, Off, NoStatus) count as Ready:
    // what arrives under them is still printed.
    Condition conditionOf(PrinterFaultKind kind)
    {
        switch (kind) {
        case PrinterFaultKind::PaperOut:
            return Condition::PaperOut;
        case PrinterFaultKind::PaperNearEnd:
            return Condition::PaperNearEnd;
        case PrinterFaultKind::CoverOpen:
            return Condition::CoverOpen;
        case PrinterFaultKind::Offline:
            return Condition::Offline;
        case PrinterFaultKind::PaperJam:
            return Condition::PaperJam;
        default:
            return Condition::Ready;
        }
    }

    // Paper near its end is only a warning, so pages still come out; the other conditions withhold
    // them.
    bool prints(Condition condition)
    {
        return condition == Condition::Ready || condition == Condition::PaperNearEnd;
    }

    // Two uppercase digits a byte with no separator: the bytes 1B 40 give "1B40". The loop
    // variable is unsigned because a negative char would be widened and print as FFFFFF9C instead
    // of 9C.
    std::string hex(const std::string& bytes)
    {
        std::string out;
        char pair[3];
        for (unsigned char c : bytes) {
            std::snprintf(pair, sizeof pair, "%02X", c);
            out += pair;
        }
        return out;
    }

    // Sleeps in steps of at most 5 ms so that stop() is not held up by a long delay: 12 ms become
    // 5, 5 and 2.
    void pause(int ms, const std::atomic<bool>& stopping)
    {
        for (int waited = 0; waited < ms && !stopping; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5, ms - waited)));
    }

    // Repeats until everything is out, since send() may take only part. MSG_NOSIGNAL turns a
    // closed peer into an error return; otherwise SIGPIPE would end the whole process. Empty input
    // sends nothing.
    void sendAll(int fd, const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return; // the other side is gone; nothing to answer to
            sent += static_cast<std::size_t>(n);
        }
    }

    // A listening socket on 127.0.0.1:port (0: any free port); -1 when it cannot be had.
    int listenOn(int port, int& bound)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        // Lets the same port be bound again while earlier connections linger in TIME_WAIT, as
        // happens when the Off fault is lifted.
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // A printer's receive window is a few kilobytes, not the megabytes of a computer's
        // loopback: a printer that stops reading must be felt by the sender, as a real one is.
        const int window = 8192;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        socklen_t length = sizeof address;
        // getsockname() overwrites the address with the real one, which is how a request for port
        // 0 learns its port. A failure of any of the three calls closes the socket.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(fd, 16) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(fd);
            return -1;
        }
        bound = ntohs(address.sin_port);
        return fd;
    }

    // The highest NNNN of the NNNN-PROTOCOL.png files already in the folder, so that a new run
    // does not write over the pages of an earlier one.
    int highestPageNumber(const std::string& folder, const std::string& protocol)
    {
        int highest = 0;
        std::error_code error;
        const std::string suffix = "-" + protocol + ".png";
        // With the error code a missing or unreadable folder gives an empty range instead of an
        // exception, and the result stays 0.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (name.size() <= suffix.size()
                || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string digits = name.substr(0, name.size() - suffix.size());
            // Nine digits at most, so that std::stoi stays within int (999999999 fits) and cannot
            // throw. Names with anything but digits before the suffix are passed over.
            if (digits.empty() || digits.size() > 9
                || digits.find_first_not_of("0123456789") != std::string::npos)
                continue;
            highest = std::max(highest, std::stoi(digits));
        }
        return highest;
    }

} // namespace

// State shared by the public methods, the accept thread and the connection threads. It must
// outlive all of them, which the destructor ensures by calling stop().
struct SimulatedPrinter::Impl {
    // The flag is shared by the thread and its list entry; once it is set, joining the thread
    // takes practically no time.
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // Set by the constructor and only read afterwards, so the threads use it without the mutex.
    PrinterOptions options;
    printersim::DecoderOptions decoder;

    mutable std::mutex mutex; // everything below up to the threads
    PrinterFault fault;
    std::deque<PrinterJob> jobs;
    std::deque<QImage> pages;
    // Not set back by clearRecord(): a connection still open from before must not find a newer job
    // under its own id.
    int nextJob = 1;
    // start() moves this past the files already in the folder.
    int nextPage = 1;
    // Counted apart from the lists, so they go on rising when old jobs and pages are dropped.
    int totalJobs = 0, totalPages = 0, totalCuts = 0, totalDrawerKicks = 0, totalStatus = 0;

    // The port really bound, kept so that the printer comes back at the same address after being
    // switched off.
    int port = 0;
    int listener = -1; // owned by the accept thread once it runs
    // Tells setFault() that the accept thread has carried out the opening or closing of the port.
    std::atomic<bool> listening { false };
    std::atomic<bool> stopping { false };
    std::atomic<int> generation { 0 }; // switching off closes the connections of earlier ones
    std::thread acceptThread;
    std::list<Connection> connections; // touched by the accept thread, then by stop()

    // Call with the mutex held, and use the pointer only as long as it is held: another thread may
    // drop the record. Null when the record was dropped or cleared.
    PrinterJob* job(int id)
    {
        for (PrinterJob& j : jobs)
            if (j.id == id)
                return &j;
        return nullptr;
    }

    void acceptLoop();
    void serve(int fd, int connectionGeneration);
    void act(int fd, int jobId, std::vector<printersim::Event>& events);
    std::string writePage(const QImage& image);
};

// Each round first brings the port in line with the fault, then joins finished connections, then
// waits briefly for a new one. Only this thread opens or closes the listener while it runs.
void SimulatedPrinter::Impl::acceptLoop()
{
    while (!stopping) {
        bool off = false;
        {
            std::lock_guard lock(mutex);
            off = fault.kind == PrinterFaultKind::Off;
        }
        // Closing the listener makes new connections fail, as with a printer without power. When
        // reopening fails the listener stays at -1, so the next round tries again.
        if (off && listener >= 0) {
            ::close(listener);
            listener = -1;
            listening = false;
        } else if (!off && listener < 0) {
            int bound = 0;
            listener = listenOn(port, bound);
            listening = listener >= 0;
        }
        // Joins ended threads as it goes; otherwise a long run would pile up one finished thread
        // for each job.
        for (auto it = connections.begin(); it != connections.end();) {
            if (*it->done) {
                it->thread.join();
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
        // Without a socket to poll, the sleep keeps this loop from spinning.
        if (listener < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
            continue;
        }
        pollfd ready { listener, POLLIN, 0 };
        if (::poll(&ready, 1, PollMs) <= 0)
            continue;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        auto done = std::make_shared<std::atomic<bool>>(false);
        // Taken here and not inside the new thread, so that a switch-off before that thread gets
        // to run still ends this connection.
        const int current = generation;
        connections.push_back({ std::thread([this, fd, current, done] {
                                   serve(fd, current);
                                   *done = true;
                               }),
            done });
    }
    if (listener >= 0)
        ::close(listener);
    listener = -1;
    listening = false;
}

// One connection is one job. The record is made before the first byte, so even a connection that
// sends nothing shows up as a job.
void SimulatedPrinter::Impl::serve(int fd, int connectionGeneration)
{
    int id = 0;
    {
        std::lock_guard lock(mutex);
        id = nextJob++;
        jobs.push_back(PrinterJob { .id = id });
        if (jobs.size() > MaxJobs)
            jobs.pop_front();
        ++totalJobs;
    }
    // A fresh decoder for each connection keeps settings or half commands of one job out of the
    // next.
    std::unique_ptr<printersim::Decoder> decoding
        = printersim::makeDecoder(options.protocol, decoder);
    std::vector<char> buffer(64 * 1024);
    std::int64_t received = 0;
    // Stays "closed" when the sender finishes, and also when poll or recv fails; the other endings
    // are set where the loop is left.
    std::string end = "closed";
    bool narrowed = false;
    while (true) {
        if (stopping) {
            end = "stopped";
            break;
        }
        if (generation != connectionGeneration) {
            end = "off";
            break;
        }
        // A copy for this round, so the mutex is not held while waiting for data and a fault set
        // in mid-job acts from the next round.
        PrinterFault current;
        {
            std::lock_guard lock(mutex);
            current = fault;
        }
        // Keeps the connection open but reads nothing, so the sender stalls once the buffers are
        // full. The checks for stopping and switching off come first and still end a hung
        // connection.
        if (current.kind == PrinterFaultKind::Hung) {
            std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
            continue;
        }
        std::size_t want = buffer.size();
        if (current.kind == PrinterFaultKind::Slow) {
            if (!narrowed) { // a small receive buffer, so that the sender feels the slowness
                const int size = 2048;
                ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
                narrowed = true;
            }
            // A fault set directly has not passed the JSON range checks. A chunk of 0 would make
            // recv return 0, which reads as the sender closing; 65536 is the size of the buffer.
            want = static_cast<std::size_t>(std::clamp(current.chunkBytes, 1, 65536));
        }
        // Reads no further than the limit: with afterBytes 1000 and 900 received, at most 100 more
        // are taken. The first check also covers a limit of 0 and a fault set after more than that
        // had already arrived.
        if (current.kind == PrinterFaultKind::Drop) {
            if (received >= current.afterBytes) {
                end = "dropped";
                break;
            }
            want = static_cast<std::size_t>(std::min<std::int64_t>(
                static_cast<std::int64_t>(want), current.afterBytes - received));
        }
        pollfd readable { fd, POLLIN, 0 };
        const int polled = ::poll(&readable, 1, PollMs);
        if (polled < 0 && errno != EINTR)
            break;
        if (polled <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer.data(), want, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        received += n;
        {
            // Updated with each read, so a job still running shows its progress.
            std::lock_guard lock(mutex);
            if (PrinterJob* j = job(id))
                j->bytes = received;
        }
        std::vector<printersim::Event> events
            = decoding->feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        act(fd, id, events);
        // Drops as soon as the limit is reached, after the bytes up to it have taken effect,
        // rather than waiting for the next round.
        if (current.kind == PrinterFaultKind::Drop && received >= current.afterBytes) {
            end = "dropped";
            break;
        }
        // One chunk and then a pause: chunkBytes 100 with delayMs 50 gives at most about 2000
        // bytes a second.
        if (current.kind == PrinterFaultKind::Slow)
            pause(current.delayMs, stopping);
    }
    std::vector<printersim::Event> rest = decoding->finish();
    if (end == "closed") {
        act(fd, id, rest); // a page printed but not cut comes out as it is
    } else {
        // The connection ended inside the job: what came of the last page is not handed out.
        const bool unfinished
            = std::any_of(rest.begin(), rest.end(), [](const printersim::Event& e) {
                  return std::holds_alternative<printersim::PageEvent>(e);
              });
        std::lock_guard lock(mutex);
        if (PrinterJob* j = job(id))
            j->unfinishedPage = unfinished;
    }
    {
        // Written after everything else in the record and before the socket closes, so a client
        // that sees the close finds the job complete.
        std::lock_guard lock(mutex);
        if (PrinterJob* j = job(id))
            j->end = end;
    }
    ::close(fd);
}

// Turns decoded events into answers on the socket and entries in the job record, in the order they
// came. The fault is read once, so all events of one call meet the same printer state. Call
// without the mutex, since it is taken here and in writePage().
void SimulatedPrinter::Impl::act(int fd, int jobId, std::vector<printersim::Event>& events)
{
    using namespace printersim;
    PrinterFault current;
    {
        std::lock_guard lock(mutex);
        current = fault;
    }
    const Condition condition = conditionOf(current.kind);
    const bool printing = prints(condition);
    const bool answering = current.kind != PrinterFaultKind::NoStatus;
    for (Event& event : events) {
        if (auto* page = std::get_if<PageEvent>(&event)) {
            // Written before the lock is taken: writePage() locks the same non-recursive mutex
            // itself, and saving a PNG would hold up the other threads.
            const std::string file = printing ? writePage(page->image) : std::string();
            std::lock_guard lock(mutex);
            PrinterJob* j = job(jobId);
            // Totals and images are kept even when the job record is already gone. A page that
            // cannot print leaves no file and no image, only a count and the reason in the record.
            if (printing) {
                ++totalPages;
                pages.push_back(page->image);
                if (pages.size() > MaxPages)
                    pages.pop_front();
            }
            if (!j)
                continue;
            if (printing) {
                keepEntry(*j, j->pages,
                    PrintedPage { file, page->image.width(), page->image.height(), page->copies });
            } else {
                ++j->withheldPages;
                j->withheldBecause = faultName(current.kind);
            }
            continue;
        }
        // Stays empty under NoStatus: nothing is sent, but the request is still recorded with an
        // empty answer.
        std::string answer;
        if (auto* status = std::get_if<StatusRequestEvent>(&event)) {
            if (answering)
                answer = statusAnswer(status->query, condition);
            sendAll(fd, answer);
        }
        const auto* processId = std::get_if<ProcessIdEvent>(&event);
        // Answered once every byte before it has been printed: a printer that cannot print
        // does not answer it.
        const bool idAnswered = processId && answering && printing;
        if (idAnswered)
            sendAll(fd, processIdAnswer(processId->id));

        // Locked only after the sends, which may block on a slow client. A client can therefore
        // have its answer a moment before the record shows it.
        std::lock_guard lock(mutex);
        PrinterJob* j = job(jobId);
        // Status requests, cuts and drawer kicks come first because their totals count without a
        // record as well; the branches after the null check may use the record freely.
        if (auto* status = std::get_if<StatusRequestEvent>(&event)) {
            ++totalStatus;
            if (j)
                keepEntry(*j, j->statusRequests,
                    StatusAnswerRecord { statusQueryName(status->query), hex(answer) });
        } else if (auto* cut = std::get_if<CutEvent>(&event)) {
            if (printing)
                ++totalCuts;
            if (j && printing)
                keepEntry(
                    *j, j->cuts, std::string(cut->kind == CutKind::Full ? "full" : "partial"));
            else if (j)
                ++j->withheldCuts;
        } else if (auto* kick = std::get_if<DrawerKickEvent>(&event)) {
            if (printing)
                ++totalDrawerKicks;
            if (j && printing)
                keepEntry(*j, j->drawerKicks, *kick);
            else if (j)
                ++j->withheldDrawerKicks;
        } else if (!j) {
            continue;
        } else if (processId) {
            keepEntry(*j, j->processIds, ProcessIdRecord { processId->id, idAnswered });
        } else if (auto* text = std::get_if<TextEvent>(&event)) {
            keepEntry(*j, j->text, text->text);
        } else if (auto* barcode = std::get_if<BarcodeEvent>(&event)) {
            keepEntry(*j, j->barcodes, *barcode);
        } else if (auto* unknown = std::get_if<UnknownEvent>(&event)) {
            keepEntry(*j, j->unknown, unknown->what);
        }
        // Names the fault that held back the cut or the kick; a later fault in the same job
        // replaces the reason.
        if (j && !printing
            && (std::holds_alternative<CutEvent>(event)
                || std::holds_alternative<DrawerKickEvent>(event)))
            j->withheldBecause = faultName(current.kind);
    }
}

// Returns the file name without its folder, or an empty string when no folder is set or saving
// fails; the page is recorded either way. Must be called without the mutex.
std::string SimulatedPrinter::Impl::writePage(const QImage& image)
{
    if (options.folder.empty())
        return {};
    int number = 0;
    {
        // The number is taken under the lock so that two connections cannot write to the same
        // file. It is used up even if saving then fails.
        std::lock_guard lock(mutex);
        number = nextPage++;
    }
    char name[64];
    // Four digits at least: page 12 becomes 0012 and page 12345 keeps five digits, which
    // highestPageNumber() reads back as well.
    std::snprintf(name, sizeof name, "%04d-%s.png", number,
        printersim::protocolName(options.protocol).c_str());
    const fs::path path = fs::path(options.folder) / name;
    if (!image.save(QString::fromStdString(path.string()), "PNG"))
        return {};
    return name;
}

namespace {

// Qt makes its image-format plugins on the thread that first writes an image and destroys them at
// the program's exit. Made on a connection's thread, which has ended by then, their teardown read
// freed memory (a "corrupted double-linked list" abort at exit); written once on the thread that
// starts the printers, they belong to a thread that outlives them.
void loadImageWriters()
{
    // Several printers in one process share this single call.
    static std::once_flag once;
    std::call_once(once, [] {
        QBuffer buffer;
        (void)QImage(1, 1, QImage::Format_Mono).save(&buffer, "PNG");
    });
}

} // namespace

// Fills in the defaults but opens nothing; that is left to start(). A width of 0 or less becomes
// 576 dots for EscPos and 832 for the other protocols.
SimulatedPrinter::SimulatedPrinter(PrinterOptions options)
    : m_impl(std::make_unique<Impl>())
{
    const bool labels = options.protocol != printersim::Protocol::EscPos;
    if (options.dots <= 0)
        options.dots = labels ? 832 : 576;
    // Copied before the options are moved away below.
    m_impl->decoder.dots = options.dots;
    m_impl->decoder.dpi = options.dpi;
    m_impl->options = std::move(options);
}

// The threads work on the Impl object, so they must have ended before it is destroyed.
SimulatedPrinter::~SimulatedPrinter()
{
    stop();
}

Result<int> SimulatedPrinter::start(int port)
{
    Impl& impl = *m_impl;
    // A joinable accept thread is the sign of a running printer here, in stop() and in setFault().
    if (impl.acceptThread.joinable())
        return makeError(SandboxError::Running, "the printer is already running", address());
    if (!impl.options.folder.empty()) {
        std::error_code error;
        fs::create_directories(impl.options.folder, error);
        if (error)
            return makeError(
                SandboxError::Folder, "cannot create the printer's folder", impl.options.folder);
        loadImageWriters();
        // No thread runs yet, so the mutex is not needed. With 0012 as the highest page on file
        // the next one is 13.
        impl.nextPage = highestPageNumber(
                            impl.options.folder, printersim::protocolName(impl.options.protocol))
            + 1;
    }
    int bound = 0;
    // Opened here and not in the accept thread, so that the caller gets a bind failure as an error
    // and the port as the result.
    impl.listener = listenOn(port, bound);
    if (impl.listener < 0)
        return makeError(SandboxError::Bind, "cannot listen on 127.0.0.1:" + std::to_string(port),
            "127.0.0.1:" + std::to_string(port));
    impl.port = bound;
    impl.listening = true;
    // Must be cleared before the thread starts: after an earlier stop() it is still set, and the
    // accept loop would end at once.
    impl.stopping = false;
    impl.acceptThread = std::thread([&impl] { impl.acceptLoop(); });
    return bound;
}

// The accept thread goes first: after that no connection is added and the list belongs to this
// thread alone. Does nothing when the printer is not running.
void SimulatedPrinter::stop()
{
    Impl& impl = *m_impl;
    if (!impl.acceptThread.joinable())
        return;
    impl.stopping = true;
    impl.acceptThread.join();
    for (Impl::Connection& c : impl.connections)
        c.thread.join();
    impl.connections.clear();
}

// 0 before the first start; after stop() it still gives the last port.
int SimulatedPrinter::port() const
{
    return m_impl->port;
}

printersim::Protocol SimulatedPrinter::protocol() const
{
    return m_impl->options.protocol;
}

std::string SimulatedPrinter::address() const
{
    return printersim::protocolName(m_impl->options.protocol)
        + "://127.0.0.1:" + std::to_string(m_impl->port);
}

const PrinterOptions& SimulatedPrinter::options() const
{
    return m_impl->options;
}

// Stores the fault and, if the printer runs, waits for the port to follow. On a stopped printer it
// is only stored, and acts after the next start(). An error means the port did not follow in time;
// the fault stays set.
Result<void> SimulatedPrinter::setFault(PrinterFault fault)
{
    Impl& impl = *m_impl;
    const bool off = fault.kind == PrinterFaultKind::Off;
    {
        std::lock_guard lock(impl.mutex);
        // Only the change to Off starts a new generation, under the same lock that stores the
        // fault. Connections accepted earlier see the difference and end as "off".
        if (off && impl.fault.kind != PrinterFaultKind::Off)
            ++impl.generation;
        impl.fault = fault;
    }
    if (!impl.acceptThread.joinable())
        return {};
    // The accept thread closes or opens the port; the change is in place when this returns.
    for (int waited = 0; waited < 2000 && impl.listening == off; waited += 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The port should be open exactly when the fault is not Off, so equal values mean it has not
    // followed within about 2 seconds.
    if (impl.listening == off)
        return makeError(SandboxError::Bind,
            off ? "the port did not close" : "cannot listen on the port again",
            "127.0.0.1:" + std::to_string(impl.port));
    return {};
}

PrinterFault SimulatedPrinter::fault() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->fault;
}

// A copy taken under the lock; jobs still being received are in it with what they have so far.
std::vector<PrinterJob> SimulatedPrinter::jobs() const
{
    std::lock_guard lock(m_impl->mutex);
    return { m_impl->jobs.begin(), m_impl->jobs.end() };
}

std::vector<QImage> SimulatedPrinter::pages() const
{
    std::lock_guard lock(m_impl->mutex);
    return { m_impl->pages.begin(), m_impl->pages.end() };
}

// Leaves the fault and the job and page numbering alone. Connections still open go on without a
// record: their later pages and cuts are counted only in the totals.
void SimulatedPrinter::clearRecord()
{
    std::lock_guard lock(m_impl->mutex);
    Impl& impl = *m_impl;
    impl.jobs.clear();
    impl.pages.clear();
    impl.totalJobs = impl.totalPages = impl.totalCuts = impl.totalDrawerKicks = impl.totalStatus
        = 0;
}

// Holds the mutex throughout, so it must not call jobs(), pages() or fault(), which lock it too;
// address() does not.
Json SimulatedPrinter::toJson() const
{
    const Impl& impl = *m_impl;
    std::lock_guard lock(impl.mutex);
    Json jobs = Json::array();
    for (const PrinterJob& j : impl.jobs)
        jobs.push_back(sandbox::toJson(j));
    return { { "protocol", printersim::protocolName(impl.options.protocol) },
        { "address", address() }, { "port", impl.port }, { "dots", impl.options.dots },
        { "dpi", impl.options.dpi }, { "folder", impl.options.folder },
        { "fault", sandbox::toJson(impl.fault) },
        { "totals",
            { { "jobs", impl.totalJobs }, { "pages", impl.totalPages }, { "cuts", impl.totalCuts },
                { "drawerKicks", impl.totalDrawerKicks },
                { "statusRequests", impl.totalStatus } } },
        { "jobs", jobs } };
}

// Members left out keep the defaults of PrinterFault, and unknown ones are ignored. The numbers
// are checked whatever the kind, so a bad delayMs is refused even for "paper-out".
Result<PrinterFault> printerFaultFromJson(const Json& j)
{
    if (!j.is_object())
        return makeError(SandboxError::Fault, "a printer fault is a JSON object");
    const auto name = j.find("fault");
    if (name == j.end() || !name->is_string() || !faultNames().count(name->get<std::string>()))
        return makeError(SandboxError::Fault, "unknown printer fault", "fault");
    PrinterFault f;
    f.kind = faultNames().at(name->get<std::string>());
    // True when the key is absent or holds an integer in range. The check comes before the
    // conversion, so a large value cannot wrap into the smaller type; 5.0 and "5" are refused
    // because neither is a JSON integer.
    const auto number = [&j](const char* key, long long low, long long high, auto& out) -> bool {
        const auto it = j.find(key);
        if (it == j.end())
            return true;
        if (!it->is_number_integer() || *it < low || *it > high)
            return false;
        out = it->get<std::decay_t<decltype(out)>>();
        return true;
    };
    if (!number("afterBytes", 0, 1LL << 40, f.afterBytes))
        return makeError(SandboxError::Fault, "afterBytes is 0 to 2^40", "afterBytes");
    if (!number("chunkBytes", 1, 65536, f.chunkBytes))
        return makeError(SandboxError::Fault, "chunkBytes is 1 to 65536", "chunkBytes");
    if (!number("delayMs", 0, 10000, f.delayMs))
        return makeError(SandboxError::Fault, "delayMs is 0 to 10000", "delayMs");
    return f;
}

// Writes the numbers only for the kind that uses them; printerFaultFromJson() accepts the result
// and gives the others their defaults.
Json toJson(const PrinterFault& f)
{
    Json j { { "fault", faultName(f.kind) } };
    if (f.kind == PrinterFaultKind::Drop)
        j["afterBytes"] = f.afterBytes;
    if (f.kind == PrinterFaultKind::Slow) {
        j["chunkBytes"] = f.chunkBytes;
        j["delayMs"] = f.delayMs;
    }
    return j;
}

} // namespace tarnvel::sandbox
