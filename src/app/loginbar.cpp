/*
 * Lays out the login controls in one row and makes Enter move the focus on as Tab would. The
 * constructor creates the controls and installs the bar as event filter on the four inputs;
 * eventFilter catches Enter there and myKeyPress looks for the next control. Validation is left to
 * the edits' own validators, and reading the values to whoever holds the public pointers.
 */
#include "app/loginbar.h"

#include "app/passwordedit.h"
#include "app/uppercasevalidator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarnvel::app {

namespace {

QLineEdit* upperCaseEdit(const QString& name, int maxLength, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    // The validator is a child of the edit and is deleted with it.
    edit->setValidator(new UpperCaseValidator(edit));
    return edit;
}

} // namespace

LoginBar::LoginBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("topBar"));
    Editaccname = upperCaseEdit(QStringLiteral("Editaccname"), MaxAccountLength, this);
    Editepno = upperCaseEdit(QStringLiteral("Editepno"), MaxEmployeeLength, this);
    editPassword = new PasswordEdit(this);

    ComboBoxPrint = new QComboBox(this);
    ComboBoxPrint->setObjectName(QStringLiteral("ComboBoxPrint"));
    ComboBoxPrint->setMinimumContentsLength(14);
    // The width follows the 14 characters set above and not the longest entry, so a long printer
    // name does not stretch the bar.
    ComboBoxPrint->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    CheckBox1 = new QCheckBox(QStringLiteral("开机自动启动"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBoxAutolink = new QCheckBox(QStringLiteral("启动后自动连接"), this);
    CheckBoxAutolink->setObjectName(QStringLiteral("CheckBoxAutolink"));

    BitBtnLogin = new QPushButton(QStringLiteral("启动"), this);
    BitBtnLogin->setObjectName(QStringLiteral("BitBtnLogin"));

    Editaccname->setFixedWidth(96);
    Editepno->setFixedWidth(96);
    editPassword->setFixedWidth(88);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    const auto addLabelled = [&](const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(control);
        layout->addWidget(label);
        layout->addWidget(control);
    };
    addLabelled(QStringLiteral("企业账号"), Editaccname);
    addLabelled(QStringLiteral("用户代号"), Editepno);
    addLabelled(QStringLiteral("密码"), editPassword);
    addLabelled(QStringLiteral("打印端口"), ComboBoxPrint);
    layout->addWidget(CheckBox1);
    layout->addWidget(CheckBoxAutolink);
    layout->addStretch(1);
    layout->addWidget(BitBtnLogin);

    for (QWidget* w : { static_cast<QWidget*>(Editaccname), static_cast<QWidget*>(Editepno),
             static_cast<QWidget*>(editPassword), static_cast<QWidget*>(ComboBoxPrint) })
        w->installEventFilter(this);
}

void LoginBar::setFrozen(bool frozen)
{
    // Read-only boxes can still take the focus and have their text selected; a combo box has no
    // such mode and is disabled instead.
    Editaccname->setReadOnly(frozen);
    Editepno->setReadOnly(frozen);
    editPassword->setReadOnly(frozen);
    ComboBoxPrint->setEnabled(!frozen);
}

bool LoginBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key, Enter the one on the number pad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            myKeyPress(static_cast<QWidget*>(watched));
            // The key is used up here, so the control itself does not see it: these line edits do
            // not emit returnPressed.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LoginBar::myKeyPress(QWidget* from)
{
    // The next control in tab order that takes the focus by the Tab key.
    for (QWidget* next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
        // TabFocus is compared as a mask, since StrongFocus and WheelFocus contain it along with
        // other bits. Disabled controls are passed over: while the bar is frozen, Enter in the
        // password box skips the port list. The focus chain is a ring, so the search ends back at
        // `from`, and if nothing qualifies the focus stays.
        if ((next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && next->isEnabled() && next->isVisibleTo(window())
            && !next->focusProxy()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace tarnvel::app
