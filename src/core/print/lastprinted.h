#pragma once

#include "core/memtable/memtable.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tarnvel::print {

// The tables of the last document printed with each template in this run, held in memory only,
// so that a design session can preview its layout with a real document beside the sample
// records. Written by the print routines on the service thread, read by the window's thread.
class LastPrinted {
public:
    struct Document {
        std::string name; // document number, or the employee or shift of a label or shift job
        ReportTables tables;
    };

    // A document with more records than this (all four tables together) is not kept: a layout
    // check needs a page or two, not a copy of a whole inventory.
    static constexpr std::size_t MaxRecords = 2000;

    // Keeps a copy of `tables` as the last document of `templateFile` ("prt_1302.fr5"); the one
    // kept before for that template is dropped, also when this one is too large to keep.
    void keep(std::string_view templateFile, const ReportTables& tables, std::string_view name);
    // Nothing when no document of that template was printed in this run.
    std::shared_ptr<const Document> find(std::string_view templateFile) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const Document>, std::less<>> m_documents;
};

} // namespace tarnvel::print
