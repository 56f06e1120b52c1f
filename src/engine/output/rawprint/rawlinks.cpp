#include "engine/output/rawprint/rawlinks.h"

#include "core/common/coreerror.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef TARNVEL_PRINT_CUPS
#include <cups/cups.h>
#endif

namespace tarnvel::engine {

namespace {

    using print::RawLink;

    Error linkError(CoreError code, std::string message, const print::PrinterAddress& address)
    {
        return makeError(code, std::move(message), address.text);
    }

#ifndef _WIN32
    // A non-blocking file descriptor (socket or device) with every wait bounded.
    class DescriptorLink final : public RawLink {
    public:
        DescriptorLink(int fd, bool readable, const print::PrinterAddress& address, int writeMs)
            : m_fd(fd)
            , m_readable(readable)
            , m_address(address)
            , m_writeMs(writeMs)
        {
        }
        ~DescriptorLink() override { ::close(m_fd); }

        Result<void> write(std::string_view bytes) override
        {
            std::size_t done = 0;
            while (done < bytes.size()) {
                pollfd p { m_fd, POLLOUT, 0 };
                const int ready = ::poll(&p, 1, m_writeMs);
                if (ready < 0 && errno == EINTR)
                    continue;
                if (ready == 0)
                    return broken("the printer stopped taking data");
                if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
                    return broken("the connection broke");
                const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
                if (n < 0 && errno == ENOTSOCK) {
                    const ssize_t w = ::write(m_fd, bytes.data() + done, bytes.size() - done);
                    if (w < 0 && errno != EAGAIN && errno != EINTR)
                        return broken(std::strerror(errno));
                    done += w > 0 ? static_cast<std::size_t>(w) : 0;
                    continue;
                }
                if (n < 0 && errno != EAGAIN && errno != EINTR)
                    return broken(std::strerror(errno));
                done += n > 0 ? static_cast<std::size_t>(n) : 0;
            }
            return {};
        }

        Result<std::string> read(int timeoutMs) override
        {
            if (!m_readable)
                return std::string();
            pollfd p { m_fd, POLLIN, 0 };
            int ready;
            do {
                ready = ::poll(&p, 1, timeoutMs);
            } while (ready < 0 && errno == EINTR);
            if (ready <= 0)
                return std::string();
            char buffer[512];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n == 0)
                return broken("the printer closed the connection");
            if (n < 0)
                return errno == EAGAIN ? Result<std::string>(std::string()) : Result<std::string>(broken(std::strerror(errno)));
            return std::string(buffer, static_cast<std::size_t>(n));
        }

        bool answers() const override { return m_readable; }

    private:
        Error broken(std::string message) const
        {
            return linkError(CoreError::LinkBroken, std::move(message), m_address);
        }

        int m_fd;
        bool m_readable;
        print::PrinterAddress m_address;
        int m_writeMs;
    };

    Result<std::unique_ptr<RawLink>> openTcp(const print::PrinterAddress& address, const RawLinkLimits& limits)
    {
        const auto offline = [&](std::string message) {
            return linkError(CoreError::PrinterOffline, std::move(message), address);
        };
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const std::string port = std::to_string(address.port);
        if (const int rc = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); rc != 0)
            return offline(std::string("host not found: ") + ::gai_strerror(rc));
        std::string reason = "connection refused";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.connectMs);
        for (addrinfo* a = found; a; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0)
                continue;
            int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
            if (rc < 0 && errno == EINPROGRESS) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                pollfd p { fd, POLLOUT, 0 };
                rc = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
                if (rc == 0) {
                    reason = "no answer within " + std::to_string(limits.connectMs) + " ms";
                    ::close(fd);
                    continue;
                }
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
                rc = error == 0 ? 0 : -1;
                if (error != 0)
                    reason = std::strerror(error);
            } else if (rc < 0) {
                reason = std::strerror(errno);
            }
            if (rc == 0) {
                ::freeaddrinfo(found);
                return std::unique_ptr<RawLink>(std::make_unique<DescriptorLink>(fd, true, address, limits.writeMs));
            }
            ::close(fd);
        }
        ::freeaddrinfo(found);
        return offline(reason);
    }

    Result<std::unique_ptr<RawLink>> openDevice(const print::PrinterAddress& address, const RawLinkLimits& limits)
    {
        // Bidirectional where the device allows it (usblp does), so that the status can be read.
        bool readable = true;
        int fd = ::open(address.device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            readable = false;
            fd = ::open(address.device.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        }
        if (fd < 0)
            return linkError(CoreError::PrinterOffline, std::strerror(errno), address);
        return std::unique_ptr<RawLink>(std::make_unique<DescriptorLink>(fd, readable, address, limits.writeMs));
    }
#endif

#ifdef TARNVEL_PRINT_CUPS
    // A raw job on a CUPS queue: created when the link opens, its document streamed as written,
    // submitted on close; a job that is given up is cancelled. The spooler cannot pass the
    // printer's answers back, so the printer counts as answering none.
    class CupsRawLink final : public RawLink {
    public:
        CupsRawLink(const print::PrinterAddress& address, int job)
            : m_address(address)
            , m_job(job)
        {
        }
        ~CupsRawLink() override
        {
            if (m_job > 0 && !m_closed) {
                (void)cupsFinishDocument(CUPS_HTTP_DEFAULT, m_address.queue.c_str());
                cupsCancelJob2(CUPS_HTTP_DEFAULT, m_address.queue.c_str(), m_job, 0);
            }
        }

        Result<void> write(std::string_view bytes) override
        {
            if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
                return linkError(CoreError::SpoolFailed, lastMessage(), m_address);
            return {};
        }
        Result<std::string> read(int) override { return std::string(); }
        bool answers() const override { return false; }
        Result<void> close() override
        {
            m_closed = true;
            if (cupsFinishDocument(CUPS_HTTP_DEFAULT, m_address.queue.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
                Error error = linkError(CoreError::SpoolFailed, lastMessage(), m_address);
                cupsCancelJob2(CUPS_HTTP_DEFAULT, m_address.queue.c_str(), m_job, 0);
                return error;
            }
            return {};
        }

        static std::string lastMessage()
        {
            const char* message = cupsLastErrorString();
            return message && *message ? message : "unknown error";
        }

    private:
        print::PrinterAddress m_address;
        int m_job;
        bool m_closed = false;
    };

    Result<std::unique_ptr<RawLink>> openCups(const print::PrinterAddress& address, const std::string& jobName)
    {
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, address.queue.c_str(), nullptr);
        if (!dest)
            return linkError(CoreError::PrinterMissing, "printer not found", address);
        cupsFreeDests(1, dest);
        const std::string title = jobName.empty() ? std::string("Tarnvel") : jobName;
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, address.queue.c_str(), title.c_str(), 0, nullptr);
        if (job <= 0) {
            const CoreError code = cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS ? CoreError::PrinterRejects
                                                                                                  : CoreError::SpoolFailed;
            return linkError(code, CupsRawLink::lastMessage(), address);
        }
        auto link = std::make_unique<CupsRawLink>(address, job);
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, address.queue.c_str(), job, title.c_str(), CUPS_FORMAT_RAW, 1)
            != HTTP_STATUS_CONTINUE)
            return linkError(CoreError::SpoolFailed, CupsRawLink::lastMessage(), address);
        return std::unique_ptr<RawLink>(std::move(link));
    }
#endif

} // namespace

Result<std::unique_ptr<print::RawLink>> openRawLink(const print::PrinterAddress& address, const std::string& jobName,
    const RawLinkLimits& limits)
{
    switch (address.link) {
    case print::RawLinkKind::CupsQueue:
#ifdef TARNVEL_PRINT_CUPS
        return openCups(address, jobName);
#else
        break;
#endif
    case print::RawLinkKind::Tcp:
#ifndef _WIN32
        return openTcp(address, limits);
#else
        break;
#endif
    case print::RawLinkKind::Device:
#ifndef _WIN32
        return openDevice(address, limits);
#else
        break;
#endif
    }
    (void)jobName;
    (void)limits;
    return linkError(CoreError::PrinterMissing, "this kind of printer link is not available here", address);
}

} // namespace tarnvel::engine
