/*
 * Keeps a most-recently-used table of printers. Each report moves its printer's row to the top, or
 * adds one there, then rewrites its state text, tooltip and colour. The tree widget's rows are the
 * only record of what was reported.
 */
#include "app/printerpanel.h"

#include "core/print/spoolwatch.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarnvel::app {

QString printerStateText(int issue, int jobsWaiting)
{
    // The cast is unchecked: callers must pass the value of a PrinterIssue.
    const auto kind = static_cast<print::PrinterIssue>(issue);
    QString text = kind == print::PrinterIssue::None ? QStringLiteral("就绪")
                                                     : QString::fromUtf8(print::issueText(kind).data(),
                                                           static_cast<qsizetype>(print::issueText(kind).size()));
    // Two waiting jobs at a ready printer give "就绪 (2 张等待)"; with none waiting the suffix is left
    // out.
    if (jobsWaiting > 0)
        text += QStringLiteral(" (%1 张等待)").arg(jobsWaiting);
    return text;
}

PrinterPanel::PrinterPanel(QWidget* parent)
    : QWidget(parent)
    , m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("printerPanel"));
    m_list->setObjectName(QStringLiteral("printerList"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({ QStringLiteral("打印机"), QStringLiteral("状态") });
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A handful of printers; the list of problems below takes the rest.
    m_list->setMaximumHeight(m_list->fontMetrics().height() * 7);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    hide();
}

void PrinterPanel::showPrinter(const QString& printer, int issue, int jobsWaiting, const QString& message)
{
    if (printer.isEmpty())
        return;
    QTreeWidgetItem* item = nullptr;
    // Taking the row shifts those after it, so the loop ends at the first match. The taken item
    // belongs to this function until it is inserted again.
    for (int i = 0; i < m_list->topLevelItemCount() && !item; ++i)
        if (m_list->topLevelItem(i)->text(0) == printer)
            item = m_list->takeTopLevelItem(i);
    if (!item)
        item = new QTreeWidgetItem({ printer, QString() });
    // The printer used last comes first; those not used for long make room.
    m_list->insertTopLevelItem(0, item);
    // The current item is already at index 0, so trimming from the end cannot delete it. A ninth
    // printer pushes out the row at index 8.
    while (m_list->topLevelItemCount() > MaxPrinters)
        delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
    item->setText(1, printerStateText(issue, jobsWaiting));
    item->setToolTip(1, message);
    // Set at each report, so a red row returns to the normal text colour once its issue is 0.
    item->setForeground(1, issue == 0 ? palette().text() : QBrush(Qt::red));
    show();
}

QStringList PrinterPanel::rows() const
{
    QStringList rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        rows.append(m_list->topLevelItem(i)->text(0) + QLatin1Char(' ') + m_list->topLevelItem(i)->text(1));
    return rows;
}

} // namespace tarnvel::app
