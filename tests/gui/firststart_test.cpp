/*
 * Runs the main window against a settings store in memory and checks when it asks for login
 * details at start-up, and where the answers go. The fixture builds the window; the dialog is then
 * answered from a polling timer that has to be armed before the window is shown. What the operator
 * typed is read back from the login bar, the password hash and the store's recorded writes. The
 * last test needs no window and checks the address parsing alone.
 */
#include "app/firststartdialog.h"
#include "app/loginbar.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "guitestsupport.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using tarnvel::app::FirstStartDialog;
using tarnvel::app::TFormtelvarif;
using tarnvel::testsupport::onNextModal;
using tarnvel::testsupport::RecordingSettingsStore;

namespace {

// Members are destroyed in reverse order, so the window goes first, while its store and the
// temporary folder still exist.
struct FirstStart {
    explicit FirstStart(std::shared_ptr<RecordingSettingsStore> s, const QString& apiHost)
        : store(std::move(s))
    {
        const QString runPath = dir.path() + QLatin1Char('/');
        tarnvel::app::WindowSetup setup = tarnvel::app::programSetup(runPath, runPath + QStringLiteral("telvarix"),
            { dir.path() + QStringLiteral("/autostart"), dir.path() + QStringLiteral("/key/telvarix.key") });
        // These values must be in the setup before the window is constructed from it.
        setup.settings = store;
        setup.apiHost = apiHost;
        setup.askFirstStart = true;
        window = std::make_unique<TFormtelvarif>(setup);
    }
    QTemporaryDir dir;
    std::shared_ptr<RecordingSettingsStore> store;
    std::unique_ptr<TFormtelvarif> window;
};

} // namespace

// Catches a first start that leaves the operator to find the four entries alone, a server
// address asked although the deployment file names one (or not asked when it names none), and
// entries that do not reach the login bar and the password hash.
TEST(FirstStartTest, AsksForWhatTheLoginNeedsOnce)
{
    for (const bool deployHasHost : { true, false }) {
        SCOPED_TRACE(deployHasHost);
        FirstStart f(std::make_shared<RecordingSettingsStore>(), deployHasHost ? QStringLiteral("127.0.0.1") : QString());
        bool serverAsked = false;
        bool answered = false;
        // A failed ASSERT in here leaves only the lambda, so `answered` stays false and the wait
        // below reports it.
        onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<FirstStartDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // The server field is a null pointer when the deployment file already names a host, so
            // it must be tested before use.
            serverAsked = dialog->server != nullptr;
            QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            if (dialog->server) {
                QTest::keyClicks(dialog->server, QStringLiteral("cloud.example:62210/"));
            }
            QTest::keyClicks(dialog->account, QStringLiteral("demo"));
            QTest::keyClicks(dialog->employee, QStringLiteral("001"));
            EXPECT_FALSE(ok->isEnabled()); // the password is still missing
            QTest::keyClicks(dialog->password, QStringLiteral("123456"));
            EXPECT_TRUE(ok->isEnabled());
            answered = true;
            ok->click();
        });
        f.window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
        // Lets events still queued after the click run before the results are checked.
        QTest::qWait(0);
        EXPECT_EQ(serverAsked, !deployHasHost);
        EXPECT_EQ(f.window->loginBar()->Editaccname->text(), QStringLiteral("DEMO"));
        EXPECT_EQ(f.window->loginBar()->Editepno->text(), QStringLiteral("001"));
        EXPECT_FALSE(f.window->storedPasswordHash().isEmpty());
        if (deployHasHost) {
            EXPECT_TRUE(f.store->serverWrites.empty());
        } else {
            EXPECT_EQ(f.store->serverWrites, std::vector<std::string> { "http://cloud.example:62210" });
            EXPECT_EQ(f.window->httphead(), QStringLiteral("http://cloud.example:62210"));
        }
    }
}

// Catches the dialog coming up again although a login is stored.
TEST(FirstStartTest, NotAskedWhenALoginIsStored)
{
    // The fixture still sets askFirstStart, so only this stored account and employee number can
    // keep the dialog away.
    tarnvel::settings::Settings stored;
    stored.accname = "DEMO";
    stored.epno = "001";
    FirstStart f(std::make_shared<RecordingSettingsStore>(stored), QStringLiteral("127.0.0.1"));
    f.window->show();
    // Passing takes the full 300 ms, since absence shows only when the wait runs out.
    EXPECT_FALSE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 300));
}

// Catches server addresses taken that the envelope cannot use, and usual ways of typing one refused.
TEST(FirstStartTest, ServerAddressAsTyped)
{
    const std::pair<const char*, const char*> cases[] = {
        { "cloud.example:62210", "http://cloud.example:62210" },
        { " https://cloud.example/ ", "https://cloud.example:62210" },
        { "http://10.0.0.5:62211", "http://10.0.0.5:62211" },
        { "", "" },
        { "ftp://cloud.example", "" },
        { "http://cloud.example/morvane/api", "" },
        { "http://", "" },
    };
    for (const auto& [typed, whole] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(tarnvel::app::serverAddressEntered(QString::fromUtf8(typed)), QString::fromUtf8(whole));
    }
}
