#include "core/common/coreerror.h"
#include "core/print/printeraddress.h"
#include "engine/output/rawprint/rawprinter.h"
#include "rendertools.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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
