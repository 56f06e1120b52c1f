#include "core/print/printeraddress.h"
#include "core/common/coreerror.h"

#include <gtest/gtest.h>

namespace tarnvel::print {
namespace {

// Every form of address and setting reads into the fields the printer side relies on; defaults
// stay where a setting is absent.
TEST(PrinterAddress, ReadsEveryFormAndSetting)
{
    const auto tcp = [](std::string host, int port) {
        PrinterAddress a;
        a.host = std::move(host);
        a.port = port;
        return a;
    };
    struct Case {
        const char* text;
        PrinterAddress expected;
    };
    std::vector<Case> cases;
    cases.push_back({ "escpos://192.168.1.50", tcp("192.168.1.50", 9100) });
    cases.push_back({ "escpos://printer.local:9101", tcp("printer.local", 9101) });
    cases.push_back({ "ESCPOS://[::1]:9200", tcp("::1", 9200) });
    {
        PrinterAddress a;
        a.link = RawLinkKind::Device;
        a.device = "/dev/usb/lp0";
        cases.push_back({ "escpos:/dev/usb/lp0", a });
    }
    {
        PrinterAddress a;
        a.link = RawLinkKind::CupsQueue;
        a.queue = "receipt_raw";
        a.drawer = true;
        cases.push_back({ "escpos+cups://receipt_raw?drawer=1", a });
    }
    {
        PrinterAddress a = tcp("10.0.0.9", 9100);
        a.dots = 384;
        a.dpi = 300;
        a.cut = CutMode::Partial;
        a.pidWaitMs = 500;
        cases.push_back({ "escpos://10.0.0.9?dots=384&dpi=300&cut=partial&pidwait=500", a });
    }
    {
        PrinterAddress a = tcp("label", 9100);
        a.language = RawLanguage::Tspl;
        a.blackMark = true;
        a.density = 8;
        a.speed = 4;
        a.cut = CutMode::None;
        cases.push_back({ "tspl://label?bline=1&density=8&speed=4&cut=none", a });
    }
    {
        PrinterAddress a;
        a.language = RawLanguage::Zpl;
        a.link = RawLinkKind::CupsQueue;
        a.queue = "zebra";
        cases.push_back({ "zpl+cups://zebra", a });
    }
    {
        PrinterAddress a;
        a.language = RawLanguage::Tspl;
        a.link = RawLinkKind::Device;
        a.device = "/dev/usb/lp1";
        cases.push_back({ "tspl:/dev/usb/lp1?dpi=203&", a });
    }
    {
        // The Windows spelling of a raw queue, with the names Windows printers have.
        PrinterAddress a;
        a.link = RawLinkKind::CupsQueue;
        a.queue = "Generic / Text Only";
        cases.push_back({ "escpos+spool://Generic / Text Only", a });
        a.language = RawLanguage::Tspl;
        a.queue = "label_raw";
        cases.push_back({ "TSPL+SPOOL://label_raw", a });
    }
    {
        PrinterAddress a;
        a.link = RawLinkKind::Device;
        a.device = "COM3";
        a.baud = 9600;
        cases.push_back({ "escpos:COM3?baud=9600", a });
        a.device = "lpt1";
        a.baud = 0;
        cases.push_back({ "escpos:lpt1", a });
    }
    {
        PrinterAddress a;
        a.language = RawLanguage::Zpl;
        a.link = RawLinkKind::Usb;
        a.usbVendor = 0x0a5f;
        a.usbProduct = 0x00D3;
        cases.push_back({ "zpl+usb://0A5F:00d3", a });
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.expected.text = c.text;
        const Result<PrinterAddress> read = parsePrinterAddress(c.text);
        ASSERT_TRUE(read) << read.error().text();
        EXPECT_EQ(*read, c.expected);
        EXPECT_TRUE(isRawPrinterAddress(c.text));
        // What the page setup writes back reads as the same printer.
        const Result<PrinterAddress> again = parsePrinterAddress(formatPrinterAddress(*read));
        ASSERT_TRUE(again) << formatPrinterAddress(*read);
        PrinterAddress same = *again;
        same.text = read->text;
        EXPECT_EQ(same, *read) << formatPrinterAddress(*read);
    }
}

// A bad address fails the job with a message that says what is wrong, never prints with a
// guessed setting.
TEST(PrinterAddress, RefusesBadAddressesSayingWhy)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        { "escpos:", "expected //HOST[:PORT]" },
        { "escpos://", "no host" },
        { "escpos://host:", "empty port" },
        { "escpos://host:70000", "bad port 70000" },
        { "escpos://host:9x", "bad port 9x" },
        { "escpos://ho st", "bad host" },
        { "escpos:lp0", "expected //HOST[:PORT]" },
        { "escpos+cups://", "+cups://QUEUE" },
        { "escpos+cups:queue", "+cups://QUEUE" },
        { "escpos+cups://a b", "bad queue name" },
        { "escpos+spool://", "+spool://QUEUE" },
        { "escpos+spool://tab\there", "bad queue name" },
        { "escpos+usb://0416", "+usb://VID:PID" },
        { "escpos+usb://416:5011", "+usb://VID:PID" },
        { "escpos+usb://04g6:5011", "+usb://VID:PID" },
        { "escpos:COM0", "expected //HOST[:PORT]" },
        { "escpos:COM257", "expected //HOST[:PORT]" },
        { "escpos:LPT10", "expected //HOST[:PORT]" },
        { "escpos:COM3?baud=12", "baud must be a whole number" },
        { "escpos://h?dots=0", "dots must be a whole number from 8 to 4096" },
        { "escpos://h?dpi=600", "dpi must be 203 or 300" },
        { "escpos://h?drawer=yes", "drawer must be 0 or 1" },
        { "escpos://h?cut=half", "cut must be full, partial or none" },
        { "escpos://h?pidwait=-1", "pidwait must be" },
        { "escpos://h?colour=red", "unknown setting colour" },
        { "escpos://h?dots", "setting without a value" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<PrinterAddress> read = parsePrinterAddress(c.text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, CoreError::BadPrinterAddress);
        EXPECT_NE(read.error().message.find(c.message), std::string::npos) << read.error().message;
        EXPECT_EQ(read.error().where, c.text);
    }
}

// Queue names and "Default" keep going to the system's spooler.
TEST(PrinterAddress, SystemQueuesAreNotRawAddresses)
{
    for (const char* name : { "Default", "", "HP_LaserJet", "escpos", "tsplabel", "ipp://host/printers/x", "zplx://h" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(isRawPrinterAddress(name));
    }
}

// The printable width follows the roll unless the address gives it; labels use the page.
TEST(PrinterAddress, PrintableWidthFromRollOrAddress)
{
    PrinterAddress receipt;
    EXPECT_EQ(printableDots(receipt, 80), 576);
    EXPECT_EQ(printableDots(receipt, 58), 384);
    receipt.dots = 512;
    EXPECT_EQ(printableDots(receipt, 80), 512);
    PrinterAddress label;
    label.language = RawLanguage::Tspl;
    EXPECT_EQ(printableDots(label, 40), 320);
    label.dpi = 300;
    EXPECT_EQ(printableDots(label, 40), 472);
}

} // namespace
} // namespace tarnvel::print
