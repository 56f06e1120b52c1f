#pragma once

#include <QString>

class QWidget;

namespace tarnvel::app {

inline const QString ExitTitle = QStringLiteral("Selvrin科技");

// The question before the program ends: "是否确定退出"<caption>"？", Yes and No, No the default.
QString exitQuestion(const QString& windowCaption);
// True unless the operator answers No.
bool confirmExit(QWidget* parent, const QString& windowCaption);

// The message of a second start; the first instance is left alone.
QString alreadyRunningText(const QString& applicationTitle);
void showAlreadyRunning(const QString& applicationTitle);

} // namespace tarnvel::app
