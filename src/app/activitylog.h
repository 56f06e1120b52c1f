#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <QTime>

#include <deque>
#include <functional>

namespace tarnvel::app {

// The read-only activity log. Lines are added at the end; beyond MaxLines the oldest go. The view
// follows the end while it is there; scrolled up, it stays on the lines the operator reads. The
// time each line began is shown in a column of its own, beside the lines and not in them.
class ActivityLog : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int MaxLines = 100;

    explicit ActivityLog(QWidget* parent = nullptr);

    // `fs` empty: `mess` becomes a new last line. `fs` "+": `mess` is appended to the last line
    // (to the empty log it becomes the first line).
    void myShowAndSCROLL(const QString& mess, const QString& fs = {});
    void clearLog();

    QStringList lines() const;
    int lineCount() const;
    // The view is at the end and follows new lines.
    bool followsEnd() const;

    void setTimesShown(bool shown);
    bool timesShown() const { return m_timesShown; }
    // "hh:mm:ss" of the line `line` (0: the oldest kept); empty past the end.
    QString timeOf(int line) const;
    // The clock the times come from; the system's when empty (tests fix it).
    void setClock(std::function<QTime()> clock) { m_clock = std::move(clock); }
    // Draws the visible lines' times; called by the column.
    void paintTimes(QPaintEvent* event);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The number of lines removed from the top.
    int trimToMaxLines();
    void scrollToEnd();

    int timeColumnWidth() const;
    void placeTimeColumn();

    bool m_hasLines = false; // an empty log and a log holding one empty line differ
    bool m_timesShown = true;
    QWidget* m_timeColumn = nullptr;
    std::deque<QTime> m_times; // one per line, in order
    std::function<QTime()> m_clock;
};

} // namespace tarnvel::app
