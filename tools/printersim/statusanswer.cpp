/*
 * Maps a query and the printer's one current condition to the literal answer bytes, with no state
 * kept between calls. Since a single condition holds at a time, an answer is a fixed base with at
 * most that condition's bits or flags set.
 */
#include "tools/printersim/statusanswer.h"

namespace tarnvel::printersim {

namespace {

    std::string oneByte(int value)
    {
        return std::string(1, static_cast<char>(value));
    }

    std::string zplLine(const std::string& text)
    {
        return "\x02" + text + "\x03\r\n";
    }

} // namespace

std::string statusAnswer(StatusQuery query, Condition c)
{
    switch (query) {
    case StatusQuery::PrinterStatus:
        // Offline gives 0x12 | 0x08 = 0x1A; the other conditions leave this byte at 0x12.
        return oneByte(0x12 | (c == Condition::Offline ? 0x08 : 0));
    case StatusQuery::OfflineCause:
        return oneByte(0x12 | (c == Condition::CoverOpen ? 0x04 : 0)
            | (c == Condition::PaperOut ? 0x20 : 0) | (c == Condition::PaperJam ? 0x40 : 0));
    case StatusQuery::ErrorCause:
        return oneByte(0x12 | (c == Condition::PaperJam ? 0x08 : 0));
    case StatusQuery::PaperSensor:
        // Near end gives 0x12 | 0x0C = 0x1E, paper out 0x12 | 0x60 = 0x72.
        return oneByte(0x12 | (c == Condition::PaperNearEnd ? 0x0C : 0)
            | (c == Condition::PaperOut ? 0x60 : 0));
    case StatusQuery::TsplStatus:
        switch (c) {
        case Condition::CoverOpen:
            return oneByte(0x01);
        case Condition::PaperJam:
            return oneByte(0x02);
        case Condition::PaperOut:
            return oneByte(0x04);
        case Condition::Offline:
            return oneByte(0x10);
        // Ready and PaperNearEnd share 0x00.
        default:
            return oneByte(0x00);
        }
    case StatusQuery::ZplHostStatus: {
        const char paperOut = c == Condition::PaperOut ? '1' : '0';
        const char pause = c == Condition::Offline || c == Condition::PaperJam ? '1' : '0';
        const char headUp = c == Condition::CoverOpen ? '1' : '0';
        return zplLine(std::string("030,") + paperOut + "," + pause + ",1245,000,0,0,0,000,0,0,0")
            + zplLine(std::string("001,0,") + headUp + ",0,0,2,6,0,00000000,1,000")
            + zplLine("1234,0");
    }
    }
    return {};
}

std::string processIdAnswer(const std::string& id)
{
    // The NUL is appended as a one-character string because a "\0" literal would be read as an
    // empty C string and add nothing.
    return std::string("\x37\x22", 2) + id + std::string(1, '\0');
}

} // namespace tarnvel::printersim
