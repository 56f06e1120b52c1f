#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarnvel::upgrade {

// How a download ended.
enum class FetchEnd {
    Complete,    // status 200 and every byte the server announced
    Unreachable, // no connection, or no answer in time
    HttpStatus,  // an answer other than 200
    CutShort,    // the connection ended before the announced length, or went silent
    TooLarge,    // more than the caller's limit
    Cancelled,   // the caller's cancel flag
    SinkFailed,  // the caller's sink refused the bytes (a full disk)
};

struct FetchResult {
    FetchEnd end = FetchEnd::Complete;
    std::string detail; // for people: the URL, the status, the transfer library's words
};

struct FetchLimits {
    std::uint64_t maxBytes = 0;      // the download is stopped beyond this many bytes
    long connectTimeoutMs = 15000;
    long stallSeconds = 30;          // no byte for this long counts as a broken connection
    long totalTimeoutMs = 0;         // 0: no limit on the whole transfer
};

// One plain HTTP GET with libcurl (one easy handle per call, loopback without a proxy). The
// body goes to `sink` as it arrives; `progress` hears the bytes received so far. `cancel`, when
// set, stops the transfer within a fraction of a second.
FetchResult httpGet(const std::string& url, const FetchLimits& limits,
    const std::function<bool(std::string_view)>& sink, const std::function<void(std::uint64_t)>& progress = {},
    const std::atomic<bool>* cancel = nullptr);

} // namespace tarnvel::upgrade
