#pragma once

#include <QPlainTextEdit>
#include <QStringList>

namespace tarnvel::app {

// The read-only activity log. Lines are added at the end; beyond MaxLines the oldest go. The view
// follows the end while it is there; scrolled up, it stays on the lines the operator reads.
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

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The number of lines removed from the top.
    int trimToMaxLines();
    void scrollToEnd();

    bool m_hasLines = false; // an empty log and a log holding one empty line differ
};

} // namespace tarnvel::app
