#pragma once

#include "core/api/logincontroller.h"
#include "core/common/logsink.h"
#include "core/print/spoolwatch.h"
#include "station/station.h"

#include <QObject>
#include <QString>
#include <QStringList>

Q_DECLARE_METATYPE(tarnvel::api::LoginInput)
Q_DECLARE_METATYPE(tarnvel::api::LoginViewState)

namespace tarnvel::app {

// The station's log and events as Qt signals. The station calls in on its own thread; the
// signals reach receivers on the window's thread queued, in the order they were emitted.
class StationSignals : public QObject, public station::StationEvents, public LogSink, public print::PrinterReports {
    Q_OBJECT

public:
    using LoginKeysWriter = std::function<void(const settings::LoginKeys&)>;

    explicit StationSignals(LoginKeysWriter saveLoginKeys, QObject* parent = nullptr);

    void myShowAndSCROLL(std::string_view mess, std::string_view fs) override;
    void mysaveini(const settings::LoginKeys& keys) override;
    void stateChanged(const api::LoginViewState& state) override;
    void portsChanged(const api::PrintPortList& ports) override;
    void clearLog() override;
    void focusPortList() override;
    void stopQueueTimer() override;
    void startQueueTimer(int intervalMs) override;
    void queueTimerResumed() override;
    void loginSucceeded() override;
    void loginFinished(api::LoginOutcome outcome) override;
    void checkFinished(const CheckReport& report) override;
    void printerReport(const print::PrinterReport& report) override;
    void jobProblem(const print::JobProblem& problem) override;
    void jobPrinted(std::int64_t queueId) override;

signals:
    void logLine(const QString& mess, const QString& fs);
    void logCleared();
    void viewChanged(const tarnvel::api::LoginViewState& state);
    // The print-port list: display texts in order and the selected index (-1 for none).
    void portsListed(const QStringList& names, int selected);
    void portFocusRequested();
    // Timer1 on with its interval (a login) or off.
    void queueTimerStarted(int intervalMs);
    void queueTimerStopped();
    // The station waits for its next check again (after a check or a pause): Timer1 back on.
    void queueWaitResumed();
    void loggedIn();
    void loginEnded(int outcome);
    void checkEnded(int end, int handled);
    // How a printer the jobs used is doing; `issue` is a print::PrinterIssue.
    void printerChanged(const QString& printer, int issue, int jobsWaiting, const QString& noteno, const QString& message);
    // A job that did not print, and one that printed after all.
    void jobFailed(qint64 queueId, const QString& noteno, const QString& printer, int issue, const QString& reason,
        const QString& advice);
    void jobDone(qint64 queueId);

private:
    LoginKeysWriter m_saveLoginKeys;
};

} // namespace tarnvel::app
