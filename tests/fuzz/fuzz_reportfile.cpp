// Template files: an operator's edit or a broken download must give an error, never a crash,
// and whatever loads must save and load again to the same text (a save that changes the
// template on the next load would lose the operator's design bit by bit).

#include "engine/model/reportfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarnvel::engine;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto report = parseReport(text);
    if (!report) {
        if (report.error().message.empty()) {
            std::fprintf(stderr, "template error without a message\n");
            std::abort();
        }
        return 0;
    }
    const std::string saved = serializeReport(*report);
    auto again = parseReport(saved);
    if (!again) {
        std::fprintf(stderr, "saved template does not load: %s\n%s\n", again.error().text().c_str(),
            saved.c_str());
        std::abort();
    }
    const std::string savedAgain = serializeReport(*again);
    if (savedAgain != saved) {
        std::fprintf(stderr, "template changed on a second save:\n%s\n---\n%s\n", saved.c_str(),
            savedAgain.c_str());
        std::abort();
    }
    return 0;
}
