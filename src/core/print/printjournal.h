#pragma once

#include "core/common/clock.h"
#include "core/common/result.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnvel::print {

struct PrinterDeps;

// Whose job an entry is: queue ids and document numbers are only unique on one server for one
// account, so an entry is never taken for a job of another account or another server.
struct JournalOwner {
    std::string account; // the session's pAccid
    std::string host;    // the API server, scheme, host and port
    bool operator==(const JournalOwner&) const = default;
};

// How far a recorded job got.
enum class JournalState {
    Printing, // about to go to the printer (or its file); whether it arrived is asked of the output
    Printed,  // reached the printer, its file or a preview; the acknowledgement is due
    Spooled,  // the system spooler took it as job `spoolJob` of `spoolQueue` and has not printed
              // it yet: acknowledged once the spooler reports it completed, never spooled again
              // while the spooler may still print it
};

// One job that is going to, or reached, the printer and whose acknowledgement has not reached
// the server yet.
struct JournalEntry {
    std::int64_t id = 0;    // the queue entry's id, sent back with overbackprint
    std::string noteno;     // the document number (label and shift jobs: their NOTEID)
    std::string printedAt;  // "yyyy-mm-dd hh:mm:ss", local time of the printout
    JournalState state = JournalState::Printed;
    JournalOwner owner;
    std::string spoolQueue; // Spooled: the spooler's queue
    int spoolJob = 0;       // Spooled: the spooler's job id
    bool operator==(const JournalEntry&) const = default;
};

// The durable list of jobs between printout and acknowledgement, "telvarix.journal" in the
// program folder. A job is recorded as printing before its output starts, as printed once the
// output succeeded, and removed once the server took the acknowledgement (or the output failed).
// When the server offers a recorded job again, the queue check sends the acknowledgement again
// instead of printing a second copy; for a job left as printing (the program was killed during
// its output) it first asks the output whether the printout was completed. Every change
// replaces the whole file through a temporary file that is flushed to the disk (fsync) before it
// is renamed, so that a kill or a power cut leaves the old list or the new one; a change that
// cannot be written whole is an error and leaves the old file. The list holds at most
// MaxEntries jobs (unless told otherwise); beyond that the oldest is dropped (a job the server
// forgot would otherwise stay for ever).
//
// One line a job: ID, document number, time, state, account, server, separated by tabs; a
// spooled job adds the spooler's queue and job id. Lines that do not read are skipped, and so
// are those of the older three-column form, which named no account.
class PrintJournal {
public:
    static constexpr std::size_t MaxEntries = 500;
    // A journal of MaxEntries lines is some tens of kilobytes; of a larger file only its end is
    // read, where the newest entries are.
    static constexpr std::uintmax_t MaxFileBytes = 1024 * 1024;
    // load()'s error for a file larger than MaxFileBytes (its end was read) is JournalTooLarge.

    PrintJournal(std::filesystem::path file, const Clock& clock, std::size_t maxEntries = MaxEntries);

    // `programFolder` / "telvarix.journal"
    static std::filesystem::path pathIn(const std::filesystem::path& programFolder);

    // Reads the file; a missing file is an empty journal. A file larger than MaxFileBytes is read
    // from its last MaxFileBytes and the load reports it (the entries read stay).
    Result<void> load();

    // Before the output of a job starts: recorded durably as printing.
    Result<void> recordPrinting(std::int64_t id, std::string_view noteno, const JournalOwner& owner);
    // The output succeeded: the job is printed, before its acknowledgement is sent.
    Result<void> recordPrinted(std::int64_t id, std::string_view noteno, const JournalOwner& owner);
    // The system spooler took the job and has not printed it yet.
    Result<void> recordSpooled(std::int64_t id, std::string_view noteno, const JournalOwner& owner,
        const std::string& queue, int jobId);
    // The server took the acknowledgement, or the output failed: the job leaves the journal.
    Result<void> forget(std::int64_t id, const JournalOwner& owner);

    // The entry of a job offered by the queue. An entry with the same id and another document
    // number or owner is a different job and does not match.
    std::optional<JournalEntry> find(std::int64_t id, std::string_view noteno, const JournalOwner& owner) const;

    std::size_t size() const { return m_entries.size(); }
    const std::deque<JournalEntry>& entries() const { return m_entries; }
    const std::filesystem::path& file() const { return m_file; }

private:
    Result<void> record(std::int64_t id, std::string_view noteno, const JournalOwner& owner, JournalState state,
        const std::string& queue = {}, int jobId = 0);
    Result<void> save() const;

    std::filesystem::path m_file;
    const Clock& m_clock;
    std::size_t m_maxEntries;
    std::deque<JournalEntry> m_entries;
};

// A document number as the journal keeps it: one line, no tabs.
std::string journalText(std::string_view noteno);

// When the job offered by the queue is in the journal and its printout is known to have been
// completed: sends the acknowledgement again instead of printing, logs "补发回执 " + number +
// " (已于 " + time + " 打印) ... ok" (with " 回执失败" after "ok" when the server was not told
// again) and returns true. False when the job has to be printed: not in the journal, or left as
// printing by a program that was stopped before its output was complete.
bool resendAcknowledgement(PrinterDeps& deps, std::int64_t id, std::string_view noteno);

} // namespace tarnvel::print
