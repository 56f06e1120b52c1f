#include "core/print/lastprinted.h"

namespace tarnvel::print {

namespace {

std::size_t recordCount(const ReportTables& tables)
{
    return tables.Tableh.recordCount() + tables.Tablem.recordCount() + tables.tablec.recordCount()
        + tables.tabled.recordCount();
}

} // namespace

void LastPrinted::keep(std::string_view templateFile, const ReportTables& tables, std::string_view name)
{
    std::shared_ptr<const Document> document;
    // Copied outside the lock: a reader never waits for a copy.
    if (recordCount(tables) <= MaxRecords)
        document = std::make_shared<const Document>(Document { std::string(name), tables });
    const std::lock_guard lock(m_mutex);
    if (document)
        m_documents.insert_or_assign(std::string(templateFile), std::move(document));
    else if (const auto found = m_documents.find(templateFile); found != m_documents.end())
        m_documents.erase(found);
}

std::shared_ptr<const LastPrinted::Document> LastPrinted::find(std::string_view templateFile) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_documents.find(templateFile);
    return found == m_documents.end() ? nullptr : found->second;
}

} // namespace tarnvel::print
