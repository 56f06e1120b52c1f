/*
 * Watches native Windows messages for the end of the session and turns them into two callbacks.
 * Whichever message comes first triggers the begin callback, and later ones do not repeat it; the
 * final message also waits for running work. Other messages are left to Qt.
 */
#include "app/sessionend.h"

#include <QByteArray>

#include <windows.h>

namespace tarnvel::app {

namespace {

class SessionEndFilter final : public QAbstractNativeEventFilter {
public:
    SessionEndFilter(std::function<void()> begin, std::function<bool(int)> waitFinished)
        : m_begin(std::move(begin))
        , m_waitFinished(std::move(waitFinished))
    {
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override
    {
        // The pointer is read as a MSG only for this event type.
        if (eventType != "windows_generic_MSG" || !message)
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_QUERYENDSESSION) {
            beginOnce();
            if (result)
                *result = TRUE; // the session may end
            return true;
        }
        // A zero wParam means the session is not ending after all, so nothing is begun or waited
        // for.
        if (msg->message == WM_ENDSESSION && msg->wParam) {
            beginOnce();
            // Windows ends the process when this returns.
            m_waitFinished(2000);
            if (result)
                *result = 0;
            return true;
        }
        return false;
    }

private:
    void beginOnce()
    {
        if (m_begun)
            return;
        // Set before the call, so that a begin callback which leads back here does not run twice.
        m_begun = true;
        m_begin();
    }

    std::function<void()> m_begin;
    std::function<bool(int)> m_waitFinished;
    bool m_begun = false;
};

} // namespace

std::unique_ptr<QAbstractNativeEventFilter> sessionEndFilter(std::function<void()> begin,
    std::function<bool(int ms)> waitFinished)
{
    return std::make_unique<SessionEndFilter>(std::move(begin), std::move(waitFinished));
}

} // namespace tarnvel::app
