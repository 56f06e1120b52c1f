// Server responses: every reading rule applied to every member of whatever object arrives must
// give a value or an error, never an exception or a crash.

#include "core/api/reading.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace read = tarnvel::api::read;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    // An error is a valid outcome for a body that does not parse, so the run ends there without a
    // complaint.
    auto parsed = read::object(body);
    if (!parsed)
        return 0;
    // Refers into parsed, which has to outlive every read below.
    const read::Json& obj = *parsed;
    (void)read::isTransportFailure(obj);
    (void)read::hasSyserror(obj);
    (void)read::total(obj);
    (void)read::strictTotal(obj);

    // Starts with a name the object usually lacks, so the rules also meet an absent member, even
    // when the object is empty.
    std::vector<std::string> keys { "missing" };
    if (obj.is_object())
        for (auto it = obj.begin(); it != obj.end(); ++it)
            keys.push_back(it.key());
    for (const std::string& key : keys) {
        (void)read::has(obj, key);
        (void)read::text(obj, key);
        (void)read::amount(obj, key);
        (void)read::integer(obj, key);
        (void)read::strictInteger(obj, key);
        (void)read::dateTime(obj, key);
        (void)read::quantity(obj, key);
        // A list may hold rows of any type; only object rows are walked, since the inner loop
        // needs members with a key.
        auto rows = read::list(obj, key);
        if (rows && rows->is_array())
            for (const read::Json& row : *rows)
                if (row.is_object())
                    for (auto it = row.begin(); it != row.end(); ++it) {
                        (void)read::text(row, it.key());
                        (void)read::amount(row, it.key());
                        (void)read::quantity(row, it.key());
                    }
    }
    (void)read::redacted(obj, { "password", "syserror" });
    return 0;
}
