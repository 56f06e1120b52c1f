// Raw printer links on Windows: TCP over Winsock, serial and parallel ports, USB printers of the
// usbprint class, and raw jobs on printers installed in Windows (the spooler).

#include "engine/output/rawprint/rawlinkplatform.h"

#include "core/common/coreerror.h"
#include "core/common/widetext_win.h"
#include "engine/output/rawprint/usbprinters.h"
#include "engine/output/spoolerstates.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <mstcpip.h>
#include <setupapi.h>
#include <winspool.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tarnvel::engine::rawlinks {

namespace {

    using print::RawLink;
    using SteadyClock = std::chrono::steady_clock;

    Error linkError(CoreError code, std::string message, const print::PrinterAddress& address)
    {
        return makeError(code, std::move(message), address.text);
    }

    // The system's words for an error code, without the line end it adds.
    std::string systemMessage(DWORD code)
    {
        wchar_t* buffer = nullptr;
        // With ALLOCATE_BUFFER the system allocates the text and stores its address in `buffer`,
        // which is why the pointer's own address is passed and LocalFree is needed below.
        // IGNORE_INSERTS leaves placeholders such as %1 alone, as there are no arguments to fill
        // them.
        const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&buffer), 0,
            nullptr);
        std::string text = n ? utf8OfWide(buffer) : std::string();
        if (buffer)
            ::LocalFree(buffer);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
            text.pop_back();
        // Code 5 gives "Access is denied (5)", its full stop and line end trimmed above. A code
        // without an English system text gives "Windows error 5" in the same case, so the number
        // is kept either way.
        return text.empty() ? "Windows error " + std::to_string(code) : text + " (" + std::to_string(code) + ")";
    }

    bool winsockReady()
    {
        // Started once per process, on the first TCP link; the static's initialisation is guarded
        // by the language when two threads arrive together. A failure is remembered too and not
        // tried again. There is no matching WSACleanup, so Winsock stays loaded for later links.
        static const bool ready = [] {
            WSADATA data;
            return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
        }();
        return ready;
    }

    // Waits for the count of bytes the printer has not taken yet to reach 0 as long as it keeps
    // going down (a slow printer printing a long receipt is given the time); fails after
    // `limitMs` without progress. `pending` returns none when the count cannot be had.
    template<typename Pending, typename Broken>
    Result<void> awaitTaken(Pending pending, int limitMs, Broken broken)
    {
        // No count at the first look ends the wait with success, since such a link cannot tell
        // what was taken. A count that was there and then cannot be had is a broken connection
        // instead, reported inside the loop.
        std::optional<std::uint64_t> left = pending();
        auto progress = SteadyClock::now();
        int pauseMs = 1;
        while (left && *left > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            // The pauses run 1, 2, 4, 8, 16 and then 20 ms: a short job is noticed as done almost
            // at once, a long one costs few wake-ups.
            pauseMs = std::min(pauseMs * 2, 20);
            const std::optional<std::uint64_t> now = pending();
            if (!now)
                return broken("the connection broke");
            // Progress is judged against the previous look, not the start. With a limit of 5000
            // ms, a count that drops from 900 to 899 after 4 s earns another full 5 s; one that
            // stays at 899 for that time fails.
            if (*now < *left)
                progress = SteadyClock::now();
            else if (SteadyClock::now() - progress >= std::chrono::milliseconds(limitMs))
                return broken("the printer did not take the last " + std::to_string(*now) + " bytes");
            left = now;
        }
        return {};
    }

    // ---- TCP -------------------------------------------------------------------------------

#ifndef SIO_TCP_INFO
#define SIO_TCP_INFO _WSAIORW(IOC_VENDOR, 39)
#endif

    // TCP_INFO_v0 (Windows 10 1703 and later); declared here as older SDK headers lack it.
    struct TcpInfo0 {
        // The system fills this structure by position, so the order and types of the fields must
        // stay as they are, including those not read here. Only BytesInFlight, BytesOut and
        // BytesRetrans are used, by unacknowledged().
        int State;
        ULONG Mss;
        ULONG64 ConnectionTimeMs;
        BOOLEAN TimestampsEnabled;
        ULONG RttUs;
        ULONG MinRttUs;
        ULONG BytesInFlight;
        ULONG Cwnd;
        ULONG SndWnd;
        ULONG RcvWnd;
        ULONG RcvBuf;
        ULONG64 BytesOut;
        ULONG64 BytesIn;
        ULONG BytesReordered;
        ULONG BytesRetrans;
        ULONG FastRetrans;
        ULONG DupAcksIn;
        ULONG TimeoutEpisodes;
        UCHAR SynRetrans;
    };

    // A connected, non-blocking TCP socket, owned by the link from construction to closesocket.
    // write() adds what the stack accepted to m_written, and flush() compares that total with the
    // stack's own counters, so bytes sent past write() would make the count wrong.
    class SocketLink final : public RawLink {
    public:
        SocketLink(SOCKET s, const print::PrinterAddress& address, int writeMs)
            : m_socket(s)
            , m_address(address)
            , m_writeMs(writeMs)
        {
            // The call is a probe as well as a question: it clears m_countable when the system has
            // no such count. In that case it still returns 0, hence the second test. It has to run
            // before the first write, while the send buffer can still be changed without data in
            // it.
            if (!unacknowledged() || !m_countable) {
                // No count of acknowledged bytes: without a send buffer of its own the socket
                // takes little more than the printer's receive window, so that a printer that
                // stopped reading is felt by the write limit, as with a count.
                const int none = 0;
                ::setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&none), sizeof none);
            }
        }
        ~SocketLink() override { ::closesocket(m_socket); }

        Result<void> write(std::string_view bytes) override
        {
            std::size_t done = 0;
            while (done < bytes.size()) {
                // send takes an int length, so a large job has to be cut up; 64 KiB at a time also
                // keeps the pointer and m_written moving in step with what was really accepted.
                const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - done, 64 * 1024));
                // Sending comes first and waiting only after WSAEWOULDBLOCK, so a job that fits
                // the buffer never polls. send may accept less than the chunk; the loop then goes
                // on from the first byte not accepted.
                const int n = ::send(m_socket, bytes.data() + done, chunk, 0);
                if (n > 0) {
                    done += static_cast<std::size_t>(n);
                    m_written += static_cast<std::uint64_t>(n);
                    continue;
                }
                if (::WSAGetLastError() != WSAEWOULDBLOCK)
                    return broken(systemMessage(static_cast<DWORD>(::WSAGetLastError())));
                WSAPOLLFD p { m_socket, POLLWRNORM, 0 };
                // The limit starts anew with each wait, so it bounds the time without progress and
                // not the whole write: a job may take minutes as long as the printer keeps making
                // room.
                const int ready = ::WSAPoll(&p, 1, m_writeMs);
                if (ready == 0)
                    return broken("the printer stopped taking data");
                if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
                    return broken("the connection broke");
            }
            return {};
        }

        // Every byte the peer acknowledged, by the stack's own count (SIO_TCP_INFO): the bytes
        // written that were not yet sent, plus those in flight. Where the system keeps no such
        // count (before Windows 10 1703, and Wine), the link cannot tell, like a device without
        // a count: there the printer's answers after the data are the proof.
        Result<void> flush() override
        {
            // Both callables borrow `this`, which is sound because awaitTaken has finished with
            // them when it returns. Failure goes through broken(), so a printer that stalls during
            // the flush also gets the connection reset.
            return awaitTaken([this] { return unacknowledged(); }, m_writeMs,
                [this](std::string message) { return broken(std::move(message)); });
        }

        Result<std::string> read(int timeoutMs) override
        {
            WSAPOLLFD p { m_socket, POLLRDNORM, 0 };
            const int ready = ::WSAPoll(&p, 1, timeoutMs);
            // An empty string means that nothing came within the time, and is no error: a silent
            // printer must not fail the job here.
            if (ready <= 0)
                return std::string();
            char buffer[512];
            const int n = ::recv(m_socket, buffer, sizeof buffer, 0);
            // A readable socket that yields 0 bytes is the peer's orderly end, which differs from
            // silence and is therefore an error. At most 512 bytes are returned; a longer answer
            // is left for the next read.
            if (n == 0)
                return broken("the printer closed the connection");
            if (n < 0) {
                const int error = ::WSAGetLastError();
                if (error == WSAEWOULDBLOCK)
                    return std::string();
                return broken(systemMessage(static_cast<DWORD>(error)));
            }
            return std::string(buffer, static_cast<std::size_t>(n));
        }

    private:
        std::optional<std::uint64_t> unacknowledged()
        {
            // Without a count, 0 is still right as long as nothing was written; after that the
            // answer is none, and flush() takes it as "cannot tell".
            if (!m_countable)
                return m_written == 0 ? std::optional<std::uint64_t>(0) : std::nullopt;
            DWORD version = 0;
            TcpInfo0 info {};
            DWORD size = 0;
            if (::WSAIoctl(m_socket, SIO_TCP_INFO, &version, sizeof version, &info, sizeof info, &size, nullptr, nullptr)
                != 0) {
                const int error = ::WSAGetLastError();
                // These errors say that the system does not know the request, so it is not tried
                // again. Any other failure leaves m_countable set and returns none, since it
                // concerns this connection and not the system.
                if (error == WSAEOPNOTSUPP || error == WSAEINVAL || error == WSAENOPROTOOPT) {
                    m_countable = false; // no count here: the link cannot tell
                    return std::optional<std::uint64_t>(0);
                }
                return std::nullopt;
            }
            // BytesOut counts retransmitted bytes again.
            const std::uint64_t sent = info.BytesOut >= info.BytesRetrans ? info.BytesOut - info.BytesRetrans : 0;
            // Bytes still in the send buffer plus those sent but not acknowledged. With 1000
            // written, BytesOut 900 and BytesRetrans 100, 800 distinct bytes went out and 200 are
            // unsent; with 300 in flight the result is 500. Both subtractions are clamped at 0, as
            // the unsigned values would otherwise wrap to a huge count.
            const std::uint64_t unsent = m_written > sent ? m_written - sent : 0;
            return unsent + info.BytesInFlight;
        }

        // The job is given up: a reset instead of an orderly end throws away what is still
        // queued, so that a printer that wakes up later does not print the rest of a job that
        // will be printed again whole.
        Error broken(std::string message)
        {
            // Lingering switched on with a time of 0 makes the later closesocket send a reset. The
            // option only prepares this; the connection ends when the link is destroyed.
            const linger now { 1, 0 };
            ::setsockopt(m_socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&now), sizeof now);
            return linkError(CoreError::LinkBroken, std::move(message), m_address);
        }

        SOCKET m_socket;
        print::PrinterAddress m_address;
        int m_writeMs;
        std::uint64_t m_written = 0;
        bool m_countable = true;
    };

    // ---- Handles: serial and parallel ports, USB printers ----------------------------------

    struct Handle {
        // INVALID_HANDLE_VALUE, not null, stands for "nothing to close", in keeping with what
        // CreateFileW returns on failure.
        HANDLE h = INVALID_HANDLE_VALUE;
        explicit Handle(HANDLE handle)
            : h(handle)
        {
        }
        ~Handle()
        {
            if (h != INVALID_HANDLE_VALUE)
                ::CloseHandle(h);
        }
        // Copies are forbidden because two owners would close the same handle twice, the second
        // time perhaps one that the system has since given to something else.
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
    };

    Error openFailure(DWORD error, const print::PrinterAddress& address)
    {
        // Ports are opened without sharing, so a second open is refused with one of these codes
        // while another program holds the port. All the cases here are PrinterOffline; only the
        // words tell them apart.
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
            return linkError(CoreError::PrinterOffline, "the port is in use by another program", address);
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return linkError(CoreError::PrinterOffline, "no such port", address);
        return linkError(CoreError::PrinterOffline, systemMessage(error), address);
    }

    // A serial (COM) or parallel (LPT) port, opened without sharing. Every write is bounded by
    // the port's time-outs, in small pieces so that a slow line is not taken for a stopped one.
    class PortLink final : public RawLink {
    public:
        PortLink(HANDLE h, bool serial, const print::PrinterAddress& address, int writeMs)
            : m_handle(h)
            , m_serial(serial)
            , m_address(address)
            , m_writeMs(writeMs)
        {
        }

        Result<void> write(std::string_view bytes) override
        {
            // The time-out covers one WriteFile call, so the piece must fit through the slowest
            // line within it. At 1200 baud with 10 bits on the line per byte, 120 bytes pass in a
            // second and 256 need about 2.1 s, under the default limit of 5 s; 4096 bytes would
            // need 34 s and look like a stopped printer.
            constexpr std::size_t Piece = 256;
            for (std::size_t at = 0; at < bytes.size();) {
                setTimeouts(0);
                const DWORD want = static_cast<DWORD>(std::min(Piece, bytes.size() - at));
                DWORD wrote = 0;
                if (!::WriteFile(m_handle.h, bytes.data() + at, want, &wrote, nullptr))
                    return broken(systemMessage(::GetLastError()));
                // A write that times out still returns success, with the number of bytes that got
                // through. Some bytes are progress and the loop goes on behind them; none at all
                // within the limit means the printer has stopped.
                if (wrote == 0)
                    return broken("the printer stopped taking data");
                at += wrote;
            }
            return {};
        }

        // A serial port's output queue (ClearCommError) drains as the line sends it.
        Result<void> flush() override
        {
            // A parallel port offers no output queue to ask about, so there is nothing to wait for
            // and the flush succeeds at once.
            if (!m_serial)
                return {};
            return awaitTaken(
                [this]() -> std::optional<std::uint64_t> {
                    DWORD errors = 0;
                    COMSTAT stat {};
                    // ClearCommError is used for its COMSTAT; it also clears the port's error
                    // flags, which are not looked at here. A failing call returns none, which
                    // awaitTaken treats as broken once a count had been seen.
                    if (!::ClearCommError(m_handle.h, &errors, &stat))
                        return std::nullopt;
                    return stat.cbOutQue;
                },
                m_writeMs, [this](std::string message) { return broken(std::move(message)); });
        }

        Result<std::string> read(int timeoutMs) override
        {
            if (!m_serial)
                return std::string();
            // The time-outs belong to the port and not to the call, so each read sets its own
            // wait, and write() sets them again before each piece.
            setTimeouts(timeoutMs);
            char buffer[512];
            DWORD got = 0;
            if (!::ReadFile(m_handle.h, buffer, sizeof buffer, &got, nullptr))
                return broken(systemMessage(::GetLastError()));
            // A read that timed out succeeds with `got` at 0 and so gives an empty string, the
            // same as "no answer yet" on the other links.
            return std::string(buffer, got);
        }

        bool answers() const override { return m_serial; }

    private:
        // Reads return as soon as a byte is there, or after `readMs`; writes fail after the
        // write limit without progress.
        void setTimeouts(int readMs)
        {
            COMMTIMEOUTS t {};
            // The driver gives MAXDWORD here a special meaning. With multiplier and constant both
            // 0, a read returns at once with whatever is buffered. With the multiplier at MAXDWORD
            // too, it returns as soon as there is data and otherwise waits up to the constant for
            // a first byte. A negative `readMs` is treated as 0.
            t.ReadIntervalTimeout = MAXDWORD;
            t.ReadTotalTimeoutMultiplier = readMs > 0 ? MAXDWORD : 0;
            t.ReadTotalTimeoutConstant = static_cast<DWORD>(std::max(readMs, 0));
            // The total for one WriteFile call, whatever its size, as the per-byte multiplier
            // stays 0. A limit of 0 would mean no time-out at all to the driver, so m_writeMs must
            // be positive for writes to be bounded.
            t.WriteTotalTimeoutConstant = static_cast<DWORD>(m_writeMs);
            ::SetCommTimeouts(m_handle.h, &t);
        }

        // The output still queued in the driver is discarded and a write in progress aborted, so
        // that the rest of a failed job does not come out when the printer wakes up.
        Error broken(std::string message)
        {
            ::PurgeComm(m_handle.h, PURGE_TXABORT | PURGE_TXCLEAR);
            return linkError(CoreError::LinkBroken, std::move(message), m_address);
        }

        Handle m_handle;
        bool m_serial;
        print::PrinterAddress m_address;
        int m_writeMs;
    };

    // GUID_DEVINTERFACE_USBPRINT.
    const GUID UsbPrintInterface = { 0x28d78fad, 0x5a12, 0x11d1, { 0xae, 0x5b, 0x00, 0x00, 0xf8, 0x03, 0xa8, 0xc2 } };

    // IOCTL_USBPRINT_GET_LPT_STATUS: CTL_CODE(FILE_DEVICE_UNKNOWN, 12, METHOD_BUFFERED, FILE_ANY_ACCESS).
    constexpr DWORD UsbPrintGetLptStatus = CTL_CODE(FILE_DEVICE_UNKNOWN, 12, METHOD_BUFFERED, FILE_ANY_ACCESS);

    // The interface paths of the USB printers plugged in now.
    std::vector<std::string> usbPrinterPaths()
    {
        std::vector<std::string> paths;
        HDEVINFO set = ::SetupDiGetClassDevsW(&UsbPrintInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (set == INVALID_HANDLE_VALUE)
            return paths;
        SP_DEVICE_INTERFACE_DATA item {};
        // The size must be set before the first enumeration call, which otherwise refuses the
        // structure.
        item.cbSize = sizeof item;
        for (DWORD i = 0; ::SetupDiEnumDeviceInterfaces(set, nullptr, &UsbPrintInterface, i, &item); ++i) {
            DWORD size = 0;
            ::SetupDiGetDeviceInterfaceDetailW(set, &item, nullptr, 0, &size, nullptr);
            // The call above only asks for the size and is expected to fail. A size too small for
            // the fixed part means that it gave none, so the entry is skipped and the others are
            // still listed.
            if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
                continue;
            std::vector<std::uint8_t> buffer(size);
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
            // cbSize is the size of the fixed structure, not of the buffer, although the path runs
            // on past the structure's end. The system uses it to recognise the layout and refuses
            // other values.
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
            if (::SetupDiGetDeviceInterfaceDetailW(set, &item, detail, size, nullptr, nullptr))
                paths.push_back(utf8OfWide(detail->DevicePath));
        }
        ::SetupDiDestroyDeviceInfoList(set);
        return paths;
    }

    // A USB printer's device, opened for overlapped I/O so that every wait has a limit.
    class UsbLink final : public RawLink {
    public:
        // A manual-reset event, not signalled at first. The one event serves writes, reads and the
        // status query, each of which resets it before starting, so only one request may be under
        // way on a link at a time.
        UsbLink(HANDLE h, const print::PrinterAddress& address, int writeMs)
            : m_handle(h)
            , m_event(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
            , m_address(address)
            , m_writeMs(writeMs)
        {
        }
        ~UsbLink() override
        {
            // No request can still refer to the event: finish() waits for the end even of those it
            // cancels. The device handle is closed afterwards by its own member.
            if (m_event)
                ::CloseHandle(m_event);
        }

        Result<void> write(std::string_view bytes) override
        {
            constexpr std::size_t Piece = 4096;
            for (std::size_t at = 0; at < bytes.size();) {
                const DWORD want = static_cast<DWORD>(std::min(Piece, bytes.size() - at));
                DWORD done = 0;
                // Each piece gets the full write limit, so the time allowed grows with the job
                // while a stall is noticed within one piece. The cast only satisfies transfer(),
                // which shares its buffer parameter with reads; a write does not change the data.
                if (!transfer(true, const_cast<char*>(bytes.data() + at), want, m_writeMs, done))
                    return broken(m_lastError);
                if (done == 0)
                    return broken("the printer stopped taking data");
                at += done;
            }
            return {};
        }

        Result<std::string> read(int timeoutMs) override
        {
            char buffer[512];
            DWORD done = 0;
            if (!transfer(false, buffer, sizeof buffer, timeoutMs, done))
                return std::string(); // a printer that does not read back says nothing
            return std::string(buffer, done);
        }

        std::optional<print::PrinterCondition> portCondition() override
        {
            std::uint8_t status = 0;
            DWORD got = 0;
            OVERLAPPED o {};
            o.hEvent = m_event;
            ::ResetEvent(m_event);
            // The query may finish at once or be left pending, as the device is opened for
            // overlapped I/O. It has a fixed wait of one second instead of the write limit,
            // because it is a question and not data. `status`, `got` and `o` live on the stack,
            // which finish() allows for.
            BOOL ok = ::DeviceIoControl(m_handle.h, UsbPrintGetLptStatus, nullptr, 0, &status, 1, &got, &o);
            if (!ok && ::GetLastError() == ERROR_IO_PENDING)
                ok = finish(o, 1000, got);
            // A driver that does not answer, or answers with anything but the one byte, gives
            // none: the condition is unknown, which is not the same as a printer in good order.
            if (!ok || got != 1)
                return std::nullopt;
            return usbprint::lptCondition(status);
        }

    private:
        bool transfer(bool out, char* data, DWORD size, int waitMs, DWORD& done)
        {
            // Runs one overlapped read or write and leaves the bytes moved in `done`. The request
            // block is on the stack, so this function must not return while the request is alive;
            // each path either sees it completed, sees it refused, or hands it to finish().
            OVERLAPPED o {};
            o.hEvent = m_event;
            ::ResetEvent(m_event);
            const BOOL started = out ? ::WriteFile(m_handle.h, data, size, &done, &o) : ::ReadFile(m_handle.h, data, size, &done, &o);
            // Even a request that completes at once is asked for its result, because the count
            // written by ReadFile or WriteFile itself is not dependable for overlapped calls.
            if (started)
                return ::GetOverlappedResult(m_handle.h, &o, &done, FALSE) != 0;
            if (::GetLastError() != ERROR_IO_PENDING) {
                m_lastError = systemMessage(::GetLastError());
                return false;
            }
            return finish(o, waitMs, done);
        }

        // Waits for an overlapped request; one still running after `waitMs` is cancelled.
        BOOL finish(OVERLAPPED& o, int waitMs, DWORD& done)
        {
            // Clamping at 0 matters: -1 cast to DWORD would be INFINITE. After a time-out
            // CancelIoEx only asks for the cancel, so GetOverlappedResult then waits for the real
            // end; without that the driver could still write to the request block and buffer after
            // the caller's stack frame is gone.
            if (::WaitForSingleObject(m_event, static_cast<DWORD>(std::max(waitMs, 0))) != WAIT_OBJECT_0) {
                ::CancelIoEx(m_handle.h, &o);
                ::GetOverlappedResult(m_handle.h, &o, &done, TRUE);
                m_lastError = "no answer within " + std::to_string(waitMs) + " ms";
                // What moved before the cancel counts. If a write of 4096 bytes timed out with
                // 1024 taken, this reports success with 1024 and write() goes on from there;
                // calling it a failure would hide that progress. With 0 taken it is a failure.
                return done > 0;
            }
            if (!::GetOverlappedResult(m_handle.h, &o, &done, FALSE)) {
                m_lastError = systemMessage(::GetLastError());
                return FALSE;
            }
            return TRUE;
        }

        Error broken(std::string message) { return linkError(CoreError::LinkBroken, std::move(message), m_address); }

        Handle m_handle;
        HANDLE m_event;
        print::PrinterAddress m_address;
        int m_writeMs;
        std::string m_lastError;
    };

    // ---- The spooler ---------------------------------------------------------------------

    struct PrinterState {
        std::uint32_t status = 0;
        std::uint32_t attributes = 0;
    };

    std::optional<PrinterState> printerState(HANDLE printer)
    {
        // The first call passes no buffer and fails by design, leaving the needed size. The buffer
        // must be larger than PRINTER_INFO_2W itself, as the strings it points to are stored
        // behind it.
        DWORD size = 0;
        ::GetPrinterW(printer, 2, nullptr, 0, &size);
        if (size == 0)
            return std::nullopt;
        std::vector<std::uint8_t> buffer(size);
        if (!::GetPrinterW(printer, 2, buffer.data(), size, &size))
            return std::nullopt;
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        // Only the two numbers are copied out; the structure's pointers lead into `buffer` and die
        // with it.
        return PrinterState { info->Status, info->Attributes };
    }

    // The job's status bits; none when the spooler no longer has it.
    std::optional<std::uint32_t> jobStatus(HANDLE printer, DWORD job)
    {
        // The same two-step query as in printerState. A failure at either step gives none, so a
        // job that vanishes between the two calls is reported as gone too.
        DWORD size = 0;
        ::GetJobW(printer, job, 1, nullptr, 0, &size);
        if (size == 0)
            return std::nullopt;
        std::vector<std::uint8_t> buffer(size);
        if (!::GetJobW(printer, job, 1, buffer.data(), size, &size))
            return std::nullopt;
        return reinterpret_cast<const JOB_INFO_1W*>(buffer.data())->Status;
    }

    Error conditionError(print::PrinterCondition condition, const std::string& detail, const print::PrinterAddress& address)
    {
        // A condition without an error code of its own counts as PrinterOffline. The detail is the
        // spooler's wording and is added in brackets only when there is some.
        const CoreError code = print::conditionErrorCode(condition).value_or(CoreError::PrinterOffline);
        std::string words(print::conditionWords(condition));
        if (!detail.empty())
            words += " (" + detail + ")";
        return linkError(code, std::move(words), address);
    }

    // The caller owns the returned handle and must close it. `error` is set only when null is
    // returned, so it may be read only then.
    HANDLE openPrinter(const print::PrinterAddress& address, Error& error)
    {
        std::wstring name = wideOfUtf8(address.queue);
        HANDLE printer = nullptr;
        // The right to use the printer is enough for printing and for deleting one's own job;
        // asking for administrative access would shut out ordinary users.
        PRINTER_DEFAULTSW defaults { nullptr, nullptr, PRINTER_ACCESS_USE };
        if (!::OpenPrinterW(name.data(), &printer, &defaults)) {
            const DWORD code = ::GetLastError();
            // Both cases are PrinterMissing; an unknown name gets plain words, while other
            // failures keep the system's text and number.
            error = code == ERROR_INVALID_PRINTER_NAME
                ? linkError(CoreError::PrinterMissing, "printer not found", address)
                : linkError(CoreError::PrinterMissing, systemMessage(code), address);
            return nullptr;
        }
        return printer;
    }

    // A raw job: the bytes go to the spooler as they are written; on close the document ends
    // and the job is followed until it printed. A job given up is deleted, so that it does not
    // come out later beside the one printed again.
    class SpoolLink final : public RawLink {
    public:
        SpoolLink(HANDLE printer, DWORD job, const print::PrinterAddress& address, int followMs)
            : m_printer(printer)
            , m_job(job)
            , m_address(address)
            , m_followMs(followMs)
        {
        }
        ~SpoolLink() override
        {
            // Reached when the job was given up before close(), for instance after a failed write.
            // AbortPrinter drops the spooled document, and has to come before ClosePrinter, which
            // ends the handle it needs.
            if (!m_closed) {
                ::EndPagePrinter(m_printer);
                ::AbortPrinter(m_printer);
            }
            ::ClosePrinter(m_printer);
        }

        Result<void> write(std::string_view bytes) override
        {
            std::size_t at = 0;
            while (at < bytes.size()) {
                DWORD wrote = 0;
                const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 64 * 1024));
                // Success with 0 bytes is treated as failure, as the loop would otherwise never
                // end. The job is not removed here: the destructor does that, since m_closed is
                // still false.
                if (!::WritePrinter(m_printer, const_cast<char*>(bytes.data() + at), want, &wrote) || wrote == 0)
                    return linkError(CoreError::SpoolFailed, systemMessage(::GetLastError()), m_address);
                at += wrote;
            }
            return {};
        }
        Result<std::string> read(int) override { return std::string(); }
        bool answers() const override { return false; }

        Result<void> close() override
        {
            // Set before anything can fail, so that the destructor never aborts after close().
            // From here on this method and follow() must delete the job themselves wherever it is
            // given up.
            m_closed = true;
            ::EndPagePrinter(m_printer);
            if (!::EndDocPrinter(m_printer)) {
                // The code is saved first because deleteJob() calls the system again and may
                // replace the last error.
                const DWORD code = ::GetLastError();
                deleteJob();
                return linkError(CoreError::SpoolFailed, systemMessage(code), m_address);
            }
            return follow();
        }

    private:
        Result<void> follow()
        {
            const auto deadline = SteadyClock::now() + std::chrono::milliseconds(m_followMs);
            // The job as the previous pass saw it. When the spooler forgets a job, this is the
            // only evidence of how it ended; it stays empty if the job is already gone at the
            // first look.
            std::optional<spooler::JobView> last;
            int pauseMs = 10;
            for (;;) {
                const std::optional<std::uint32_t> status = jobStatus(m_printer, m_job);
                // An unreadable printer state becomes zeros, so that the job is then judged by its
                // own status bits instead of being failed.
                const PrinterState printer = printerState(m_printer).value_or(PrinterState {});
                if (!status) {
                    // Many queues delete a job as soon as it has printed, so a missing job is not
                    // an error in itself. goneJob() decides from the last view; if it does not say
                    // Printed, a condition noted in that view explains the failure better than the
                    // bare removal.
                    if (spooler::goneJob(last) == spooler::JobState::Printed)
                        return {};
                    return last && last->condition
                        ? conditionError(*last->condition, "the job was removed", m_address)
                        : linkError(CoreError::SpoolFailed, "the job was removed before it printed", m_address);
                }
                const spooler::JobView view = spooler::jobView(*status, printer.status, printer.attributes);
                switch (view.state) {
                case spooler::JobState::Printed:
                    return {};
                case spooler::JobState::Removed:
                    return linkError(CoreError::SpoolFailed, "the job was removed before it printed", m_address);
                case spooler::JobState::Held:
                    // A receipt or label printer that cannot print now: the job is printed again
                    // once it can, so this one must not come out later.
                    deleteJob();
                    // The condition is dereferenced without a test, so jobView() must supply one
                    // whenever it says Held.
                    return conditionError(*view.condition, spooler::statusWords(printer.status, printer.attributes), m_address);
                case spooler::JobState::Waiting:
                    break;
                }
                last = view;
                // Tested after the job was looked at, so even a very short limit allows one full
                // look, and a job that printed just before the deadline still succeeds. The job is
                // deleted before the error is returned, because the caller may then print it
                // again.
                if (SteadyClock::now() >= deadline) {
                    deleteJob();
                    return linkError(CoreError::LinkBroken,
                        "the printer did not print the job within " + std::to_string(m_followMs / 1000) + " s", m_address);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                // The pauses run 10, 20, 40, 80, 160 and then 200 ms, which bounds both the load
                // on the spooler and the delay in noticing the end.
                pauseMs = std::min(pauseMs * 2, 200);
            }
        }

        // The result is not looked at: the callers already have an error to return, and the job
        // may have gone by itself in the meantime.
        void deleteJob() { ::SetJobW(m_printer, m_job, 0, nullptr, JOB_CONTROL_DELETE); }

        HANDLE m_printer;
        DWORD m_job;
        print::PrinterAddress m_address;
        int m_followMs;
        bool m_closed = false;
    };

} // namespace

Result<std::unique_ptr<RawLink>> openTcp(const print::PrinterAddress& address, const RawLinkLimits& limits)
{
    const auto offline = [&](std::string message) {
        return linkError(CoreError::PrinterOffline, std::move(message), address);
    };
    if (!winsockReady())
        return offline("Winsock could not be started");
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    if (const int rc = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); rc != 0)
        return offline("host not found: " + systemMessage(static_cast<DWORD>(rc)));
    std::string reason = "connection refused";
    // One deadline for all the host's addresses together, started after the name lookup. With 3000
    // ms, a first address that stays silent for 2 s leaves 1 s for the next; after the deadline a
    // further address gets a wait of 0, which only accepts a connection already made.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(limits.connectMs);
    for (addrinfo* a = found; a; a = a->ai_next) {
        // The handle is kept from child processes, as a copy held there would keep the connection
        // open after this link closed it.
        SOCKET s = ::WSASocketW(a->ai_family, a->ai_socktype, a->ai_protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
        if (s == INVALID_SOCKET)
            continue;
        // The socket stays non-blocking for its whole life; SocketLink's write() relies on
        // WSAEWOULDBLOCK to start its bounded wait.
        u_long nonBlocking = 1;
        ::ioctlsocket(s, FIONBIO, &nonBlocking);
        bool connected = ::connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0;
        if (!connected && ::WSAGetLastError() == WSAEWOULDBLOCK) {
            // select, not WSAPoll: older Windows 10 never tells WSAPoll of a refused connect.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
            const long ms = static_cast<long>(std::max<long long>(0, left.count()));
            // Seconds and microseconds: 2500 ms becomes 2 s and 500000 µs.
            timeval wait { ms / 1000, (ms % 1000) * 1000 };
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            // Winsock reports a finished connect in the writable set and a failed one in the
            // exception set, so both must be watched or a refusal would pass for silence until the
            // deadline. The first argument is ignored on Windows.
            const int ready = ::select(0, nullptr, &writable, &failed, &wait);
            if (ready == 0) {
                reason = "no answer within " + std::to_string(limits.connectMs) + " ms";
            } else if (ready > 0 && FD_ISSET(s, &writable)) {
                connected = true;
            } else {
                int error = 0;
                int size = sizeof error;
                ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
                reason = error == WSAECONNREFUSED ? "connection refused" : systemMessage(static_cast<DWORD>(error));
            }
        } else if (!connected) {
            const int error = ::WSAGetLastError();
            reason = error == WSAECONNREFUSED ? "connection refused" : systemMessage(static_cast<DWORD>(error));
        }
        if (connected) {
            ::freeaddrinfo(found);
            // The link takes over the socket here; on the other paths the loop closes it itself
            // before trying the next address.
            return std::unique_ptr<RawLink>(std::make_unique<SocketLink>(s, address, limits.writeMs));
        }
        ::closesocket(s);
    }
    ::freeaddrinfo(found);
    // Each failed attempt overwrites `reason`, so the message describes the last address that gave
    // one.
    return offline(reason);
}

Result<std::unique_ptr<RawLink>> openDevice(const print::PrinterAddress& address, const RawLinkLimits& limits)
{
    // Ports by their names (COM3, LPT1); other names, such as a file's, are no printer.
    if (!print::isWindowsPortName(address.device))
        return linkError(CoreError::NotADevice, "not a serial or parallel port (COM1, LPT1)", address);
    // The device prefix is needed for ports from COM10 upwards, which do not open by their bare
    // name, and works for the lower ones as well: COM12 becomes \\.\COM12.
    const std::wstring path = L"\\\\.\\" + wideOfUtf8(address.device);
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return openFailure(::GetLastError(), address);
    if (::GetFileType(h) != FILE_TYPE_CHAR) {
        ::CloseHandle(h);
        return linkError(CoreError::NotADevice, "not a character device", address);
    }
    DCB line {};
    line.DCBlength = sizeof line;
    // Whether the port is serial is found by asking for its line state, which a parallel port
    // cannot give. The result also fills `line` with the port's present settings, so the fields
    // not set below keep their values. A serial port addressed as a plain device keeps its line
    // settings altogether.
    const bool serial = ::GetCommState(h, &line) != 0;
    if (serial && address.link == print::RawLinkKind::Serial) {
        // The line as the address gives it: raw bytes, 8 data bits, one stop bit.
        line.BaudRate = static_cast<DWORD>(address.baud);
        line.ByteSize = 8;
        line.StopBits = ONESTOPBIT;
        line.fBinary = TRUE;
        line.Parity = address.parity == print::Parity::Even ? EVENPARITY
            : address.parity == print::Parity::Odd          ? ODDPARITY
                                                            : NOPARITY;
        line.fParity = address.parity != print::Parity::None;
        const bool rtsCts = address.flow == print::FlowControl::RtsCts;
        const bool xonXoff = address.flow == print::FlowControl::XonXoff;
        // The printer's CTS holds back the output only with RTS/CTS flow control. Otherwise RTS is
        // simply kept on, as is DTR in every case, so that a printer which watches these lines
        // sees a host that is ready.
        line.fOutxCtsFlow = rtsCts;
        line.fRtsControl = rtsCts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
        line.fOutxDsrFlow = FALSE;
        line.fDtrControl = DTR_CONTROL_ENABLE;
        line.fOutX = xonXoff;
        line.fInX = xonXoff;
        line.XonChar = 0x11;
        line.XoffChar = 0x13;
        if (!::SetCommState(h, &line)) {
            // Saved before CloseHandle, which may change the last error.
            const DWORD code = ::GetLastError();
            ::CloseHandle(h);
            return linkError(CoreError::PrinterOffline,
                "the port refused " + std::to_string(address.baud) + " baud: " + systemMessage(code), address);
        }
    } else if (address.link == print::RawLinkKind::Serial) {
        ::CloseHandle(h);
        return linkError(CoreError::NotADevice, "not a serial port", address);
    }
    // Tied to what the port is and not to the address kind, because PortLink reads answers from
    // every serial port.
    if (serial)
        ::PurgeComm(h, PURGE_RXCLEAR); // old answers are not this job's
    return std::unique_ptr<RawLink>(std::make_unique<PortLink>(h, serial, address, limits.writeMs));
}

Result<std::unique_ptr<RawLink>> openUsb(const print::PrinterAddress& address, const RawLinkLimits& limits, const std::string&)
{
    // The list is taken anew at each opening, so a printer moved to another socket is found again
    // by its ids. The unnamed last parameter, the sysfs root, has no use here.
    const std::optional<std::string> path = usbprint::pathOf(usbPrinterPaths(), address.usbVendor, address.usbProduct);
    if (!path)
        return linkError(CoreError::PrinterOffline, "no USB printer with this id is plugged in", address);
    // UsbLink passes a request block with each call, so the handle must be opened with
    // FILE_FLAG_OVERLAPPED. Sharing is allowed, unlike for the ports, so that this handle does not
    // lock out others on the same device.
    HANDLE h = ::CreateFileW(wideOfUtf8(*path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return openFailure(::GetLastError(), address);
    return std::unique_ptr<RawLink>(std::make_unique<UsbLink>(h, address, limits.writeMs));
}

Result<std::unique_ptr<RawLink>> openSpool(
    const print::PrinterAddress& address, const std::string& jobName, const RawLinkLimits& limits)
{
    Error failed;
    HANDLE printer = openPrinter(address, failed);
    if (!printer)
        return failed;
    // OpenPrinter succeeds for a printer that is unplugged or switched to offline use.
    if (const std::optional<PrinterState> state = printerState(printer)) {
        // Looked at before a job exists, so a printer that cannot print leaves nothing behind in
        // the queue. If the state cannot be read, the job is tried anyway.
        if (const std::optional<print::PrinterCondition> condition = spooler::printerCondition(state->status, state->attributes)) {
            ::ClosePrinter(printer);
            return conditionError(*condition, spooler::statusWords(state->status, state->attributes), address);
        }
    }
    std::wstring title = wideOfUtf8(jobName.empty() ? std::string("Tarnvel") : jobName);
    std::wstring datatype = L"RAW";
    // The spooler's structure takes non-const pointers, hence the named strings, which must
    // outlive the call. The null in the middle is the output file: the data goes to the printer's
    // port. RAW tells the spooler to pass the bytes on unchanged.
    DOC_INFO_1W doc { title.data(), nullptr, datatype.data() };
    const DWORD job = ::StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (job == 0) {
        const DWORD code = ::GetLastError();
        ::ClosePrinter(printer);
        return linkError(CoreError::SpoolFailed, systemMessage(code), address);
    }
    // No SpoolLink exists yet to clean up, so on failure the document is aborted and the printer
    // closed by hand, after the error code has been saved.
    if (!::StartPagePrinter(printer)) {
        const DWORD code = ::GetLastError();
        ::AbortPrinter(printer);
        ::ClosePrinter(printer);
        return linkError(CoreError::SpoolFailed, systemMessage(code), address);
    }
    // A receipt prints in seconds; one the printer has not printed after this is given up.
    const int followMs = std::max(limits.writeMs * 3, 5000);
    // The follow time is three write limits but at least 5 s: the default 5000 ms gives 15000 ms,
    // and 1000 ms gives 5000 rather than 3000.
    return std::unique_ptr<RawLink>(std::make_unique<SpoolLink>(printer, job, address, followMs));
}

// Asks for the queue's condition without creating a job. The handle is closed before the answer is
// examined, which is possible because printerState() returns copies.
Result<print::RawStatus> spoolStatus(const print::PrinterAddress& address)
{
    Error failed;
    HANDLE printer = openPrinter(address, failed);
    if (!printer)
        return failed;
    const std::optional<PrinterState> state = printerState(printer);
    ::ClosePrinter(printer);
    // An unreadable state gives a default RawStatus, kept apart from the Ready below, which
    // requires that the state was read and showed no condition.
    if (!state)
        return print::RawStatus {};
    const std::optional<print::PrinterCondition> condition = spooler::printerCondition(state->status, state->attributes);
    return print::RawStatus { condition.value_or(print::PrinterCondition::Ready) };
}

} // namespace tarnvel::engine::rawlinks
