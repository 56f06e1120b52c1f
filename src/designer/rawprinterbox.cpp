/*
 * Builds the form for a printer that is driven in its own command language, and converts between
 * the form's fields and a print::PrinterAddress. Picking a language refills the profile list and
 * then updates which settings can be edited; picking a link updates the serial fields and the
 * example in the address field. setAddress() spreads an address over the fields, and address()
 * builds one from them by way of the address parser. Three settings have no field of their own and
 * are carried in members between the two. testPrint() sends a page to whatever address() gives and
 * shows the outcome in words.
 */
#include "designer/rawprinterbox.h"

#include "core/common/coreerror.h"
#include "core/print/printerprofiles.h"
#include "core/print/rawlanguage.h"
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

    // The special text stands in place of the number at the box's minimum, so a caller that passes
    // one has to choose a minimum that means "not set": 0 for the dots and the speed, -1 for the
    // density.
    QSpinBox* numberBox(QWidget* parent, const QString& name, int min, int max, int value, const QString& special = {})
    {
        auto* box = new QSpinBox(parent);
        box->setObjectName(name);
        // The range goes before the value, because a new QSpinBox ends at 99 and would cut the
        // 3000 ms of the wait time down to that.
        box->setRange(min, max);
        box->setValue(value);
        if (!special.isEmpty())
            box->setSpecialValueText(special);
        return box;
    }

    // The words a failed test print shows: the printer's fault as the log tells it.
    QString failureWords(const Error& error)
    {
        // Compares the error with the code of each printer condition in turn, and the first match
        // gives the words. A condition that has no error code is passed over.
        for (const print::PrinterCondition condition :
            { print::PrinterCondition::CoverOpen, print::PrinterCondition::PaperOut, print::PrinterCondition::PaperJam,
                print::PrinterCondition::RibbonOut, print::PrinterCondition::Offline, print::PrinterCondition::Fault }) {
            // The words are converted with their explicit length, so the conversion does not
            // depend on a terminating zero.
            if (const std::optional<CoreError> code = print::conditionErrorCode(condition); code && error.code == *code)
                return QString::fromUtf8(print::conditionWords(condition).data(),
                    static_cast<qsizetype>(print::conditionWords(condition).size()));
        }
        if (error.code == CoreError::LinkBroken)
            return QStringLiteral("打印机连接中断");
        // These faults depend on which device was addressed, so the text is made from the code
        // together with the place the error names. The cast to CoreError is dereferenced unchecked
        // because the comparison has just matched a CoreError value.
        if (error.code == CoreError::NotADevice || error.code == CoreError::NoPermission
            || error.code == CoreError::NoSerialPermission)
            return QString::fromStdString(outputFaultText(*error.code.as<CoreError>(), error.where));
        // Any other error keeps its own message behind a general heading, so its detail still
        // reaches the user.
        return QStringLiteral("测试打印失败: ") + QString::fromStdString(error.message);
    }

} // namespace

// Creates and fills the widgets, lays them out, and only then connects the signals. Each combo box
// entry carries its enum value or number as item data; the other methods look entries up by that
// data, so captions and order can change without touching them.
RawPrinterBox::RawPrinterBox(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rawPrinter"));
    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("rawLanguage"));
    for (const print::RawLanguageInfo& language : print::rawLanguages())
        m_language->addItem(QString::fromUtf8(language.caption.data(), static_cast<qsizetype>(language.caption.size())),
            static_cast<int>(language.language));
    m_profile = new QComboBox(this);
    m_profile->setObjectName(QStringLiteral("rawProfile"));
    m_image = new QComboBox(this);
    m_image->setObjectName(QStringLiteral("rawImage"));
    m_image->addItem(QStringLiteral("GS v 0（多数打印机）"), static_cast<int>(print::ImageCommand::GsV0));
    m_image->addItem(QStringLiteral("ESC *（旧型号、兼容机）"), static_cast<int>(print::ImageCommand::EscStar));
    m_image->addItem(QStringLiteral("GS ( L（图形缓冲区）"), static_cast<int>(print::ImageCommand::GsL));
    m_link = new QComboBox(this);
    m_link->setObjectName(QStringLiteral("rawLink"));
    m_link->addItem(QStringLiteral("网络（地址[:端口]）"), static_cast<int>(print::RawLinkKind::Tcp));
    m_link->addItem(QStringLiteral("设备文件"), static_cast<int>(print::RawLinkKind::Device));
    m_link->addItem(QStringLiteral("串口/蓝牙串口"), static_cast<int>(print::RawLinkKind::Serial));
    m_link->addItem(QStringLiteral("USB（厂商:产品）"), static_cast<int>(print::RawLinkKind::Usb));
    m_link->addItem(QStringLiteral("系统打印队列（原始数据）"), static_cast<int>(print::RawLinkKind::CupsQueue));
    m_baud = new QComboBox(this);
    m_baud->setObjectName(QStringLiteral("rawBaud"));
    // The first entry is what a new box shows and what setAddress() falls back to for a rate that
    // is not listed, so 9600 has to stay in front.
    for (const int rate : { 9600, 19200, 38400, 57600, 115200, 4800, 2400, 1200, 230400 })
        m_baud->addItem(QString::number(rate), rate);
    m_parity = new QComboBox(this);
    m_parity->setObjectName(QStringLiteral("rawParity"));
    m_parity->addItem(QStringLiteral("无校验"), static_cast<int>(print::Parity::None));
    m_parity->addItem(QStringLiteral("偶校验"), static_cast<int>(print::Parity::Even));
    m_parity->addItem(QStringLiteral("奇校验"), static_cast<int>(print::Parity::Odd));
    m_flow = new QComboBox(this);
    m_flow->setObjectName(QStringLiteral("rawFlow"));
    m_flow->addItem(QStringLiteral("无流控"), static_cast<int>(print::FlowControl::None));
    m_flow->addItem(QStringLiteral("硬件（RTS/CTS）"), static_cast<int>(print::FlowControl::RtsCts));
    m_flow->addItem(QStringLiteral("软件（XON/XOFF）"), static_cast<int>(print::FlowControl::XonXoff));
    m_target = new QLineEdit(this);
    m_target->setObjectName(QStringLiteral("rawTarget"));
    m_target->setPlaceholderText(QStringLiteral("192.168.1.50:9100"));
    // 0 shows as the special text and goes into the address as 0 dots.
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
    // -1 shows as the special text and is also the address's own value for an unset density, so it
    // passes through unchanged both ways.
    m_density = numberBox(this, QStringLiteral("rawDensity"), -1, 15, -1, QStringLiteral("打印机设定"));
    // Here the unset value is 0 while the address uses -1; setAddress() and address() translate
    // between the two.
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
    form->addRow(QStringLiteral("型号"), m_profile);
    form->addRow(QStringLiteral("连接"), m_link);
    form->addRow(QStringLiteral("地址"), m_target);
    // The three serial settings share one form row. The layout is made without a parent because
    // addRow() takes it over.
    auto* line = new QHBoxLayout;
    line->addWidget(m_baud);
    line->addWidget(m_parity);
    line->addWidget(m_flow);
    form->addRow(QStringLiteral("串口"), line);
    form->addRow(QStringLiteral("图像指令"), m_image);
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

    // Connected only after every widget exists: adding the first entry to a combo box already
    // emits currentIndexChanged, and the handlers touch widgets that are created later in this
    // constructor.
    connect(m_language, &QComboBox::currentIndexChanged, this, &RawPrinterBox::languageChanged);
    // activated fires only when the user picks an entry. With currentIndexChanged, refilling the
    // list or loading an address would also run profileChosen() and overwrite the fields with the
    // profile's values.
    connect(m_profile, &QComboBox::activated, this, &RawPrinterBox::profileChosen);
    connect(m_link, &QComboBox::currentIndexChanged, this, &RawPrinterBox::kindChanged);
    connect(m_test, &QPushButton::clicked, this, [this] { (void)testPrint(); });
    // Nothing has run the handlers yet, so this first call fills the profile list and, through
    // kindChanged(), sets the enabled fields and the example address.
    languageChanged();
}

void RawPrinterBox::setLanguage(print::RawLanguage language)
{
    // The index change runs languageChanged() through the signal, so the profiles and enabled
    // fields follow; choosing the language already shown changes nothing.
    m_language->setCurrentIndex(m_language->findData(static_cast<int>(language)));
}

// The profiles of the language; the settings it reads.
void RawPrinterBox::languageChanged()
{
    const auto language = static_cast<print::RawLanguage>(m_language->currentData().toInt());
    // Read before the list is cleared, so that the same profile can be selected again if the new
    // language has it too.
    const QString chosen = m_profile->currentData().toString();
    m_profile->clear();
    m_profile->addItem(QStringLiteral("（不指定）"), QString());
    for (const print::PrinterProfile& p : print::printerProfiles())
        if (p.language == language)
            m_profile->addItem(QString::fromUtf8(p.caption.data(), static_cast<qsizetype>(p.caption.size())),
                QString::fromUtf8(p.name.data(), static_cast<qsizetype>(p.name.size())));
    // findData() gives -1 when the earlier profile does not belong to this language; the choice
    // then falls back to entry 0, no profile.
    m_profile->setCurrentIndex(std::max(0, m_profile->findData(chosen)));
    // The entry for no profile is always there, so a count of 1 means there is nothing to choose
    // from.
    m_profile->setEnabled(m_profile->count() > 1);
    kindChanged();
}

// A profile fills the settings it has.
void RawPrinterBox::profileChosen()
{
    const print::PrinterProfile* profile = print::printerProfile(m_profile->currentData().toString().toStdString());
    // With no profile found, the fields keep what they show.
    if (!profile)
        return;
    // The profile is laid over a default address, so a setting it leaves alone returns to the
    // default here instead of keeping what an earlier profile put in the field.
    print::PrinterAddress a;
    print::applyProfile(*profile, a);
    m_dots->setValue(a.dots);
    m_image->setCurrentIndex(m_image->findData(static_cast<int>(a.image)));
    m_cut->setCurrentIndex(m_cut->findData(static_cast<int>(a.cut)));
    m_pidWait->setValue(a.pidWaitMs);
    // These three have no field in the form; they are kept here until address() writes them out.
    m_askStatus = a.askStatus;
    m_codePage = a.codePage;
    m_drawerPin = a.drawerPin;
}

// Each setting is offered where the language reads it.
void RawPrinterBox::kindChanged()
{
    const print::RawLanguageInfo& language
        = print::rawLanguage(static_cast<print::RawLanguage>(m_language->currentData().toInt()));
    namespace set = print::rawsetting;
    // A disabled field keeps its value, so switching to another language and back loses nothing.
    // address() asks the same reads() questions and leaves out what the language does not read.
    m_drawer->setEnabled(language.reads(set::Drawer));
    m_cut->setEnabled(language.reads(set::Cut));
    m_pidWait->setEnabled(language.reads(set::PidWait));
    m_image->setEnabled(language.reads(set::Image));
    m_blackMark->setEnabled(language.reads(set::BlackMark));
    m_density->setEnabled(language.reads(set::Density));
    m_speed->setEnabled(language.reads(set::Speed));
    const auto link = static_cast<print::RawLinkKind>(m_link->currentData().toInt());
    const bool serial = link == print::RawLinkKind::Serial;
    m_baud->setEnabled(serial);
    m_parity->setEnabled(serial);
    m_flow->setEnabled(serial);
    switch (link) {
    case print::RawLinkKind::Tcp:
        m_target->setPlaceholderText(QStringLiteral("192.168.1.50:9100"));
        break;
    case print::RawLinkKind::Device:
        m_target->setPlaceholderText(QStringLiteral("/dev/usb/lp0"));
        break;
    case print::RawLinkKind::Serial:
        m_target->setPlaceholderText(QStringLiteral("/dev/ttyUSB0、/dev/rfcomm0"));
        break;
    case print::RawLinkKind::Usb:
        m_target->setPlaceholderText(QStringLiteral("04b8:0202"));
        break;
    case print::RawLinkKind::CupsQueue:
        m_target->setPlaceholderText(QStringLiteral("receipt_raw"));
        break;
    }
}

void RawPrinterBox::setAddress(const print::PrinterAddress& a)
{
    // The language comes first because its change refills the profile list, in which the address's
    // profile is looked up further down.
    m_language->setCurrentIndex(m_language->findData(static_cast<int>(a.language)));
    m_link->setCurrentIndex(m_link->findData(static_cast<int>(a.link)));
    switch (a.link) {
    case print::RawLinkKind::Tcp: {
        const QString host = QString::fromStdString(a.host);
        // A host containing a colon is an IPv6 address and gets brackets, so that its own colons
        // are not confused with the one before the port.
        const QString shown = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
        // Port 9100 is left off: host "printer" shows as "printer" with port 9100 and as
        // "printer:9101" with port 9101.
        m_target->setText(a.port == 9100 ? shown : shown + QStringLiteral(":%1").arg(a.port));
        break;
    }
    case print::RawLinkKind::Device:
    case print::RawLinkKind::Serial:
        m_target->setText(QString::fromStdString(a.device));
        break;
    case print::RawLinkKind::Usb:
        // Both numbers are shown as four hex digits with leading zeros, so 0x4b8 and 0x202 give
        // "04b8:0202".
        m_target->setText(QString::asprintf("%04x:%04x", a.usbVendor, a.usbProduct));
        break;
    case print::RawLinkKind::CupsQueue:
        m_target->setText(QString::fromStdString(a.queue));
        break;
    }
    // Selecting the profile from code does not run profileChosen(), so the values set below are
    // those of the address, even where they differ from the profile's.
    m_profile->setCurrentIndex(std::max(0, m_profile->findData(QString::fromStdString(a.profile))));
    m_image->setCurrentIndex(m_image->findData(static_cast<int>(a.image)));
    m_baud->setCurrentIndex(std::max(0, m_baud->findData(a.baud)));
    m_parity->setCurrentIndex(m_parity->findData(static_cast<int>(a.parity)));
    m_flow->setCurrentIndex(m_flow->findData(static_cast<int>(a.flow)));
    m_askStatus = a.askStatus;
    m_codePage = a.codePage;
    m_drawerPin = a.drawerPin;
    m_dots->setValue(a.dots);
    m_dpi->setCurrentIndex(m_dpi->findData(a.dpi));
    m_drawer->setChecked(a.drawer);
    m_cut->setCurrentIndex(m_cut->findData(static_cast<int>(a.cut)));
    m_blackMark->setChecked(a.blackMark);
    m_density->setValue(a.density);
    // A negative speed means unset and is shown as 0, the box's special text; address() turns 0
    // back into -1.
    m_speed->setValue(a.speed < 0 ? 0 : a.speed);
    m_pidWait->setValue(a.pidWaitMs);
}

// Gives nothing when the address field is blank or the parser refuses it. Otherwise the result is
// built in layers: the parsed link, then the profile, then the fields, so a later layer wins over
// an earlier one.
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
    else if (link == print::RawLinkKind::Device || link == print::RawLinkKind::Serial)
        text += ":" + target.toStdString();
    else if (link == print::RawLinkKind::Usb)
        text += "+usb://" + target.toStdString();
    else
        text += "+cups://" + target.toStdString();
    Result<print::PrinterAddress> read = print::parsePrinterAddress(text);
    if (!read)
        return std::nullopt;
    print::PrinterAddress a = *read;
    // Applied before the fields are read, so a value the user changed after picking the profile is
    // kept.
    if (const print::PrinterProfile* profile = print::printerProfile(m_profile->currentData().toString().toStdString()))
        print::applyProfile(*profile, a);
    // Supplies the values for settings the language does not read, so what is left in a disabled
    // field does not get into the address.
    const print::PrinterAddress defaults;
    const print::RawLanguageInfo& info = print::rawLanguage(language);
    namespace set = print::rawsetting;
    a.dots = m_dots->value();
    a.dpi = m_dpi->currentData().toInt();
    a.drawer = info.reads(set::Drawer) && m_drawer->isChecked();
    a.cut = info.reads(set::Cut) ? static_cast<print::CutMode>(m_cut->currentData().toInt()) : defaults.cut;
    a.pidWaitMs = info.reads(set::PidWait) ? m_pidWait->value() : defaults.pidWaitMs;
    a.image = info.reads(set::Image) ? static_cast<print::ImageCommand>(m_image->currentData().toInt()) : defaults.image;
    a.blackMark = info.reads(set::BlackMark) && m_blackMark->isChecked();
    a.density = info.reads(set::Density) ? m_density->value() : -1;
    // Both an unread setting and a 0 in the box become -1, unset; a speed of 4 stays 4.
    a.speed = info.reads(set::Speed) && m_speed->value() > 0 ? m_speed->value() : -1;
    a.askStatus = m_askStatus;
    a.codePage = info.reads(set::CodePage) ? m_codePage : -1;
    a.drawerPin = m_drawerPin;
    // The text given to the parser did not tell a serial port from a device file, so the link kind
    // is set from the form together with the line settings.
    if (link == print::RawLinkKind::Serial) {
        a.link = print::RawLinkKind::Serial;
        a.baud = m_baud->currentData().toInt();
        a.parity = static_cast<print::Parity>(m_parity->currentData().toInt());
        a.flow = static_cast<print::FlowControl>(m_flow->currentData().toInt());
    }
    // Formatted last, so the text includes every setting made above; addressText() hands out this
    // string.
    a.text = print::formatPrinterAddress(a);
    return a;
}

// An empty string means that address() has nothing to give.
QString RawPrinterBox::addressText() const
{
    const std::optional<print::PrinterAddress> a = address();
    return a ? QString::fromStdString(a->text) : QString();
}

// Returns the same words it puts in the result label, on every path. It runs on the calling thread
// and returns only when the print attempt has ended.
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
    // Restored before the result is looked at, so the failure path also gets the normal cursor
    // back; each override needs exactly one restore.
    QApplication::restoreOverrideCursor();
    if (!printed) {
        m_result->setText(failureWords(printed.error()));
        return m_result->text();
    }
    // Only Ready confirms the print. Any other condition in a successful result is shown as sent
    // without a status answer.
    const bool ready = printed->condition == print::PrinterCondition::Ready;
    m_result->setText(ready ? QStringLiteral("已打印，打印机就绪") : QStringLiteral("已发送，打印机不回答状态"));
    return m_result->text();
}

} // namespace tarnvel::designer
