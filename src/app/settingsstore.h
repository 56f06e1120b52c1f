#pragma once

#include "core/common/result.h"
#include "core/settings/settings.h"

namespace tarnvel::app {

// The settings file as the window uses it. Writes may come from the window's thread (close, the
// autostart box) and from the service thread (login), one at a time.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual settings::Settings load() = 0;
    virtual Result<void> saveLogin(const settings::LoginKeys& keys) = 0;
    virtual Result<void> saveClose(const settings::CloseKeys& keys) = 0;
    virtual Result<void> saveKjqd(bool checked) = 0;
    // The server address the operator gave at the first start: "http" of section "option".
    virtual Result<void> saveServer(const std::string& http) = 0;
};

} // namespace tarnvel::app
