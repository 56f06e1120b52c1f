// Raw printer links over POSIX descriptors: TCP sockets, device files, serial lines (termios) and
// USB printers found through sysfs.

#include "engine/output/rawprint/rawlinkplatform.h"

#include "core/common/coreerror.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/sockios.h>
#endif

namespace tarnvel::engine::rawlinks {

namespace {

    using print::RawLink;
    using SteadyClock = std::chrono::steady_clock;

    Error linkError(CoreError code, std::string message, const print::PrinterAddress& address)
    {
        return makeError(code, std::move(message), address.text);
    }

    // The bytes written to the descriptor that its other end has not taken yet: for a TCP
    // socket those not yet acknowledged by the peer, for a terminal those not yet sent down the
    // line. None when the descriptor keeps no such count (a USB printer's device file, whose
    // write returns once the driver took the data).
    std::optional<int> pendingBytes(int fd, bool socket)
    {
        int queued = 0;
#ifdef __linux__
        if (::ioctl(fd, socket ? SIOCOUTQ : TIOCOUTQ, &queued) != 0)
            return std::nullopt;
        return queued;
#else
        (void)fd;
        (void)socket;
        (void)queued;
        return std::nullopt;
#endif
    }

    // A non-blocking file descriptor (socket or device) with every wait bounded.
    class DescriptorLink final : public RawLink {
    public:
        DescriptorLink(int fd, bool socket, bool readable, const print::PrinterAddress& address, int writeMs)
            : m_fd(fd)
            , m_socket(socket)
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
                const ssize_t n = m_socket ? ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                                           : ::write(m_fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno != EAGAIN && errno != EINTR)
                    return broken(std::strerror(errno));
                done += n > 0 ? static_cast<std::size_t>(n) : 0;
            }
            return {};
        }

        // Waits for the count of pending bytes to reach 0, as long as it keeps going down: a
        // printer printing a long receipt slowly is given the time, one that stopped reading
        // fails after the write limit without progress.
        Result<void> flush() override
        {
            std::optional<int> pending = pendingBytes(m_fd, m_socket);
            auto progress = SteadyClock::now();
            int pauseMs = 1;
            while (pending && *pending > 0) {
                pollfd p { m_fd, 0, 0 }; // woken early only by an error or a hang-up
                if (::poll(&p, 1, pauseMs) > 0 && (p.revents & (POLLERR | POLLNVAL)))
                    return broken("the connection broke");
                pauseMs = std::min(pauseMs * 2, 20);
                const std::optional<int> now = pendingBytes(m_fd, m_socket);
                if (!now)
                    return broken(std::strerror(errno));
                if (*now < *pending)
                    progress = SteadyClock::now();
                else if (SteadyClock::now() - progress >= std::chrono::milliseconds(m_writeMs))
                    return broken("the printer did not take the last " + std::to_string(*now) + " bytes");
                pending = now;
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
        // The job is given up: what is still queued for the printer is thrown away on close (a
        // reset instead of an orderly end), so that a printer that wakes up later does not print
        // the rest of a job that will be printed again whole.
        Error broken(std::string message)
        {
            if (m_socket) {
                const linger now { 1, 0 };
                ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
            }
            return linkError(CoreError::LinkBroken, std::move(message), m_address);
        }

        int m_fd;
        bool m_socket;
        bool m_readable;
        print::PrinterAddress m_address;
        int m_writeMs;
    };

} // namespace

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
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(limits.connectMs);
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc < 0 && errno == EINPROGRESS) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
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
            return std::unique_ptr<RawLink>(std::make_unique<DescriptorLink>(fd, true, true, address, limits.writeMs));
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return offline(reason);
}

namespace {

    // False when the device is no serial line.
    bool setSerialLine(int fd, const print::PrinterAddress& address)
    {
        termios tty {};
        if (::tcgetattr(fd, &tty) != 0)
            return false;
        serialLine(tty, address);
        return ::tcsetattr(fd, TCSANOW, &tty) == 0;
    }

    std::string readSmallFile(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        std::string text;
        std::getline(in, text);
        while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        return text;
    }

} // namespace

void serialLine(termios& tty, const print::PrinterAddress& address)
{
    ::cfmakeraw(&tty);
    speed_t speed = B9600;
    switch (address.baud) {
    case 1200: speed = B1200; break;
    case 2400: speed = B2400; break;
    case 4800: speed = B4800; break;
    case 19200: speed = B19200; break;
    case 38400: speed = B38400; break;
    case 57600: speed = B57600; break;
    case 115200: speed = B115200; break;
    case 230400: speed = B230400; break;
    default: speed = B9600; break;
    }
    ::cfsetispeed(&tty, speed);
    ::cfsetospeed(&tty, speed);
    tty.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
    tty.c_cflag |= CS8 | CLOCAL | CREAD;
    if (address.parity != print::Parity::None)
        tty.c_cflag |= PARENB | (address.parity == print::Parity::Odd ? PARODD : 0);
    tty.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (address.flow == print::FlowControl::RtsCts)
        tty.c_cflag |= CRTSCTS;
    else if (address.flow == print::FlowControl::XonXoff)
        tty.c_iflag |= IXON | IXOFF;
    tty.c_cc[VMIN] = 0;
    tty.c_cc[VTIME] = 0;
}

std::optional<std::string> findUsbPrinter(const std::string& sysRoot, int vendor, int product)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path classDir = fs::path(sysRoot) / "class" / "usbmisc";
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(classDir, error))
        if (entry.path().filename().string().starts_with("lp"))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    char wantVendor[8], wantProduct[8];
    std::snprintf(wantVendor, sizeof wantVendor, "%04x", vendor & 0xffff);
    std::snprintf(wantProduct, sizeof wantProduct, "%04x", product & 0xffff);
    for (const std::string& name : names) {
        // lpN/device is the printer's USB interface; the device above it has the ids.
        const fs::path interface = fs::canonical(classDir / name / "device", error);
        if (error)
            continue;
        const fs::path device = interface.parent_path();
        std::string v = readSmallFile(device / "idVendor"), p = readSmallFile(device / "idProduct");
        for (char& c : v)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : p)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (v == wantVendor && p == wantProduct)
            return "/dev/usb/" + name;
    }
    return std::nullopt;
}

Result<std::unique_ptr<RawLink>> openDevice(const print::PrinterAddress& address, const RawLinkLimits& limits)
{
    const bool serial = address.link == print::RawLinkKind::Serial;
    const auto notADevice = [&] {
        return linkError(CoreError::NotADevice, serial ? "not a serial port" : "not a character device", address);
    };
    // Bidirectional where the device allows it (usblp does), so that the status can be read.
    // Without O_CREAT nothing is made where nothing was; a FIFO or a regular file opens, and is
    // refused below before anything is written to it.
    constexpr int Flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    bool readable = true;
    int fd = ::open(address.device.c_str(), O_RDWR | Flags);
    if (fd < 0 && errno != EISDIR) {
        readable = false;
        fd = ::open(address.device.c_str(), O_WRONLY | Flags);
    }
    if (fd < 0) {
        const int openError = errno;
        struct stat named {};
        if (::stat(address.device.c_str(), &named) == 0 && !S_ISCHR(named.st_mode))
            return notADevice();
        // Not "offline": the printer is there, the user may not use it.
        if (openError == EACCES || openError == EPERM)
            return linkError(serial ? CoreError::NoSerialPermission : CoreError::NoPermission, std::strerror(openError),
                address);
        return linkError(CoreError::PrinterOffline, std::strerror(openError), address);
    }
    // Decided on what was opened, not on the name: a link changed in between cannot slip a file in.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode) || (serial && !setSerialLine(fd, address))) {
        ::close(fd);
        return notADevice();
    }
    return std::unique_ptr<RawLink>(std::make_unique<DescriptorLink>(fd, false, readable, address, limits.writeMs));
}

Result<std::unique_ptr<RawLink>> openUsb(const print::PrinterAddress& address, const RawLinkLimits& limits, const std::string& sysRoot)
{
    const std::optional<std::string> device = findUsbPrinter(sysRoot, address.usbVendor, address.usbProduct);
    if (!device)
        return linkError(CoreError::PrinterOffline, "no USB printer with this vendor and product id is plugged in", address);
    print::PrinterAddress found = address;
    found.device = *device;
    found.link = print::RawLinkKind::Device;
    return openDevice(found, limits);
}

} // namespace tarnvel::engine::rawlinks
