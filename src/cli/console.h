#pragma once

// What differs between the systems at the edge of the command line: the arguments as UTF-8, the
// console's character set, and stopping `run` from outside.

#include <atomic>
#include <string>
#include <vector>

namespace tarnvel::cli {

// The program's arguments after its name, in UTF-8 (on Windows read from the wide command line,
// so that Chinese names arrive whole).
std::vector<std::string> utf8Arguments(int argc, char** argv);
// Console output in UTF-8 (the log's Chinese text) where the console needs telling.
void prepareConsole();
// `stop` turns true on Ctrl+C and SIGTERM, and on Windows on the console closing, log off and
// shut down; for those three the program is given up to 2 s to finish the job in hand and end.
void stopOnRequest(std::atomic<bool>& stop);
// Tells a waiting stop request (above) that the program has finished its work.
void stoppedCleanly();

} // namespace tarnvel::cli
