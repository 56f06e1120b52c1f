// What the sandbox reads from a request: the form body, Base64 fields and the encrypted payload.
// Each gives a value or an error; encoding what was decoded decodes to the same again.

#include "core/api/envelope.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// As long as the wrong key used below, 32 characters, so that the two differ in content and not in
// length.
constexpr std::string_view kKey = "0123456789ABCDEF0123456789ABCDEF";

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarnvel::api;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    auto fields = formDecode(input);
    if (fields) {
        auto again = formDecode(formEncode(*fields));
        // The sizes are compared first, which keeps the index into again within range in the loop
        // below.
        if (!again || again->size() != fields->size())
            fail("form fields change when encoded and decoded again");
        for (std::size_t i = 0; i < fields->size(); ++i)
            if ((*again)[i].name != (*fields)[i].name || (*again)[i].value != (*fields)[i].value)
                fail("a form field changes when encoded and decoded again");
        for (const FormField& field : *fields) {
            (void)base64Decode(field.value);
            (void)decryptPayload(field.value, kKey);
        }
    }

    auto bytes = base64Decode(input);
    if (bytes) {
        // Compared with the decoded bytes and not with the input, so a different spelling of the
        // same bytes is no failure.
        auto again = base64Decode(base64Encode(*bytes));
        if (!again || *again != *bytes)
            fail("Base64 does not decode to what was encoded");
    }

    auto plain = decryptPayload(input, kKey);
    // Either outcome is accepted under the wrong key; the call only has to return.
    auto wrongKey = decryptPayload(input, "FEDCBA9876543210FEDCBA9876543210");
    (void)wrongKey;
    if (plain) {
        auto again = decryptPayload(encryptPayload(*plain, kKey), kKey);
        if (!again || *again != *plain)
            fail("payload does not decrypt to what was encrypted");
    }
    // Here the input is the plain text, so encryption is exercised on every run, also with empty
    // input or bytes that are no valid payload.
    auto roundTrip = decryptPayload(encryptPayload(input, kKey), kKey);
    if (!roundTrip || *roundTrip != input)
        fail("input does not decrypt to what was encrypted");
    return 0;
}
