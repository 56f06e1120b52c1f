// The settings file: any text reads, and a document keeps its text stable and takes a value
// set in it, so a write never garbles the lines it does not change.

#include "core/settings/inidocument.h"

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
    IniDocument reread = IniDocument::parse(doc.text());
    if (reread.value("print", "port") != std::optional<std::string>("LPT1"))
        fail("a value set is lost when the text is read again", doc.text());
    return 0;
}
