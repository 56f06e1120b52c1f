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

// How far a recorded job got. A job passes the states in this order and never goes back (a job
// printed again after it was sent stays sent); it leaves the journal when the server took its
// acknowledgement, or when its output failed before anything was sent.
//
//   printing  recorded before the output starts; nothing of it may have reached the printer.
//   sent      the printer, its spooler or its file took the document's last byte: paper may be
//             out, though the output's checks after that moment have not ended yet.
//   spooled   the system spooler took it as job `spoolJob` of `spoolQueue` and has not printed
//             it yet: acknowledged once the spooler reports it completed, never spooled again
//             while the spooler may still print it.
//   printed   the output succeeded; the acknowledgement is due.
//
// What a job found in the journal when the server offers it again (after a kill) gets:
//   printed                          the acknowledgement again, no printout;
//   spooled                          left to the spooler's follower where the spooler can be
//                                    asked; elsewhere what the spooler took counts as printed;
//   printing or sent, output traced  (its file is there, the spooler has it) the acknowledgement
//                                    again, no printout;
//   printing, no trace               printed as any job;
//   sent, no trace                   printed again with the repeat mark on the paper and the log
//                                    line "可能重复打印 <number>" (a printer that keeps no record
//                                    may have printed it).
// A state added later goes between sent and printed, and says in resendAcknowledgement() what a
// job found in it gets.
enum class JournalState {
    Printing,
    Sent,
    Spooled,
    Printed,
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
// program folder. A job is recorded as printing before its output starts, as sent the moment the
// printer took its last byte, as printed once the output succeeded, and removed once the server
// took the acknowledgement (or the output failed before anything was sent).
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
    // The printer took the last byte of the job's document (a job already sent stays sent when
    // it is recorded as printing again).
    Result<void> recordSent(std::int64_t id, std::string_view noteno, const JournalOwner& owner);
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
// printing or sent by a program that was stopped before its output was complete. A job left as
// sent without a trace of its output logs the line "可能重复打印 " + number first; its printout
// then carries RepeatMark (outputAndAcknowledge sees the state).
bool resendAcknowledgement(PrinterDeps& deps, std::int64_t id, std::string_view noteno);

// The line above the document of a copy that may be a second one.
inline constexpr std::string_view RepeatMark = "重打";

} // namespace tarnvel::print
