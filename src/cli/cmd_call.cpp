// telvarix-cli call ACTION PAYLOAD [--login-form] [--dir FOLDER]
//
// Makes one API call exactly as the service does, with the program folder's telvarix.ini
// ("test", "http") and telvarix.deploy.ini, and an empty session ("maccid":0,"userid":0).
// Support staff use it to check a workstation's connection and configuration.

#include "cli/commands.h"
#include "core/api/apiclient.h"
#include "core/api/curltransport.h"
#include "core/api/deployconfig.h"
#include "core/api/reading.h"
#include "core/common/clock.h"
#include "core/settings/inidocument.h"
#include "core/settings/settings.h"

#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

namespace tarnvel::cli {

namespace {

struct CallArguments {
    std::string action;
    std::string payload;
    api::BlockForm form = api::BlockForm::Session;
    std::optional<std::filesystem::path> folder;
};

int usageError(const CommandContext& context, const std::string& message)
{
    context.err << "telvarix-cli call: " << message << "\n"
                << "usage: telvarix-cli call ACTION PAYLOAD [--login-form] [--dir FOLDER]\n";
    return ExitUsage;
}

// Returns the error text, or nothing when the arguments are complete.
std::optional<std::string> parseArguments(CommandArgs args, CallArguments& out)
{
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--login-form") {
            out.form = api::BlockForm::Login;
        } else if (arg == "--dir") {
            if (i + 1 >= args.size())
                return "--dir needs a folder";
            out.folder = std::filesystem::path(args[++i]);
        } else if (arg.size() > 1 && arg.starts_with("--")) {
            return "unknown option " + arg;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        return "expected ACTION and PAYLOAD, got " + std::to_string(positional.size()) + " argument(s)";
    out.action = positional[0];
    out.payload = positional[1];
    if (!api::isActionName(out.action))
        return "the action must be lower-case letters a-z: \"" + out.action + "\"";
    return std::nullopt;
}

// The settings file's "test" and "http" keys; a missing file gives the defaults.
Result<settings::Settings> readSettings(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return settings::Settings {};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return makeError("no-file", "cannot read the settings file", file.string());
    std::ostringstream text;
    text << in.rdbuf();
    const auto ini = settings::IniDocument::parse(text.str());
    return settings::fromValues(
        [&ini](std::string_view section, std::string_view key) { return ini.value(section, key); });
}

} // namespace

int runCall(const CommandContext& context, CommandArgs args)
{
    CallArguments call;
    if (const auto problem = parseArguments(args, call))
        return usageError(context, *problem);
    const std::filesystem::path folder = call.folder.value_or(context.programFolder);

    const auto deploy = api::DeployConfig::load((folder / "telvarix.deploy.ini").string());
    if (!deploy) {
        context.err << "telvarix-cli call: " << deploy.error().text() << "\n";
        return ExitFailed;
    }
    const auto options = readSettings(folder / "telvarix.ini");
    if (!options) {
        context.err << "telvarix-cli call: " << options.error().text() << "\n";
        return ExitFailed;
    }

    api::Session session;
    session.httphead = api::apiAddress(*deploy, options->test == 1, options->http);
    api::CurlTransport transport;
    SystemClock clock;
    api::ApiClient client(transport, session, deploy->protocol, clock);

    const std::string body = client.call(call.action, call.payload, call.form);
    context.out << body << "\n";

    const auto response = api::read::object(body);
    if (!response || api::read::hasSyserror(*response) || api::read::has(*response, "syserror1"))
        return ExitFailed;
    return ExitOk;
}

} // namespace tarnvel::cli
