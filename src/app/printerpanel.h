#pragma once

#include <QString>
#include <QWidget>

class QTreeWidget;

namespace tarnvel::app {

// The printers the last jobs used, each with its state as those jobs found it: ready, paper
// out, offline, queue stopped, and how many jobs wait at it. Hidden until a job used a printer.
class PrinterPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int MaxPrinters = 8;

    explicit PrinterPanel(QWidget* parent = nullptr);

    // The state one printer was found in; `issue` is a print::PrinterIssue.
    void showPrinter(const QString& printer, int issue, int jobsWaiting, const QString& message);

    // The rows as shown: printer and state text.
    QStringList rows() const;

private:
    QTreeWidget* m_list;
};

// "就绪", "打印机缺纸", ... with " (2 张等待)" while jobs wait.
QString printerStateText(int issue, int jobsWaiting);

} // namespace tarnvel::app
