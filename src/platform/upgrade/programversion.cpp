/*
 * Returns the version text fixed at compile time by TARNVEL_VERSION.
 */
#include "platform/upgrade/programversion.h"

namespace tarnvel::upgrade {

const char* programVersion()
{
    return TARNVEL_VERSION;
}

} // namespace tarnvel::upgrade
