#pragma once

#include <QIcon>

namespace tarnvel::app {

// The program's icon (window and tray): a printer with a sheet coming out, drawn at 16, 32 and
// 48 pixels so that no image file has to travel with the executable.
QIcon programIcon();

} // namespace tarnvel::app
