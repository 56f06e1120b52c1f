#include "app/activitylog.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace tarnvel::app {

namespace {

    // The strip left of the lines where their times are drawn.
    class TimeColumn final : public QWidget {
    public:
        explicit TimeColumn(ActivityLog* log)
            : QWidget(log)
            , m_log(log)
        {
            setObjectName(QStringLiteral("Memo1Times"));
        }

    protected:
        void paintEvent(QPaintEvent* event) override { m_log->paintTimes(event); }

    private:
        ActivityLog* m_log;
    };

} // namespace

ActivityLog::ActivityLog(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("Memo1"));
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    m_timeColumn = new TimeColumn(this);
    connect(this, &QPlainTextEdit::updateRequest, m_timeColumn, [this](const QRect& rect, int dy) {
        if (dy)
            m_timeColumn->scroll(0, dy);
        else
            m_timeColumn->update(0, rect.y(), m_timeColumn->width(), rect.height());
    });
    placeTimeColumn();
}

int ActivityLog::timeColumnWidth() const
{
    return m_timesShown ? fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 8 : 0;
}

void ActivityLog::placeTimeColumn()
{
    setViewportMargins(timeColumnWidth(), 0, 0, 0);
    const QRect area = contentsRect();
    m_timeColumn->setGeometry(QRect(area.left(), area.top(), timeColumnWidth(), area.height()));
    m_timeColumn->setVisible(m_timesShown);
}

void ActivityLog::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    placeTimeColumn();
}

void ActivityLog::setTimesShown(bool shown)
{
    m_timesShown = shown;
    placeTimeColumn();
}

QString ActivityLog::timeOf(int line) const
{
    if (line < 0 || line >= static_cast<int>(m_times.size()))
        return {};
    return m_times[static_cast<std::size_t>(line)].toString(QStringLiteral("hh:mm:ss"));
}

void ActivityLog::paintTimes(QPaintEvent* event)
{
    QPainter painter(m_timeColumn);
    painter.fillRect(event->rect(), palette().window());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
        if (box.top() > event->rect().bottom())
            break;
        const QString time = timeOf(block.blockNumber());
        if (!time.isEmpty() && box.bottom() >= event->rect().top())
            painter.drawText(QRectF(0, box.top(), m_timeColumn->width() - 4, fontMetrics().height()),
                Qt::AlignRight | Qt::AlignVCenter, time);
    }
}

void ActivityLog::myShowAndSCROLL(const QString& mess, const QString& fs)
{
    // An operator who scrolled up to read keeps the lines in view; at the end the log follows.
    QScrollBar* bar = verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    const int shown = bar->value();

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    const bool newLine = fs != QLatin1String("+") || !m_hasLines;
    if (fs != QLatin1String("+") && m_hasLines)
        cursor.insertBlock();
    // A line's time is when it began; what is appended later keeps it.
    if (newLine)
        m_times.push_back(m_clock ? m_clock() : QTime::currentTime());
    cursor.insertText(mess);
    m_hasLines = true;

    const int removed = trimToMaxLines();
    if (following)
        scrollToEnd();
    else
        bar->setValue(std::max(0, shown - removed));
}

bool ActivityLog::followsEnd() const
{
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum();
}

void ActivityLog::clearLog()
{
    clear();
    m_times.clear();
    m_hasLines = false;
}

QStringList ActivityLog::lines() const
{
    if (!m_hasLines)
        return {};
    QStringList result;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        result.append(block.text());
    return result;
}

int ActivityLog::lineCount() const
{
    return m_hasLines ? document()->blockCount() : 0;
}

void ActivityLog::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

int ActivityLog::trimToMaxLines()
{
    const int extra = document()->blockCount() - MaxLines;
    if (extra <= 0)
        return 0;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, extra);
    cursor.removeSelectedText();
    m_times.erase(m_times.begin(), m_times.begin() + std::min<std::ptrdiff_t>(extra, static_cast<std::ptrdiff_t>(m_times.size())));
    return extra;
}

void ActivityLog::scrollToEnd()
{
    QTextCursor end = textCursor();
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
    // To the very end, not only until the cursor shows: a view left a part of a line short of the
    // end would count as scrolled up at the next line.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace tarnvel::app
