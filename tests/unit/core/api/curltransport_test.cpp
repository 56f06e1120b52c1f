#include "core/api/curltransport.h"

#include "core/api/envelope.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <thread>

namespace tarnvel::api {
namespace {

// A loopback HTTP server on an ephemeral port, running for the test's lifetime.
class LoopbackServer {
public:
    LoopbackServer()
    {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer()
    {
        m_server.stop();
        m_thread.join();
    }

    httplib::Server& server() { return m_server; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

std::string failureMessage(const std::string& body)
{
    const auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (!parsed.is_object() || parsed.size() != 1 || !parsed.contains("syserror1") || !parsed["syserror1"].is_string())
        return {};
    return parsed["syserror1"].get<std::string>();
}

// Catches a body that is not the exact form encoding, a default content type left in place,
// a missing Accept-Charset, and the action query lost.
TEST(CurlTransport, PostsTheFormWithTheSpecifiedHeaders)
{
    LoopbackServer loopback;
    std::string contentType, acceptCharset, body, action, method;
    loopback.server().Post("/morvane/api", [&](const httplib::Request& req, httplib::Response& res) {
        method = req.method;
        contentType = req.get_header_value("Content-Type");
        acceptCharset = req.get_header_value("Accept-Charset");
        action = req.get_param_value("action");
        body = req.body;
        res.set_content(R"({"total":0,"name":"打印"})", "application/json");
    });

    const std::vector<FormField> fields { { "data", "ab+/=\r\n" }, { "sign", "x y" } };
    CurlTransport transport;
    const std::string reply = transport.post(loopback.url("/morvane/api?action=backprintlist"), fields);
    EXPECT_EQ(reply, R"({"total":0,"name":"打印"})");
    EXPECT_EQ(method, "POST");
    EXPECT_EQ(contentType, "application/x-www-form-urlencoded; charset=UTF-8");
    EXPECT_EQ(acceptCharset, "utf-8");
    EXPECT_EQ(action, "backprintlist");
    EXPECT_EQ(body, "data=ab%2B%2F%3D%0D%0A&sign=x+y");
}

// Catches bodies passed through undecoded, HTTP errors turned into failures, and unknown or
// invalid charsets returned as garbage instead of the failure object.
TEST(CurlTransport, DecodesDeclaredCharsetAndIgnoresStatus)
{
    LoopbackServer loopback;
    const std::string gbkBody = "{\"msg\":\"\xB4\xF2\xD3\xA1\"}"; // "打印" in GBK
    loopback.server().Post("/gbk", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(gbkBody, "application/json; charset=GBK");
    });
    loopback.server().Post("/gb18030", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(gbkBody, "text/html;Charset=\"gb18030\"");
    });
    loopback.server().Post("/error500", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content(R"({"syserror":"boom"})", "text/plain");
    });
    loopback.server().Post("/unknown", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json; charset=x-no-such-charset");
    });
    loopback.server().Post("/invalid", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"m\":\"\xFF\xFF\"}", "application/json; charset=GBK");
    });

    CurlTransport transport;
    EXPECT_EQ(transport.post(loopback.url("/gbk"), {}), R"({"msg":"打印"})");
    EXPECT_EQ(transport.post(loopback.url("/gb18030"), {}), R"({"msg":"打印"})");
    EXPECT_EQ(transport.post(loopback.url("/error500"), {}), R"({"syserror":"boom"})");
    EXPECT_NE(failureMessage(transport.post(loopback.url("/unknown"), {})).find("x-no-such-charset"), std::string::npos);
    EXPECT_FALSE(failureMessage(transport.post(loopback.url("/invalid"), {})).empty());
}

// Catches an exception or an empty text instead of the syserror1 object when nothing listens,
// when the server does not answer in time, and for URLs of other schemes.
TEST(CurlTransport, FailuresBecomeTheSyserror1Object)
{
    std::string closedUrl;
    {
        LoopbackServer gone;
        closedUrl = gone.url("/morvane/api?action=x");
    }
    CurlTransport transport(2000, 2000);
    EXPECT_FALSE(failureMessage(transport.post(closedUrl, { { "data", "x" } })).empty());
    EXPECT_FALSE(failureMessage(transport.post("file:///etc/hostname", {})).empty());

    LoopbackServer slow;
    std::atomic<bool> release { false };
    slow.server().Post("/slow", [&](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < 500 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("{}", "application/json");
    });
    CurlTransport impatient(500, 100);
    EXPECT_FALSE(failureMessage(impatient.post(slow.url("/slow"), {})).empty());
    release = true;
}

// An endless answer took gigabytes, and a stop waited for a slow answer until it ended: the
// answer is cut off at its bound, and the interrupt ends a call that waits.
TEST(CurlTransport, EndlessAnswersAndInterruptedCallsFail)
{
    LoopbackServer loopback;
    std::atomic<bool> release { false };
    loopback.server().Post("/endless", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [&](std::size_t, httplib::DataSink& sink) {
            static const std::string chunk(1 << 20, ' ');
            return !release && sink.write(chunk.data(), chunk.size());
        });
    });
    std::atomic<bool> slowInHand { false };
    loopback.server().Post("/slow", [&](const httplib::Request&, httplib::Response& res) {
        slowInHand = true;
        for (int i = 0; i < 6000 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("{}", "application/json");
    });

    CurlTransport transport;
    EXPECT_NE(failureMessage(transport.post(loopback.url("/endless"), {})).find("larger than 64 MB"), std::string::npos);

    std::atomic<bool> ending { false };
    transport.setInterrupt([&] { return ending.load(); });
    std::thread stopper([&] {
        // The end is asked for while the server holds the answer back.
        for (int i = 0; i < 30000 && !slowInHand; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ending = true;
    });
    const std::string reply = transport.post(loopback.url("/slow"), {});
    stopper.join();
    EXPECT_NE(failureMessage(reply).find("interrupted"), std::string::npos) << reply;
    release = true;
}

TEST(CurlTransport, CharsetParameter)
{
    const struct {
        const char* contentType;
        const char* charset;
    } cases[] = {
        { "application/json", "" },
        { "application/json; charset=GBK", "GBK" },
        { "text/html;CHARSET=\"gb2312\"", "gb2312" },
        { "text/plain; format=charset; charset=utf-8", "utf-8" },
        { "application/x-charset-list", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        EXPECT_EQ(charsetOf(c.contentType), c.charset);
    }
    // The failure object escapes what the library said.
    EXPECT_EQ(transportFailure("bad \"quote\" \\ here"), R"({"syserror1":"bad \"quote\" \\ here"})");
}

} // namespace
} // namespace tarnvel::api
