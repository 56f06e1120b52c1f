#pragma once

#include <curl/curl.h>

#include <string>

// What every libcurl client of the program sets up alike.
namespace tarnvel::api {

// libcurl's process-wide set-up, done once whoever asks first; its outcome.
CURLcode curlGlobalInit();

// The hosts that never go through a proxy: loopback (the sandbox, a local test server), plus
// the hosts the environment already exempts, since setting the option replaces its list.
std::string noProxyList();

} // namespace tarnvel::api
