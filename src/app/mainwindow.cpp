/*
 * Runs the main window: it shows the controls, turns operator actions into calls on the service
 * thread, and turns that thread's signals into log lines, tables and control states. The
 * constructor builds the widgets, connects the service and starts it; the first show event then
 * loads the settings and may start a login by itself. The last LoginViewState received is kept in
 * m_view, and m_loginPending bars a second login request until the first has ended. Closing has
 * two meanings, told apart by m_closing: hiding the window, or saving the settings and shutting
 * the service down before programEnded is emitted.
 */
#include "app/mainwindow.h"

#include "app/activitylog.h"
#include "app/exitconfirmation.h"
#include "app/firststartdialog.h"
#include "app/loginbar.h"
#include "app/optionsbar.h"
#include "app/passwordedit.h"
#include "app/previewbridge.h"
#include "app/printeralerts.h"
#include "app/printerpanel.h"
#include "app/problemlist.h"
#include "app/programicon.h"
#include "app/radiorow.h"
#include "app/servicethread.h"
#include "app/historydialog.h"
#include "app/settingsmenu.h"
#include "app/settingsstore.h"
#include "app/systemmenu.h"
#include "app/trayicon.h"
#include "app/upgradeflow.h"
#include "app/visible.h"
#include "core/catalogue/catalogue.h"
#include "platform/autostartentry.h"
#include "platform/upgrade/programversion.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace tarnvel::app {

namespace {

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// "设置无法保存: 磁盘空间不足 <file>" and the like, for a write of the settings that failed.
QString unsavedText(const Error& error)
{
    return QString::fromStdString(settings::unsavedLine(error));
}

} // namespace

TFormtelvarif::TFormtelvarif(WindowSetup setup, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("Formtelvarif"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setWindowIcon(programIcon());

    m_menu = new SystemMenu(menuBar());
    addSettingsMenu(menuBar(), m_setup.runPath);
    m_loginBar = new LoginBar(this);
    m_optionsBar = new OptionsBar(this);
    Memo1 = new ActivityLog(this);
    m_printers = new PrinterPanel(this);
    m_problems = new ProblemList(this);
    m_alerts = new PrinterAlerts(this);

    // Beside the log: the printers and the jobs that did not print, each shown once it has a row.
    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(m_printers);
    sideLayout->addWidget(m_problems, 1);
    m_logArea = new QSplitter(Qt::Horizontal, this);
    m_logArea->addWidget(Memo1);
    m_logArea->addWidget(side);
    m_logArea->setStretchFactor(0, 3);
    m_logArea->setStretchFactor(1, 2);
    m_logArea->setChildrenCollapsible(false);
    side->hide();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_loginBar);
    layout->addWidget(m_logArea, 1);
    layout->addWidget(m_optionsBar);
    setCentralWidget(central);

    // The client area is 976 x 551 below the menu; the frame may not shrink below about
    // 845 x 350 (the title bar and borders are left out of the minimum).
    resize(976, 551 + menuBar()->sizeHint().height());
    setMinimumSize(829, 311);
    move(0, 0);

    m_tray = new TrayIcon(this);

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(500);
    // Single shot: half a second after FormShow() starts it, one login is tried, with no repeat.
    Timer2.setSingleShot(true);
    connect(&Timer2, &QTimer::timeout, this, &TFormtelvarif::Timer2Timer);

    connect(m_loginBar->BitBtnLogin, &QPushButton::clicked, this, &TFormtelvarif::BitBtnLoginClick);
    connect(m_loginBar->CheckBox1, &QCheckBox::clicked, this, &TFormtelvarif::CheckBox1Click);
    connect(m_loginBar->editPassword, &QLineEdit::textChanged, this, &TFormtelvarif::editPasswordChange);
    connect(m_loginBar->editPassword, &PasswordEdit::entered, this, &TFormtelvarif::editPasswordEnter);
    connect(m_loginBar->editPassword, &PasswordEdit::left, this, &TFormtelvarif::editPasswordExit);
    m_menu->menu->setToolTipsVisible(true);
    connect(m_menu->menu, &QMenu::aboutToShow, this, [this] {
        if (m_view.choicesFrozen)
            statusBar()->showMessage(DesignWhileRunningHint);
    });
    connect(m_menu->N1, &QAction::triggered, this, &TFormtelvarif::N1Click);
    connect(m_menu->N3, &QAction::triggered, this, &TFormtelvarif::N3Click);
    connect(m_menu->N4, &QAction::triggered, this, &TFormtelvarif::N4Click);
    connect(m_menu->muLineupdate, &QAction::triggered, this, &TFormtelvarif::muLineupdateClick);
    connect(m_menu->muHistory, &QAction::triggered, this, &TFormtelvarif::muHistoryClick);
    connect(m_tray, &TrayIcon::exitRequested, this, &TFormtelvarif::muCLoseClick);
    connect(Memo1, &ActivityLog::doubleClicked, this, &TFormtelvarif::Memo1DblClick);
    connect(m_optionsBar, &OptionsBar::optionsChanged, this, &TFormtelvarif::publishOptions);

    m_preview = new PreviewBridge(this);
    // Set before the ServiceThread is built from m_setup.service; a hook the caller supplied is
    // kept.
    if (!m_setup.service.saveLoginKeys && m_setup.settings) {
        // Runs on the service thread; a write that failed is told in the log on the window's.
        m_setup.service.saveLoginKeys = [this, store = m_setup.settings](const settings::LoginKeys& keys) {
            const Result<void> saved = store->saveLogin(keys);
            if (!saved)
                QMetaObject::invokeMethod(
                    this, [this, line = now() + QLatin1Char('-') + unsavedText(saved.error())] { myShowAndSCROLL(line); },
                    Qt::QueuedConnection);
        };
    }
    m_service = std::make_unique<ServiceThread>(m_setup.service, m_setup.runPath, m_preview->handler());
    // Connected before start(), so that nothing the thread reports at its beginning is missed.
    connectService();
    m_design = new DesignSessions(
        DesignSessions::Setup { m_setup.runPath, [this] { return holdQueue(); }, &m_service->lastPrinted(), nullptr }, this);
    // Each entry's handler follows the routine of its catalogue row: the labels and the shift
    // report have sessions of their own, every document type the document session.
    for (QAction* action : m_menu->designActions()) {
        const print::DocumentType* row = SystemMenu::designRow(action);
        // An action without a row and a row of the Document routine both end at mu_lsClick; a new
        // routine with a session of its own needs a case in this switch.
        void (TFormtelvarif::*handler)() = &TFormtelvarif::mu_lsClick;
        switch (row ? row->routine : print::Routine::Document) {
        case print::Routine::Labels:
            handler = &TFormtelvarif::muBarprintClick;
            break;
        case print::Routine::Shift:
            handler = &TFormtelvarif::mudaycheckClick;
            break;
        case print::Routine::Document:
            break;
        }
        connect(action, &QAction::triggered, this, handler);
    }
    m_service->start();
    m_upgrade = new UpgradeFlow(m_setup.upgrade, this);
    connect(m_upgrade, &UpgradeFlow::restartRequested, this, [this] {
        m_restart = true;
        closeProgram();
    });
    FormCreate();
}

// The event loop may have ended by now, so nothing here relies on it: the timers stop, the preview
// is closed, and only then is the thread told to end and waited for.
TFormtelvarif::~TFormtelvarif()
{
    Timer1.stop();
    Timer2.stop();
    // A preview the service thread still asks for is answered at once, so the wait ends.
    m_preview->close();
    m_service->shutdown();
    // Calls queued for m_preview are delivered by hand between waits of 20 ms. A plain wait could
    // last forever if the thread in turn waits for a preview to be answered.
    while (!m_service->wait(20))
        QCoreApplication::sendPostedEvents(m_preview, QEvent::MetaCall);
    // The service goes while the child widgets it is connected to still exist; Qt deletes those
    // later, in the base class destructor.
    m_service.reset();
}

QString TFormtelvarif::GetFileVerinfo()
{
    return QString::fromLatin1(::tarnvel::upgrade::programVersion());
}

void TFormtelvarif::FormCreate()
{
    setWindowTitle(BaseCaption + QStringLiteral(" Ver ") + GetFileVerinfo());
    // True until the first login succeeds or FormShow() finds that no automatic connection is due.
    // While it is true, a show event runs FormShow() and a login hides the window.
    m_firstbj = true;
    publishOptions();
}

// The receiving widgets live on the window's thread, so what the service thread emits arrives
// there as queued calls, in the order of emission, and the handlers here need no locks.
void TFormtelvarif::connectService()
{
    StationSignals* station = m_service->events();
    connect(station, &StationSignals::logLine, this, &TFormtelvarif::myShowAndSCROLL);
    connect(station, &StationSignals::logCleared, Memo1, &ActivityLog::clearLog);
    connect(station, &StationSignals::viewChanged, this, &TFormtelvarif::applyState);
    connect(station, &StationSignals::portsListed, this, &TFormtelvarif::setPorts);
    connect(station, &StationSignals::portFocusRequested, this,
        [this] { m_loginBar->ComboBoxPrint->setFocus(Qt::OtherFocusReason); });
    // The interval stays in Timer1, so queueWaitResumed can start it again without being given
    // one.
    connect(station, &StationSignals::queueTimerStarted, this, [this](int intervalMs) {
        Timer1.setInterval(intervalMs);
        Timer1.start();
    });
    connect(station, &StationSignals::queueTimerStopped, &Timer1, &QTimer::stop);
    // A resume that was queued before a stop or a close may arrive after it; the test keeps Timer1
    // from starting again then.
    connect(station, &StationSignals::queueWaitResumed, this, [this] {
        if (m_view.running && !m_closing)
            Timer1.start();
    });
    // A login puts the window away only while m_firstbj is set, that is once, and only when
    // FormShow() had started the automatic connection.
    connect(station, &StationSignals::loggedIn, this, [this] {
        if (!m_firstbj)
            return;
        m_firstbj = false;
        N1Click();
    });
    connect(station, &StationSignals::loginEnded, this, [this] {
        m_loginPending = false;
        // applyState() keeps the button disabled while a login is pending; applying the last state
        // again gives the button back what that state asks for.
        applyState(m_view);
    });

    connect(station, &StationSignals::printerChanged, m_printers,
        [this](const QString& printer, int issue, int waiting, const QString&, const QString& message) {
            m_printers->showPrinter(printer, issue, waiting, message);
        });
    connect(station, &StationSignals::printerChanged, m_alerts, &PrinterAlerts::printerChanged);
    connect(station, &StationSignals::jobFailed, m_problems,
        [this](qint64 id, const QString& noteno, const QString& printer, int, const QString& reason, const QString& advice) {
            m_problems->addProblem(id, noteno, printer, reason, advice);
        });
    connect(station, &StationSignals::jobFailed, m_alerts, &PrinterAlerts::jobFailed);
    connect(station, &StationSignals::jobDone, m_problems, &ProblemList::jobDone);
    // The column beside the log is there only while it has something to show.
    const auto placeSide = [this] {
        QWidget* side = m_logArea->widget(1);
        // isHidden() tells each widget's own state. isVisible() would be false for both as long as
        // the column around them is hidden, and the column would never open.
        const bool wanted = !m_printers->isHidden() || !m_problems->isHidden();
        // Returning when nothing changes also keeps the widths to which the operator has dragged
        // the splitter.
        if (wanted == !side->isHidden())
            return;
        side->setVisible(wanted);
        if (wanted) {
            const int total = m_logArea->width();
            // Three fifths go to the log: of 976 pixels, 976 * 3 / 5 = 585, and the remaining 391
            // go to the column.
            m_logArea->setSizes({ total * 3 / 5, total - total * 3 / 5 });
        }
    };
    // Connected after the lists' own slots for the same signals. Qt calls slots in the order of
    // connection, so the rows are up to date when placeSide looks.
    connect(station, &StationSignals::printerChanged, this, placeSide);
    connect(station, &StationSignals::jobFailed, this, placeSide);
    connect(station, &StationSignals::jobDone, this, placeSide);
    connect(m_problems, &ProblemList::cleared, this, placeSide);
    connect(m_alerts, &PrinterAlerts::notify, this, [this](const QString& title, const QString& message, bool sound) {
        m_tray->notify(title, message);
        if (sound)
            QApplication::beep();
    });

    connect(m_loginBar->Editaccname, &QLineEdit::textChanged, m_service.get(), &ServiceThread::markAccountChanged);
    connect(m_loginBar->ComboBoxPrint, &QComboBox::currentIndexChanged, m_service.get(), &ServiceThread::selectPort);
}

void TFormtelvarif::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_firstbj)
        FormShow();
}

void TFormtelvarif::FormShow()
{
    // The hint takes the caption before the settings can mark it with the test server.
    m_tray->setHint(BaseCaption + QStringLiteral(" Ver ") + GetFileVerinfo());
    m_upgrade->checkAtStart();
    // Must come before the tests below: m_linkok, the autolink box and m_noLoginStored get their
    // values from it.
    loadSettings();
    if (!m_setup.deployError.isEmpty())
        myShowAndSCROLL(now() + QStringLiteral("-读取部署配置出错!") + m_setup.deployError);

    // Connect by itself when the last login succeeded and the operator asked for it.
    if (m_linkok == 1 && m_loginBar->CheckBoxAutolink->isChecked())
        Timer2.start();
    else
        m_firstbj = false;
    // Posted to the event loop, so that the show event finishes before the modal dialog opens.
    if (m_setup.askFirstStart && m_noLoginStored && m_setup.settings)
        QTimer::singleShot(0, this, &TFormtelvarif::askFirstStartEntries);
}

void TFormtelvarif::askFirstStartEntries()
{
    // Asked once, and only while the window is still as the settings left it.
    m_setup.askFirstStart = false;
    if (m_view.running || !m_loginBar->Editaccname->text().isEmpty())
        return;
    // The address is asked for only when neither the deployment configuration nor the settings
    // file gives one.
    const bool askServer = m_setup.apiHost.isEmpty() && m_httpSetting.isEmpty();
    FirstStartDialog dialog(askServer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const FirstStartDialog::Entries entries = dialog.entries();
    if (!entries.server.isEmpty()) {
        // A failed write is only logged; the address is used for this run all the same.
        if (const Result<void> saved = m_setup.settings->saveServer(entries.server.toStdString()); !saved)
            myShowAndSCROLL(now() + QLatin1Char('-') + unsavedText(saved.error()));
        m_httpSetting = entries.server;
        m_httphead = entries.server;
        m_service->configure(m_httphead, m_printidSetting);
    }
    m_loginBar->Editaccname->setText(entries.account);
    m_loginBar->Editepno->setText(entries.employee);
    m_loginBar->editPassword->setText(entries.password); // marks the password as typed
    // setText() does not give the box the focus, so no signal of leaving it follows; the hash is
    // made by this direct call.
    editPasswordExit();
    // The login is not started here; the operator still presses the button, which now has the
    // focus.
    m_loginBar->BitBtnLogin->setFocus(Qt::OtherFocusReason);
}

void TFormtelvarif::loadSettings()
{
    if (!m_setup.settings)
        return;
    const settings::Settings s = m_setup.settings->load();

    m_loginBar->Editepno->setText(QString::fromStdString(s.epno));
    // Setting an equal text emits no textChanged, which is why the service is also told outright
    // afterwards.
    m_loginBar->Editaccname->setText(QString::fromStdString(s.accname));
    // Loading counts as a change of the account: the first start looks it up.
    m_service->markAccountChanged();
    // Only the hash is restored. The password box is not filled, so loginInput() can tell a stored
    // password from a typed one.
    m_passwordHash = QString::fromStdString(s.password);
    m_passwordUnreadable = s.passwordUnreadable;
    m_loginBar->CheckBoxAutolink->setChecked(s.autolink);
    m_optionsBar->RzCheckBoxPreview->setChecked(s.preview);
    m_optionsBar->RzCheckBoxSizeprt->setChecked(s.sizeprt);
    m_optionsBar->RzCheckBoxbarid->setChecked(s.barid);
    {
        // Restoring the box must not touch the autostart entry.
        const QSignalBlocker detached(m_loginBar->CheckBox1);
        m_loginBar->CheckBox1->setChecked(s.kjqd);
    }
    m_optionsBar->RzRadioGrouphzfs->setItemIndex(s.hzfs);
    m_optionsBar->RzRadioGroupSortfs->setItemIndex(s.sortfs);
    m_optionsBar->RzSpinner1->setValue(settings::clampRefresh(s.refresh));
    m_linkok = s.linkok;
    // Either of the two being stored is enough to keep the first-start dialog away.
    m_noLoginStored = s.accname.empty() && s.epno.empty();
    m_httpSetting = QString::fromStdString(s.http);
    m_printidSetting = QString::fromStdString(s.printid);
    m_cupswait = s.cupswait;
    m_alert = s.alert;
    m_alerts->setSound(m_alert);
    m_pipeline = s.pipeline;

    m_httphead = QString::fromStdString(api::serverAddress(s, m_setup.apiHost.toStdString()));
    const QString base = BaseCaption + QStringLiteral(" Ver ") + GetFileVerinfo();
    setWindowTitle(QString::fromStdString(settings::windowCaption(s, base.toStdString())));
    m_service->configure(m_httphead, QString::fromStdString(s.printid));
    // Must follow the loading of m_cupswait and m_pipeline: publishOptions() takes these two from
    // the members and not from the options bar.
    publishOptions();
    // The start-up sequence may read the file several times; the station tells its faults once.
    m_service->reportSettings(s);
}

void TFormtelvarif::publishOptions()
{
    PrintOptions options = m_optionsBar->options();
    options.cupswait = m_cupswait;
    options.pipeline = m_pipeline; // edited by hand in the file, no box of its own
    m_service->options().set(options);
}

api::LoginInput TFormtelvarif::loginInput() const
{
    api::LoginInput input;
    input.accname = m_loginBar->Editaccname->text().toStdString();
    input.epno = m_loginBar->Editepno->text().toStdString();
    input.passwordEntered = !m_loginBar->editPassword->text().isEmpty();
    // The same field carries the hash of a typed or a stored password; passwordEntered tells them
    // apart. A typed password must have gone through editPasswordExit() first, or the hash is
    // still the old one.
    input.passwordHash = m_passwordHash.toStdString();
    input.storedPasswordUnreadable = m_passwordUnreadable;
    input.hzfs = m_optionsBar->RzRadioGrouphzfs->itemIndex();
    input.sortfs = m_optionsBar->RzRadioGroupSortfs->itemIndex();
    input.refreshSeconds = m_optionsBar->RzSpinner1->value();
    return input;
}

void TFormtelvarif::BitBtnLoginClick()
{
    if (m_loginPending)
        return;
    // A password typed and the button worked without the box losing the focus (a shortcut, the
    // automatic connection) still sends the hash of what was typed.
    if (m_passwordEdited)
        editPasswordExit();

    Timer1.stop();
    // One button both starts and stops; the state last applied decides which of the two the
    // service is asked for.
    const bool stopping = m_view.running;
    // Stays set until loginEnded; a second click, or Timer2 firing in between, returns at the top.
    m_loginPending = true;
    m_loginBar->BitBtnLogin->setEnabled(false);
    // Published before the request, so that the service finds the current options when it handles
    // it.
    publishOptions();
    m_service->loginClick(loginInput(), stopping);
}

void TFormtelvarif::applyState(const api::LoginViewState& state)
{
    // Kept for the handlers that ask later whether the service runs, and for applying it again at
    // loginEnded.
    m_view = state;
    m_loginBar->BitBtnLogin->setText(QString::fromStdString(state.buttonCaption));
    m_loginBar->BitBtnLogin->setEnabled(state.buttonEnabled && !m_loginPending);
    m_loginBar->setFrozen(state.choicesFrozen);
    m_optionsBar->setFrozen(state.choicesFrozen);
    m_menu->designMenu->setEnabled(!state.choicesFrozen);
    m_menu->designMenu->menuAction()->setEnabled(!state.choicesFrozen);
    // Disabled, the entry says why: as a tooltip, and in the status bar whenever the menu opens.
    m_menu->designMenu->menuAction()->setToolTip(state.choicesFrozen ? DesignWhileRunningHint : QString());
    // Only the hint itself is cleared, so another message in the status bar is left standing.
    if (state.choicesFrozen)
        statusBar()->showMessage(DesignWhileRunningHint);
    else if (statusBar()->currentMessage() == DesignWhileRunningHint)
        statusBar()->clearMessage();
    m_menu->muLineupdate->setEnabled(state.upgradeEnabled);
    if (!state.running)
        Timer1.stop();
}

void TFormtelvarif::setPorts(const QStringList& names, int selected)
{
    QComboBox* combo = m_loginBar->ComboBoxPrint;
    // clear() and addItems() change the current index, the latter to 0 in an empty list.
    // Unblocked, each change would reach selectPort() as if the operator had chosen.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(names);
    combo->setCurrentIndex(selected);
}

// The shared pointer owns the pause, which lives until the last holder lets go of its copy.
QueueHold TFormtelvarif::holdQueue()
{
    return std::make_shared<QueuePause>(m_service->pauseQueue());
}

namespace {

// The entry of "打印设计" that ran a handler: its tag and caption.
QAction* designEntry(QObject* sender)
{
    // sender() is null when a handler is called directly and not through a signal; the result is
    // then null, and each caller handles that.
    return qobject_cast<QAction*>(sender);
}

} // namespace

void TFormtelvarif::mu_lsClick()
{
    const QAction* entry = designEntry(sender());
    // The tag and the caption both come from the entry, so without one there is nothing to open;
    // the label and shift handlers fall back to a fixed caption instead.
    if (!entry)
        return;
    m_design->mu_lsClick(entry->data().toLongLong(), entry->text(), m_optionsBar->RzCheckBoxSizeprt->isChecked());
}

void TFormtelvarif::myPrintSizeHorizontalDesign(int notetype)
{
    m_design->myPrintSizeHorizontalDesign(notetype);
}

void TFormtelvarif::muBarprintClick()
{
    const QAction* entry = designEntry(sender());
    m_design->muBarprintClick(entry ? entry->text() : QStringLiteral("商品条码"));
}

void TFormtelvarif::mudaycheckClick()
{
    const QAction* entry = designEntry(sender());
    m_design->mudaycheckClick(entry ? entry->text() : QStringLiteral("收银交班表"));
}

void TFormtelvarif::Timer2Timer()
{
    Timer2.stop();
    BitBtnLoginClick();
}

void TFormtelvarif::N1Click()
{
    m_tray->hideWindow();
}

void TFormtelvarif::N3Click()
{
    Memo1->clearLog();
}

void TFormtelvarif::Memo1DblClick()
{
    Memo1->clearLog();
}

// The exit entry of the notification area comes here too, through muCLoseClick(), so both ask
// first. An upgrade restart and the end of the session call closeProgram() directly and ask
// nothing.
void TFormtelvarif::N4Click()
{
    if (confirmExit(this, windowTitle()))
        closeProgram();
}

void TFormtelvarif::muShowClick()
{
    m_tray->restoreWindow();
}

void TFormtelvarif::muCLoseClick()
{
    N4Click();
}

void TFormtelvarif::muLineupdateClick()
{
    m_upgrade->checkFromMenu();
}

void TFormtelvarif::myShowAndSCROLL(const QString& mess, const QString& fs)
{
    // Texts from the cloud and from files are in the lines: none may start a line of its own.
    Memo1->myShowAndSCROLL(visible(mess), fs);
}

void TFormtelvarif::muHistoryClick()
{
    HistoryDialog dialog(
        m_setup.runPath,
        [this](const QString& mess, const QString& fs) { myShowAndSCROLL(mess, fs); },
        m_preview->handler(), this);
    // Loaded at each opening, so a changed mark setting counts without a restart.
    if (m_setup.settings)
        dialog.setReprintMark(m_setup.settings->load().reprintMark);
    dialog.exec();
}

void TFormtelvarif::CheckBox1Click()
{
    const bool checked = m_loginBar->CheckBox1->isChecked();
    if (!m_setup.autostart)
        return;
    // The autostart entry is changed first and the setting is saved only when that worked, so the
    // file does not claim a change that was not made.
    const Result<void> done = checked ? m_setup.autostart->enable(m_setup.executablePath)
                                      : m_setup.autostart->disable();
    if (!done) {
        myShowAndSCROLL(now() + QStringLiteral("-读写注册表出错!") + QString::fromStdString(done.error().text()));
        return;
    }
    myShowAndSCROLL(now() + (checked ? QStringLiteral("-设置开机启动成功!") : QStringLiteral("-取消开机启动成功!")));
    if (!m_setup.settings)
        return;
    if (const Result<void> saved = m_setup.settings->saveKjqd(checked); !saved)
        myShowAndSCROLL(now() + QLatin1Char('-') + unsavedText(saved.error()));
}

void TFormtelvarif::editPasswordChange()
{
    m_passwordEdited = true;
}

void TFormtelvarif::editPasswordEnter()
{
    // Entering starts a new round: unless the text changes before the box is left,
    // editPasswordExit() returns early and the hash in use stays.
    m_passwordEdited = false;
}

void TFormtelvarif::editPasswordExit()
{
    if (!m_passwordEdited)
        return;
    m_passwordEdited = false;
    m_passwordUnreadable = false; // a typed password replaces what could not be read
    const QString text = m_loginBar->editPassword->text();
    m_passwordHash = QString::fromStdString(api::passwordHash(m_setup.service.constants, text.toStdString()));
}

void TFormtelvarif::closeProgram()
{
    // Set before close(), which sends the close event at once; closeEvent() would otherwise only
    // hide the window.
    m_closing = true;
    close();
}

void TFormtelvarif::closeEvent(QCloseEvent* event)
{
    if (!m_closing) {
        // The close box and Alt+F4 only put the window away; the service goes on.
        event->ignore();
        N1Click();
        return;
    }
    // The settings are saved and the service is told to end before the window goes. The event loop
    // runs on until programEnded, since main does not let the last closed window quit it.
    FormClose();
    QMainWindow::closeEvent(event);
}

void TFormtelvarif::FormClose()
{
    Timer1.stop();
    Timer2.stop();
    if (m_setup.settings) {
        settings::CloseKeys keys;
        keys.autolink = m_loginBar->CheckBoxAutolink->isChecked();
        keys.preview = m_optionsBar->RzCheckBoxPreview->isChecked();
        keys.sizeprt = m_optionsBar->RzCheckBoxSizeprt->isChecked();
        keys.barid = m_optionsBar->RzCheckBoxbarid->isChecked();
        keys.refresh = m_optionsBar->RzSpinner1->value();
        // The log goes with the window: the operator is told before the program ends.
        if (const Result<void> saved = m_setup.settings->saveClose(keys); !saved) {
            QMessageBox box(QMessageBox::Warning, windowTitle(), unsavedText(saved.error()), QMessageBox::Ok, this);
            box.setObjectName(QStringLiteral("settingsUnsaved"));
            box.exec();
        }
    }
    // The job in hand is printed and acknowledged before the program ends; no new one starts.
    if (m_service->isFinished()) {
        // A finished thread emits no further finished(), so the end is announced here; waiting for
        // it would keep the program running.
        emit programEnded();
        return;
    }
    // Connected before shutdown(), so that a thread that ends at once is not missed; unique, so
    // that a second close does not announce the end twice.
    connect(m_service.get(), &ServiceThread::finished, this, &TFormtelvarif::programEnded, Qt::UniqueConnection);
    m_service->shutdown();
}

} // namespace tarnvel::app
