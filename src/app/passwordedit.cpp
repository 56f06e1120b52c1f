#include "app/passwordedit.h"

#include "app/uppercasevalidator.h"

#include <QFocusEvent>

namespace tarnvel::app {

PasswordEdit::PasswordEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("editPassword"));
    setEchoMode(QLineEdit::Password);
    // Masked with "*", whatever bullet the style would draw.
    setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    setMaxLength(MaxLength);
    setValidator(new UpperCaseValidator(this));
    setText(Placeholder);
}

void PasswordEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    emit entered();
}

void PasswordEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A popup (the context menu) takes the focus without the operator leaving the box.
    if (event->reason() != Qt::PopupFocusReason)
        emit left();
}

} // namespace tarnvel::app
