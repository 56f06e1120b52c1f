// The deployment file sits next to the executable where anyone may edit it: a broken one
// gives an error, never a crash.

#include "core/api/deployconfig.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarnvel::api;
    auto config = DeployConfig::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (config) {
        (void)apiAddress(*config, false, {});
        (void)apiAddress(*config, true, "http://127.0.0.1:1");
    }
    return 0;
}
