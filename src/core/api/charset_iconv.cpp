// toUtf8 on POSIX systems: the C library's iconv.
#include "core/api/curltransport.h"
#include "core/common/coreerror.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace tarnvel::api {

namespace {

bool isUtf8Name(const std::string& charset)
{
    // Folds ASCII letters by hand, so the locale plays no part. No declared name counts as UTF-8,
    // and such a body is returned as it came, without a check of its bytes.
    std::string name = charset;
    for (char& c : name)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return name.empty() || name == "utf-8" || name == "utf8";
}

} // namespace

Result<std::string> toUtf8(const std::string& bytes, const std::string& charset)
{
    if (isUtf8Name(charset))
        return bytes;
    const iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return makeError(CoreError::BadCharset, "unknown character set in response", charset);
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);

    std::string out;
    // iconv() wants a pointer to non-const input and moves it forward, hence the copy.
    std::string input = bytes;
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[4096];
    for (;;) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // Once the input is used up, a null input makes iconv() write out whatever its state still
        // holds.
        const std::size_t rc = inLeft > 0 ? iconv(cd, &in, &inLeft, &outPtr, &outLeft)
                                          : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc != static_cast<std::size_t>(-1)) {
            // Ends only after a pass that wrote nothing: 5000 ASCII bytes take a pass of 4096, one
            // of 904 and an empty one.
            if (inLeft == 0 && outPtr == buffer)
                break;
            continue;
        }
        // A full buffer is no error: its content is already in `out`, and the next pass goes on
        // from `in`. An invalid or cut-off sequence fails the whole body.
        if (errno == E2BIG)
            continue;
        return makeError(CoreError::BadCharset, "response body is not valid in its declared character set", charset);
    }
    return out;
}

} // namespace tarnvel::api
