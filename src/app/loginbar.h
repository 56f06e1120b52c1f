#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tarnvel::app {

class PasswordEdit;

// The window's top bar: account, employee code, password, print port, the two start-up boxes
// and the start/stop button. Enter in the four input controls moves the focus on.
class LoginBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int MaxAccountLength = 12;
    static constexpr int MaxEmployeeLength = 12;

    explicit LoginBar(QWidget* parent = nullptr);

    QLineEdit* Editaccname = nullptr;
    QLineEdit* Editepno = nullptr;
    PasswordEdit* editPassword = nullptr;
    QComboBox* ComboBoxPrint = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBoxAutolink = nullptr;
    QPushButton* BitBtnLogin = nullptr;

    // Read-only while the service runs: the three boxes and the print-port list.
    void setFrozen(bool frozen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void myKeyPress(QWidget* from);
};

} // namespace tarnvel::app
