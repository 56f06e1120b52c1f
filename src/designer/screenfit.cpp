#include "designer/screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tarnvel::designer {

QSize sizeWithin(QSize wanted, const QRect& available)
{
    // Room for the window's frame and title bar, which the available area does not leave.
    constexpr int FrameWidth = 16;
    constexpr int TitleHeight = 40;
    return wanted.boundedTo(QSize(available.width() - FrameWidth, available.height() - TitleHeight));
}

void resizeWithinScreen(QWidget& window, QSize wanted)
{
    if (const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen())
        wanted = sizeWithin(wanted, screen->availableGeometry());
    window.resize(wanted.expandedTo(window.minimumSizeHint()));
}

} // namespace tarnvel::designer
