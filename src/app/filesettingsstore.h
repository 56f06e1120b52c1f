#pragma once

#include "app/settingsstore.h"
#include "platform/passwordprotector.h"
#include "platform/settingsfile.h"

namespace tarnvel::app {

// telvarix.ini in the program folder, with the password hash protected for the user.
class FileSettingsStore final : public SettingsStore {
public:
    // `keyFile` overrides where the protection key lives (tests); empty means the user's.
    FileSettingsStore(const QString& programFolder, const QString& keyFile = {});

    settings::Settings load() override { return m_file.load(); }
    Result<void> saveLogin(const settings::LoginKeys& keys) override { return m_file.saveLogin(keys); }
    Result<void> saveClose(const settings::CloseKeys& keys) override { return m_file.saveClose(keys); }
    Result<void> saveKjqd(bool checked) override { return m_file.saveKjqd(checked); }
    Result<void> saveServer(const std::string& http) override
    {
        return m_file.write({ settings::IniEntry { std::string(settings::OptionSection), "http", http } });
    }

    const platform::SettingsFile& file() const { return m_file; }

private:
    platform::PasswordProtector m_protector;
    platform::SettingsFile m_file;
};

} // namespace tarnvel::app
