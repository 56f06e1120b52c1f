/*
 * Checks that page settings survive the page setup dialog and that the dialog builds the right
 * values from its boxes. Most tests open it on given PageSettings, change widgets found by object
 * name, and read settings() back; no window or document is involved. Direct printers are stored as
 * one address string, so those tests compare the complete text, including the order of its
 * options. The last two tests leave the dialog: one sends test prints to responders on local
 * ports, the other checks where new bands go and what they start with.
 */
#include "designer/bandediting.h"
#include "designer/pagesetupdialog.h"
#include "designer/rawprinterbox.h"
#include "tests/support/notonwindows.h"
#include "tests/support/tsplresponder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace tarnvel::designer {
namespace {

    // Finds a widget by type and object name. The failure message gives the name, but EXPECT does
    // not stop the test, so the caller still receives the null pointer.
    template<typename W>
    W* child(const QWidget& parent, const char* name)
    {
        W* widget = parent.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Catches a setting the dialog does not carry through (each of them is changed from its
    // default), a printer this machine lacks being dropped, and a custom size lost on a round trip.
    TEST(PageSetupDialogTest, EverySettingRoundTrips)
    {
        engine::PageSettings page;
        page.paper = "Custom";
        page.widthMm = 241;
        page.heightMm = 93.5;
        page.orientation = engine::Orientation::Landscape;
        page.margins = { 5, 6, 7, 8 };
        page.continuous = true;
        page.columns = 3;
        page.columnGapMm = 2.5;
        // Not in the list of printers handed to the dialog, so it stands for one that is installed
        // on another machine.
        page.printer = "EPSON LQ-630K";
        page.copies = 2;
        page.offsetXMm = -1.5;
        page.offsetYMm = 3;
        PageSetupDialog dialog(page, { QStringLiteral("TarnvelPDF") });
        EXPECT_EQ(dialog.settings(), page);

        // The untouched defaults must come back equal as well, so opening the dialog and pressing
        // OK changes nothing.
        engine::PageSettings unchanged;
        PageSetupDialog plain(unchanged, { QStringLiteral("TarnvelPDF") });
        EXPECT_EQ(plain.settings(), unchanged);
    }

    // Catches a named paper keeping the previous custom sides, sides editable for a named paper,
    // and the printer list missing the system's printers.
    TEST(PageSetupDialogTest, NamedPaperSetsItsSidesAndPrintersAreListed)
    {
        PageSetupDialog dialog(engine::PageSettings {}, { QStringLiteral("TarnvelPDF"), QStringLiteral("Kitchen") });
        auto* paper = child<QComboBox>(dialog, "paper");
        // Chosen by the key stored with the entry, which does not depend on the name shown for it.
        paper->setCurrentIndex(paper->findData(QStringLiteral("241x140")));
        EXPECT_FALSE(child<QDoubleSpinBox>(dialog, "paperWidth")->isEnabled());
        engine::PageSettings chosen = dialog.settings();
        EXPECT_EQ(chosen.paper, "241x140");
        EXPECT_DOUBLE_EQ(chosen.widthMm, 241);
        EXPECT_DOUBLE_EQ(chosen.heightMm, 140);

        // "Custom" is what unlocks the two side boxes; under a named paper they follow the paper.
        paper->setCurrentIndex(paper->findData(QStringLiteral("Custom")));
        ASSERT_TRUE(child<QDoubleSpinBox>(dialog, "paperWidth")->isEnabled());
        child<QDoubleSpinBox>(dialog, "paperWidth")->setValue(100);
        child<QDoubleSpinBox>(dialog, "paperHeight")->setValue(60);
        chosen = dialog.settings();
        EXPECT_EQ(chosen.paper, "Custom");
        EXPECT_DOUBLE_EQ(chosen.widthMm, 100);
        EXPECT_DOUBLE_EQ(chosen.heightMm, 60);

        auto* printer = child<QComboBox>(dialog, "printer");
        // The first entry is the default printer, stored under a key and not under its shown name.
        EXPECT_EQ(printer->itemData(0).toString(), QStringLiteral("Default"));
        ASSERT_GE(printer->findData(QStringLiteral("Kitchen")), 0);
        printer->setCurrentIndex(printer->findData(QStringLiteral("Kitchen")));
        EXPECT_EQ(dialog.settings().printer, "Kitchen");
    }

    // Catches a raw printer's address or one of its settings lost on opening and saving, and
    // the boxes not making the address a template stores.
    TEST(PageSetupDialogTest, RawPrintersRoundTripAndAreBuiltFromTheBoxes)
    {
        // Each address must come back character for character. The three differ in language, in
        // link (network, device file, CUPS queue) and in options, so that each part is read and
        // written again.
        for (const char* address : { "escpos://192.168.1.50?dots=384&drawer=1&cut=partial&pidwait=1000",
                 "tspl:/dev/usb/lp0?dpi=300&bline=1&density=8&speed=4", "zpl+cups://zebra" }) {
            SCOPED_TRACE(address);
            engine::PageSettings page;
            page.printer = address;
            PageSetupDialog dialog(page, { QStringLiteral("TarnvelPDF") });
            EXPECT_EQ(dialog.settings().printer, address);
        }
        PageSetupDialog dialog(engine::PageSettings {}, { QStringLiteral("TarnvelPDF") });
        auto* printer = child<QComboBox>(dialog, "printer");
        // The last entry of the list is the one for a direct printer; choosing it brings the raw
        // boxes into play.
        printer->setCurrentIndex(printer->count() - 1);
        EXPECT_EQ(dialog.settings().printer, "Default"); // nothing filled in yet
        child<QLineEdit>(dialog, "rawTarget")->setText(QStringLiteral("10.0.0.7:9101"));
        child<QCheckBox>(dialog, "rawDrawer")->setChecked(true);
        // The port typed with the host stays in the address, and of the options only the ticked
        // drawer is written, as the others still have their defaults.
        EXPECT_EQ(dialog.settings().printer, "escpos://10.0.0.7:9101?drawer=1");
        auto* language = child<QComboBox>(dialog, "rawLanguage");
        // Changing the language swaps the scheme from escpos to zpl and drops drawer=1, though the
        // box was ticked before.
        language->setCurrentIndex(language->findData(static_cast<int>(print::RawLanguage::Zpl)));
        EXPECT_EQ(dialog.settings().printer, "zpl://10.0.0.7:9101"); // the drawer is a receipt setting
    }

    // A profile fills the box with its model's fields, and what is changed after that is written
    // over them; serial and USB links are built from their boxes; a new direct printer for a
    // label-sized page starts as a label printer.
    TEST(PageSetupDialogTest, ProfilesLinksAndTheLanguageALabelStartsWith)
    {
        // Besides a profile, these carry options that belong to a serial line, such as baud and
        // parity, and values that go beyond the profile; both must be kept next to the profile's
        // name.
        for (const char* address : { "escpos:/dev/ttyUSB0?profile=sprt-58&baud=115200&parity=even&flow=rtscts&image=gsl",
                 "escpos+usb://04b8:0202?profile=epson-tm-t88&cut=full&codepage=255&status=0" }) {
            SCOPED_TRACE(address);
            engine::PageSettings page;
            page.printer = address;
            PageSetupDialog dialog(page, { QStringLiteral("TarnvelPDF") });
            EXPECT_EQ(dialog.settings().printer, address);
        }
        PageSetupDialog dialog(engine::PageSettings {}, { QStringLiteral("TarnvelPDF") });
        auto* printer = child<QComboBox>(dialog, "printer");
        printer->setCurrentIndex(printer->count() - 1);
        child<QLineEdit>(dialog, "rawTarget")->setText(QStringLiteral("10.0.0.7"));
        auto* profile = child<QComboBox>(dialog, "rawProfile");
        profile->setCurrentIndex(profile->findData(QStringLiteral("star-escpos")));
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the test sends it to have the profile fill the boxes.
        emit profile->activated(profile->currentIndex());
        EXPECT_EQ(child<QSpinBox>(dialog, "rawDots")->value(), 576);
        EXPECT_EQ(child<QComboBox>(dialog, "rawImage")->currentData().toInt(), static_cast<int>(print::ImageCommand::GsL));
        // Dots and image command now hold the profile's values and are therefore left out; the
        // profile name alone stands for them.
        EXPECT_EQ(dialog.settings().printer, "escpos://10.0.0.7?profile=star-escpos");
        auto* image = child<QComboBox>(dialog, "rawImage");
        // A value that differs from the profile's is written after it, as image=escstar.
        image->setCurrentIndex(image->findData(static_cast<int>(print::ImageCommand::EscStar)));
        EXPECT_EQ(dialog.settings().printer, "escpos://10.0.0.7?profile=star-escpos&image=escstar");

        auto* link = child<QComboBox>(dialog, "rawLink");
        link->setCurrentIndex(link->findData(static_cast<int>(print::RawLinkKind::Serial)));
        child<QLineEdit>(dialog, "rawTarget")->setText(QStringLiteral("/dev/rfcomm0"));
        auto* baud = child<QComboBox>(dialog, "rawBaud");
        baud->setCurrentIndex(baud->findData(115200));
        EXPECT_EQ(dialog.settings().printer, "escpos:/dev/rfcomm0?profile=star-escpos&baud=115200&image=escstar");
        // On a USB link the baud rate disappears from the address again, although its box was set.
        link->setCurrentIndex(link->findData(static_cast<int>(print::RawLinkKind::Usb)));
        // The vendor and product numbers are hexadecimal and are stored in lower case: 811E
        // becomes 811e.
        child<QLineEdit>(dialog, "rawTarget")->setText(QStringLiteral("0fe6:811E"));
        EXPECT_EQ(dialog.settings().printer, "escpos+usb://0fe6:811e?profile=star-escpos&image=escstar");

        // Page sizes and the language a new direct printer should start with. 40 by 60 and 100 by
        // 150 mm sheets count as labels; an 80 mm continuous roll and an A4 sheet start with
        // ESC/POS.
        const struct {
            double width;
            double height;
            bool continuous;
            print::RawLanguage language;
        } pages[] = {
            { 40, 60, false, print::RawLanguage::Tspl },
            { 100, 150, false, print::RawLanguage::Tspl },
            { 80, 297, true, print::RawLanguage::EscPos },
            { 210, 297, false, print::RawLanguage::EscPos },
        };
        for (const auto& p : pages) {
            SCOPED_TRACE(p.width);
            engine::PageSettings page;
            page.paper = "Custom";
            page.widthMm = p.width;
            page.heightMm = p.height;
            page.continuous = p.continuous;
            PageSetupDialog fresh(page, { QStringLiteral("TarnvelPDF") });
            auto* choice = child<QComboBox>(fresh, "printer");
            // The language is picked when the direct printer is chosen, so a fresh dialog is
            // needed for each page size.
            choice->setCurrentIndex(choice->count() - 1);
            EXPECT_EQ(child<QComboBox>(fresh, "rawLanguage")->currentData().toInt(), static_cast<int>(p.language));
        }
    }

    // The test print reaches the printer and shows its status; a printer that is not there says
    // so in words instead of hanging the dialog.
    TEST(PageSetupDialogTest, TestPrintShowsThePrintersStatus)
    {
        TARNVEL_NOT_ON_WINDOWS("raw printer links are not built for Windows yet");
        testsupport::TsplResponder ready('\x00'), paperOut('\x04');
        int gone;
        {
            // Borrows a port number from a responder that goes out of scope at once, to get an
            // address where no printer answers.
            testsupport::TsplResponder off('\x00');
            gone = off.port;
        }
        RawPrinterBox box;
        child<QComboBox>(box, "rawLanguage")->setCurrentIndex(1); // TSPL
        const struct {
            int port;
            const char* words;
        } cases[] = { { ready.port, "已打印，打印机就绪" }, { paperOut.port, "打印机缺纸" }, { gone, "打印机离线" } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.words);
            child<QLineEdit>(box, "rawTarget")->setText(QStringLiteral("127.0.0.1:%1").arg(c.port));
            // The result is both returned and shown in the label, and the two must say the same.
            EXPECT_EQ(box.testPrint().toStdString(), c.words);
            EXPECT_EQ(child<QLabel>(box, "rawTestResult")->text().toStdString(), c.words);
        }
        EXPECT_TRUE(ready.printed);
        // With the paper out, the status has to be read before the job is sent, so nothing may
        // have been printed there.
        EXPECT_FALSE(paperOut.printed);
    }

    // Catches bands added where the engine would read them wrongly: a column header after its
    // data band, a group footer before it, a new band ignoring the one the operator selected.
    TEST(BandEditingTest, NewBandsGoWhereTheirKindStacks)
    {
        using engine::BandKind;
        // The report starts as page header (0), column header (1), master data (2) and page footer
        // (3); the expected indexes below count from these.
        engine::Report report;
        for (const BandKind kind : { BandKind::PageHeader, BandKind::ColumnHeader, BandKind::MasterData, BandKind::PageFooter }) {
            engine::Band band;
            band.kind = kind;
            report.bands.push_back(band);
        }
        struct Case {
            BandKind kind;
            // Index of the selected band, or -1 when none is selected.
            int after;
            int expected;
        };
        // With nothing selected, a group header goes to 2, between column header and data; a group
        // footer and the report summary go to 3, after the data but before the page footer. A
        // footer with band 2 selected goes right behind it, to 3.
        const Case cases[] = {
            { BandKind::ReportTitle, -1, 0 },
            { BandKind::GroupHeader, -1, 2 },
            { BandKind::GroupFooter, -1, 3 },
            { BandKind::ReportSummary, -1, 3 },
            { BandKind::PageFooter, -1, 4 },
            { BandKind::Footer, 2, 3 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(static_cast<int>(c.kind));
            EXPECT_EQ(insertIndexFor(report, c.kind, c.after), c.expected);
        }
        const std::vector<DesignerDataset> datasets { { "A", { { "单据号", FieldKind::Text, 20 } } },
            { "B", { { "货号", FieldKind::Text, 10 } } } };
        // With "主数据1" taken, the next free number must be used, giving "主数据2".
        report.bands[2].name = "主数据1";
        const engine::Band data = newBand(report, BandKind::MasterData, datasets);
        EXPECT_EQ(data.name, "主数据2");
        EXPECT_EQ(data.dataset, "B");
        const engine::Band group = newBand(report, BandKind::GroupHeader, datasets);
        // The group's condition is prefilled with a field of dataset B, written as an expression
        // with the field name in quotes.
        EXPECT_EQ(group.condition, "B.\"货号\"");
    }

} // namespace
} // namespace tarnvel::designer
