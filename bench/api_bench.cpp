// Cost of one API call on the client side: building the envelope, a loopback HTTP round trip
// with a fresh handle per call, and reading a page of rows.

#include "core/api/apiclient.h"
#include "core/api/curltransport.h"
#include "core/api/reading.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <thread>

namespace {

using namespace tarnvel;

// The encoded form is returned in place of a server's answer, so envelopeCall times the client's
// own work plus the form encoding, with no network in between.
class NullTransport final : public api::Transport {
public:
    std::string post(const std::string&, const std::vector<api::FormField>& fields) override
    {
        return api::formEncode(fields);
    }
};

// Whatever the client derives from the time starts from the same instant in each iteration.
class FixedClock final : public Clock {
public:
    DateTime now() const override { return DateTime { 2026, 3, 14, 9, 15, 30, 0 }; }
};

api::ProtocolConstants constants()
{
    return api::ProtocolConstants { "SaltSalt123", "KeyPre7", "KeySuffix0", "PwPre6", "DevicePrefix1", "Suff5" };
}

const std::string DetailPagePayload = R"({"quvesh":"20150107","rows":10,"page":3,"tablename":"wareoutm",)"
                                      R"("noteno":"XS260314000123","hzfs":0,"sortfs":1})";

void envelopeCall(benchmark::State& state)
{
    NullTransport transport;
    api::Session session;
    session.httphead = "http://127.0.0.1:62210";
    session.pAccid = "1001";
    session.pUserid = "42";
    session.pAccesskey = "0123456789ABCDEF0123456789ABCDEF";
    FixedClock clock;
    api::ApiClient client(transport, session, constants(), clock);
    for (auto _ : state)
        benchmark::DoNotOptimize(client.call("loadprintnotenox", DetailPagePayload, api::BlockForm::Session));
}
BENCHMARK(envelopeCall);

void loopbackRoundTrip(benchmark::State& state)
{
    httplib::Server server;
    server.Post("/morvane/api", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"total":0,"rows":[]})", "application/json; charset=utf-8");
    });
    // The system picks a free port, and binding on this thread makes the number known before the
    // session address is built from it.
    const int port = server.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until the server is stopped, so it needs a thread of its own.
    std::thread thread([&server] { server.listen_after_bind(); });
    // Waiting here keeps the server's start-up out of the measured loop.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    api::CurlTransport transport;
    api::Session session;
    session.httphead = "http://127.0.0.1:" + std::to_string(port);
    FixedClock clock;
    api::ApiClient client(transport, session, constants(), clock);
    for (auto _ : state)
        benchmark::DoNotOptimize(client.call("loadprintnotenox", DetailPagePayload, api::BlockForm::Session));
    // stop() makes listen_after_bind return, which lets the thread end. Joining first would wait
    // forever, and leaving the thread unjoined would terminate the program in its destructor.
    server.stop();
    thread.join();
}
BENCHMARK(loopbackRoundTrip)->Unit(benchmark::kMicrosecond);

void readDetailPage(benchmark::State& state)
{
    // The page is built once, outside the timed loop. The index completes the article number,
    // giving A100 to A109, and a comma goes before each row but the first.
    std::string rows;
    for (int i = 0; i < 10; ++i) {
        rows += i ? "," : "";
        rows += R"({"WARENO":"A10)" + std::to_string(i) + R"(","WARENAME":"针织开衫","COLORNAME":"藏青",)"
            R"("SIZENAME":"XL","AMOUNT":"3","PRICE":129.5,"CURR":"388.5","RQ":"2026-3-14 9:15:30"})";
    }
    // Rows as a string holding the array: the form that costs a second parse.
    const std::string body = R"({"total":25,"rows":)" + nlohmann::json("[" + rows + "]").dump() + "}";
    for (auto _ : state) {
        // Both parses belong to the measured cost: the body first, then the array held in the
        // "rows" string.
        auto response = api::read::object(body);
        auto list = api::read::list(*response, "rows");
        for (const auto& row : *list) {
            benchmark::DoNotOptimize(api::read::text(row, "WARENAME"));
            benchmark::DoNotOptimize(api::read::amount(row, "CURR"));
            // AMOUNT and CURR are quoted in the rows, so these reads include turning text into
            // numbers, and RQ has a month without a leading zero.
            benchmark::DoNotOptimize(api::read::integer(row, "AMOUNT"));
            benchmark::DoNotOptimize(api::read::dateTime(row, "RQ"));
        }
    }
}
BENCHMARK(readDetailPage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
