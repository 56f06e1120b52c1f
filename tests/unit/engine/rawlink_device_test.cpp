#include "core/common/coreerror.h"
#include "core/print/printeraddress.h"
#include "engine/output/rawprint/rawlinkplatform.h"
#include "engine/output/rawprint/rawprinter.h"
#include "rendertools.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tarnvel;
using namespace tarnvel::engine;
using namespace tarnvel::engine::testing;

namespace {

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// A device address is written to only when it names a character device: a regular file, a
// symbolic link to one, a directory and a FIFO are refused with the address named, before a
// byte reaches them, in every language. A symbolic link to a device (as /dev/serial/by-id/...
// are) prints.
TEST(RawPrintDevice, OnlyCharacterDevicesAreWrittenTo)
{
    TempFolder folder("tarnvel-rawdevice");
    const std::string profile = folder.file("bashrc");
    const std::string original = "export PATH=/usr/bin\n";
    std::ofstream(profile) << original;
    ASSERT_EQ(::symlink(profile.c_str(), folder.file("to-file").c_str()), 0);
    ASSERT_EQ(::mkdir(folder.file("folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
    for (const char* name : { "bashrc", "to-file", "folder", "fifo" }) {
        for (const char* scheme : { "escpos:", "tspl:", "zpl:" }) {
            const std::string text = scheme + folder.file(name);
            SCOPED_TRACE(text);
            const Result<print::PrinterAddress> address = print::parsePrinterAddress(text);
            ASSERT_TRUE(address) << address.error().text();
            const Result<print::RawStatus> printed = rawTestPrint(*address, { 1000, 300 });
            ASSERT_FALSE(printed);
            EXPECT_EQ(printed.error().code, CoreError::NotADevice);
            EXPECT_EQ(outputFaultText(CoreError::NotADevice, printed.error().where), "打印机地址不是设备: " + text);
        }
    }
    EXPECT_EQ(contents(profile), original);

    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0)
        GTEST_SKIP() << "no pseudo-terminals here";
    const std::string device = ::ptsname(terminal);
    ASSERT_EQ(::symlink(device.c_str(), folder.file("usb-printer-if00").c_str()), 0);
    const Result<print::PrinterAddress> address = print::parsePrinterAddress("escpos:" + folder.file("usb-printer-if00"));
    ASSERT_TRUE(address);
    const Result<print::RawStatus> printed = rawTestPrint(*address, { 1000, 300 });
    ASSERT_TRUE(printed) << printed.error().text();
    std::string received;
    char buffer[4096];
    for (pollfd p { terminal, POLLIN, 0 }; ::poll(&p, 1, 100) > 0;) {
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(terminal);
    EXPECT_NE(received.find("Tarnvel test OK"), std::string::npos);
}

namespace {

// A pseudo-terminal pair: the master end stands for the printer at the far end of the line.
struct PtyPair {
    int master = -1;
    std::string slave;
    PtyPair()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master >= 0 && (::grantpt(master) != 0 || ::unlockpt(master) != 0)) {
            ::close(master);
            master = -1;
        }
        if (master >= 0)
            slave = ::ptsname(master);
    }
    ~PtyPair()
    {
        if (master >= 0)
            ::close(master);
    }
    std::string received() const
    {
        std::string out;
        char buffer[4096];
        for (pollfd p { master, POLLIN, 0 }; ::poll(&p, 1, 100) > 0;) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
};

} // namespace

// A serial printer gets the line the address asks for: the rate and flow control are set on the
// port, and the bytes go raw (a terminal's own newline translation would turn each LF into
// CR LF). A pseudo-terminal keeps no parity, so that is read from the line as it is made. A
// device that is no serial line is refused as not a device.
TEST(RawPrintDevice, ASerialPortIsSetToTheAddresssLine)
{
    PtyPair pty;
    if (pty.master < 0)
        GTEST_SKIP() << "no pseudo-terminals here";
    const struct {
        const char* settings;
        speed_t speed;
        tcflag_t parity;
        bool rtscts;
        bool xonxoff;
    } cases[] = {
        { "?baud=115200&parity=even&flow=rtscts&status=0", B115200, PARENB, true, false },
        { "?baud=9600&parity=odd&flow=xonxoff&status=0", B9600, PARENB | PARODD, false, true },
        { "?baud=19200&status=0", B19200, 0, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const Result<print::PrinterAddress> address = print::parsePrinterAddress("escpos:" + pty.slave + c.settings);
        ASSERT_TRUE(address) << address.error().text();
        ASSERT_EQ(address->link, print::RawLinkKind::Serial);
        const Result<print::RawStatus> printed = rawTestPrint(*address, { 1000, 300 });
        ASSERT_TRUE(printed) << printed.error().text();
        EXPECT_NE(pty.received().find("Tarnvel test OK\n\x1b"), std::string::npos);
        termios line {};
        ASSERT_EQ(::tcgetattr(pty.master, &line), 0);
        EXPECT_EQ(::cfgetospeed(&line), c.speed);
        EXPECT_EQ((line.c_cflag & CRTSCTS) != 0, c.rtscts);
        termios made {};
        rawlinks::serialLine(made, *address);
        EXPECT_EQ(made.c_cflag & (PARENB | PARODD), c.parity);
        EXPECT_EQ((line.c_iflag & IXON) != 0, c.xonxoff);
        EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(line.c_oflag & OPOST, 0u);
    }
    // /dev/null is a character device but no serial line.
    const Result<print::PrinterAddress> null = print::parsePrinterAddress("escpos:/dev/null?baud=9600");
    ASSERT_TRUE(null);
    const Result<print::RawStatus> refused = rawTestPrint(*null, { 1000, 300 });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, CoreError::NotADevice);
}

// A printer device the user may not open says so and what to do, instead of "offline". Run as
// root, the attempt is made by a child process that gave up root.
TEST(RawPrintDevice, ADeviceThatMayNotBeOpenedSaysSo)
{
    PtyPair pty;
    if (pty.master < 0)
        GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_EQ(::chmod(pty.slave.c_str(), 0600), 0);
    const auto attempt = [&](const std::string& text) {
        const Result<print::PrinterAddress> address = print::parsePrinterAddress(text);
        if (!address)
            return std::string("unreadable");
        const Result<print::RawStatus> printed = rawTestPrint(*address, { 1000, 300 });
        if (printed)
            return std::string("printed");
        const std::optional<CoreError> code = printed.error().code.as<CoreError>();
        return code ? outputFaultText(*code, printed.error().where) : printed.error().text();
    };
    const auto asUser = [&](const std::string& text) {
        if (::geteuid() != 0) {
            EXPECT_EQ(::chmod(pty.slave.c_str(), 0), 0);
            return attempt(text);
        }
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return std::string("no pipe");
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            std::string words = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? attempt(text) : "still root";
            (void)!::write(pipeFds[1], words.data(), words.size());
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        std::string words;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            words.append(buffer, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return words;
    };
    const std::string printer = "escpos:" + pty.slave;
    EXPECT_EQ(asUser(printer), "没有权限打开打印机 " + printer + " (把用户加入 lp 组)");
    const std::string serial = printer + "?baud=9600";
    EXPECT_EQ(asUser(serial), "没有权限打开打印机 " + serial + " (把用户加入 dialout 组)");
}

// A USB printer named by its ids is found under sysfs as its printer device wherever it is
// plugged in, and one that is not plugged in is offline.
TEST(RawPrintDevice, AUsbPrinterIsFoundByItsIdsWhereverItIsPluggedIn)
{
    namespace fs = std::filesystem;
    TempFolder sys("tarnvel-sysfs");
    const auto plug = [&](const std::string& lp, const std::string& port, const char* vendor, const char* product) {
        const fs::path device = sys.path / "devices" / "usb1" / port;
        fs::create_directories(device / (port + ":1.0"));
        std::ofstream(device / "idVendor") << vendor << "\n";
        std::ofstream(device / "idProduct") << product << "\n";
        fs::create_directories(sys.path / "class" / "usbmisc" / lp);
        fs::create_symlink(device / (port + ":1.0"), sys.path / "class" / "usbmisc" / lp / "device");
    };
    plug("lp0", "1-1", "0fe6", "811e");
    plug("lp1", "1-2", "04b8", "0202");
    EXPECT_EQ(rawlinks::findUsbPrinter(sys.file(""), 0x04b8, 0x0202), "/dev/usb/lp1");
    EXPECT_EQ(rawlinks::findUsbPrinter(sys.file(""), 0x0fe6, 0x811e), "/dev/usb/lp0");
    // Unplugged and plugged into another port, it comes back under another name.
    fs::remove_all(sys.path / "class" / "usbmisc" / "lp1");
    EXPECT_EQ(rawlinks::findUsbPrinter(sys.file(""), 0x04b8, 0x0202), std::nullopt);
    plug("lp3", "2-4", "04B8", "0202");
    EXPECT_EQ(rawlinks::findUsbPrinter(sys.file(""), 0x04b8, 0x0202), "/dev/usb/lp3");

    const Result<print::PrinterAddress> absent = print::parsePrinterAddress("escpos+usb://1234:5678");
    ASSERT_TRUE(absent);
    const Result<std::unique_ptr<print::RawLink>> link = rawlinks::openUsb(*absent, { 1000, 300 }, sys.file(""));
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error().code, CoreError::PrinterOffline);
    EXPECT_EQ(link.error().where, "escpos+usb://1234:5678");
}
