#include "designer/rawprinterbox.h"

#include "core/common/coreerror.h"
#include "core/print/rawstatus.h"
#include "engine/output/rawprint/rawprinter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tarnvel::designer {

namespace {

    QSpinBox* numberBox(QWidget* parent, const QString& name, int min, int max, int value, const QString& special = {})
    {
        auto* box = new QSpinBox(parent);
        box->setObjectName(name);
        box->setRange(min, max);
        box->setValue(value);
        if (!special.isEmpty())
            box->setSpecialValueText(special);
        return box;
    }

    // The words a failed test print shows: the printer's fault as the log tells it.
    QString failureWords(const Error& error)
    {
        for (const print::PrinterCondition condition :
            { print::PrinterCondition::CoverOpen, print::PrinterCondition::PaperOut, print::PrinterCondition::PaperJam,
                print::PrinterCondition::RibbonOut, print::PrinterCondition::Offline, print::PrinterCondition::Fault }) {
            if (const std::optional<CoreError> code = print::conditionErrorCode(condition); code && error.code == *code)
                return QString::fromUtf8(print::conditionWords(condition).data(),
                    static_cast<qsizetype>(print::conditionWords(condition).size()));
        }
        if (error.code == CoreError::LinkBroken)
            return QStringLiteral("打印机连接中断");
        if (error.code == CoreError::NotADevice)
            return QString::fromStdString(outputFaultText(CoreError::NotADevice, error.where));
        return QStringLiteral("测试打印失败: ") + QString::fromStdString(error.message);
    }

} // namespace

RawPrinterBox::RawPrinterBox(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rawPrinter"));
    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("rawLanguage"));
    m_language->addItem(QStringLiteral("ESC/POS 小票打印机"), static_cast<int>(print::RawLanguage::EscPos));
    m_language->addItem(QStringLiteral("TSPL 标签打印机"), static_cast<int>(print::RawLanguage::Tspl));
    m_language->addItem(QStringLiteral("ZPL 标签打印机"), static_cast<int>(print::RawLanguage::Zpl));
    m_link = new QComboBox(this);
    m_link->setObjectName(QStringLiteral("rawLink"));
    m_link->addItem(QStringLiteral("网络（地址[:端口]）"), static_cast<int>(print::RawLinkKind::Tcp));
    m_link->addItem(QStringLiteral("设备文件"), static_cast<int>(print::RawLinkKind::Device));
    m_link->addItem(QStringLiteral("系统打印队列（原始数据）"), static_cast<int>(print::RawLinkKind::CupsQueue));
    m_target = new QLineEdit(this);
    m_target->setObjectName(QStringLiteral("rawTarget"));
    m_target->setPlaceholderText(QStringLiteral("192.168.1.50:9100"));
    m_dots = numberBox(this, QStringLiteral("rawDots"), 0, 4096, 0, QStringLiteral("按纸宽"));
    m_dpi = new QComboBox(this);
    m_dpi->setObjectName(QStringLiteral("rawDpi"));
    m_dpi->addItem(QStringLiteral("203 dpi"), 203);
    m_dpi->addItem(QStringLiteral("300 dpi"), 300);
    m_drawer = new QCheckBox(QStringLiteral("打印后打开钱箱"), this);
    m_drawer->setObjectName(QStringLiteral("rawDrawer"));
    m_cut = new QComboBox(this);
    m_cut->setObjectName(QStringLiteral("rawCut"));
    m_cut->addItem(QStringLiteral("全切"), static_cast<int>(print::CutMode::Full));
    m_cut->addItem(QStringLiteral("半切"), static_cast<int>(print::CutMode::Partial));
    m_cut->addItem(QStringLiteral("不切纸"), static_cast<int>(print::CutMode::None));
    m_blackMark = new QCheckBox(QStringLiteral("黑标纸"), this);
    m_blackMark->setObjectName(QStringLiteral("rawBlackMark"));
    m_density = numberBox(this, QStringLiteral("rawDensity"), -1, 15, -1, QStringLiteral("打印机设定"));
    m_speed = numberBox(this, QStringLiteral("rawSpeed"), 0, 15, 0, QStringLiteral("打印机设定"));
    m_pidWait = numberBox(this, QStringLiteral("rawPidWait"), 0, 60000, 3000);
    m_pidWait->setSuffix(QStringLiteral(" ms"));
    m_pidWait->setSingleStep(500);
    m_test = new QPushButton(QStringLiteral("测试打印"), this);
    m_test->setObjectName(QStringLiteral("rawTestPrint"));
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("rawTestResult"));

    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("类型"), m_language);
    form->addRow(QStringLiteral("连接"), m_link);
    form->addRow(QStringLiteral("地址"), m_target);
    form->addRow(QStringLiteral("打印宽度（点）"), m_dots);
    form->addRow(QStringLiteral("分辨率"), m_dpi);
    form->addRow(QStringLiteral("切纸"), m_cut);
    form->addRow(m_drawer);
    form->addRow(m_blackMark);
    form->addRow(QStringLiteral("浓度"), m_density);
    form->addRow(QStringLiteral("速度"), m_speed);
    form->addRow(QStringLiteral("等待出纸确认"), m_pidWait);
    auto* test = new QHBoxLayout;
    test->addWidget(m_test);
    test->addWidget(m_result, 1);
    form->addRow(test);

    connect(m_language, &QComboBox::currentIndexChanged, this, &RawPrinterBox::kindChanged);
    connect(m_link, &QComboBox::currentIndexChanged, this, &RawPrinterBox::kindChanged);
    connect(m_test, &QPushButton::clicked, this, [this] { (void)testPrint(); });
    kindChanged();
}

// Receipt settings for receipt printers, label settings for label printers.
void RawPrinterBox::kindChanged()
{
    const bool receipt = m_language->currentData().toInt() == static_cast<int>(print::RawLanguage::EscPos);
    m_drawer->setEnabled(receipt);
    m_cut->setEnabled(receipt);
    m_pidWait->setEnabled(receipt);
    m_blackMark->setEnabled(!receipt && m_language->currentData().toInt() == static_cast<int>(print::RawLanguage::Tspl));
    m_density->setEnabled(m_blackMark->isEnabled());
    m_speed->setEnabled(m_blackMark->isEnabled());
    const int link = m_link->currentData().toInt();
    m_target->setPlaceholderText(link == static_cast<int>(print::RawLinkKind::Tcp) ? QStringLiteral("192.168.1.50:9100")
            : link == static_cast<int>(print::RawLinkKind::Device)                ? QStringLiteral("/dev/usb/lp0")
                                                                                   : QStringLiteral("receipt_raw"));
}

void RawPrinterBox::setAddress(const print::PrinterAddress& a)
{
    m_language->setCurrentIndex(m_language->findData(static_cast<int>(a.language)));
    m_link->setCurrentIndex(m_link->findData(static_cast<int>(a.link)));
    switch (a.link) {
    case print::RawLinkKind::Tcp: {
        const QString host = QString::fromStdString(a.host);
        const QString shown = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
        m_target->setText(a.port == 9100 ? shown : shown + QStringLiteral(":%1").arg(a.port));
        break;
    }
    case print::RawLinkKind::Device:
        m_target->setText(QString::fromStdString(a.device));
        break;
    case print::RawLinkKind::CupsQueue:
        m_target->setText(QString::fromStdString(a.queue));
        break;
    }
    m_dots->setValue(a.dots);
    m_dpi->setCurrentIndex(m_dpi->findData(a.dpi));
    m_drawer->setChecked(a.drawer);
    m_cut->setCurrentIndex(m_cut->findData(static_cast<int>(a.cut)));
    m_blackMark->setChecked(a.blackMark);
    m_density->setValue(a.density);
    m_speed->setValue(a.speed < 0 ? 0 : a.speed);
    m_pidWait->setValue(a.pidWaitMs);
}

std::optional<print::PrinterAddress> RawPrinterBox::address() const
{
    const QString target = m_target->text().trimmed();
    if (target.isEmpty())
        return std::nullopt;
    const auto language = static_cast<print::RawLanguage>(m_language->currentData().toInt());
    const auto link = static_cast<print::RawLinkKind>(m_link->currentData().toInt());
    // The link's part is read by the address parser, so the box takes what a template takes.
    std::string text(print::languageName(language));
    if (link == print::RawLinkKind::Tcp)
        text += "://" + target.toStdString();
    else if (link == print::RawLinkKind::Device)
        text += ":" + target.toStdString();
    else
        text += "+cups://" + target.toStdString();
    Result<print::PrinterAddress> read = print::parsePrinterAddress(text);
    if (!read)
        return std::nullopt;
    print::PrinterAddress a = *read;
    a.dots = m_dots->value();
    a.dpi = m_dpi->currentData().toInt();
    const bool receipt = language == print::RawLanguage::EscPos;
    const bool tspl = language == print::RawLanguage::Tspl;
    a.drawer = receipt && m_drawer->isChecked();
    a.cut = receipt ? static_cast<print::CutMode>(m_cut->currentData().toInt()) : print::CutMode::Full;
    a.pidWaitMs = receipt ? m_pidWait->value() : 3000;
    a.blackMark = tspl && m_blackMark->isChecked();
    a.density = tspl ? m_density->value() : -1;
    a.speed = tspl && m_speed->value() > 0 ? m_speed->value() : -1;
    a.text = print::formatPrinterAddress(a);
    return a;
}

QString RawPrinterBox::addressText() const
{
    const std::optional<print::PrinterAddress> a = address();
    return a ? QString::fromStdString(a->text) : QString();
}

QString RawPrinterBox::testPrint()
{
    const std::optional<print::PrinterAddress> a = address();
    if (!a) {
        m_result->setText(QStringLiteral("请填写打印机地址"));
        return m_result->text();
    }
    m_result->setText(QStringLiteral("正在测试打印……"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Bounded by the link's time limits: a printer that is switched off answers within seconds.
    const Result<print::RawStatus> printed = engine::rawTestPrint(*a);
    QApplication::restoreOverrideCursor();
    if (!printed) {
        m_result->setText(failureWords(printed.error()));
        return m_result->text();
    }
    const bool ready = printed->condition == print::PrinterCondition::Ready;
    m_result->setText(ready ? QStringLiteral("已打印，打印机就绪") : QStringLiteral("已发送，打印机不回答状态"));
    return m_result->text();
}

} // namespace tarnvel::designer
