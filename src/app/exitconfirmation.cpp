/*
 * Asks before the program ends and tells a second start that the program is already running, both
 * in modal boxes whose texts come from separate functions and can be had without a box.
 */
#include "app/exitconfirmation.h"

#include <QMessageBox>

namespace tarnvel::app {

QString exitQuestion(const QString& windowCaption)
{
    return QStringLiteral("是否确定退出\"") + windowCaption + QStringLiteral("\"？");
}

bool confirmExit(QWidget* parent, const QString& windowCaption)
{
    QMessageBox box(QMessageBox::Question, ExitTitle, exitQuestion(windowCaption),
        QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("exitConfirmation"));
    box.setDefaultButton(QMessageBox::No);
    // Escape and the close box count as No, because No is the box's only rejecting button.
    return box.exec() != QMessageBox::No;
}

QString alreadyRunningText(const QString& applicationTitle)
{
    return applicationTitle + QStringLiteral(" 已启动！");
}

void showAlreadyRunning(const QString& applicationTitle)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("提示"), alreadyRunningText(applicationTitle),
        QMessageBox::Ok);
    box.setObjectName(QStringLiteral("alreadyRunning"));
    box.exec();
}

} // namespace tarnvel::app
