#pragma once

#include <string>
#include <string_view>

namespace tarnvel {

// A text from outside (the cloud, a file, a printer) as it may be shown: in a log line, a
// window or a terminal. Control characters become visible escapes, so that such a text can
// neither start a line of its own nor send a terminal commands: line feed, carriage return and
// tab as "\n", "\r", "\t"; every other C0 control, DEL and a byte that is no UTF-8 as "\xNN";
// the C1 controls and the line and paragraph separators (U+2028, U+2029) as "\uNNNN".
// Everything else, Chinese included, stays as it is; a text without such characters comes
// back unchanged.
std::string visibleText(std::string_view text);

// The same for a text whose line breaks are its own (a response body shown whole): line feeds
// and tabs stay, everything else is escaped as above.
std::string visibleLines(std::string_view text);

// JSON text as nlohmann's writer makes it keeps DEL, the C1 controls and the line separators
// raw inside strings; they are written as \u escapes here (the same values to a JSON reader).
// Only valid UTF-8 JSON text is expected.
std::string jsonWithVisibleControls(std::string json);

} // namespace tarnvel
