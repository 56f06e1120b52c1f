#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace tarnvel::app {

// The recent jobs that did not print: time, document, printer, reason and what to do. A row
// stays until its job printed or the operator clears the list, so that a failure cannot
// scroll away with the log. Hidden while there is none.
class ProblemList : public QWidget {
    Q_OBJECT

public:
    static constexpr int MaxRows = 50;

    explicit ProblemList(QWidget* parent = nullptr);

    // One row per job: a job that fails again replaces its row.
    void addProblem(qint64 queueId, const QString& noteno, const QString& printer, const QString& reason,
        const QString& advice, const QDateTime& at = QDateTime::currentDateTime());
    // The job printed: its row goes.
    void jobDone(qint64 queueId);
    void clearAll();

    int rowCount() const;
    // A row's columns joined by " | ": time, document, printer, reason, what to do.
    QString rowText(int row) const;

signals:
    // The operator emptied the list.
    void cleared();

private:
    QTreeWidget* m_list;
    QPushButton* m_clear;
};

} // namespace tarnvel::app
