/*
 * Hands out one stored result of libcurl's global set-up and builds the proxy exemption list from
 * the environment on each call.
 */
#include "core/api/curlsetup.h"

#include <cstdlib>
#include <mutex>

namespace tarnvel::api {

CURLcode curlGlobalInit()
{
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    // A failure is stored too and not retried.
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return result;
}

std::string noProxyList()
{
    std::string list = "127.0.0.1,localhost";
    for (const char* name : { "no_proxy", "NO_PROXY" }) {
        if (const char* value = std::getenv(name); value && *value) {
            list += ',';
            list += value;
            // The first non-empty variable wins.
            break;
        }
    }
    return list;
}

} // namespace tarnvel::api
