#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>
#include <memory>

namespace tarnvel::app {

// Ending the program with the user's session. Windows asks every program before a log off or a
// shut down (WM_QUERYENDSESSION) and ends it as soon as it has answered WM_ENDSESSION: `begin`
// starts the program's ordinary end on the first of the two (settings saved, no new job), and on
// the second `waitFinished` is given up to 2 s for the job in hand. On Linux the session manager
// ends the program by its signals instead: no filter (nullptr).
std::unique_ptr<QAbstractNativeEventFilter> sessionEndFilter(std::function<void()> begin,
    std::function<bool(int ms)> waitFinished);

} // namespace tarnvel::app
