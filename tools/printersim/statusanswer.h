#pragma once

#include "tools/printersim/events.h"

#include <string>

namespace tarnvel::printersim {

// The state a simulated printer is in, as its status answers tell it.
enum class Condition { Ready, PaperNearEnd, PaperOut, CoverOpen, Offline, PaperJam };

// The bytes a printer in `condition` answers to a status request:
// - ESC/POS DLE EOT n: one byte, 0x12 plus 0x08 offline (n 1); 0x04 cover open, 0x20 stopped by
//   paper end, 0x40 error such as a jam (n 2); 0x08 cutter error on a jam (n 3); 0x0C paper
//   near end, 0x60 paper end (n 4).
// - TSPL <ESC>!?: one byte, 0x01 head or cover open, 0x02 jam, 0x04 out of paper, 0x10 paused.
// - ZPL ~HS: three lines STX ... ETX CR LF; paper out (b) and pause (c) in the first, head up
//   (o) in the second; a jam is reported as pause, as ZPL printers do.
std::string statusAnswer(StatusQuery query, Condition condition);

// The answer to GS ( H with process ID d1..d4: 37 22 d1 d2 d3 d4 00.
std::string processIdAnswer(const std::string& id);

} // namespace tarnvel::printersim
