#include "core/queue/queuecheck.h"

#include "core/api/envelope.h"
#include "core/api/listrow.h"
#include "core/api/paging.h"
#include "core/api/reading.h"
#include "core/catalogue/catalogue.h"
#include "core/common/coreerror.h"
#include "core/print/jobsteps.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>

namespace tarnvel {

namespace read = api::read;

namespace {

constexpr std::string_view NetworkFailureLine = "网络异常,请检查...";

// Only an exchange that failed is the network's; a queue page that came and does not read says
// what is wrong with it.
std::string unreadableQueueLine(const Error& error)
{
    return "打印队列无法读取: " + print::faultText(error);
}

// The members of one queue row that the dispatch needs, or the key that did not read.
struct QueueJob {
    std::int32_t progid = 0;
    std::int64_t id = 0;
    std::string noteid;
    std::string noteno;
    std::string houseid;
    print::Routine routine = print::Routine::Document;
};

Result<QueueJob> readJob(const read::Json& element)
{
    const auto row = api::listRow(element);
    if (!row)
        return row.error();
    QueueJob job;
    const auto progid = read::strictInteger(*row, "PROGID");
    if (!progid)
        return progid.error();
    if (*progid < std::numeric_limits<std::int32_t>::min() || *progid > std::numeric_limits<std::int32_t>::max())
        return makeError(CoreError::NotInteger, "value out of range", "PROGID");
    job.progid = static_cast<std::int32_t>(*progid);
    const auto id = read::strictInteger(*row, "ID");
    if (!id)
        return id.error();
    job.id = *id;
    auto noteid = read::text(*row, "NOTEID");
    if (!noteid)
        return noteid.error();
    job.noteid = std::move(*noteid);
    // Label jobs carry no document number and documents no shop: each is read where it is used.
    job.routine = print::routineOf(job.progid);
    if (job.routine == print::Routine::Labels) {
        auto houseid = read::text(*row, "HOUSEID");
        if (!houseid)
            return houseid.error();
        job.houseid = std::move(*houseid);
    } else if (job.routine == print::Routine::Document) {
        auto noteno = read::text(*row, "NOTENO");
        if (!noteno)
            return noteno.error();
        job.noteno = std::move(*noteno);
    }
    return job;
}

bool toSizeAcross(const QueueCheck::Deps& deps, const QueueJob& job)
{
    return deps.sizeprt && deps.sizeprt() && print::hasLayout(job.progid, print::Layout::SizeAcross);
}

// The document job that the check dispatches after the one in hand, when the page holds one:
// the next row that reads.
std::optional<NextJob> nextDocument(const QueueCheck::Deps& deps, const std::vector<Result<QueueJob>>& jobs,
    std::size_t from)
{
    for (std::size_t i = from; i < jobs.size(); ++i) {
        if (!jobs[i])
            continue;
        const QueueJob& job = *jobs[i];
        if (job.routine != print::Routine::Document)
            return std::nullopt;
        return NextJob { job.progid, job.id, job.noteid, job.noteno, toSizeAcross(deps, job) };
    }
    return std::nullopt;
}

JobEnd dispatch(const QueueCheck::Deps& deps, const QueueJob& job)
{
    switch (job.routine) {
    case print::Routine::Labels:
        return deps.routines.myPrintbar(job.id, job.noteid, job.houseid);
    case print::Routine::Shift:
        return deps.routines.myPrintcalss(job.id, job.noteid);
    case print::Routine::Document:
        break;
    }
    if (toSizeAcross(deps, job))
        return deps.routines.myPrintNoteh(job.progid, job.id, job.noteid, job.noteno);
    return deps.routines.myPrintNote(job.progid, job.id, job.noteid, job.noteno);
}

} // namespace

// Pads to two characters so that the closing lines align: 7 gives " 7", 12 stays "12", and longer
// counts are not cut.
std::string closingCount(int count)
{
    std::string digits = std::to_string(count);
    return digits.size() < 2 ? " " + digits : digits;
}

std::string unprintedLine(int count)
{
    return "其中未打印 " + std::to_string(count) + " 张";
}

// The year keeps its last two digits, so 2031 is written as 31. With ordinary values the text has
// 17 characters, well within the buffer.
std::string checkTimestamp(const DateTime& now)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%02d %02d:%02d:%02d", now.year % 100, now.month, now.day,
        now.hour, now.minute, now.second);
    return buffer;
}

QueueCheck::QueueCheck(Deps deps)
    : m_deps(std::move(deps))
{
}

// Without a stopRequested function a check is never asked to stop.
bool QueueCheck::stopping() const
{
    return m_deps.stopRequested && m_deps.stopRequested();
}

CheckReport QueueCheck::Timer1Timer()
{
    // Off for the whole check, however long its printouts take, so that a tick does not start
    // another check inside this one.
    m_deps.timer.setEnabled(false);
    CheckReport report;
    try {
        report = run();
    } catch (const std::exception&) {
        // Nothing below is meant to throw; should it, the check ends as an unreadable page does.
        m_deps.log.myShowAndSCROLL(NetworkFailureLine);
        // The assignment from run() did not happen, so the report still has its initial counts;
        // jobs handled before the exception are not in it.
        report.end = CheckEnd::NetworkFailed;
    }
    // After a stop request the timer stays off, so no further check is started from it.
    if (!stopping())
        m_deps.timer.setEnabled(true);
    return report;
}

CheckReport QueueCheck::run()
{
    CheckReport report;
    m_deps.log.myShowAndSCROLL(std::string(46, '='));
    m_deps.log.myShowAndSCROLL("开始检查打印队列" + std::string(15, ' ') + checkTimestamp(m_deps.clock.now()));

    m_deps.routines.checkBegins();
    api::Session& session = m_deps.api.session();
    std::optional<CheckEnd> ended;
    const auto endWith = [&](CheckEnd end, std::string_view line) {
        m_deps.log.myShowAndSCROLL(line);
        ended = end;
    };
    const auto noPage = [&](CheckEnd end, std::string_view line) -> std::optional<api::ListPage> {
        endWith(end, line);
        return std::nullopt;
    };
    const auto stopped = [&] {
        if (stopping())
            ended = CheckEnd::Stopped;
        return ended.has_value();
    };

    const long long acknowledgedBefore = m_deps.routines.acknowledgedJobs();
    api::Pager pager;
    pager.pause = &m_deps.sleeper;
    pager.fetch = [&](int page) -> std::optional<api::ListPage> {
        if (stopped())
            return std::nullopt;
        api::PayloadBuilder payload;
        payload.bare("rows", api::PageRows).bare("page", page).bare("prtid", session.pPrintidstr);
        const auto body = m_deps.api.call("backprintlist", payload, api::BlockForm::Session);
        if (!body)
            return noPage(CheckEnd::NetworkFailed, NetworkFailureLine);
        auto response = read::object(*body);
        if (!response) {
            Error error = response.error();
            error.where = "backprintlist";
            return noPage(CheckEnd::NetworkFailed, unreadableQueueLine(error));
        }
        if (read::isTransportFailure(*response))
            return noPage(CheckEnd::NetworkFailed, NetworkFailureLine);
        if (read::hasSyserror(*response))
            return noPage(CheckEnd::InterfaceFailed, "接口调用失败！");
        const auto total = read::strictTotal(*response);
        if (!total)
            return noPage(CheckEnd::NetworkFailed, unreadableQueueLine(total.error()));
        // Paging towards an absurd total would never end: the check ends here and says why.
        if (*total > api::MaxListRows)
            return noPage(CheckEnd::NetworkFailed,
                "打印队列的任务总数 " + std::to_string(*total) + " 超出上限 " + std::to_string(api::MaxListRows)
                    + "，本次检查结束");
        return api::ListPage { std::move(*response), *total };
    };
    pager.rows = [&](const read::Json& answer) {
        const auto rows = read::list(answer, "rows");
        if (!rows) {
            endWith(CheckEnd::NetworkFailed, unreadableQueueLine(rows.error()));
            return false;
        }
        std::vector<Result<QueueJob>> jobs;
        jobs.reserve(rows->size());
        for (const auto& element : *rows)
            jobs.push_back(readJob(element));
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            if (stopped())
                return false;
            const auto& element = (*rows)[i];
            const auto& job = jobs[i];
            if (!job) {
                // One unreadable row must not hold up the jobs behind it: it stays queued and is
                // reported, and the check goes on.
                m_deps.log.myShowAndSCROLL("打印任务无效(" + job.error().where + ") " + element.dump());
                ++report.unreadable;
                continue;
            }
            m_deps.routines.setNextJob(nextDocument(m_deps, jobs, i + 1));
            const JobEnd end = dispatch(m_deps, *job);
            ++report.handled;
            // Jobs that reached the spooler before are settled as they finish, between jobs.
            m_deps.routines.followSpooled(nullptr, {});
            if (end == JobEnd::TransportFault) {
                endWith(CheckEnd::NetworkFailed, NetworkFailureLine);
                return false;
            }
        }
        return true;
    };
    // Whatever was fetched ahead for a job the check did not reach is not kept for a later one.
    struct AheadDropped {
        PrintRoutines& routines;
        ~AheadDropped() { routines.dropAhead(); }
    } aheadDropped { m_deps.routines };
    if (api::readPages(pager) != api::PagingEnd::AllRead) {
        report.end = ended.value_or(CheckEnd::NetworkFailed);
        return report;
    }

    // The closing count is of jobs handed over; what it says of them waits for the spooler.
    m_deps.routines.followSpooled(&m_deps.sleeper,
        [this] { return stopping() || (m_deps.endWaiting && m_deps.endWaiting()); });
    m_deps.log.myShowAndSCROLL("本次检查完成(共打印" + closingCount(report.handled) + "张) "
        + checkTimestamp(m_deps.clock.now()));
    if (acknowledgedBefore >= 0) {
        const long long acknowledged = m_deps.routines.acknowledgedJobs() - acknowledgedBefore;
        report.unprinted = static_cast<int>(std::max<long long>(0, report.handled - acknowledged));
        if (report.unprinted > 0)
            m_deps.log.myShowAndSCROLL(unprintedLine(report.unprinted));
    }
    report.end = CheckEnd::Completed;
    return report;
}

} // namespace tarnvel
