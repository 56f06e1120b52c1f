/*
 * Asks a first start for the login entries and checks them as they are typed. The constructor
 * builds the form, with the address row only on request, and ties each box to check(), which
 * enables OK once the entries are complete. serverAddressEntered() is both the test used there and
 * the normaliser used by entries(), so an accepted address reaches the caller already whole.
 * Account, employee code and password are handed over as they stand in the boxes.
 */
#include "app/firststartdialog.h"

#include "app/loginbar.h"
#include "app/passwordedit.h"
#include "app/uppercasevalidator.h"
#include "core/api/deployconfig.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tarnvel::app {

QString serverAddressEntered(const QString& typed)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("http://"));
    const QUrl url(text, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    // A lone "/" is accepted, so an address copied with its closing slash passes; the slash is
    // dropped when the address is put together below.
    if (!url.isValid() || !web || url.host().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return {};
    // The address as the envelope puts the path after it: scheme, host and port only.
    QString whole = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    // Without a port the production server's.
    whole += QLatin1Char(':') + QString::number(url.port() > 0 ? url.port() : api::DeployConfig::ProductionPort);
    return whole;
}

FirstStartDialog::FirstStartDialog(bool askServer, QWidget* parent)
    : QDialog(parent)
    , m_problem(new QLabel(this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setObjectName(QStringLiteral("firstStart"));
    setWindowTitle(QStringLiteral("首次使用"));
    auto* form = new QFormLayout;
    const auto upper = [this](const QString& name, int length) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setMaxLength(length);
        edit->setValidator(new UpperCaseValidator(edit));
        return edit;
    };
    // Without this row `server` stays null, and check() and entries() test for that before they
    // touch it.
    if (askServer) {
        server = new QLineEdit(this);
        server->setObjectName(QStringLiteral("firstServer"));
        server->setPlaceholderText(QStringLiteral("http://服务器:62210"));
        form->addRow(QStringLiteral("服务器地址"), server);
    }
    account = upper(QStringLiteral("firstAccount"), LoginBar::MaxAccountLength);
    employee = upper(QStringLiteral("firstEmployee"), LoginBar::MaxEmployeeLength);
    password = upper(QStringLiteral("firstPassword"), PasswordEdit::MaxLength);
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("企业账号"), account);
    form->addRow(QStringLiteral("职员编号"), employee);
    form->addRow(QStringLiteral("密码"), password);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请填写登录所需的信息，之后按“启动”即可开始打印。"), this));
    layout->addLayout(form);
    m_problem->setObjectName(QStringLiteral("firstProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(m_problem);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit* edit : { server, account, employee, password })
        if (edit)
            connect(edit, &QLineEdit::textChanged, this, &FirstStartDialog::check);
    // No box has changed yet, so the first check is made here and OK starts disabled.
    check();
}

void FirstStartDialog::check()
{
    QString problem;
    // An empty address is no error to report; it only keeps OK disabled through `complete`.
    if (server && !server->text().trimmed().isEmpty() && serverAddressEntered(server->text()).isEmpty())
        problem = QStringLiteral("服务器地址应写成 http://主机:端口");
    const bool complete = (!server || !serverAddressEntered(server->text()).isEmpty()) && !account->text().isEmpty()
        && !employee->text().isEmpty() && !password->text().isEmpty();
    m_problem->setText(problem);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(complete);
}

FirstStartDialog::Entries FirstStartDialog::entries() const
{
    return Entries { server ? serverAddressEntered(server->text()) : QString(), account->text(), employee->text(),
        password->text() };
}

} // namespace tarnvel::app
