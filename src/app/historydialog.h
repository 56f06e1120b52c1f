#pragma once

#include "core/common/logsink.h"
#include "engine/reportengine.h"
#include "station/historystore.h"
#include "station/reprint.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QDateEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace tarnvel::app {

// The rows of the print history, newest first, read a page at a time as the view scrolls, so
// that a history of any length opens at once.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr std::size_t PageRows = 200;

    explicit HistoryModel(QObject* parent = nullptr);

    // Starts over with `filter` over `store` (none: empty).
    void reset(station::HistoryStore* store, station::HistoryFilter filter);
    const print::HistoryEntry* entry(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    station::HistoryStore* m_store = nullptr;
    station::HistoryFilter m_filter;
    std::vector<print::HistoryEntry> m_rows;
    bool m_more = false;
};

// "系统(&S)" → "打印记录": the print history with its filters, and for a printed document
// "重打" (to the same printer or another, with a number of copies), "预览" and "导出PDF".
// A reprint uses the template as it is now, is logged in the activity log and recorded in the
// history, and is never acknowledged to the cloud.
class HistoryDialog : public QDialog {
    Q_OBJECT

public:
    // Writes a line of the activity log: the text and "+" to append to the last line.
    using LogLine = std::function<void(const QString& mess, const QString& fs)>;

    HistoryDialog(const QString& programFolder, LogLine log, engine::PreviewHandler preview, QWidget* parent = nullptr);
    ~HistoryDialog() override;
    // Which reprints carry the "重打" mark (the "reprintmark" setting).
    void setReprintMark(int mode);

    QLineEdit* numberEdit = nullptr;
    QComboBox* typeBox = nullptr;
    QCheckBox* sinceCheck = nullptr;
    QDateEdit* sinceEdit = nullptr;
    QComboBox* resultBox = nullptr;
    QTableView* table = nullptr;
    QComboBox* printerBox = nullptr;
    QSpinBox* copiesBox = nullptr;
    QPushButton* reprintButton = nullptr;
    QPushButton* previewButton = nullptr;
    QPushButton* pdfButton = nullptr;
    QLabel* statusLabel = nullptr;
    HistoryModel* model = nullptr;

    // Reprints the selected document to `target` (the dialog's buttons end here).
    Result<void> reprintSelected(const station::ReprintTarget& target);
    // "导出PDF" asks for the file here; tests set it instead.
    std::function<QString()> askPdfFile;

private:
    void applyFilter();
    void selectionChanged();

    class ActivityLine final : public LogSink {
    public:
        explicit ActivityLine(LogLine line)
            : m_line(std::move(line))
        {
        }
        void myShowAndSCROLL(std::string_view mess, std::string_view fs) override
        {
            if (m_line)
                m_line(QString::fromUtf8(mess.data(), static_cast<qsizetype>(mess.size())),
                    QString::fromUtf8(fs.data(), static_cast<qsizetype>(fs.size())));
        }

    private:
        LogLine m_line;
    };

    ActivityLine m_log;
    std::unique_ptr<station::HistoryStore> m_store;
    std::unique_ptr<station::Reprinter> m_reprinter;
    SystemClock m_clock;
};

} // namespace tarnvel::app
