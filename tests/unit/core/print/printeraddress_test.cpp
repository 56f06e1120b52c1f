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
        PrinterAddress a;
        a.link = RawLinkKind::Serial;
        a.device = "/dev/ttyUSB0";
        a.baud = 115200;
        a.parity = Parity::Even;
        a.flow = FlowControl::RtsCts;
        cases.push_back({ "escpos:/dev/ttyUSB0?baud=115200&parity=even&flow=rtscts", a });
        a.device = "/dev/rfcomm0";
        a.baud = 9600;
        a.parity = Parity::None;
        a.flow = FlowControl::XonXoff;
        cases.push_back({ "escpos:/dev/rfcomm0?flow=xonxoff", a });
        a.device = "/dev/printer-serial"; // another name: serial because line settings are given
        a.flow = FlowControl::None;
        cases.push_back({ "escpos:/dev/printer-serial?baud=9600", a });
    }
    {
        PrinterAddress a;
        a.link = RawLinkKind::Usb;
        a.usbVendor = 0x04b8;
        a.usbProduct = 0x0202;
        a.image = ImageCommand::EscStar;
        a.codePage = 255;
        a.askStatus = false;
        a.drawerPin = 5;
        cases.push_back({ "escpos+usb://04B8:0202?image=escstar&codepage=255&status=0&drawerpin=5", a });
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
        { "escpos://h?dots=0", "dots must be a whole number from 8 to 4096" },
        { "escpos://h?dpi=600", "dpi must be 203 or 300" },
        { "escpos://h?drawer=yes", "drawer must be 0 or 1" },
        { "escpos://h?cut=half", "cut must be full, partial or none" },
        { "escpos://h?pidwait=-1", "pidwait must be" },
        { "escpos://h?colour=red", "unknown setting colour" },
        { "escpos://h?dots", "setting without a value" },
        { "escpos://h?image=bmp", "image must be gsv0, escstar or gsl" },
        { "escpos://h?profile=nosuch", "unknown printer profile nosuch" },
        { "tspl://h?profile=generic80", "unknown printer profile generic80" },
        { "escpos:/dev/ttyS0?baud=9601", "baud must be one of" },
        { "escpos:/dev/ttyS0?parity=mark", "parity must be none, even or odd" },
        { "escpos+usb://04b8", "+usb://VENDOR:PRODUCT" },
        { "escpos+usb://04b8:02g2", "+usb://VENDOR:PRODUCT" },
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

// A profile's fields are the defaults of an address that names it, wherever profile= stands;
// a setting written in the address overrides a field, and writing the address back keeps only
// the overrides, so that it reads back the same.
TEST(PrinterAddress, ProfileFieldsAreDefaultsThatSettingsOverride)
{
    const Result<PrinterAddress> plain = parsePrinterAddress("escpos://h?profile=sprt-58");
    ASSERT_TRUE(plain) << plain.error().text();
    EXPECT_EQ(plain->dots, 384);
    EXPECT_EQ(plain->image, ImageCommand::EscStar);
    EXPECT_EQ(plain->cut, CutMode::None);
    EXPECT_FALSE(plain->askStatus);
    EXPECT_EQ(plain->pidWaitMs, 0);

    // Overrides before and after the profile: the address wins either way.
    for (const char* text : { "escpos://h?image=gsv0&profile=sprt-58&cut=partial&status=1",
             "escpos://h?profile=SPRT-58&image=gsv0&cut=partial&status=1" }) {
        SCOPED_TRACE(text);
        const Result<PrinterAddress> a = parsePrinterAddress(text);
        ASSERT_TRUE(a) << a.error().text();
        EXPECT_EQ(a->image, ImageCommand::GsV0);
        EXPECT_EQ(a->cut, CutMode::Partial);
        EXPECT_TRUE(a->askStatus);
        EXPECT_EQ(a->dots, 384); // from the profile
        const std::string written = formatPrinterAddress(*a);
        EXPECT_EQ(written, "escpos://h?profile=sprt-58&cut=partial&image=gsv0&status=1");
        Result<PrinterAddress> again = parsePrinterAddress(written);
        ASSERT_TRUE(again);
        again->text = a->text;
        EXPECT_EQ(*again, *a);
    }
    // A field set back to the plain default is still an override of the profile's.
    const Result<PrinterAddress> full = parsePrinterAddress("escpos://h?profile=sprt-58&cut=full");
    ASSERT_TRUE(full);
    EXPECT_EQ(formatPrinterAddress(*full), "escpos://h?profile=sprt-58&cut=full");
}

// The head of a raw printer on its roll: the paper centred on the head to whole dots.
TEST(PrinterAddress, PrintHeadLiesCentredOnTheRoll)
{
    const double dot = 25.4 / 203;
    const struct {
        const char* printer;
        double paper;
        double leftMm;
        int dots;
    } cases[] = {
        { "escpos://h", 58, 40 * dot, 384 },
        { "escpos://h", 80, 32 * dot, 576 },
        { "escpos://h?dots=512", 80, 64 * dot, 512 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        const std::optional<PrintHead> head = printHeadOf(c.printer, c.paper);
        ASSERT_TRUE(head);
        EXPECT_NEAR(head->leftMm, c.leftMm, 1e-9);
        EXPECT_EQ(head->dots, c.dots);
        EXPECT_NEAR(head->widthMm, c.dots * dot, 1e-9);
    }
    EXPECT_FALSE(printHeadOf("Default", 58));
    EXPECT_FALSE(printHeadOf("tspl://h", 43.3)); // the label is the raster: its edge is no fault
    EXPECT_FALSE(printHeadOf("escpos://", 58)); // does not read: no head to go by
}

} // namespace
} // namespace tarnvel::print
