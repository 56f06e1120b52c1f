#include "core/queue/queuecheck.h"

#include "core/api/envelope.h"
#include "core/api/listrow.h"
#include "core/api/reading.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>

namespace tarnvel {

namespace read = api::read;

namespace {

constexpr int PageSize = 10;
constexpr int PagePauseMs = 500;
constexpr std::string_view NetworkFailureLine = "网络异常,请检查...";

// The members of one queue row that the dispatch needs, or the key that did not read.
struct QueueJob {
    std::int32_t progid = 0;
    std::int64_t id = 0;
    std::string noteid;
    std::string noteno;
    std::string houseid;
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
        return makeError("bad_integer", "value out of range", "PROGID");
    job.progid = static_cast<std::int32_t>(*progid);
    const auto id = read::integer(*row, "ID");
    if (!id)
        return id.error();
    job.id = *id;
    auto noteid = read::text(*row, "NOTEID");
    if (!noteid)
        return noteid.error();
    job.noteid = std::move(*noteid);
    // Label jobs carry no document number and documents no shop: each is read where it is used.
    if (job.progid == 1015) {
        auto houseid = read::text(*row, "HOUSEID");
        if (!houseid)
            return houseid.error();
        job.houseid = std::move(*houseid);
    } else if (job.progid != 1208) {
        auto noteno = read::text(*row, "NOTENO");
        if (!noteno)
            return noteno.error();
        job.noteno = std::move(*noteno);
    }
    return job;
}

bool takesSizeAcross(std::int32_t progid)
{
    return progid != 1201 && progid != 1210 && progid != 1601 && progid != 1607;
}

} // namespace

std::string closingCount(int count)
{
    std::string digits = std::to_string(count);
    return digits.size() < 2 ? " " + digits : digits;
}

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

bool QueueCheck::stopping() const
{
    return m_deps.stopRequested && m_deps.stopRequested();
}

CheckReport QueueCheck::Timer1Timer()
{
    m_deps.timer.setEnabled(false);
    CheckReport report;
    try {
        report = run();
    } catch (const std::exception&) {
        // Nothing below is meant to throw; should it, the check ends as an unreadable page does.
        m_deps.log.myShowAndSCROLL(NetworkFailureLine);
        report.end = CheckEnd::NetworkFailed;
    }
    if (!stopping())
        m_deps.timer.setEnabled(true);
    return report;
}

CheckReport QueueCheck::run()
{
    CheckReport report;
    const auto fail = [&](CheckEnd end, std::string_view line) {
        m_deps.log.myShowAndSCROLL(line);
        report.end = end;
        return report;
    };

    m_deps.log.myShowAndSCROLL(std::string(46, '='));
    m_deps.log.myShowAndSCROLL("开始检查打印队列" + std::string(15, ' ') + checkTimestamp(m_deps.clock.now()));

    api::Session& session = m_deps.api.session();
    for (int page = 1;; ++page) {
        if (stopping()) {
            report.end = CheckEnd::Stopped;
            return report;
        }
        api::PayloadBuilder payload;
        payload.bare("rows", PageSize).bare("page", page).bare("prtid", session.pPrintidstr);
        const auto body = m_deps.api.call("backprintlist", payload, api::BlockForm::Session);
        if (!body)
            return fail(CheckEnd::NetworkFailed, NetworkFailureLine);
        const auto response = read::object(*body);
        if (!response)
            return fail(CheckEnd::NetworkFailed, NetworkFailureLine);
        if (read::hasSyserror(*response))
            return fail(CheckEnd::InterfaceFailed, "接口调用失败！");
        const auto total = read::strictTotal(*response);
        if (!total)
            return fail(CheckEnd::NetworkFailed, NetworkFailureLine);
        if (*total == 0)
            break;
        const auto rows = read::list(*response, "rows");
        if (!rows)
            return fail(CheckEnd::NetworkFailed, NetworkFailureLine);

        for (const auto& element : *rows) {
            if (stopping()) {
                report.end = CheckEnd::Stopped;
                return report;
            }
            const auto job = readJob(element);
            if (!job) {
                // One unreadable row must not hold up the jobs behind it: it stays queued and is
                // reported, and the check goes on.
                m_deps.log.myShowAndSCROLL("打印任务无效(" + job.error().where + ") " + element.dump());
                continue;
            }
            JobEnd end = JobEnd::Handled;
            if (job->progid == 1015)
                end = m_deps.routines.myPrintbar(job->id, job->noteid, job->houseid);
            else if (job->progid == 1208)
                end = m_deps.routines.myPrintcalss(job->id, job->noteid);
            else if (m_deps.sizeprt && m_deps.sizeprt() && takesSizeAcross(job->progid))
                end = m_deps.routines.myPrintNoteh(job->progid, job->id, job->noteid, job->noteno);
            else
                end = m_deps.routines.myPrintNote(job->progid, job->id, job->noteid, job->noteno);
            ++report.handled;
            if (end == JobEnd::TransportFault)
                return fail(CheckEnd::NetworkFailed, NetworkFailureLine);
        }

        m_deps.sleeper.sleepMs(PagePauseMs);
        if (static_cast<std::int64_t>(page) * PageSize > *total)
            break;
    }

    m_deps.log.myShowAndSCROLL("本次检查完成(共打印" + closingCount(report.handled) + "张) "
        + checkTimestamp(m_deps.clock.now()));
    report.end = CheckEnd::Completed;
    return report;
}

} // namespace tarnvel
