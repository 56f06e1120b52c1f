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

// One job that reached the printer (or its file, or a preview) and whose acknowledgement has not
// reached the server yet.
struct JournalEntry {
    std::int64_t id = 0;    // the queue entry's id, sent back with overbackprint
    std::string noteno;     // the document number (label and shift jobs: their NOTEID)
    std::string printedAt;  // "yyyy-mm-dd hh:mm:ss", local time
    bool operator==(const JournalEntry&) const = default;
};

// The durable list of printed but unacknowledged jobs, "telvarix.journal" in the program folder.
// A job is recorded after its output succeeded and before its acknowledgement is sent, and
// removed once the server took the acknowledgement; when the server offers a recorded job again
// (the acknowledgement was lost), the queue check sends the acknowledgement again instead of
// printing a second copy. Every change replaces the whole file through a temporary file that is
// flushed to the disk (fsync) before it is renamed, so that a kill or a power cut leaves the old
// list or the new one. The list holds at most MaxEntries jobs (unless told otherwise); beyond that the oldest is dropped
// (a job the server forgot would otherwise stay for ever).
//
// One line a job: ID, tab, document number, tab, time. Lines that do not read are skipped.
class PrintJournal {
public:
    static constexpr std::size_t MaxEntries = 500;

    PrintJournal(std::filesystem::path file, const Clock& clock, std::size_t maxEntries = MaxEntries);

    // `programFolder` / "telvarix.journal"
    static std::filesystem::path pathIn(const std::filesystem::path& programFolder);

    // Reads the file; a missing file is an empty journal.
    Result<void> load();

    // Records a printed job, durably, before the acknowledgement is sent.
    Result<void> recordPrinted(std::int64_t id, std::string_view noteno);
    // The server took the acknowledgement: the job leaves the journal.
    Result<void> acknowledged(std::int64_t id);

    // The entry of a job offered by the queue, when it was printed and not acknowledged. An entry
    // with the same id and another document number is a different job and does not match.
    std::optional<JournalEntry> find(std::int64_t id, std::string_view noteno) const;

    std::size_t size() const { return m_entries.size(); }
    const std::deque<JournalEntry>& entries() const { return m_entries; }
    const std::filesystem::path& file() const { return m_file; }

private:
    Result<void> save() const;

    std::filesystem::path m_file;
    const Clock& m_clock;
    std::size_t m_maxEntries;
    std::deque<JournalEntry> m_entries;
};

// A document number as the journal keeps it: one line, no tabs.
std::string journalText(std::string_view noteno);

// When the job offered by the queue is in the journal: sends the acknowledgement again instead
// of printing, logs "补发回执 " + number + " (已于 " + time + " 打印) ... ok" (with " 回执失败" after
// "ok" when the server was not told again) and returns true. False when the job
// is not in the journal and has to be printed.
bool resendAcknowledgement(PrinterDeps& deps, std::int64_t id, std::string_view noteno);

} // namespace tarnvel::print
