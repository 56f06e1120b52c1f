#pragma once

#include "app/settingsstore.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tarnvel::testsupport {

// Settings kept in memory that record every write, for tests about which keys are written when.
class RecordingSettingsStore final : public app::SettingsStore {
public:
    explicit RecordingSettingsStore(settings::Settings initial = {}) : m_settings(std::move(initial)) { }

    settings::Settings load() override
    {
        std::lock_guard lock(m_mutex);
        ++loads;
        return m_settings;
    }
    Result<void> saveLogin(const settings::LoginKeys& keys) override
    {
        std::lock_guard lock(m_mutex);
        loginWrites.push_back(keys);
        return {};
    }
    Result<void> saveClose(const settings::CloseKeys& keys) override
    {
        std::lock_guard lock(m_mutex);
        closeWrites.push_back(keys);
        return {};
    }
    Result<void> saveKjqd(bool checked) override
    {
        std::lock_guard lock(m_mutex);
        kjqdWrites.push_back(checked);
        return {};
    }
    Result<void> saveServer(const std::string& http) override
    {
        std::lock_guard lock(m_mutex);
        serverWrites.push_back(http);
        return {};
    }
    std::vector<std::string> serverWrites;

    int loads = 0;
    std::vector<settings::LoginKeys> loginWrites;
    std::vector<settings::CloseKeys> closeWrites;
    std::vector<bool> kjqdWrites;

private:
    std::mutex m_mutex;
    settings::Settings m_settings;
};

// A recording store over the default settings as `change` leaves them.
inline std::shared_ptr<RecordingSettingsStore> recordingStore(const std::function<void(settings::Settings&)>& change = {})
{
    settings::Settings initial;
    if (change)
        change(initial);
    return std::make_shared<RecordingSettingsStore>(std::move(initial));
}

// Waits for the next modal dialog (a message box), hands it to `handle` and lets the handler
// close it. Polls, because the dialog runs its own event loop inside the call under test.
inline void onNextModal(std::function<void(QWidget*)> handle)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, handle = std::move(handle)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll->stop();
        poll->deleteLater();
        handle(modal);
    });
    poll->start();
}

// Answers the next message box with `button`, after recording its title and text.
inline void answerNextMessageBox(QMessageBox::StandardButton button, QString* title = nullptr, QString* text = nullptr,
    QMessageBox::StandardButton* defaultButton = nullptr)
{
    onNextModal([=](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        if (title)
            *title = box->windowTitle();
        if (text)
            *text = box->text();
        if (defaultButton)
            *defaultButton = box->standardButton(box->defaultButton());
        box->button(button)->click();
    });
}

} // namespace tarnvel::testsupport
