#pragma once

#include "core/api/apiclient.h"
#include "core/common/clock.h"
#include "core/common/logsink.h"
#include "core/print/printroutines.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tarnvel {

// The queue timer Timer1 as the check sees it.
class QueueTimer {
public:
    virtual ~QueueTimer() = default;
    virtual void setEnabled(bool enabled) = 0;
};

// How one queue check ended.
enum class CheckEnd {
    Completed,       // the closing line "本次检查完成(..." was written
    InterfaceFailed, // a queue page answered "syserror": "接口调用失败！"
    NetworkFailed,   // "网络异常,请检查...": unreachable server, a page that does not read, or a
                     // print routine that reported a transport failure
    Stopped,         // a stop was asked for; the job in hand finished, no new one started
};

struct CheckReport {
    CheckEnd end = CheckEnd::Completed;
    int handled = 0;    // jobs handed to a print routine, over all pages
    int unreadable = 0; // queue rows that could not be read and stay queued
    int unprinted = 0;  // of `handled`, the jobs that were not acknowledged (not printed, or
                        // still waiting at the printer); stay queued
};

// Timer1Timer: one check of the print queue of the selected port (session.pPrintidstr), ten jobs
// a page with a pause of 500 ms after each page, each job dispatched to its print routine. The
// jobs a system spooler took are looked at after every job and waited for before the closing
// line; when some jobs did not print, a line after it says how many.
class QueueCheck {
public:
    struct Deps {
        api::ApiClient& api;
        PrintRoutines& routines;
        LogSink& log;
        const Clock& clock;
        Sleeper& sleeper;
        QueueTimer& timer;
        // "尺码横向打印" as it stands when each job is dispatched.
        std::function<bool()> sizeprt;
        // Asked before each job and after each page pause; true ends the check without starting
        // another job and leaves the timer off. May be empty.
        std::function<bool()> stopRequested;
        // Ends the wait for the jobs a spooler took before the closing line early, leaving them
        // followed (a design session asked to pause the queue). May be empty.
        std::function<bool()> endWaiting = {};
    };

    explicit QueueCheck(Deps deps);

    // Switches the timer off, runs the check and switches the timer on again, whatever happened,
    // unless a stop was asked for.
    CheckReport Timer1Timer();

private:
    CheckReport run();
    bool stopping() const;

    Deps m_deps;
};

// The line after the closing one when jobs did not print: "其中未打印 3 张".
std::string unprintedLine(int count);
// The closing line's count: right-aligned in two characters, never cut (" 0", "10", "125").
std::string closingCount(int count);
// "yy-mm-dd hh:mm:ss"
std::string checkTimestamp(const DateTime& now);

} // namespace tarnvel
