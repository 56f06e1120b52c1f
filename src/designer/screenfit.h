#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace tarnvel::designer {

// Gives a window its usual size, or less where the screen it opens on has less room (a
// 1366 × 768 laptop with its task bar), so that its title bar and buttons stay on the screen.
void resizeWithinScreen(QWidget& window, QSize wanted);
// The size a window wanting `wanted` gets on a screen whose free area is `available`.
QSize sizeWithin(QSize wanted, const QRect& available);

} // namespace tarnvel::designer
