#include "app/activitylog.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace tarnvel::app {

ActivityLog::ActivityLog(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("Memo1"));
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
}

void ActivityLog::myShowAndSCROLL(const QString& mess, const QString& fs)
{
    // An operator who scrolled up to read keeps the lines in view; at the end the log follows.
    QScrollBar* bar = verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    const int shown = bar->value();

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (fs != QLatin1String("+") && m_hasLines)
        cursor.insertBlock();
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
