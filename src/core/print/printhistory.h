#pragma once

#include "core/memtable/memtable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnvel::print {

// How one attempt at a job ended, as the print history keeps it.
enum class HistoryResult {
    Printed,      // reached the printer, its file or a preview; not acknowledged (yet)
    Acknowledged, // printed, and the server took the acknowledgement
    Failed,       // the output failed or could not be recorded; the job stayed queued
    Resent,       // printed before; the acknowledgement was sent again from the journal
    Reprinted,    // printed again by the operator from the history; never acknowledged
};

// The word a result is stored and shown as ("printed", "failed", ...).
std::string_view historyResultName(HistoryResult result);
std::optional<HistoryResult> historyResultFromName(std::string_view name);

// One row of the history: one attempt at one job.
struct HistoryEntry {
    std::int64_t row = 0;     // the store's key; 0 before it is stored
    std::int64_t queueId = 0; // the queue entry's id; 0 for a reprint
    std::int64_t progid = 0;  // the document type
    std::string noteno;       // document number (label and shift jobs: their NOTEID)
    std::string caption;      // the document type's caption ("批发出库单")
    std::string templateFile; // "prt_1302.fr5"
    std::string printer;      // the printer, the PDF file, or "预览"
    int pages = 0;
    int copies = 0;
    std::string started; // "yyyy-mm-dd hh:mm:ss", local time
    std::string ended;
    HistoryResult result = HistoryResult::Printed;
    std::string errorCode; // a failure's code and the words the log showed
    std::string errorText;
    bool hasTables = false; // the tables it was printed from are kept: it can be printed again
};

// Where the print routines record what they printed. Best effort by contract: an implementation
// never throws, never fails a job and never waits long; a record it cannot write is its own
// trouble to tell. Used on the service's thread only.
class PrintHistory {
public:
    virtual ~PrintHistory() = default;
    // The time stamp of now, as entries carry it.
    virtual std::string now() const = 0;
    // Records one attempt; for a printed document `tables` are kept with it. A printed row is
    // on the disk before this returns, so that a job acknowledged afterwards is never missing
    // from the history after a kill or a power cut. The row's key, or 0 when nothing was written.
    virtual std::int64_t record(const HistoryEntry& entry, const ReportTables* tables) = 0;
    // The server took the acknowledgement of the printed row `row`.
    virtual void acknowledged(std::int64_t row) = 0;
};

// What names a job's document in the history, beyond its number.
struct HistoryDocument {
    std::int64_t progid = 0;
    std::string_view caption;
};

} // namespace tarnvel::print
