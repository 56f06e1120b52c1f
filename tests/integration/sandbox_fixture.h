#pragma once

#include "core/api/deployconfig.h"
#include "core/api/session.h"
#include "core/common/result.h"
#include "tools/sandbox/sandbox.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The sandbox cloud in-process, for integration tests: started on an ephemeral loopback port on
// its own thread, stopped by the destructor. Admin operations are direct calls; the same
// operations are served over HTTP under /admin (tools/sandbox/README.md) for tests that drive
// the executables.
//
//     tarnvel::testsupport::SandboxFixture cloud;
//     ASSERT_TRUE(cloud.ok()) << cloud.error();
//     auto job = cloud.enqueue({ .progid = 1302 });
//     tarnvel::api::Session session = cloud.session(); // logged in as DEMO / 001
namespace tarnvel::testsupport {

class SandboxFixture {
public:
    // Protocol constants from telvarix.deploy.ini next to the test executable, else from the
    // file in the source tree's config folder.
    static Result<api::DeployConfig> deployConfig();
    static sandbox::Options defaultOptions();

    SandboxFixture();
    explicit SandboxFixture(sandbox::Options options);
    ~SandboxFixture();
    SandboxFixture(const SandboxFixture&) = delete;
    SandboxFixture& operator=(const SandboxFixture&) = delete;

    // False when the deployment constants could not be read or the server did not start.
    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

    int port() const;
    // "http://127.0.0.1:PORT": the value for Session::httphead and the "http" setting.
    std::string url() const;
    const api::ProtocolConstants& constants() const { return m_options.constants; }
    sandbox::Sandbox& server() { return *m_sandbox; }

    Result<sandbox::QueuedJob> enqueue(const sandbox::JobRequest& request);
    std::vector<sandbox::QueuedJob> queue(const std::string& prtid = {}) const;
    // The job was not acknowledged: the server still offers it.
    bool stillQueued(std::int64_t id) const;
    std::vector<sandbox::JournalEntry> journal() const;
    // The journal entries of one action, in order.
    std::vector<sandbox::JournalEntry> journal(const std::string& action) const;
    void clearJournal();
    void reset();
    void addFault(sandbox::Fault fault);
    void clearFaults();
    std::vector<sandbox::DocumentInfo> documents(std::int64_t progid) const;
    std::string firstPrintPort() const;

    // A session as a successful login would leave it, httphead included; pPrintidstr is the
    // first print port of the account. An unknown account or employee gives an empty session
    // and turns ok() false, with the reason in error().
    api::Session session(const std::string& account = sandbox::DemoAccount,
        const std::string& epno = sandbox::DemoEmployee);

    // Writes telvarix.deploy.ini (the constants in use) and a telvarix.ini whose [option]
    // "http" points at this sandbox into `folder`, so that the executables find both.
    Result<void> writeProgramFolder(const std::string& folder) const;

private:
    sandbox::Options m_options;
    std::unique_ptr<sandbox::Sandbox> m_sandbox;
    std::string m_error;
};

// One admin request over real HTTP to the sandbox at `url`: method "GET", "POST" or "DELETE",
// path such as "/admin/queue", optional JSON body. Returns the parsed JSON answer.
Result<nlohmann::json> adminRequest(const std::string& url, const std::string& method,
    const std::string& path, const nlohmann::json& body = nullptr);

} // namespace tarnvel::testsupport
