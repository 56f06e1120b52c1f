// The executables: tarnvel-sandbox started as the demo starts it, and telvarix-cli making a
// call against it through the program folder's configuration.

#include "tests/integration/sandbox_fixture.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef TARNVEL_BIN_DIR
#define TARNVEL_BIN_DIR "."
#endif

namespace tarnvel::testsupport {
namespace {

namespace fs = std::filesystem;

// A child process whose standard output is read through a pipe.
class Child {
public:
    explicit Child(std::vector<std::string> args)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        m_out = fds[0];
    }
    ~Child()
    {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }

    // The first line of output, waiting at most `timeoutMs`.
    std::string readLine(int timeoutMs)
    {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p { m_out, POLLIN, 0 };
            if (poll(&p, 1, 50) <= 0)
                continue;
            char c = 0;
            if (read(m_out, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return line;
    }

    // Terminates the child and returns its exit status (-1 when it did not exit normally).
    int terminate()
    {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_reaped = false;
};

std::string run(const std::string& command)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    std::array<char, 4096> buffer {};
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    pclose(pipe);
    return output;
}

// The demo's way of starting the sandbox: "--port 0 --demo" prints the bound port, serves the
// demo queue, and ends cleanly on SIGTERM. A telvarix-cli call through a program folder whose
// telvarix.ini points at it gets the account back; its journal shows the request.
TEST(SandboxPrograms, SandboxExecutableServesTheCommandLineClient)
{
    const fs::path bin = TARNVEL_BIN_DIR;
    Child sandbox(
        { (bin / "tarnvel-sandbox").string(), "--port", "0", "--demo", "--dir", bin.string() });
    std::string line = sandbox.readLine(10000);
    ASSERT_TRUE(line.starts_with("listening on 127.0.0.1:")) << line;
    const std::string url = "http://" + line.substr(std::string("listening on ").size());

    auto queue = adminRequest(url, "GET", "/admin/queue");
    ASSERT_TRUE(queue.ok()) << queue.error().text();
    EXPECT_EQ(queue->size(), 17u); // fifteen document types, labels and a shift

    const fs::path folder
        = fs::temp_directory_path() / ("tarnvel-sandbox-cli-" + std::to_string(getpid()));
    fs::create_directories(folder);
    auto deploy = api::DeployConfig::load((bin / "telvarix.deploy.ini").string());
    ASSERT_TRUE(deploy.ok());
    fs::copy_file(bin / "telvarix.deploy.ini", folder / "telvarix.deploy.ini",
        fs::copy_options::overwrite_existing);
    std::ofstream(folder / "telvarix.ini") << "[option]\r\nhttp=" << url << "\r\n";

    const std::string cli = (bin / "telvarix-cli").string();
    std::string found = run(cli
        + " call getaccregbyname "
          "'{\"quvesh\":\"20150107\",\"accname\":\"DEMO\",\"fieldlist\":\"accid\",\"all\":1}'"
        + " --login-form --dir " + folder.string());
    EXPECT_NE(found.find("1001"), std::string::npos) << found;
    // Without a session the queue is refused.
    std::string refused = run(cli
        + " call backprintlist "
          "'{\"quvesh\":\"20150107\",\"rows\":10,\"page\":1,\"prtid\":3001}' --dir "
        + folder.string());
    EXPECT_NE(refused.find("syserror"), std::string::npos) << refused;

    auto journal = adminRequest(url, "GET", "/admin/journal");
    ASSERT_TRUE(journal.ok());
    ASSERT_EQ(journal->size(), 2u);
    EXPECT_EQ((*journal)[0]["action"], "getaccregbyname");
    EXPECT_EQ((*journal)[0]["accepted"], true);
    EXPECT_EQ((*journal)[1]["accepted"], false);

    EXPECT_EQ(sandbox.terminate(), 0);
    fs::remove_all(folder);
}

// Bad command lines and a missing deployment file end with a message, not a server.
TEST(SandboxPrograms, SandboxExecutableRefusesBadArguments)
{
    const fs::path bin = TARNVEL_BIN_DIR;
    const fs::path empty
        = fs::temp_directory_path() / ("tarnvel-sandbox-empty-" + std::to_string(getpid()));
    fs::create_directories(empty);
    const std::string exe = (bin / "tarnvel-sandbox").string();
    for (const std::string& args : { std::string("--port 70000"), std::string("--seed x"),
             std::string("--bogus"), "--dir " + empty.string() }) {
        SCOPED_TRACE(args);
        std::string output = run(exe + " " + args + " --port 0");
        EXPECT_NE(output.find("tarnvel-sandbox: "), std::string::npos) << output;
        EXPECT_EQ(output.find("listening"), std::string::npos);
    }
    fs::remove_all(empty);
}

} // namespace
} // namespace tarnvel::testsupport
