#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tarnvel::app {

// The online upgrade's own dialog: the offer with the release notes ("立即升级", "以后再说"), the
// download with its progress bar and "取消", and every outcome in plain Chinese. Nothing of it goes
// to the activity log.
class UpgradeDialog : public QDialog {
    Q_OBJECT

public:
    explicit UpgradeDialog(QWidget* parent = nullptr);

    void showOffer(const QString& version, const QString& running, const QString& notes);
    void showDownloading();
    void showProgress(qint64 received, qint64 total);
    void showFailure(const QString& message);
    void showUpToDate(const QString& running);
    void showInstalled(const QString& version);

    bool downloading() const { return m_downloading; }
    QLabel* headline() const { return m_headline; }
    QLabel* message() const { return m_message; }
    QPlainTextEdit* notes() const { return m_notes; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* upgradeNowButton() const { return m_upgradeNow; }
    QPushButton* laterButton() const { return m_later; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* closeButton() const { return m_close; }

public slots:
    // The close box during a download cancels it; otherwise the dialog only goes away.
    void reject() override;

signals:
    void upgradeNowClicked();
    void cancelClicked();

private:
    void present(bool notes, bool progress, std::initializer_list<QPushButton*> buttons);

    QLabel* m_headline = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_upgradeNow = nullptr;
    QPushButton* m_later = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
    bool m_downloading = false;
};

} // namespace tarnvel::app
