/*
 * Runs a sandbox server inside the test process and passes the tests' calls on to it. Construction
 * loads the deployment constants, creates the sandbox and starts it; a failure in any of these
 * steps leaves its reason in the shared error text, which ok() reads. Apart from port() and url(),
 * the forwarding methods use the sandbox pointer unchecked, so a test must see ok() true before it
 * calls them. The free function at the end reaches a sandbox over real HTTP instead, given its
 * URL.
 */
#include "tests/integration/sandbox_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <httplib.h>

#ifndef TARNVEL_SOURCE_CONFIG
// A relative fallback, resolved against the working directory, for builds that define no path of
// their own.
#define TARNVEL_SOURCE_CONFIG "config"
#endif

namespace tarnvel::testsupport {

namespace {

enum class FixtureError { Write, Method, Http, Json, Admin };

constexpr std::string_view errorSpelling(FixtureError code)
{
    switch (code) {
    case FixtureError::Write: return "write";
    case FixtureError::Method: return "method";
    case FixtureError::Http: return "http";
    case FixtureError::Json: return "json";
    case FixtureError::Admin: return "admin";
    }
    return {};
}

// Resolves the process's own executable link, so the folder doesn't depend on where the test was
// started from; if that fails, the working directory stands in.
std::filesystem::path executableFolder()
{
    std::error_code error;
    auto self = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
}

} // namespace

Result<api::DeployConfig> SandboxFixture::deployConfig()
{
    auto nextToBinary
        = api::DeployConfig::load((executableFolder() / "telvarix.deploy.ini").string());
    if (nextToBinary)
        return nextToBinary;
    // Any load failure of the first file leads here, not just a missing one, so the error a caller
    // sees is about this second file.
    return api::DeployConfig::load(
        (std::filesystem::path(TARNVEL_SOURCE_CONFIG) / "telvarix.deploy.ini").string());
}

sandbox::Options SandboxFixture::defaultOptions()
{
    sandbox::Options options;
    auto config = deployConfig();
    // A failed load isn't reported here: the constants keep their defaults, and the constructor
    // loads again to get the reason.
    if (config)
        options.constants = config->protocol;
    return options;
}

SandboxFixture::SandboxFixture()
    : SandboxFixture(defaultOptions())
{
}

SandboxFixture::SandboxFixture(sandbox::Options options)
    : m_options(std::move(options))
{
    // An empty salt is taken as the sign that no constants were loaded. Returning here leaves the
    // sandbox pointer null, which is why the destructor, port() and url() test it.
    if (m_options.constants.signatureSalt.empty()) {
        auto config = deployConfig();
        m_error = config ? "the deployment constants are empty" : config.error().text();
        return;
    }
    m_sandbox = std::make_unique<sandbox::Sandbox>(m_options);
    auto port = m_sandbox->start(0);
    if (!port)
        m_error = port.error().text();
}

SandboxFixture::~SandboxFixture()
{
    if (m_sandbox)
        m_sandbox->stop();
}

int SandboxFixture::port() const
{
    return m_sandbox ? m_sandbox->port() : 0;
}

std::string SandboxFixture::url() const
{
    return m_sandbox ? m_sandbox->url() : std::string();
}

Result<sandbox::QueuedJob> SandboxFixture::enqueue(const sandbox::JobRequest& request)
{
    return m_sandbox->enqueue(request);
}

std::vector<sandbox::QueuedJob> SandboxFixture::queue(const std::string& prtid) const
{
    return m_sandbox->queue(prtid);
}

bool SandboxFixture::stillQueued(std::int64_t id) const
{
    const auto queued = queue();
    return std::any_of(queued.begin(), queued.end(), [&](const sandbox::QueuedJob& q) { return q.id == id; });
}

std::vector<sandbox::JournalEntry> SandboxFixture::journal() const
{
    return m_sandbox->journal();
}

std::vector<sandbox::JournalEntry> SandboxFixture::journal(const std::string& action) const
{
    std::vector<sandbox::JournalEntry> entries;
    for (auto& e : m_sandbox->journal())
        if (e.action == action)
            entries.push_back(e);
    return entries;
}

void SandboxFixture::clearJournal()
{
    m_sandbox->clearJournal();
}

void SandboxFixture::reset()
{
    m_sandbox->reset();
}

void SandboxFixture::addFault(sandbox::Fault fault)
{
    m_sandbox->addFault(std::move(fault));
}

void SandboxFixture::clearFaults()
{
    m_sandbox->clearFaults();
}

std::vector<sandbox::DocumentInfo> SandboxFixture::documents(std::int64_t progid) const
{
    return m_sandbox->documents(progid);
}

std::string SandboxFixture::firstPrintPort() const
{
    return m_sandbox->firstPrintPort();
}

// A failed login sets the same error text as a failed start, and a later successful call doesn't
// clear it, so ok() stays false for the rest of the fixture's life.
api::Session SandboxFixture::session(const std::string& account, const std::string& epno)
{
    auto session = m_sandbox->openSession(account, epno);
    if (!session) {
        m_error = session.error().text();
        return {};
    }
    return *session;
}

Result<void> SandboxFixture::writeProgramFolder(const std::string& folder) const
{
    // This error isn't tested: without the folder the streams below can't open, and the check at
    // the end reports that.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const api::ProtocolConstants& c = m_options.constants;
    std::ofstream deploy(std::filesystem::path(folder) / "telvarix.deploy.ini", std::ios::binary);
    deploy << "[server]\napi_host=127.0.0.1\nupgrade_host=127.0.0.1\n\n[protocol]\n"
           << "signature_salt=" << c.signatureSalt << "\nkey_prefix=" << c.keyPrefix
           << "\nkey_suffix=" << c.keySuffix << "\npassword_prefix=" << c.passwordPrefix
           << "\ndevice_prefix=" << c.devicePrefix << "\ncommon_suffix=" << c.commonSuffix
           << "\n\n[upgrade]\npublic_key=\n";
    // Binary mode keeps the written "\r\n" as it is on every platform.
    std::ofstream settings(std::filesystem::path(folder) / "telvarix.ini", std::ios::binary);
    settings << "[option]\r\nhttp=" << url() << "\r\n";
    // Closing flushes the buffered text, so a write that fails only then, as on a full disk, still
    // shows in the stream states tested next.
    deploy.close();
    settings.close();
    if (!deploy || !settings)
        return makeError(FixtureError::Write, "cannot write the program folder", folder);
    return {};
}

Result<nlohmann::json> adminRequest(const std::string& url, const std::string& method,
    const std::string& path, const nlohmann::json& body)
{
    httplib::Client client(url);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    // A null body would dump as the text "null"; an empty string is posted instead. Only POST
    // sends the body.
    std::string text = body.is_null() ? std::string() : body.dump();
    // Must come before the request, because the conditional below sends whatever is neither GET
    // nor POST as DELETE.
    if (method != "GET" && method != "POST" && method != "DELETE")
        return makeError(FixtureError::Method, "unsupported method", method);
    httplib::Result result = method == "GET" ? client.Get(path)
        : method == "POST"                   ? client.Post(path, text, "application/json")
                                             : client.Delete(path);
    if (!result)
        return makeError(FixtureError::Http, "admin request failed: " + httplib::to_string(result.error()), url + path);
    // With exceptions turned off, bad JSON comes back as a discarded value. This is tested before
    // the status, so a 500 with a plain text body is reported as Json, not Admin.
    auto json = nlohmann::json::parse(result->body, nullptr, false);
    if (json.is_discarded())
        return makeError(FixtureError::Json, "admin answer is not JSON", url + path);
    // Any status but 200 is a failure, other 2xx codes included. The message is the answer's
    // "error" member, or for example "status 404" when it has none.
    if (result->status != 200)
        return makeError(FixtureError::Admin,
            json.value("error", std::string("status ") + std::to_string(result->status)),
            url + path);
    return json;
}

} // namespace tarnvel::testsupport
