/*
 * Keeps a scrolling text log in which each line is one text block. An append writes through its
 * own cursor at the document's end, so the user's selection does not steer it, then scrolls down
 * and trims the oldest blocks. Because an empty text document still has one block, a flag records
 * whether anything was logged, and the line queries rely on it.
 */
#include "app/activitylog.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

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
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // The first message fills the block that already exists; a new block here would leave a blank
    // line on top.
    if (fs != QLatin1String("+") && m_hasLines)
        cursor.insertBlock();
    cursor.insertText(mess);
    m_hasLines = true;

    scrollToEnd();
    trimToMaxLines();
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

void ActivityLog::trimToMaxLines()
{
    if (document()->blockCount() <= MaxLines)
        return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::Start);
    // With 103 blocks and a limit of 100 the selection spans 3 blocks and ends at the start of the
    // fourth, so the line breaks go too.
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, document()->blockCount() - MaxLines);
    cursor.removeSelectedText();
    scrollToEnd();
}

void ActivityLog::scrollToEnd()
{
    QTextCursor end = textCursor();
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
    ensureCursorVisible();
}

} // namespace tarnvel::app
