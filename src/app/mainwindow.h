#pragma once

#include "app/designsessions.h"
#include "app/servicethread.h"
#include "core/api/logincontroller.h"
#include "platform/upgrade/upgrader.h"

#include <QMainWindow>

class QSplitter;
#include <QString>
#include <QTimer>

#include <memory>

namespace tarnvel::platform {
class AutostartEntry;
}

namespace tarnvel::app {

class ActivityLog;
class DesignSessions;
class LoginBar;
class OptionsBar;
class PreviewBridge;
class PrinterAlerts;
class PrinterPanel;
class ProblemList;
class SettingsStore;
class SystemMenu;
class TrayIcon;
class UpgradeFlow;

// Everything the window needs from outside: where it runs, the deployment configuration and
// where the settings and the autostart entry live.
struct WindowSetup {
    QString runPath;        // p_RunPath: the program folder, ending with "/"
    QString executablePath; // written into the autostart entry
    QString apiHost;        // from telvarix.deploy.ini
    QString deployError;    // why telvarix.deploy.ini could not be read; empty when it was
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<platform::AutostartEntry> autostart;
    ServiceThread::Setup service;
    ::tarnvel::upgrade::UpgradeSetup upgrade; // no host or no key: no check at start
    // A first start with no settings asks for the login entries (FirstStartDialog).
    bool askFirstStart = false;
};

// The main window. It only wires: the log, the bars, the menu, the tray and the service thread
// are their own classes; login, queue and printing run on the service thread.
class TFormtelvarif : public QMainWindow {
    Q_OBJECT

public:
    static inline const QString BaseCaption = QStringLiteral("Tarnvel打印服务");
    // Why "打印设计" is disabled while the service runs.
    static inline const QString DesignWhileRunningHint = QStringLiteral("请先停止服务，再打印设计");

    explicit TFormtelvarif(WindowSetup setup, QWidget* parent = nullptr);
    ~TFormtelvarif() override;

    // The file version as "%d.%d.%d.%d": the version the program was built as.
    static QString GetFileVerinfo();

    ActivityLog* log() const { return Memo1; }
    LoginBar* loginBar() const { return m_loginBar; }
    OptionsBar* optionsBar() const { return m_optionsBar; }
    SystemMenu* systemMenu() const { return m_menu; }
    TrayIcon* tray() const { return m_tray; }
    ServiceThread* service() const { return m_service.get(); }
    PreviewBridge* previewBridge() const { return m_preview; }
    UpgradeFlow* upgradeFlow() const { return m_upgrade; }
    DesignSessions* designSessions() const { return m_design; }
    PrinterPanel* printerPanel() const { return m_printers; }
    ProblemList* problemList() const { return m_problems; }
    PrinterAlerts* printerAlerts() const { return m_alerts; }
    // True once a new version was installed: main() starts the program again after the end.
    bool restartRequested() const { return m_restart; }
    const QString& p_RunPath() const { return m_setup.runPath; }
    bool pFirstbj() const { return m_firstbj; }
    const QString& httphead() const { return m_httphead; }
    const QString& storedPasswordHash() const { return m_passwordHash; }
    const api::LoginViewState& loginState() const { return m_view; }
    QTimer& timer1() { return Timer1; }
    QTimer& timer2() { return Timer2; }

public slots:
    void BitBtnLoginClick();
    void Timer2Timer();
    void N1Click();     // 隐藏(&H)
    void N3Click();     // 清除(&C)
    void N4Click();     // 退出(&X)
    void muShowClick(); // tray: 显示
    void muCLoseClick(); // tray: 退出
    void muLineupdateClick();
    void muHistoryClick(); // 打印记录
    // The entries of "打印设计": the sender's tag is the program id, its caption the document's name.
    void mu_lsClick();
    void myPrintSizeHorizontalDesign(int notetype);
    void muBarprintClick();
    void mudaycheckClick();
    void Memo1DblClick();
    void CheckBox1Click();
    void editPasswordChange();
    void editPasswordEnter();
    void editPasswordExit();
    void myShowAndSCROLL(const QString& mess, const QString& fs = {});
    // Holds the queue for a design session: the check in hand finishes first (its preview can
    // still show meanwhile), no check starts while the hold lives, and afterwards the queue runs
    // again exactly when it ran before.
    QueueHold holdQueue();
    // Ends the program after the exit question; the job in hand is finished first.
    void closeProgram();

signals:
    // The window closed for good and the service thread ended: the program may end.
    void programEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void loadSettings();
    // The first start's dialog, when the settings have no login yet.
    void askFirstStartEntries();
    void applyState(const api::LoginViewState& state);
    void setPorts(const QStringList& names, int selected);
    void publishOptions();
    void connectService();
    api::LoginInput loginInput() const;

    WindowSetup m_setup;
    ActivityLog* Memo1 = nullptr;
    PrinterPanel* m_printers = nullptr;
    ProblemList* m_problems = nullptr;
    QSplitter* m_logArea = nullptr; // the log and, beside it, the printers and the problems
    PrinterAlerts* m_alerts = nullptr;
    LoginBar* m_loginBar = nullptr;
    OptionsBar* m_optionsBar = nullptr;
    SystemMenu* m_menu = nullptr;
    TrayIcon* m_tray = nullptr;
    PreviewBridge* m_preview = nullptr;
    UpgradeFlow* m_upgrade = nullptr;
    // Mirrors the station's queue timer: active while the station waits for its next check.
    DesignSessions* m_design = nullptr;
    QTimer Timer1;
    QTimer Timer2;
    std::unique_ptr<ServiceThread> m_service;

    api::LoginViewState m_view;
    QString m_httphead;
    QString m_passwordHash;
    bool m_passwordEdited = false;
    bool m_passwordUnreadable = false; // the stored hash did not unprotect and nothing was typed
    bool m_firstbj = true;
    int m_linkok = 0;
    bool m_noLoginStored = false; // the settings name no account and no employee
    QString m_httpSetting;        // "http" of the settings
    QString m_printidSetting;     // "printid" of the settings
    int m_cupswait = 120;                      // "cupswait" of the settings
    bool m_alert = false;                      // "alert": a sound with printer notifications
    int m_pipeline = settings::DefaultPipeline;
    bool m_closing = false;
    bool m_loginPending = false;
    bool m_restart = false;
};

} // namespace tarnvel::app
