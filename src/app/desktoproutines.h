#pragma once

#include "app/serviceworker.h"
#include "engine/reportengine.h"

#include <QString>

namespace tarnvel::app {

// The print routines of the desktop program: the four tables, the report engine with the
// program's report functions, and previews shown by `preview`. Built on the service thread.
RoutinesFactory desktopRoutines(const QString& programFolder, engine::PreviewHandler preview);

} // namespace tarnvel::app
