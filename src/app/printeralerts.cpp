#include "app/printeralerts.h"

#include "core/print/spoolwatch.h"

namespace tarnvel::app {

namespace {

    QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

PrinterAlerts::PrinterAlerts(QObject* parent)
    : QObject(parent)
{
}

void PrinterAlerts::printerChanged(const QString& printer, int issue, int /*jobsWaiting*/, const QString& /*noteno*/,
    const QString& /*message*/)
{
    // Only the end of trouble is taken from the panel's reports: the trouble itself is told
    // with the job it held up (jobFailed), which says which document waits.
    if (issue == static_cast<int>(print::PrinterIssue::None))
        m_told.remove(printer);
}

void PrinterAlerts::jobFailed(qint64 /*queueId*/, const QString& noteno, const QString& printer, int issue,
    const QString& reason, const QString& advice)
{
    const auto kind = static_cast<print::PrinterIssue>(issue);
    // A job's own fault (its data, its template) has no printer cause: told by its reason.
    const QString cause = kind == print::PrinterIssue::None ? reason : fromView(print::issueSpelling(kind));
    QString message = QStringLiteral("单据 %1 未打印: %2").arg(noteno, reason);
    if (!printer.isEmpty())
        message += QStringLiteral(" (%1)").arg(printer);
    if (!advice.isEmpty())
        message += QLatin1Char('\n') + advice;
    tell(printer, cause, message);
}

void PrinterAlerts::tell(const QString& printer, const QString& cause, const QString& message)
{
    const auto told = m_told.constFind(printer);
    if (told != m_told.constEnd() && *told == cause)
        return;
    m_told.insert(printer, cause);
    emit notify(QStringLiteral("Tarnvel打印服务"), message, m_sound);
}

} // namespace tarnvel::app
