#pragma once

#include "core/common/visibletext.h"

#include <QString>

#include <string>

namespace tarnvel::app {

// A text from the cloud or a file as the window shows it: control characters as visible
// escapes (visibleText).
inline QString visible(const std::string& text) { return QString::fromStdString(visibleText(text)); }
inline QString visible(const QString& text) { return visible(text.toStdString()); }

} // namespace tarnvel::app
