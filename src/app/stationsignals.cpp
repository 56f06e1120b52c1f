/*
 * Turns the station's callbacks into Qt signals, converting the arguments into types that suit
 * them: UTF-8 text to QString, enums to int, an optional index to a plain one. Saving the login
 * keys is the exception, as it calls the stored writer directly. That writer is the only state
 * kept here.
 */
#include "app/stationsignals.h"

#include "app/visible.h"

namespace tarnvel::app {

StationSignals::StationSignals(LoginKeysWriter saveLoginKeys, QObject* parent)
    : QObject(parent)
    , m_saveLoginKeys(std::move(saveLoginKeys))
{
}

void StationSignals::myShowAndSCROLL(std::string_view mess, std::string_view fs)
{
    // toString() copies the text, so a queued signal does not depend on the caller's buffer.
    emit logLine(QUtf8StringView(mess).toString(), QUtf8StringView(fs).toString());
}

void StationSignals::mysaveini(const settings::LoginKeys& keys)
{
    // Runs on the calling thread, so the writer must be fit for that. With an empty writer the
    // keys are not saved.
    if (m_saveLoginKeys)
        m_saveLoginKeys(keys);
}

void StationSignals::stateChanged(const api::LoginViewState& state)
{
    emit viewChanged(state);
}

void StationSignals::portsChanged(const api::PrintPortList& ports)
{
    // Each port gets an entry, in order, so the selected index also fits this list.
    QStringList names;
    for (const api::PrintPort& port : ports.items())
        names.append(visible(port.name));
    const auto selected = ports.selectedIndex();
    // The test is for a value being present, not for its size: a selection at 0 is sent as 0, and
    // only a missing one as -1.
    emit portsListed(names, selected ? static_cast<int>(*selected) : -1);
}

void StationSignals::clearLog()
{
    emit logCleared();
}

void StationSignals::focusPortList()
{
    emit portFocusRequested();
}

void StationSignals::stopQueueTimer()
{
    emit queueTimerStopped();
}

void StationSignals::startQueueTimer(int intervalMs)
{
    emit queueTimerStarted(intervalMs);
}

void StationSignals::queueTimerResumed()
{
    emit queueWaitResumed();
}

void StationSignals::loginSucceeded()
{
    emit loggedIn();
}

void StationSignals::loginFinished(api::LoginOutcome outcome)
{
    // Sent as an int, so receivers must cast it back to LoginOutcome.
    emit loginEnded(static_cast<int>(outcome));
}

void StationSignals::checkFinished(const CheckReport& report)
{
    emit checkEnded(static_cast<int>(report.end), report.handled);
}

// Printer names, numbers and messages come from templates, the cloud and the spooler; the
// window only shows them (the printer's name the same way in both signals).
void StationSignals::printerReport(const print::PrinterReport& report)
{
    emit printerChanged(visible(report.printer), static_cast<int>(report.issue), report.jobsWaiting,
        visible(report.noteno), visible(report.message));
}

void StationSignals::jobProblem(const print::JobProblem& problem)
{
    // The note number comes before the printer here, while printerChanged starts with the printer.
    // All are QStrings, so the compiler would not notice a swap.
    emit jobFailed(problem.queueId, visible(problem.noteno), visible(problem.printer),
        static_cast<int>(problem.issue), visible(problem.reason), visible(problem.advice));
}

void StationSignals::jobPrinted(std::int64_t queueId)
{
    // The same id that jobFailed carries, which lets a receiver find the failed job's entry.
    emit jobDone(queueId);
}

} // namespace tarnvel::app
