// The settings file: any text reads, and a document keeps its text stable and takes a value
// set in it, so a write never garbles the lines it does not change.

#include "core/settings/inidocument.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what, const std::string& text)
{
    std::fprintf(stderr, "%s\n%s\n", what, text.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using tarnvel::settings::IniDocument;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    IniDocument doc = IniDocument::parse(input);
    const std::string text = doc.text();
    if (IniDocument::parse(text).text() != text)
        fail("text changes when read and written again", text);

    doc.set("print", "port", "LPT1");
    if (doc.value("PRINT", "Port") != std::optional<std::string>("LPT1"))
        fail("a value set is not read back", doc.text());
    // Any text as a value (the operator types it): read back without CR, LF and outer blanks,
    // also after the file is read again, and the other value stays as it was.
    const std::string typed(input.substr(0, std::min<std::size_t>(input.size(), 40)));
    std::string expected;
    for (const char c : typed)
        if (c != '\r' && c != '\n')
            expected += c;
    const std::size_t first = expected.find_first_not_of(" \t");
    expected = first == std::string::npos
        ? std::string()
        : expected.substr(first, expected.find_last_not_of(" \t") - first + 1);
    doc.set("option", "http", typed);
    IniDocument reread = IniDocument::parse(doc.text());
    if (reread.value("option", "http") != std::optional<std::string>(expected))
        fail("a value set does not read back from the written text", doc.text());
    if (reread.value("print", "port") != std::optional<std::string>("LPT1"))
        fail("a value set is lost when the text is read again", doc.text());
    return 0;
}
