// The status bytes the simulated printers answer, as fixed vectors from the command references
// (the service reads them with code of its own; both must agree with these, not with each other).

#include "tools/printersim/statusanswer.h"

#include <gtest/gtest.h>

namespace tarnvel::printersim {
namespace {

    std::string hex(const std::string& bytes)
    {
        static const char* const digits = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : bytes) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }

    TEST(StatusAnswer, OneByteAnswersPerCondition)
    {
        struct Case {
            Condition condition;
            const char* escpos; // DLE EOT 1, 2, 3, 4
            const char* tspl;
        };
        const Case cases[] {
            { Condition::Ready, "12121212", "00" },
            { Condition::PaperNearEnd, "1212121E", "00" },
            { Condition::PaperOut, "12321272", "04" },
            { Condition::CoverOpen, "12161212", "01" },
            { Condition::Offline, "1A121212", "10" },
            { Condition::PaperJam, "12521A12", "02" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(static_cast<int>(c.condition));
            EXPECT_EQ(hex(statusAnswer(StatusQuery::PrinterStatus, c.condition)
                          + statusAnswer(StatusQuery::OfflineCause, c.condition)
                          + statusAnswer(StatusQuery::ErrorCause, c.condition)
                          + statusAnswer(StatusQuery::PaperSensor, c.condition)),
                c.escpos);
            EXPECT_EQ(hex(statusAnswer(StatusQuery::TsplStatus, c.condition)), c.tspl);
        }
    }

    // ~HS: three STX..ETX CR LF lines; paper out is the second field of the first line, pause the
    // third, head up the third field of the second line; a jam shows as pause.
    TEST(StatusAnswer, ZplHostStatusLines)
    {
        struct Case {
            Condition condition;
            const char* first;
            const char* second;
        };
        const Case cases[] {
            { Condition::Ready, "030,0,0,", "001,0,0," },
            { Condition::PaperOut, "030,1,0,", "001,0,0," },
            { Condition::Offline, "030,0,1,", "001,0,0," },
            { Condition::PaperJam, "030,0,1,", "001,0,0," },
            { Condition::CoverOpen, "030,0,0,", "001,0,1," },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(static_cast<int>(c.condition));
            const std::string answer = statusAnswer(StatusQuery::ZplHostStatus, c.condition);
            const std::size_t second = answer.find("\x03\r\n\x02");
            const std::size_t third = answer.find("\x03\r\n\x02", second + 1);
            ASSERT_NE(third, std::string::npos);
            EXPECT_EQ(answer.substr(0, 1 + 8), std::string("\x02") + c.first);
            EXPECT_EQ(answer.substr(second + 4, 8), c.second);
            EXPECT_EQ(answer.substr(third + 3),
                "\x02"
                "1234,0\x03\r\n");
        }
    }

    TEST(StatusAnswer, ProcessIdAnswer)
    {
        EXPECT_EQ(hex(processIdAnswer("0427")), "37223034323700");
    }

} // namespace
} // namespace tarnvel::printersim
