#pragma once

#include "platform/upgrade/upgrader.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

namespace tarnvel::upgrade {

// The online upgrade as the window drives it: one check or one download at a time, in the
// background, results as signals on the owner's thread. The window never waits on the network.
//
// Messages: an offer is always announced. "No update" and failures of a check are announced only
// once reportNoUpdate() was called (the operator asked through the menu); from then on for the
// rest of the run. Failures after the operator accepted an offer are always announced.
class UpgradeController : public QObject {
    Q_OBJECT

public:
    explicit UpgradeController(UpgradeSetup setup, QObject* parent = nullptr);
    ~UpgradeController() override; // cancels what runs and waits for it

    const UpgradeSetup& setup() const { return m_setup; }
    bool busy() const { return m_busy; }
    bool reportsNoUpdate() const { return m_reportNoUpdate; }
    // The update of the last offer.
    const UpgradeInfo& offered() const { return m_offered; }

    // Adds "no update" (and the check's failures) to the messages shown, for the rest of the run.
    void reportNoUpdate() { m_reportNoUpdate = true; }
    // Starts a check. Ignored (false) while a check or a download runs.
    bool check();
    // Downloads, verifies and swaps in the offered update. Ignored (false) while busy or
    // without an offer.
    bool install();
    // Stops the download in hand; the running version stays.
    void cancel();

signals:
    void updateAvailable(const QString& version, const QString& notes);
    void upToDate(const QString& runningVersion);
    void checkFailed(const QString& message);
    void progress(qint64 received, qint64 total);
    void installFailed(const QString& message);
    // The new files are in place; the program should restart to run them.
    void installed(const QString& version);

private:
    void start(std::function<void()> work);
    void checkDone(const CheckResult& result);
    void installDone(const std::optional<Failure>& failure);

    UpgradeSetup m_setup;
    UpgradeInfo m_offered;
    bool m_hasOffer = false;
    bool m_busy = false;
    bool m_reportNoUpdate = false;
    std::atomic<bool> m_cancel { false };
    std::thread m_thread;
};

} // namespace tarnvel::upgrade
