/*
 * Fills its widgets from a PageSettings value and builds a new value from them on request; the
 * value passed in is not changed. The combo boxes keep the text to be stored as item data, so
 * decisions rest on currentData() and the captions are for display. Two handlers keep dependent
 * widgets in step: paperChosen() the size boxes, printerChosen() the direct printer's group. Both
 * are connected once the constructor has made and filled all widgets, since they reach widgets
 * made after their combo box. A caller runs the dialog and reads settings() after it was accepted.
 */
#include "designer/pagesetupdialog.h"

#include "core/print/printeraddress.h"
#include "designer/rawprinterbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tarnvel::designer {

namespace {

// Item data of the combo boxes. The first two are stored in the settings as they stand; RawPrinter
// is only a marker, which settings() replaces with an address or the former printer.
const QString Custom = QStringLiteral("Custom");
const QString DefaultPrinter = QStringLiteral("Default");
const QString RawPrinter = QStringLiteral("raw:"); // not a queue name: CUPS names hold no colon

// A length in millimetres with one decimal; the box's parent owns it.
QDoubleSpinBox* lengthBox(QWidget* parent, const QString& name, double min, double max, double value)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    // The range comes before the value: a spin box clamps what it is given, and with its default
    // upper limit of 99.99 a width of 210 would be cut. A value outside min and max is clamped
    // too, and settings() then returns the clamped one.
    box->setRange(min, max);
    box->setDecimals(1);
    box->setSingleStep(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
}

// Each arg() fills the lowest marker still open, so the calls must follow the order caption,
// width, height.
QString paperCaption(const engine::PaperSize& paper)
{
    return QStringLiteral("%1 (%2 × %3 毫米)")
        .arg(QString::fromUtf8(paper.caption))
        .arg(paper.widthMm)
        .arg(paper.heightMm);
}

} // namespace

QStringList PageSetupDialog::systemPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

PageSetupDialog::PageSetupDialog(const engine::PageSettings& page, const QStringList& printers, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("pageSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));

    // Paper: the named sizes, then custom; an unknown name in the file shows as custom.
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("paper"));
    for (const engine::PaperSize& paper : engine::knownPapers())
        m_paper->addItem(paperCaption(paper), QString::fromLatin1(paper.name));
    // Must stay the last paper: the fallback below picks it by position.
    m_paper->addItem(QStringLiteral("自定义"), Custom);
    const engine::PaperSize* named = engine::findPaper(page.paper);
    // An unknown paper name selects the custom item, so settings() returns "Custom" in its place,
    // with the size taken from the two boxes.
    m_paper->setCurrentIndex(named ? m_paper->findData(QString::fromLatin1(named->name)) : m_paper->count() - 1);
    // For a named paper the boxes first show the page's own numbers; settings() still returns the
    // size from the paper table.
    m_width = lengthBox(this, QStringLiteral("paperWidth"), 10, 2000, page.widthMm);
    m_height = lengthBox(this, QStringLiteral("paperHeight"), 10, 5000, page.heightMm);
    m_portrait = new QRadioButton(QStringLiteral("纵向"), this);
    m_portrait->setObjectName(QStringLiteral("portrait"));
    m_landscape = new QRadioButton(QStringLiteral("横向"), this);
    m_landscape->setObjectName(QStringLiteral("landscape"));
    (page.orientation == engine::Orientation::Landscape ? m_landscape : m_portrait)->setChecked(true);
    m_continuous = new QCheckBox(QStringLiteral("连续纸（页高随内容）"), this);
    m_continuous->setObjectName(QStringLiteral("continuous"));
    m_continuous->setChecked(page.continuous);

    // The widgets were made with the dialog as parent; adding them to a group's layout hands them
    // to that group, which the dialog owns, so nothing here needs deleting.
    auto* paperBox = new QGroupBox(QStringLiteral("纸张"), this);
    auto* paperForm = new QFormLayout(paperBox);
    paperForm->addRow(QStringLiteral("纸张大小"), m_paper);
    paperForm->addRow(QStringLiteral("宽度"), m_width);
    paperForm->addRow(QStringLiteral("高度"), m_height);
    // Both buttons end up in the same group box. Radio buttons exclude each other only among
    // siblings, so they must keep a common parent.
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(m_portrait);
    orientation->addWidget(m_landscape);
    paperForm->addRow(QStringLiteral("方向"), orientation);
    paperForm->addRow(m_continuous);

    m_left = lengthBox(this, QStringLiteral("marginLeft"), 0, 500, page.margins.left);
    m_top = lengthBox(this, QStringLiteral("marginTop"), 0, 500, page.margins.top);
    m_right = lengthBox(this, QStringLiteral("marginRight"), 0, 500, page.margins.right);
    m_bottom = lengthBox(this, QStringLiteral("marginBottom"), 0, 500, page.margins.bottom);
    auto* marginBox = new QGroupBox(QStringLiteral("页边距"), this);
    auto* marginForm = new QFormLayout(marginBox);
    marginForm->addRow(QStringLiteral("左"), m_left);
    marginForm->addRow(QStringLiteral("上"), m_top);
    marginForm->addRow(QStringLiteral("右"), m_right);
    marginForm->addRow(QStringLiteral("下"), m_bottom);

    m_columns = new QSpinBox(this);
    m_columns->setObjectName(QStringLiteral("columns"));
    // A column count of 0 in the settings is raised to 1 here, and OK then stores 1.
    m_columns->setRange(1, 50);
    m_columns->setValue(page.columns);
    m_columnGap = lengthBox(this, QStringLiteral("columnGap"), 0, 500, page.columnGapMm);
    auto* columnBox = new QGroupBox(QStringLiteral("分栏"), this);
    auto* columnForm = new QFormLayout(columnBox);
    columnForm->addRow(QStringLiteral("栏数"), m_columns);
    columnForm->addRow(QStringLiteral("栏间距"), m_columnGap);

    // The printer: "Default" first, then the system's printers; a printer the template names
    // that this machine lacks stays listed, so opening and saving does not lose it.
    m_printer = new QComboBox(this);
    m_printer->setObjectName(QStringLiteral("printer"));
    m_printer->addItem(QStringLiteral("默认打印机"), DefaultPrinter);
    for (const QString& name : printers)
        m_printer->addItem(name, name);
    m_printer->addItem(QStringLiteral("小票/标签打印机（直连）"), RawPrinter);
    m_raw = new RawPrinterBox(this);
    // Kept for two uses: settings() falls back on it while the address is incomplete, and
    // printerChosen() asks it whether the template already had a direct printer. It has to be set
    // before printerChosen() runs below.
    m_originalPrinter = page.printer;
    const QString current = QString::fromStdString(page.printer);
    // An empty name counts as the default printer and comes back from settings() as "Default".
    if (current.isEmpty() || current == DefaultPrinter) {
        m_printer->setCurrentIndex(0);
    } else if (print::isRawPrinterAddress(page.printer)) {
        // The item is found by its marker, the address goes to the box. If the address does not
        // parse, the box keeps its initial state.
        m_printer->setCurrentIndex(m_printer->findData(RawPrinter));
        if (const Result<print::PrinterAddress> address = print::parsePrinterAddress(page.printer))
            m_raw->setAddress(*address);
    } else {
        // Searched by data, not caption. A template naming "Front" on a machine without it gets an
        // item whose caption has the suffix but whose data is plain "Front", and that is what
        // settings() returns.
        if (m_printer->findData(current) < 0)
            m_printer->addItem(current + QStringLiteral("（本机没有）"), current);
        m_printer->setCurrentIndex(m_printer->findData(current));
    }
    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("copies"));
    m_copies->setRange(1, 999);
    m_copies->setValue(page.copies);
    m_offsetX = lengthBox(this, QStringLiteral("offsetX"), -100, 100, page.offsetXMm);
    m_offsetY = lengthBox(this, QStringLiteral("offsetY"), -100, 100, page.offsetYMm);
    auto* printBox = new QGroupBox(QStringLiteral("打印"), this);
    auto* printForm = new QFormLayout(printBox);
    printForm->addRow(QStringLiteral("打印机"), m_printer);
    printForm->addRow(QStringLiteral("份数"), m_copies);
    printForm->addRow(QStringLiteral("水平偏移"), m_offsetX);
    printForm->addRow(QStringLiteral("垂直偏移"), m_offsetY);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // button() returns null for a button not requested in the constructor above, so the two flags
    // and these lines belong together.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The direct printer's many settings stand in a column of their own beside the others, so
    // that the dialog grows in width, not height, and fits a 1366 × 768 screen.
    m_rawBox = new QGroupBox(QStringLiteral("直连打印机"), this);
    m_rawBox->setObjectName(QStringLiteral("rawPrinterGroup"));
    auto* rawLayout = new QVBoxLayout(m_rawBox);
    rawLayout->addWidget(m_raw);
    rawLayout->addStretch(1);

    auto* columnsLayout = new QHBoxLayout;
    auto* leftColumn = new QVBoxLayout;
    leftColumn->addWidget(paperBox);
    leftColumn->addWidget(columnBox);
    leftColumn->addStretch(1);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(marginBox);
    rightColumn->addWidget(printBox);
    rightColumn->addStretch(1);
    columnsLayout->addLayout(leftColumn);
    columnsLayout->addLayout(rightColumn);
    columnsLayout->addWidget(m_rawBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columnsLayout);
    layout->addWidget(buttons);

    // Connected only now: the setCurrentIndex() calls above would otherwise run the handlers while
    // m_width or m_rawBox is still null.
    connect(m_paper, &QComboBox::currentIndexChanged, this, &PageSetupDialog::paperChosen);
    connect(m_printer, &QComboBox::currentIndexChanged, this, &PageSetupDialog::printerChosen);
    // The first choice was made before the connection, so the group's visibility is set by hand. A
    // direct printer selected at this point came from the template, so its language is left alone.
    printerChosen();
    // Only the enabling is done here; paperChosen() would also overwrite the page's numbers with
    // the table's size.
    m_width->setEnabled(m_paper->currentData().toString() == Custom);
    m_height->setEnabled(m_paper->currentData().toString() == Custom);
}

// Only a custom paper can be edited. Going from a 210 × 297 paper to custom leaves 210 and 297 in
// the boxes as the starting point, because the lookup finds no paper to fill in.
void PageSetupDialog::paperChosen()
{
    const bool custom = m_paper->currentData().toString() == Custom;
    m_width->setEnabled(custom);
    m_height->setEnabled(custom);
    if (const engine::PaperSize* paper = engine::findPaper(m_paper->currentData().toString().toStdString())) {
        m_width->setValue(paper->widthMm);
        m_height->setValue(paper->heightMm);
    }
}

// Shows or hides the direct printer's group and proposes a command language while no address has
// been entered.
void PageSetupDialog::printerChosen()
{
    const bool raw = m_printer->currentData().toString() == RawPrinter;
    m_rawBox->setVisible(raw);
    // A new direct printer for a page of a label's size is a label printer's.
    if (raw && !print::isRawPrinterAddress(m_originalPrinter) && m_raw->addressText().isEmpty()) {
        // The page as it is set in the dialog now, not as it was opened. settings() reads nearly
        // every widget, so this must not run before all of them exist.
        const engine::PageSettings page = settings();
        // A 100 × 150 page gets Tspl; 80 × 200 is too tall and 150 × 100 too wide, so both get
        // EscPos, as does continuous paper of whatever size.
        const bool label = !page.continuous && page.widthMm <= 120 && page.heightMm <= 160;
        m_raw->setLanguage(label ? print::RawLanguage::Tspl : print::RawLanguage::EscPos);
    }
    // Fits the dialog to the group that has just appeared or gone; hiding a widget alone does not
    // shrink the window.
    adjustSize();
}

// Starts from a default PageSettings, not from the one the dialog was opened with: a field without
// a line here comes back at its default, so a new field needs one.
engine::PageSettings PageSetupDialog::settings() const
{
    engine::PageSettings out;
    out.paper = m_paper->currentData().toString().toStdString();
    out.widthMm = m_width->value();
    out.heightMm = m_height->value();
    // The table's size wins over the boxes, which round to one decimal.
    if (const engine::PaperSize* paper = engine::findPaper(out.paper)) {
        out.widthMm = paper->widthMm;
        out.heightMm = paper->heightMm;
    }
    // Width and height are not swapped for landscape; the orientation alone carries it, and
    // paperSize() does the swapping.
    out.orientation = m_landscape->isChecked() ? engine::Orientation::Landscape : engine::Orientation::Portrait;
    // Positional: the order has to match the members of the margins struct.
    out.margins = { m_left->value(), m_top->value(), m_right->value(), m_bottom->value() };
    out.continuous = m_continuous->isChecked();
    out.columns = m_columns->value();
    out.columnGapMm = m_columnGap->value();
    out.printer = m_printer->currentData().toString().toStdString();
    if (m_printer->currentData().toString() == RawPrinter) {
        // An address left incomplete keeps the printer the template had.
        const QString address = m_raw->addressText();
        // With "Front" in the template, choosing the direct printer and leaving its address empty
        // returns "Front", so the bare marker is not stored.
        out.printer = address.isEmpty() ? m_originalPrinter : address.toStdString();
    }
    out.copies = m_copies->value();
    out.offsetXMm = m_offsetX->value();
    out.offsetYMm = m_offsetY->value();
    return out;
}

} // namespace tarnvel::designer
