#pragma once

#include "app/loginbar.h"
#include "app/mainwindow.h"
#include "app/passwordedit.h"
#include "integration/sandbox_fixture.h"
#include "platform/passwordprotector.h"
#include "platform/settingsfile.h"
#include "windowharness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <optional>

namespace tarnvel::testsupport {

// The sandbox cloud and a main window whose program folder points at it.
struct SandboxWindow {
    // `prepare` adds to the program folder after the sandbox wrote its files there.
    explicit SandboxWindow(const std::function<void(const QString& runPath, SandboxFixture& cloud)>& prepare = {})
        : harness(nullptr, [&](const QString& runPath) {
            const auto written = cloud.writeProgramFolder(runPath.toStdString());
            EXPECT_TRUE(written.ok());
            if (prepare)
                prepare(runPath, cloud);
        })
    {
    }

    app::TFormtelvarif& window() { return *harness.window; }

    // Types the entries the way an operator does and presses the button.
    void typeLogin(const QString& account, const QString& employee, const QString& password)
    {
        app::TFormtelvarif& w = window();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        app::LoginBar* bar = w.loginBar();
        bar->Editaccname->setText(account);
        bar->Editepno->setText(employee);
        bar->editPassword->setFocus();
        bar->editPassword->setText(password);
    }
    void click() { QTest::mouseClick(window().loginBar()->BitBtnLogin, Qt::LeftButton); }

    // Waits until the login in progress has ended (the button is enabled again).
    bool waitForLoginEnd(int ms = 15000)
    {
        return QTest::qWaitFor([&] { return window().loginBar()->BitBtnLogin->isEnabled(); }, ms);
    }

    settings::Settings storedSettings() const
    {
        platform::PasswordProtector protector(harness.keyFile);
        return platform::SettingsFile(platform::SettingsFile::pathIn(harness.runPath), protector).load();
    }

    SandboxFixture cloud;
    WindowHarness harness;
};

// Writes the settings of an operator who logged in before, so the window connects by itself.
inline void writeEarlierLogin(const QString& runPath, const QString& keyFile, SandboxFixture& cloud,
    const settings::CloseKeys& close)
{
    platform::PasswordProtector protector(keyFile);
    platform::SettingsFile file(platform::SettingsFile::pathIn(runPath), protector);
    settings::LoginKeys keys;
    keys.accname = sandbox::DemoAccount;
    keys.epno = sandbox::DemoEmployee;
    keys.password = api::passwordHash(cloud.constants(), sandbox::DemoPassword);
    keys.linkok = 1;
    keys.printid = cloud.firstPrintPort();
    EXPECT_TRUE(file.saveLogin(keys).ok());
    EXPECT_TRUE(file.saveClose(close).ok());
}

} // namespace tarnvel::testsupport
