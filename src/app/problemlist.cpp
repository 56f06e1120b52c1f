/*
 * Lists failed jobs with the newest on top, each row tied to its job by a queue id stored in the
 * item. Adding a problem first removes the job's earlier row by the same path that a printed job
 * takes, then inserts the new one and trims the oldest. The widget hides when its last row goes
 * and shows itself when one is added.
 */
#include "app/problemlist.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarnvel::app {

namespace {
    // Item data role under which column 0 carries the queue id, apart from the text shown.
    constexpr int IdRole = Qt::UserRole;
}

ProblemList::ProblemList(QWidget* parent)
    : QWidget(parent)
    , m_list(new QTreeWidget(this))
    , m_clear(new QPushButton(QStringLiteral("清除"), this))
{
    setObjectName(QStringLiteral("problemList"));
    m_list->setObjectName(QStringLiteral("problemRows"));
    m_list->setHeaderLabels({ QStringLiteral("时间"), QStringLiteral("单据"), QStringLiteral("打印机"),
        QStringLiteral("原因"), QStringLiteral("处理办法") });
    m_list->setRootIsDecorated(false);
    m_list->setWordWrap(true);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_clear->setObjectName(QStringLiteral("problemClear"));
    m_clear->setToolTip(QStringLiteral("清除列表（单据仍在打印队列中，会自动补打）"));

    auto* title = new QHBoxLayout;
    title->addWidget(new QLabel(QStringLiteral("未打印的单据"), this), 1);
    title->addWidget(m_clear);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(title);
    layout->addWidget(m_list, 1);
    connect(m_clear, &QPushButton::clicked, this, &ProblemList::clearAll);
    hide();
}

void ProblemList::addProblem(qint64 queueId, const QString& noteno, const QString& printer, const QString& reason,
    const QString& advice, const QDateTime& at)
{
    // Removes the job's earlier row, if there is one. This may empty and hide the list, which is
    // why show() comes at the end.
    jobDone(queueId);
    auto* item = new QTreeWidgetItem({ at.toString(QStringLiteral("HH:mm:ss")), noteno, printer, reason, advice });
    item->setData(0, IdRole, queueId);
    item->setToolTip(3, reason);
    item->setToolTip(4, advice);
    m_list->insertTopLevelItem(0, item);
    // New rows enter at index 0, so the last row is the one added longest ago; a 51st row pushes
    // it out.
    while (m_list->topLevelItemCount() > MaxRows)
        delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
    show();
}

void ProblemList::jobDone(qint64 queueId)
{
    // Runs from the end, so that deleting row i leaves the indices still to be visited unchanged.
    for (int i = m_list->topLevelItemCount() - 1; i >= 0; --i)
        if (m_list->topLevelItem(i)->data(0, IdRole).toLongLong() == queueId)
            delete m_list->takeTopLevelItem(i);
    if (m_list->topLevelItemCount() == 0)
        hide();
}

void ProblemList::clearAll()
{
    m_list->clear();
    hide();
    // Emitted for a direct call as well as for a click on the button, even if the list was already
    // empty.
    emit cleared();
}

int ProblemList::rowCount() const { return m_list->topLevelItemCount(); }

QString ProblemList::rowText(int row) const
{
    // An index outside the list gives a null item, and so an empty text.
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item)
        return {};
    QStringList columns;
    for (int c = 0; c < item->columnCount(); ++c)
        columns.append(item->text(c));
    return columns.join(QStringLiteral(" | "));
}

} // namespace tarnvel::app
