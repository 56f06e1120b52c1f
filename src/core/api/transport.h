#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarnvel::api {

struct FormField {
    std::string name;
    std::string value;
};

// One HTTP POST of form fields. Returns the response body decoded to UTF-8; a failure of the
// exchange itself comes back as the text {"syserror1":"<message>"}. Never throws.
class Transport {
public:
    virtual ~Transport() = default;
    virtual std::string post(const std::string& url, const std::vector<FormField>& fields) = 0;
    // Asked while a call waits; true ends the call in hand as a failed exchange. Set by the
    // program that owns the transport before its calls begin; a transport that cannot be
    // interrupted ignores it.
    virtual void setInterrupt(std::function<bool()> interrupted) { (void)interrupted; }
};

} // namespace tarnvel::api
