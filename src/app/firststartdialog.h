#pragma once

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace tarnvel::app {

// What a first start with no settings needs, asked in one small dialog: the server's address
// (only where the deployment file names none), the enterprise account, the employee code and
// the password. The entries follow the login bar's rules (upper case, the same lengths).
class FirstStartDialog : public QDialog {
    Q_OBJECT

public:
    struct Entries {
        QString server; // empty when it was not asked
        QString account;
        QString employee;
        QString password;
    };

    explicit FirstStartDialog(bool askServer, QWidget* parent = nullptr);

    Entries entries() const;

    QLineEdit* server = nullptr; // null when not asked
    QLineEdit* account = nullptr;
    QLineEdit* employee = nullptr;
    QLineEdit* password = nullptr;

private:
    void check();

    QLabel* m_problem;
    QDialogButtonBox* m_buttons;
};

// A server address as the operator typed it, made whole: "host:port" gets "http://", an address
// without a port the production server's; nothing when it does not read as a web address with a
// host and no path.
QString serverAddressEntered(const QString& typed);

} // namespace tarnvel::app
