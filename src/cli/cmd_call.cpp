// telvarix-cli call ACTION PAYLOAD|- [--login-form] [--show-secrets] [--dir FOLDER]
//
// Makes one API call exactly as the service does, with the program folder's telvarix.ini
// ("test", "http") and telvarix.deploy.ini, and an empty session ("maccid":0,"userid":0).
// Support staff use it to check a workstation's connection and configuration. PAYLOAD "-" reads
// the payload from standard input, so that a password hash stays off the command line (where
// every user of the machine sees it). The values of the access keys in the answer are shown as
// "***" unless --show-secrets is given.

#include "cli/commands.h"

#include "cli/clierror.h"
#include "cli/programfolder.h"
#include "core/api/apiclient.h"
#include "core/api/curltransport.h"
#include "core/api/deployconfig.h"
#include "core/api/reading.h"
#include "core/common/clock.h"
#include "core/common/jsonnesting.h"
#include "core/common/pathtext.h"
#include "core/common/visibletext.h"
#include "core/settings/inidocument.h"
#include "core/settings/settings.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>

namespace tarnvel::cli {

namespace {

struct CallArguments {
    std::string action;
    std::string payload;
    api::BlockForm form = api::BlockForm::Session;
    bool showSecrets = false;
    std::optional<std::filesystem::path> folder;
};

int usageError(const CommandContext& context, const std::string& message)
{
    return cli::usageError(context, "call", message);
}

// Returns the error text, or nothing when the arguments are complete.
std::optional<std::string> parseArguments(CommandArgs args, CallArguments& out)
{
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--login-form") {
            out.form = api::BlockForm::Login;
        } else if (arg == "--show-secrets") {
            out.showSecrets = true;
        } else if (arg == "--dir") {
            if (i + 1 >= args.size())
                return "--dir 后面缺少文件夹";
            out.folder = pathOfUtf8(args[++i]);
        } else if (arg.size() > 1 && arg.starts_with("--")) {
            return "未知的参数 " + arg;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        return "需要 ACTION 和 PAYLOAD 两个参数，给了 " + std::to_string(positional.size()) + " 个";
    out.action = positional[0];
    out.payload = positional[1];
    if (!api::isActionName(out.action))
        return "ACTION 只能由小写字母 a-z 组成: \"" + out.action + "\"";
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
        return makeError(CliError::NoFile, "cannot read the settings file", file.string());
    std::ostringstream text;
    text << in.rdbuf();
    const auto ini = settings::IniDocument::parse(text.str());
    return settings::fromValues(
        [&ini](std::string_view section, std::string_view key) { return ini.value(section, key); });
}

// The payload given as "-": all of standard input, without the line end that closes it.
std::string readPayload(std::istream& in)
{
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The answer as it is shown: the values of every member whose name starts with "ACCESSKEY"
// ("ACCESSKEY", "ACCESSKEY0"), at any depth, become "***". Members keep their order; an answer
// that is not JSON is shown as it came.
std::string masked(const std::string& body)
{
    // Masking walks the tree and writes it out again, both a level of the stack per level: an
    // answer nested deeper than any real one is not parsed (and not shown when it may hold a key).
    if (nestsTooDeep(body))
        return body.find("ACCESSKEY") == std::string::npos ? body : "(an answer nested too deeply to be shown)";
    auto json = nlohmann::ordered_json::parse(body, nullptr, false);
    if (json.is_discarded())
        return body;
    bool changed = false;
    const auto mask = [&changed](auto& self, nlohmann::ordered_json& node) -> void {
        if (node.is_object()) {
            for (auto it = node.begin(); it != node.end(); ++it) {
                if (it.key().starts_with("ACCESSKEY")) {
                    it.value() = "***";
                    changed = true;
                } else {
                    self(self, it.value());
                }
            }
        } else if (node.is_array()) {
            for (auto& child : node)
                self(self, child);
        }
    };
    mask(mask, json);
    return changed ? json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) : body;
}

} // namespace

int runCall(const CommandContext& context, CommandArgs args)
{
    CallArguments call;
    if (const auto problem = parseArguments(args, call))
        return usageError(context, *problem);
    const std::filesystem::path folder = call.folder.value_or(context.programFolder);
    if (call.payload == "-")
        call.payload = readPayload(std::cin);

    const auto deploy = api::DeployConfig::load(utf8OfPath(deployFile(folder)));
    if (!deploy) {
        context.err << "telvarix-cli call: " << visibleText(deploy.error().text()) << "\n";
        return ExitFailed;
    }
    const auto options = readSettings(folder / "telvarix.ini");
    if (!options) {
        context.err << "telvarix-cli call: " << visibleText(options.error().text()) << "\n";
        return ExitFailed;
    }

    api::Session session;
    session.httphead = api::apiAddress(*deploy, options->test == 1, options->http);
    api::CurlTransport transport;
    SystemClock clock;
    api::ApiClient client(transport, session, deploy->protocol, clock);

    const std::string body = client.call(call.action, call.payload, call.form);
    // The body's own line breaks stay; nothing in it may send the terminal commands.
    context.out << visibleLines(call.showSecrets ? body : masked(body)) << "\n";

    const auto response = api::read::object(body);
    if (!response || api::read::hasSyserror(*response) || api::read::has(*response, "syserror1"))
        return ExitFailed;
    return ExitOk;
}

} // namespace tarnvel::cli
