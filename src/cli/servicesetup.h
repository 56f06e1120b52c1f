#pragma once

#include "core/api/apiclient.h"
#include "core/api/curltransport.h"
#include "core/api/deployconfig.h"
#include "core/api/logincontroller.h"
#include "core/api/session.h"
#include "core/common/clock.h"
#include "core/settings/settings.h"
#include "platform/passwordprotector.h"
#include "platform/settingsfile.h"

#include <filesystem>
#include <iosfwd>
#include <memory>

namespace tarnvel::cli {

// Writes the login keys to the settings file, as the window does at each login step; a write
// that fails is reported on `err` and the login goes on (the service runs without its file).
class SettingsWriter final : public api::LoginEvents {
public:
    SettingsWriter(platform::SettingsFile& file, std::ostream& err);
    void mysaveini(const settings::LoginKeys& keys) override;

private:
    platform::SettingsFile& m_file;
    std::ostream& m_err;
};

// What a headless login or run works with: the program folder's deployment configuration and
// settings file, a session addressed as the settings say, and an API client over libcurl.
struct Service {
    api::DeployConfig deploy;
    platform::PasswordProtector protector;
    std::unique_ptr<platform::SettingsFile> settingsFile;
    settings::Settings settings;
    api::Session session;
    api::CurlTransport transport;
    SystemClock clock;
    ThreadSleeper sleeper;
    std::unique_ptr<api::ApiClient> api;

    // Reads the deployment file of `folder` (cli::deployFile) and its telvarix.ini; the error names the file.
    static Result<std::unique_ptr<Service>> open(const std::filesystem::path& folder);
};

// Lets Qt run without a display: the offscreen platform unless one was chosen.
void selectOffscreenPlatform();

// Without a user session (CI, a system service) XDG_RUNTIME_DIR is unset and Qt warns on every
// start before falling back to a folder of its own. Points it at a private folder of this user
// under the temporary folder instead (created 0700; left unset, and Qt's warning kept, when that
// folder is not a directory that only this user can enter). Call before Qt starts; no effect on
// Windows and macOS, which have no such variable, or where it is set.
void provideRuntimeFolder();

// The input rules of the window's boxes: upper case, cut to `maxLength` characters.
std::string applyInputRule(const std::string& text, int maxLength);
inline constexpr int AccountNameLength = 12;
inline constexpr int EmployeeCodeLength = 12;
inline constexpr int PasswordLength = 10;

// "PRTID  PRTNAME" lines of the print ports, for an operator who has to choose one.
void listPorts(const api::PrintPortList& ports, std::ostream& out);

} // namespace tarnvel::cli
