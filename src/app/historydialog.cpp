/*
 * Lists the stored print history page by page and reprints a chosen document to a printer, a
 * preview or a PDF file. HistoryDialog opens the store and turns the filter controls into a
 * HistoryFilter for HistoryModel, which reads rows as the table asks for more. A change of the
 * current row goes to selectionChanged(), which sets the buttons, printer and copies. The three
 * reprint buttons end in reprintSelected(), which calls the Reprinter and then applies the filter
 * again. Without a history that can be opened, store and reprinter stay null, the list is empty
 * and those buttons are disabled.
 */
#include "app/historydialog.h"

#include "app/apperror.h"
#include "app/visible.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace tarnvel::app {

namespace {

// Every text of a row came from the cloud or a file.
QString text(const std::string& s) { return visible(s); }

QString resultText(print::HistoryResult result)
{
    switch (result) {
    case print::HistoryResult::Printed:
        return QStringLiteral("已打印");
    case print::HistoryResult::Acknowledged:
        return QStringLiteral("已打印，已回执");
    case print::HistoryResult::Failed:
        return QStringLiteral("失败");
    case print::HistoryResult::Resent:
        return QStringLiteral("补发回执");
    case print::HistoryResult::Reprinted:
        return QStringLiteral("重打");
    }
    return {};
}

// The order is that of the columns on screen and of the titles in headerData(); ColumnCount must
// stay last, because it is the number of columns.
enum Column { Started, Number, Type, Printer, Pages, Copies, Outcome, Reason, ColumnCount };

} // namespace

HistoryModel::HistoryModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void HistoryModel::reset(station::HistoryStore* store, station::HistoryFilter filter)
{
    beginResetModel();
    m_store = store;
    m_filter = std::move(filter);
    m_filter.limit = PageRows;
    // fetchMore() sets the starting row of each page itself, so whatever the caller put here is
    // dropped.
    m_filter.beforeRow = 0;
    m_rows.clear();
    m_more = store != nullptr;
    endResetModel();
    // The first page is read at once, but after the reset has ended, because rows may not be
    // inserted inside a model reset.
    if (m_more)
        fetchMore({});
}

// The pointer leads into m_rows and holds only until the next reset or page. A row outside the
// list, such as the -1 of an invalid index, gives null.
const print::HistoryEntry* HistoryModel::entry(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < m_rows.size() ? &m_rows[static_cast<std::size_t>(row)] : nullptr;
}

int HistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    const print::HistoryEntry* e = entry(index.row());
    if (!e)
        return {};
    if (role == Qt::ForegroundRole && e->result == print::HistoryResult::Failed)
        return QColor(Qt::red);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Started:
        return text(e->started);
    case Number:
        return text(e->noteno);
    case Type:
        return text(e->caption);
    case Printer:
        return text(e->printer);
    case Pages:
        return e->pages;
    case Copies:
        return e->copies;
    case Outcome:
        return resultText(e->result);
    case Reason:
        return text(e->errorText);
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const names[] = { "时间", "单据号", "类型", "打印机", "页数", "份数", "结果", "原因" };
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(names[section]) : QVariant();
}

bool HistoryModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && m_more; }

void HistoryModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_more || !m_store)
        return;
    station::HistoryFilter page = m_filter;
    // The next page is found by the stored row number of the last entry held and not by an offset,
    // so documents recorded meanwhile do not shift the pages.
    page.beforeRow = m_rows.empty() ? 0 : m_rows.back().row;
    auto listed = m_store->list(page);
    // A failed read ends the list as an empty page does: the rows already shown stay and no
    // further page is asked for.
    if (!listed || listed->empty()) {
        m_more = false;
        return;
    }
    // Only a full page lets the view ask again. With 450 rows the pages are 200, 200 and 50, and
    // the last one ends it; with exactly 400 a third, empty read does.
    m_more = listed->size() == PageRows;
    const int first = static_cast<int>(m_rows.size());
    // The last index is inclusive: with 200 rows held and 50 read, rows 200 to 249 are announced.
    beginInsertRows({}, first, first + static_cast<int>(listed->size()) - 1);
    for (print::HistoryEntry& e : *listed)
        m_rows.push_back(std::move(e));
    endInsertRows();
}

HistoryDialog::HistoryDialog(const QString& programFolder, LogLine log, engine::PreviewHandler preview, QWidget* parent)
    : QDialog(parent)
    , m_log(std::move(log))
{
    setObjectName(QStringLiteral("historyDialog"));
    setWindowTitle(QStringLiteral("打印记录"));
    resize(900, 520);

    numberEdit = new QLineEdit(this);
    numberEdit->setPlaceholderText(QStringLiteral("单据号"));
    typeBox = new QComboBox(this);
    typeBox->addItem(QStringLiteral("全部类型"));
    sinceCheck = new QCheckBox(QStringLiteral("自"), this);
    sinceEdit = new QDateEdit(QDate::currentDate().addDays(-7), this);
    sinceEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    sinceEdit->setCalendarPopup(true);
    resultBox = new QComboBox(this);
    resultBox->addItem(QStringLiteral("全部结果"));
    // Each result carries its enum value as item data, so applyFilter() does not depend on the
    // order of this list.
    for (const print::HistoryResult r : { print::HistoryResult::Acknowledged, print::HistoryResult::Printed,
             print::HistoryResult::Failed, print::HistoryResult::Resent, print::HistoryResult::Reprinted })
        resultBox->addItem(resultText(r), static_cast<int>(r));
    auto* search = new QPushButton(QStringLiteral("查询"), this);
    auto* filters = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*> { numberEdit, typeBox, sinceCheck, sinceEdit, resultBox, search })
        filters->addWidget(w);

    model = new HistoryModel(this);
    table = new QTableView(this);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);

    printerBox = new QComboBox(this);
    // Editable, so that a printer named in the history can be shown and used by name even if it is
    // not among those installed here.
    printerBox->setEditable(true);
    printerBox->addItems(QPrinterInfo::availablePrinterNames());
    copiesBox = new QSpinBox(this);
    copiesBox->setRange(1, 999);
    reprintButton = new QPushButton(QStringLiteral("重打"), this);
    previewButton = new QPushButton(QStringLiteral("预览"), this);
    pdfButton = new QPushButton(QStringLiteral("导出PDF"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    auto* actions = new QHBoxLayout;
    actions->addWidget(new QLabel(QStringLiteral("打印机"), this));
    actions->addWidget(printerBox, 1);
    actions->addWidget(new QLabel(QStringLiteral("份数"), this));
    actions->addWidget(copiesBox);
    for (QWidget* w : std::initializer_list<QWidget*> { reprintButton, previewButton, pdfButton, close })
        actions->addWidget(w);

    statusLabel = new QLabel(QStringLiteral("重打按报表格式的当前版本打印，不向云端发送回执。"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table, 1);
    layout->addWidget(statusLabel);
    layout->addLayout(actions);

    const std::filesystem::path folder(programFolder.toStdU16String());
    // Without a history file nothing is opened, and the notice in the status label stays as it is.
    if (std::filesystem::exists(station::HistoryStore::pathIn(folder))) {
        auto store = station::HistoryStore::openExisting(folder, m_clock, m_log);
        if (store) {
            m_store = std::move(*store);
            // The reprinter works on *m_store. It is declared after m_store, so it is destroyed
            // first.
            m_reprinter = std::make_unique<station::Reprinter>(*m_store, folder, m_log, std::move(preview));
            if (auto captions = m_store->captions()) {
                // The list shows the text passed through visible(), while the item data keeps the
                // caption as stored; applyFilter() must search for the latter.
                for (const std::string& caption : *captions)
                    typeBox->addItem(text(caption), QString::fromStdString(caption));
            }
        } else {
            statusLabel->setText(QStringLiteral("打印历史无法读取: ") + text(store.error().text()));
        }
    }

    askPdfFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"), {}, QStringLiteral("PDF (*.pdf)"));
    };
    connect(search, &QPushButton::clicked, this, &HistoryDialog::applyFilter);
    connect(numberEdit, &QLineEdit::returnPressed, this, &HistoryDialog::applyFilter);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(reprintButton, &QPushButton::clicked, this, [this] {
        (void)reprintSelected({ station::ReprintTarget::Kind::Printer, printerBox->currentText().toStdString(),
            copiesBox->value() });
    });
    connect(previewButton, &QPushButton::clicked, this,
        [this] { (void)reprintSelected({ station::ReprintTarget::Kind::Preview, {}, 0 }); });
    // A cancelled file dialog returns an empty name, and then nothing is reprinted.
    connect(pdfButton, &QPushButton::clicked, this, [this] {
        const QString file = askPdfFile ? askPdfFile() : QString();
        if (!file.isEmpty())
            (void)reprintSelected({ station::ReprintTarget::Kind::Pdf, file.toStdString(), 0 });
    });
    applyFilter();
}

HistoryDialog::~HistoryDialog() = default;

void HistoryDialog::setReprintMark(int mode)
{
    if (m_reprinter)
        m_reprinter->setReprintMark(mode);
}

void HistoryDialog::applyFilter()
{
    station::HistoryFilter filter;
    filter.noteno = numberEdit->text().trimmed().toStdString();
    if (typeBox->currentIndex() > 0)
        filter.caption = typeBox->currentData().toString().toStdString();
    if (sinceCheck->isChecked())
        filter.since = sinceEdit->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    if (resultBox->currentIndex() > 0)
        filter.result = static_cast<print::HistoryResult>(resultBox->currentData().toInt());
    model->reset(m_store.get(), std::move(filter));
    // applyFilter() runs for every search; the unique connection keeps one change of row from
    // calling selectionChanged() several times.
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &HistoryDialog::selectionChanged,
        Qt::UniqueConnection);
    // A model reset clears the current row without currentRowChanged being emitted, so the buttons
    // are brought in line here.
    selectionChanged();
}

void HistoryDialog::selectionChanged()
{
    const print::HistoryEntry* e = model->entry(table->currentIndex().row());
    const bool printable = e && e->hasTables && m_reprinter;
    for (QPushButton* b : { reprintButton, previewButton, pdfButton })
        b->setEnabled(printable);
    // With no row selected, the printer and the copies stay as they were last set.
    if (!e)
        return;
    // The printer is chosen by its name as it is.
    const QString printer = QString::fromStdString(station::samePrinter(*e));
    if (!printer.isEmpty())
        printerBox->setCurrentText(printer);
    // A record with 0 copies still offers 1, and the range of the box caps the value at 999.
    copiesBox->setValue(std::max(1, e->copies));
}

Result<void> HistoryDialog::reprintSelected(const station::ReprintTarget& target)
{
    const print::HistoryEntry* e = model->entry(table->currentIndex().row());
    if (!e || !e->hasTables || !m_reprinter)
        return makeError(AppError::History, "no printed document selected");
    // A copy, because entry() points into the model's rows, and these can move or vanish when the
    // list is read again.
    const print::HistoryEntry chosen = *e;
    Result<void> done = m_reprinter->reprint(chosen, target);
    statusLabel->setText(done ? QStringLiteral("已重打 ") + text(chosen.noteno)
                              : QStringLiteral("重打失败: ") + text(done ? std::string() : done.error().text()));
    // The list is read again after success and failure alike; the selection is lost with it, so
    // another reprint needs the row chosen anew.
    applyFilter();
    return done;
}

} // namespace tarnvel::app
