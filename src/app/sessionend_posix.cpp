/*
 * Supplies no session-end filter, so callers must handle a null pointer.
 */
#include "app/sessionend.h"

namespace tarnvel::app {

std::unique_ptr<QAbstractNativeEventFilter> sessionEndFilter(std::function<void()>, std::function<bool(int)>)
{
    return nullptr;
}

} // namespace tarnvel::app
