// The sandbox cloud: how long it takes to come up (generation, bind, serving thread), and the
// cost of a detail page of the longest document through the whole envelope.

#include "core/api/apiclient.h"
#include "core/api/curltransport.h"
#include "core/api/envelope.h"
#include "core/common/clock.h"
#include "tools/sandbox/business.h"
#include "tools/sandbox/sandbox.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tarnvel;

// Fixed constants of the right lengths; the bench does not need the deployment file.
api::ProtocolConstants constants()
{
    return { "bench-salt1", "kprefix", "ksuffix-10", "pwpref", "device-prefix", "csuf5" };
}

void BM_GenerateBusiness(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(sandbox::generateBusiness(20150107, constants()));
}
BENCHMARK(BM_GenerateBusiness)->Unit(benchmark::kMillisecond);

// Start-up as a test fixture sees it: construct, bind an ephemeral port, serve, stop.
void BM_SandboxStartStop(benchmark::State& state)
{
    for (auto _ : state) {
        sandbox::Sandbox cloud(
            sandbox::Options { constants(), 20150107, true, sandbox::ListMode::Mixed });
        auto port = cloud.start(0);
        if (!port)
            state.SkipWithError("cannot bind");
        cloud.stop();
    }
}
BENCHMARK(BM_SandboxStartStop)->Unit(benchmark::kMillisecond);

// One detail page of the 317-line delivery note: envelope, HTTP, aggregation and answer.
void BM_DetailPageRoundTrip(benchmark::State& state)
{
    sandbox::Sandbox cloud(
        sandbox::Options { constants(), 20150107, false, sandbox::ListMode::Arrays });
    if (!cloud.start(0)) {
        state.SkipWithError("cannot bind");
        return;
    }
    auto session = cloud.openSession();
    std::string noteno = cloud.documents(1302).back().noteno;
    api::CurlTransport transport;
    SystemClock clock;
    api::ApiClient client(transport, *session, constants(), clock);
    for (auto _ : state) {
        api::PayloadBuilder p;
        p.bare("rows", 10)
            .bare("page", 17)
            .str("tablename", "wareoutm")
            .str("noteno", noteno)
            .bare("hzfs", 0)
            .bare("sortfs", 0);
        benchmark::DoNotOptimize(client.call("loadprintnotenox", p, api::BlockForm::Session));
    }
}
BENCHMARK(BM_DetailPageRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
