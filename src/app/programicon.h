#pragma once

#include <QIcon>
#include <QImage>

namespace tarnvel::app {

// The program's icon (window and tray): a printer with a sheet coming out, drawn at 16, 32 and
// 48 pixels so that no image file has to travel with the executable.
QIcon programIcon();

// The same drawing at any size, for the icon files an installed package brings (tools/icons).
QImage programIconImage(int size);

} // namespace tarnvel::app
