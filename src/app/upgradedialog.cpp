/*
 * One dialog serves every stage of the online upgrade. Each show method sets its texts and then
 * calls present(), which picks the visible parts and brings the dialog forward; showProgress()
 * only updates the bar and the message in place. m_downloading is true from showDownloading()
 * until an offer or an outcome is shown, and it decides whether closing means cancelling. The
 * dialog downloads nothing itself: it emits the operator's choices and waits for the next show
 * call.
 */
#include "app/upgradedialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnvel::app {

UpgradeDialog::UpgradeDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("upgradeDialog"));
    setWindowTitle(QStringLiteral("在线升级"));
    setMinimumWidth(420);

    m_headline = new QLabel(this);
    m_headline->setObjectName(QStringLiteral("upgradeHeadline"));
    QFont bold = m_headline->font();
    bold.setBold(true);
    m_headline->setFont(bold);
    m_headline->setWordWrap(true);
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("upgradeNotes"));
    m_notes->setReadOnly(true);
    m_notes->setMinimumHeight(140);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("upgradeProgress"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("upgradeMessage"));
    m_message->setWordWrap(true);

    m_upgradeNow = new QPushButton(QStringLiteral("立即升级"), this);
    m_upgradeNow->setObjectName(QStringLiteral("upgradeNow"));
    m_later = new QPushButton(QStringLiteral("以后再说"), this);
    m_later->setObjectName(QStringLiteral("upgradeLater"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("upgradeCancel"));
    m_close = new QPushButton(QStringLiteral("确定"), this);
    m_close->setObjectName(QStringLiteral("upgradeClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : { m_upgradeNow, m_later, m_cancel, m_close })
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_headline);
    layout->addWidget(m_notes, 1);
    layout->addWidget(m_progress);
    layout->addWidget(m_message);
    layout->addLayout(buttons);

    connect(m_upgradeNow, &QPushButton::clicked, this, &UpgradeDialog::upgradeNowClicked);
    // Putting the offer off only hides the dialog; no signal tells the owner.
    connect(m_later, &QPushButton::clicked, this, &QDialog::hide);
    connect(m_cancel, &QPushButton::clicked, this, &UpgradeDialog::cancelClicked);
    connect(m_close, &QPushButton::clicked, this, &QDialog::hide);
}

// Shows exactly the listed buttons and hides the rest. The first in the list becomes the default
// and takes the focus, so the order matters: { m_upgradeNow, m_later } makes Enter start the
// upgrade.
void UpgradeDialog::present(bool notes, bool progress, std::initializer_list<QPushButton*> buttons)
{
    m_notes->setVisible(notes);
    m_progress->setVisible(progress);
    for (QPushButton* button : { m_upgradeNow, m_later, m_cancel, m_close }) {
        button->setVisible(std::find(buttons.begin(), buttons.end(), button) != buttons.end());
        // Cleared on each button first, so that a default from the previous stage does not linger.
        button->setDefault(false);
    }
    // showInstalled() passes an empty list, which has no first button.
    if (buttons.size() > 0) {
        (*buttons.begin())->setDefault(true);
        (*buttons.begin())->setFocus();
    }
    // Sized after the parts are switched, so the dialog fits what is now visible.
    adjustSize();
    show();
    raise();
    activateWindow();
}

void UpgradeDialog::showOffer(const QString& version, const QString& running, const QString& notes)
{
    m_downloading = false;
    // Both values go in with one arg() call, so a percent sign inside the version is not taken for
    // a placeholder.
    m_headline->setText(QStringLiteral("发现新版本 %1（当前版本 %2），是否现在升级？").arg(version, running));
    m_notes->setPlainText(notes);
    m_message->setText(QStringLiteral("升级时程序会下载新版本、校验无误后替换并重新启动。"));
    present(true, false, { m_upgradeNow, m_later });
}

void UpgradeDialog::showDownloading()
{
    m_downloading = true;
    m_headline->setText(QStringLiteral("正在下载新版本……"));
    // An empty range makes the bar show a busy animation until showProgress() learns a total.
    m_progress->setRange(0, 0);
    m_message->clear();
    // An earlier cancel through reject() may have left the button disabled.
    m_cancel->setEnabled(true);
    present(false, true, { m_cancel });
}

void UpgradeDialog::showProgress(qint64 received, qint64 total)
{
    // With no known total the busy animation stays, and the division below never meets zero.
    if (total <= 0)
        return;
    // Per mille keeps large files inside the bar's int range.
    m_progress->setRange(0, 1000);
    // For 512000 of 2048000 bytes this gives 250, and the message reads 500 KB / 2000 KB.
    m_progress->setValue(static_cast<int>(received * 1000 / total));
    m_message->setText(QStringLiteral("已下载 %1 KB / %2 KB").arg(received / 1024).arg(total / 1024));
}

void UpgradeDialog::showFailure(const QString& message)
{
    // Must be cleared, or closing the failure message would be treated as cancelling a download.
    m_downloading = false;
    m_headline->setText(QStringLiteral("升级没有完成"));
    m_message->setText(message);
    present(false, false, { m_close });
}

void UpgradeDialog::showUpToDate(const QString& running)
{
    m_downloading = false;
    m_headline->setText(QStringLiteral("没有可用的更新"));
    m_message->setText(QStringLiteral("当前版本 %1 已是最新版本。").arg(running));
    present(false, false, { m_close });
}

void UpgradeDialog::showInstalled(const QString& version)
{
    m_downloading = false;
    m_headline->setText(QStringLiteral("升级完成"));
    m_message->setText(QStringLiteral("新版本 %1 已安装，程序正在重新启动……").arg(version));
    // The bar may still have the busy range, so the range is set again before it is filled.
    m_progress->setRange(0, 1000);
    m_progress->setValue(1000);
    // No buttons are offered, as the text announces a restart.
    present(false, true, {});
}

void UpgradeDialog::reject()
{
    // Escape and the close box both arrive here. During a download the dialog stays open, since
    // the base reject() is not called; it changes only when the owner shows the next stage. The
    // disabled button shows that the cancel was taken.
    if (m_downloading) {
        m_cancel->setEnabled(false);
        emit cancelClicked();
        return;
    }
    QDialog::reject();
}

} // namespace tarnvel::app
