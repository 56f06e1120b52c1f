#include "core/print/rawsession.h"
#include "core/common/coreerror.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace tarnvel::print {
namespace {

// A printer behind a link, without sockets: answers the status requests it recognises with the
// bytes it is set up with, the process-ID once asked, and breaks after a number of bytes.
class FakePrinter final : public RawLink {
public:
    RawLanguage language = RawLanguage::EscPos;
    bool answersStatus = true;
    bool answersProcessId = true;
    std::uint8_t escpos[3] = { 0x12, 0x12, 0x12 }; // DLE EOT 1, 2, 4
    std::uint8_t tspl = 0;
    std::string zpl = "\x02" "030,0,0,0245,000,0,0,0,000,0,0,0\x03\r\n\x02" "000,0,0,0,0,2,4,0,00000000,1,000\x03\r\n\x02" "1234,0\x03\r\n";
    std::optional<std::size_t> breakAfter; // bytes taken before the connection drops
    // The status turns to this after the document's data, as when the paper runs out mid-job.
    std::optional<std::uint8_t> escposPaperAfterData;
    bool closedAfterData = false; // the connection is found closed once the document went
    // Once the document went, every status request is answered with these bytes instead.
    std::optional<std::string> noiseAfterData;
    bool takesBytes = true; // false: the bytes stay unacknowledged, as with a printer that stopped reading
    std::string taken;
    int statusRequests = 0;
    int flushes = 0;

    Result<void> write(std::string_view bytes) override
    {
        if (breakAfter && taken.size() + bytes.size() > *breakAfter) {
            taken.append(bytes.substr(0, *breakAfter - taken.size()));
            return makeError(CoreError::LinkBroken, "the connection broke");
        }
        taken.append(bytes);
        answer(bytes);
        return {};
    }
    Result<void> flush() override
    {
        ++flushes;
        if (!takesBytes)
            return makeError(CoreError::LinkBroken, "the printer did not take the last bytes");
        return {};
    }
    Result<std::string> read(int) override
    {
        if (closedAfterData && m_dataSeen)
            return makeError(CoreError::LinkBroken, "the printer closed the connection");
        std::string out;
        out.swap(m_pending);
        return out;
    }

private:
    void answer(std::string_view bytes)
    {
        const bool statusRequest = (bytes.size() == 3 && bytes[0] == '\x10' && bytes[1] == '\x04') || bytes == "\x1b!?"
            || bytes == "~HS";
        if (statusRequest && noiseAfterData && m_dataSeen) {
            ++statusRequests;
            m_pending += *noiseAfterData;
            return;
        }
        if (bytes.size() == 3 && bytes[0] == '\x10' && bytes[1] == '\x04') {
            ++statusRequests;
            if (answersStatus) {
                const int n = bytes[2];
                std::uint8_t b = escpos[n == 1 ? 0 : n == 2 ? 1 : 2];
                if (n == 4 && escposPaperAfterData && m_dataSeen)
                    b = *escposPaperAfterData;
                m_pending += static_cast<char>(b);
            }
        } else if (bytes == "\x1b!?") {
            ++statusRequests;
            if (answersStatus)
                m_pending += static_cast<char>(tspl);
        } else if (bytes == "~HS") {
            ++statusRequests;
            if (answersStatus)
                m_pending += zpl;
        } else if (bytes.size() == 11 && bytes.substr(0, 7) == std::string_view("\x1d\x28\x48\x06\x00\x30\x30", 7)) {
            if (answersProcessId && !(escposPaperAfterData && m_dataSeen))
                m_pending += std::string("\x37\x22", 2) + std::string(bytes.substr(7)) + std::string(1, '\0');
        } else {
            m_dataSeen = true;
        }
    }
    std::string m_pending;
    bool m_dataSeen = false;
};

PrinterAddress address(RawLanguage language)
{
    PrinterAddress a;
    a.language = language;
    a.host = "127.0.0.1";
    a.text = std::string(languageName(language)) + "://127.0.0.1";
    a.pidWaitMs = 50;
    return a;
}

Result<void> send(FakePrinter& printer, const PrinterAddress& a, std::string_view document,
    RawPrinterTraits* traits = nullptr)
{
    RawSession session(printer, a, 42, 20, traits);
    if (Result<void> r = session.begin(); !r)
        return r;
    if (Result<void> r = session.write(document); !r)
        return r;
    return session.finish();
}

// The printer's own words decide: a fault before the document fails the job before a byte of it
// is sent, with the error the log explains; a ready printer takes the document.
TEST(RawSession, StatusBeforeTheDocumentFailsTheJobWithItsReason)
{
    struct Case {
        const char* name;
        RawLanguage language;
        std::uint8_t escpos[3];
        std::uint8_t tspl;
        std::string zplLine1, zplLine2;
        ErrorCode code;
    };
    const std::string ok1 = "030,0,0,0245,000,0,0,0,000,0,0,0", ok2 = "000,0,0,0,0,2,4,0,00000000,1,000";
    const Case cases[] = {
        { "escpos ready", RawLanguage::EscPos, { 0x12, 0x12, 0x12 }, 0, ok1, ok2, {} },
        { "escpos near end prints", RawLanguage::EscPos, { 0x12, 0x12, 0x1e }, 0, ok1, ok2, {} },
        { "escpos paper end", RawLanguage::EscPos, { 0x1a, 0x32, 0x72 }, 0, ok1, ok2, CoreError::PaperOut },
        { "escpos cover open", RawLanguage::EscPos, { 0x1a, 0x16, 0x12 }, 0, ok1, ok2, CoreError::CoverOpen },
        { "escpos offline", RawLanguage::EscPos, { 0x1a, 0x12, 0x12 }, 0, ok1, ok2, CoreError::PrinterOffline },
        { "escpos jam", RawLanguage::EscPos, { 0x1a, 0x52, 0x12 }, 0, ok1, ok2, CoreError::PaperJam },
        { "tspl ready while printing", RawLanguage::Tspl, {}, 0x20, ok1, ok2, {} },
        { "tspl cover", RawLanguage::Tspl, {}, 0x01, ok1, ok2, CoreError::CoverOpen },
        { "tspl jam", RawLanguage::Tspl, {}, 0x02, ok1, ok2, CoreError::PaperJam },
        { "tspl paper", RawLanguage::Tspl, {}, 0x04, ok1, ok2, CoreError::PaperOut },
        { "tspl ribbon", RawLanguage::Tspl, {}, 0x08, ok1, ok2, CoreError::RibbonOut },
        { "tspl pause", RawLanguage::Tspl, {}, 0x10, ok1, ok2, CoreError::PrinterOffline },
        { "tspl other", RawLanguage::Tspl, {}, 0x80, ok1, ok2, CoreError::PrinterFault },
        { "zpl ready", RawLanguage::Zpl, {}, 0, ok1, ok2, {} },
        { "zpl paper out", RawLanguage::Zpl, {}, 0, "030,1,0,0245,000,0,0,0,000,0,0,0", ok2, CoreError::PaperOut },
        { "zpl pause", RawLanguage::Zpl, {}, 0, "030,0,1,0245,000,0,0,0,000,0,0,0", ok2, CoreError::PrinterOffline },
        { "zpl head up", RawLanguage::Zpl, {}, 0, ok1, "000,0,1,0,0,2,4,0,00000000,1,000", CoreError::CoverOpen },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrinter printer;
        printer.language = c.language;
        std::copy(std::begin(c.escpos), std::end(c.escpos), printer.escpos);
        printer.tspl = c.tspl;
        printer.zpl = "\x02" + c.zplLine1 + "\x03\r\n\x02" + c.zplLine2 + "\x03\r\n\x02" "1234,0\x03\r\n";
        const Result<void> sent = send(printer, address(c.language), "DOCUMENT");
        if (c.code.empty()) {
            EXPECT_TRUE(sent) << sent.error().text();
            EXPECT_NE(printer.taken.find("DOCUMENT"), std::string::npos);
        } else {
            ASSERT_FALSE(sent);
            EXPECT_EQ(sent.error().code, c.code);
            EXPECT_EQ(sent.error().where, address(c.language).text);
            EXPECT_EQ(printer.taken.find("DOCUMENT"), std::string::npos);
        }
    }
}

// After the data: a confirmed process-ID means printed; a printer that ran out of paper during
// the document (no confirmation, paper end after) fails it; one that answers no status at all
// counts as printed once it took every byte; a dropped connection fails it.
TEST(RawSession, AfterTheDataOnlyWhatCameOutSucceeds)
{
    {
        SCOPED_TRACE("confirmed");
        FakePrinter printer;
        RawSession session(printer, address(RawLanguage::EscPos), 42, 20);
        ASSERT_TRUE(session.begin());
        ASSERT_TRUE(session.write("DOCUMENT"));
        ASSERT_TRUE(session.finish());
        EXPECT_TRUE(session.confirmed());
        EXPECT_NE(printer.taken.find(std::string("\x1d\x28\x48\x06\x00\x30\x30" "0042", 11)), std::string::npos);
    }
    {
        SCOPED_TRACE("paper ran out mid-document");
        FakePrinter printer;
        printer.escposPaperAfterData = 0x72;
        const Result<void> sent = send(printer, address(RawLanguage::EscPos), "DOCUMENT");
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error().code, CoreError::PaperOut);
    }
    {
        SCOPED_TRACE("status but no process-ID: the second status decides");
        FakePrinter printer;
        printer.answersProcessId = false;
        EXPECT_TRUE(send(printer, address(RawLanguage::EscPos), "DOCUMENT"));
        EXPECT_EQ(printer.statusRequests, 6);
    }
    for (const RawLanguage language : { RawLanguage::EscPos, RawLanguage::Tspl, RawLanguage::Zpl }) {
        SCOPED_TRACE("no status answer");
        FakePrinter printer;
        printer.answersStatus = false;
        printer.answersProcessId = false;
        EXPECT_TRUE(send(printer, address(language), "DOCUMENT"));
        EXPECT_EQ(printer.statusRequests, 1); // not asked again once it stayed silent
    }
    {
        SCOPED_TRACE("silent printer that dropped the connection after the data");
        FakePrinter printer;
        printer.answersStatus = false;
        printer.closedAfterData = true;
        const Result<void> sent = send(printer, address(RawLanguage::Tspl), "DOCUMENT");
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error().code, CoreError::LinkBroken);
    }
    {
        SCOPED_TRACE("dropped mid-document");
        FakePrinter printer;
        printer.breakAfter = 12;
        const Result<void> sent = send(printer, address(RawLanguage::EscPos), std::string(100, 'x'));
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error().code, CoreError::LinkBroken);
        EXPECT_EQ(sent.error().where, address(RawLanguage::EscPos).text);
    }
}

// Noise on the line is no status: an ESC/POS byte without its fixed bits (0xFF would say "cover
// open"), a TSPL answer that is not one byte, ZPL lines that are not a host status. Before the
// document such a printer counts as one without status; after it, a printed job stays printed
// instead of failing and printing a second time.
TEST(RawSession, AnswersThatAreNotAStatusAreNoStatus)
{
    struct Case {
        const char* name;
        RawLanguage language;
        std::string noise;
    };
    const Case cases[] = {
        { "escpos bit 7 set", RawLanguage::EscPos, "\xff" },
        { "escpos bits 1 and 4 clear", RawLanguage::EscPos, "\x04" },
        { "escpos a good byte after a bad one", RawLanguage::EscPos, "\x80\x16" },
        { "tspl more than one byte", RawLanguage::Tspl, "\x01\x01" },
        { "zpl text", RawLanguage::Zpl, "\x02" "ERROR\x03\r\n\x02" "1,1,1,1\x03\r\n\x02" "x\x03\r\n" },
        { "zpl fields not numbers", RawLanguage::Zpl,
            "\x02" "030,1,0,0245,000,0,0,0,000,0,0,x\x03\r\n\x02" "000,0,1,0,0,2,4,0,00000000,1,000\x03\r\n\x02" "1,0\x03\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrinter printer;
        printer.language = c.language;
        printer.answersProcessId = false;
        printer.noiseAfterData = c.noise;
        const Result<void> sent = send(printer, address(c.language), "DOCUMENT");
        EXPECT_TRUE(sent) << sent.error().text();
        // After the data the first unreadable answer ends the asking.
        EXPECT_EQ(printer.statusRequests, c.language == RawLanguage::EscPos ? 4 : 2);

        // The same noise before the document: not taken for a fault, the printer for one
        // without status.
        FakePrinter noisy;
        noisy.language = c.language;
        noisy.noiseAfterData = c.noise;
        RawSession session(noisy, address(c.language), 42, 20);
        ASSERT_TRUE(noisy.write("DATA")); // the noise starts at once
        ASSERT_TRUE(session.begin());
        EXPECT_FALSE(session.answersStatus());
    }
}

// What a printer showed once is kept for it: one that answered its status and is silent now is
// not ready (nothing of the document goes); one that printed without ever answering is not
// asked again; and bytes the printer did not take fail the job whatever its status says.
TEST(RawSession, WhatAPrinterShowedIsRemembered)
{
    {
        SCOPED_TRACE("answered before, silent now");
        RawPrinterTraits traits;
        FakePrinter printer;
        ASSERT_TRUE(send(printer, address(RawLanguage::EscPos), "FIRST", &traits));
        EXPECT_EQ(traits.status, RawPrinterTraits::Status::Answers);
        FakePrinter silent;
        silent.answersStatus = false;
        const Result<void> sent = send(silent, address(RawLanguage::EscPos), "SECOND", &traits);
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error().code, CoreError::PrinterOffline);
        EXPECT_EQ(silent.taken.find("SECOND"), std::string::npos);
    }
    {
        SCOPED_TRACE("never answers");
        RawPrinterTraits traits;
        FakePrinter printer;
        printer.answersStatus = false;
        ASSERT_TRUE(send(printer, address(RawLanguage::Tspl), "FIRST", &traits));
        ASSERT_TRUE(send(printer, address(RawLanguage::Tspl), "SECOND", &traits));
        EXPECT_EQ(traits.status, RawPrinterTraits::Status::Silent);
        EXPECT_EQ(printer.statusRequests, 1);
    }
    {
        SCOPED_TRACE("silent and its job failed: asked again next time");
        RawPrinterTraits traits;
        FakePrinter printer;
        printer.answersStatus = false;
        printer.takesBytes = false;
        EXPECT_FALSE(send(printer, address(RawLanguage::EscPos), "FIRST", &traits));
        EXPECT_EQ(traits.status, RawPrinterTraits::Status::Unknown);
    }
    {
        SCOPED_TRACE("no process-ID answer: not waited for again");
        RawPrinterTraits traits;
        FakePrinter printer;
        printer.answersProcessId = false;
        ASSERT_TRUE(send(printer, address(RawLanguage::EscPos), "FIRST", &traits));
        ASSERT_TRUE(send(printer, address(RawLanguage::EscPos), "SECOND", &traits));
        EXPECT_TRUE(traits.processIdUnanswered);
        const std::string request("\x1d\x28\x48\x06\x00\x30\x30", 7);
        EXPECT_EQ(printer.taken.find(request), printer.taken.rfind(request));
    }
    for (const bool answers : { true, false }) {
        SCOPED_TRACE(answers ? "bytes not taken by a printer that answers" : "bytes not taken by a silent printer");
        FakePrinter printer;
        printer.answersStatus = answers;
        printer.takesBytes = false;
        const Result<void> sent = send(printer, address(RawLanguage::EscPos), "DOCUMENT");
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error().code, CoreError::LinkBroken);
        EXPECT_EQ(printer.flushes, 1);
    }
}

} // namespace
} // namespace tarnvel::print
