// The tables file of the render command: any text fills the tables or gives an error naming
// where, and never leaves an exception or a crash behind.

#include "engine/expressions/tablesjson.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    tarnvel::ReportTables tables;
    auto loaded = tarnvel::engine::loadTablesJson(text, tables);
    if (!loaded && loaded.error().message.empty()) {
        std::fprintf(stderr, "tables error without a message\n");
        std::abort();
    }
    return 0;
}
