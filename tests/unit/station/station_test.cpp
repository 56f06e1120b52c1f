#include "station/station.h"

#include "unit/core/login/scriptedtransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tarnvel;
using tarnvel::station::QueuePause;
using tarnvel::station::Station;

const char* const LookupOk = R"({"total":"1","rows":[{"ACCID":"77"}]})";
const char* const OnePort = R"({"total":1,"rows":[{"PRTID":"11","PRTNAME":"前台"}]})";
const char* const LoginOk = R"({"result":"1","msg":"","QXPUBLIC":"1","ACCESSKEY":"AK1","ACCESSKEY0":"A0","EPID":"5","LEVELID":"2","HOUSEID":"9","EPNAME":"张三"})";
// One job of a program id no routine prints: it ends at once and stays queued.
const char* const OneJob = R"({"total":"1","rows":[{"ID":1,"PROGID":9999,"NOTEID":"N1","NOTENO":"NO1","HOUSEID":"H1"}]})";

// What the station did, in order, from whichever thread: requests, sleeps, events, and marks the
// test sets. Waits are bounded, so that a station that hangs fails the test instead of the run.
class Timeline {
public:
    void add(std::string event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
        m_changed.notify_all();
    }
    std::vector<std::string> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    int count(const std::string& event) const
    {
        const auto all = events();
        return static_cast<int>(std::count(all.begin(), all.end(), event));
    }
    bool waitForCount(const std::string& event, int times)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20),
            [&] { return std::count(m_events.begin(), m_events.end(), event) >= times; });
    }
    // The milliseconds slept after the last `from` and before the first `to` that follows it.
    int sleptBetween(const std::string& from, const std::string& to) const
    {
        const auto all = events();
        const auto start = std::find(all.rbegin(), all.rend(), from);
        if (start == all.rend())
            return -1;
        int slept = 0;
        for (auto it = start.base(); it != all.end() && *it != to; ++it)
            if (it->starts_with("sleep "))
                slept += std::stoi(it->substr(6));
        return slept;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

// The scripted server. Each queue page waits until the test lets it through, as a check in hand
// waits for a printer: the test decides when a check ends.
class HeldQueue final : public api::Transport {
public:
    explicit HeldQueue(Timeline& timeline)
        : m_timeline(timeline)
        , m_server(fakes::testConstants())
    {
        m_server.answer("getaccregbyname", LookupOk);
        m_server.answer("printsetlistx", OnePort);
        m_server.answer("employelogin", LoginOk);
        m_server.answer("backprintlist", OneJob);
    }

    std::string post(const std::string& url, const std::vector<api::FormField>& fields) override
    {
        const std::string action = url.substr(url.find("action=") + 7);
        m_timeline.add(action);
        if (action == "backprintlist") {
            std::unique_lock lock(m_mutex);
            ++m_waiting;
            m_changed.wait(lock, [this] { return m_through > 0 || m_open; });
            --m_waiting;
            if (m_through > 0)
                --m_through;
        }
        return m_server.post(url, fields);
    }

    // Lets the page held now (or the next one) through.
    void letOneThrough()
    {
        std::lock_guard lock(m_mutex);
        ++m_through;
        m_changed.notify_all();
    }
    // Lets the page held now through, if one is.
    void letHeldThrough()
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting > m_through) {
            ++m_through;
            m_changed.notify_all();
        }
    }
    // From now on nothing is held.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    Timeline& m_timeline;
    fakes::ScriptedTransport m_server; // used on the station's thread only
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    int m_through = 0;
    bool m_open = false;
};

class TimelineSleeper final : public Sleeper {
public:
    explicit TimelineSleeper(Timeline& timeline) : m_timeline(timeline) { }
    void sleepMs(int milliseconds) override { m_timeline.add("sleep " + std::to_string(milliseconds)); }

private:
    Timeline& m_timeline;
};

class LockedLog final : public LogSink {
public:
    void myShowAndSCROLL(std::string_view mess, std::string_view fs) override
    {
        std::lock_guard lock(m_mutex);
        m_log.myShowAndSCROLL(mess, fs);
    }
    bool has(const std::string& start) const
    {
        std::lock_guard lock(m_mutex);
        return std::any_of(m_log.lines.begin(), m_log.lines.end(), [&](const std::string& l) { return l.starts_with(start); });
    }

private:
    mutable std::mutex m_mutex;
    testsupport::RecordingLog m_log;
};

class TimelineEvents final : public station::StationEvents {
public:
    explicit TimelineEvents(Timeline& timeline) : m_timeline(timeline) { }
    void mysaveini(const settings::LoginKeys&) override { }
    void stopQueueTimer() override { m_timeline.add("timer off"); }
    void startQueueTimer(int intervalMs) override { m_timeline.add("timer on " + std::to_string(intervalMs)); }
    void queueTimerResumed() override { m_timeline.add("timer on"); }
    void loginFinished(api::LoginOutcome outcome) override
    {
        m_timeline.add(outcome == api::LoginOutcome::Running ? "running" : outcome == api::LoginOutcome::Stopped ? "stopped" : "login failed");
    }

private:
    Timeline& m_timeline;
};

// A station with a check interval of one second, its cycle on a thread of its own.
struct StationRig {
    explicit StationRig(Station::FirstCheck first = Station::FirstCheck::AfterInterval)
        : transport(timeline)
        , sleeper(timeline)
        , events(timeline)
        , station(Station::Setup {
              .constants = fakes::testConstants(),
              .transport = transport,
              .clock = clock,
              .sleeper = sleeper,
              .log = log,
              .events = events,
              .programFolder = testing::TempDir(),
              .options = {},
              .preview = {},
              .output = {},
          })
    {
        input.accname = "DEMO";
        input.epno = "001";
        input.passwordEntered = true;
        input.passwordHash = api::passwordHash(fakes::testConstants(), "123456");
        input.refreshSeconds = 1;
        station.configure("http://127.0.0.1:1", "11");
        cycle = std::thread([this, first] { station.run(first); });
    }
    ~StationRig()
    {
        station.shutdown();
        transport.open();
        cycle.join();
    }

    void start()
    {
        station.click(input, false);
        ASSERT_TRUE(timeline.waitForCount("running", 1));
    }
    // Returns once the cycle has run a command posted now: it went round and is not stuck.
    void sync()
    {
        const std::string mark = "sync " + std::to_string(++syncs);
        station.post([this, mark] { timeline.add(mark); });
        ASSERT_TRUE(timeline.waitForCount(mark, 1));
    }
    // A pause whose pump lets a held check end.
    QueuePause pause()
    {
        return station.pause([this] { transport.letHeldThrough(); });
    }

    Timeline timeline;
    HeldQueue transport;
    fakes::FixedClock clock;
    TimelineSleeper sleeper;
    LockedLog log;
    TimelineEvents events;
    Station station;
    api::LoginInput input;
    std::thread cycle;
    int syncs = 0;
};

// Catches a first check that comes at once or late after the login, a stop that lets the check
// in hand go on to its jobs, a stop the log does not tell, and a cycle that checks again after
// the stop.
TEST(StationCycle, LoginWaitsOneIntervalChecksAndAStopEndsTheCycle)
{
    StationRig rig;
    rig.start();
    EXPECT_TRUE(rig.station.running());
    ASSERT_TRUE(rig.timeline.waitForCount("backprintlist", 1));
    EXPECT_EQ(rig.timeline.sleptBetween("running", "backprintlist"), 1000);
    EXPECT_TRUE(rig.station.queueRunning());

    rig.station.click(rig.input, true); // "停止" while the page is on its way
    EXPECT_FALSE(rig.station.queueRunning());
    rig.transport.letOneThrough();
    ASSERT_TRUE(rig.timeline.waitForCount("stopped", 1));
    rig.sync();
    EXPECT_FALSE(rig.station.running());
    EXPECT_TRUE(rig.log.has("开始检查打印队列"));
    EXPECT_FALSE(rig.log.has("本次检查完成")) << "the stopped check went on";
    EXPECT_TRUE(rig.log.has("服务已停止 ")) << "a stop leaves the log as quiet as a wait";
    rig.sync();
    EXPECT_EQ(rig.timeline.count("backprintlist"), 1);
}

// Catches a runner asked to check at start that still waits for the first check, or that checks
// at once again after it instead of one interval later.
TEST(StationCycle, CheckAtStartChecksRightAfterTheLoginThenOnceAnInterval)
{
    StationRig rig(Station::FirstCheck::AtStart);
    rig.start();
    ASSERT_TRUE(rig.timeline.waitForCount("backprintlist", 1));
    EXPECT_EQ(rig.timeline.sleptBetween("running", "backprintlist"), 0);
    rig.transport.letOneThrough();
    ASSERT_TRUE(rig.timeline.waitForCount("backprintlist", 2));
    // The second check is held: the last resumed wait is the one before it.
    EXPECT_EQ(rig.timeline.sleptBetween("timer on", "backprintlist"), 1000);
}

// Catches a pause that returns while the check is still in hand (a design session would rebuild
// the tables under a printing job), one that waits without pumping (the check's preview needs
// the pausing thread: a deadlock), a check during the pause, and a queue that does not come back
// one interval after the release.
TEST(StationCycle, APauseWaitsForTheCheckInHandAndTheQueueRunsOnOneIntervalAfterTheRelease)
{
    StationRig rig;
    rig.start();
    ASSERT_TRUE(rig.timeline.waitForCount("backprintlist", 1));

    int pumps = 0;
    QueuePause pause = rig.station.pause([&] {
        if (++pumps == 1)
            rig.transport.letOneThrough();
    });
    EXPECT_GE(pumps, 1);
    EXPECT_TRUE(rig.log.has("本次检查完成(共打印 1张) ")) << "the pause returned before the check ended";
    EXPECT_FALSE(rig.station.queueRunning());
    EXPECT_TRUE(rig.station.running());
    rig.sync();
    rig.sync();
    EXPECT_EQ(rig.timeline.count("backprintlist"), 1) << "a check started during the pause";

    rig.timeline.add("released");
    pause.release();
    EXPECT_TRUE(rig.station.queueRunning());
    ASSERT_TRUE(rig.timeline.waitForCount("backprintlist", 2));
    EXPECT_EQ(rig.timeline.sleptBetween("released", "backprintlist"), 1000);
    EXPECT_GE(rig.timeline.count("timer off"), 2); // the check and the pause switched Timer1 off
}

// Catches a release that starts a stopped queue, a pause that swallows the stop asked during it,
// and an inner release of nested pauses that lets the queue run.
TEST(StationCycle, ReleasingAPauseLeavesTheServiceAsItWasOrAsItWasToldMeanwhile)
{
    struct Case {
        const char* name;
        bool running;        // logged in before the pause
        bool stopMeanwhile;  // "停止" while paused
        bool nested;         // a second pause, released after the first
        bool checksAfter;    // a check comes after the (last) release
    };
    const Case cases[] = {
        { "stopped stays stopped", false, false, false, false },
        { "a stop during the pause is carried out", true, true, false, false },
        { "nested pauses: only the last release resumes", true, false, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationRig rig;
        if (c.running)
            rig.start();
        QueuePause outer = rig.pause();
        QueuePause inner;
        if (c.nested)
            inner = rig.pause();
        if (c.stopMeanwhile) {
            rig.station.click(rig.input, true);
            ASSERT_TRUE(rig.timeline.waitForCount("stopped", 1));
        }
        rig.sync();
        const int checks = rig.timeline.count("backprintlist");

        outer.release();
        rig.sync();
        rig.sync();
        if (c.nested) {
            EXPECT_FALSE(rig.station.queueRunning());
            EXPECT_EQ(rig.timeline.count("backprintlist"), checks);
            inner.release();
        }
        EXPECT_EQ(rig.station.queueRunning(), c.checksAfter);
        EXPECT_EQ(rig.station.running(), c.running && !c.stopMeanwhile);
        if (c.checksAfter) {
            EXPECT_TRUE(rig.timeline.waitForCount("backprintlist", checks + 1));
        } else {
            rig.sync();
            EXPECT_EQ(rig.timeline.count("backprintlist"), checks);
        }
    }
}

} // namespace
