/*
 * Keeps unacknowledged jobs in m_entries, oldest first, and mirrors them in a tab-separated text
 * file. Each state change goes through record(), which replaces the job's entry, appends the new
 * one and has save() rewrite the whole file. load() therefore has to run before the first change,
 * or the file would be replaced by a list without its earlier jobs. When a job is offered again,
 * resendAcknowledgement() looks it up with find() and decides between acknowledging it and letting
 * it print.
 */
#include "core/print/printjournal.h"

#include "core/common/coreerror.h"
#include "core/common/wholefile.h"
#include "core/print/jobsteps.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <vector>

namespace tarnvel::print {

namespace {

    constexpr std::string_view FileName = "telvarix.journal";
    // These words are the file format: save() writes them and parseLine() compares them exactly,
    // so a changed word makes lines already on disk unreadable.
    constexpr std::string_view PrintingWord = "printing";
    constexpr std::string_view SentWord = "sent";
    constexpr std::string_view PrintedWord = "printed";
    constexpr std::string_view SpooledWord = "spooled";

    std::string_view stateWord(JournalState state)
    {
        switch (state) {
        case JournalState::Printing:
            return PrintingWord;
        case JournalState::Sent:
            return SentWord;
        case JournalState::Spooled:
            return SpooledWord;
        // Leaves the switch for the shared return below, so the function returns a word on every
        // path.
        case JournalState::Printed:
            break;
        }
        return PrintedWord;
    }

    // Empty columns are kept, so n tabs give n + 1 parts: "7\t\tx" yields "7", "" and "x". The
    // parts are views into the line and must not outlive its text.
    std::vector<std::string_view> splitTabs(std::string_view line)
    {
        std::vector<std::string_view> parts;
        for (;;) {
            const std::size_t tab = line.find('\t');
            parts.push_back(line.substr(0, tab));
            if (tab == std::string_view::npos)
                return parts;
            line.remove_prefix(tab + 1);
        }
    }

    // Accepts six columns, or eight with the spooler's queue and job id, and refuses the line
    // whole if a needed column does not read. For example "42", "A7", a time, "sent", an account
    // and a host give id 42 in state Sent, while the same six columns with "spooled" are refused
    // because the spooler's job could not be named.
    std::optional<JournalEntry> parseLine(std::string_view line)
    {
        const std::vector<std::string_view> parts = splitTabs(line);
        if (parts.size() != 6 && parts.size() != 8)
            return std::nullopt;
        JournalEntry entry;
        const std::string_view id = parts[0];
        const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), entry.id);
        // The number has to fill its column: "42x" stops at the x and is refused, and so is an
        // empty column.
        if (ec != std::errc() || end != id.data() + id.size())
            return std::nullopt;
        if (parts[3] == PrintingWord)
            entry.state = JournalState::Printing;
        else if (parts[3] == SentWord)
            entry.state = JournalState::Sent;
        else if (parts[3] == PrintedWord)
            entry.state = JournalState::Printed;
        else if (parts[3] == SpooledWord && parts.size() == 8)
            entry.state = JournalState::Spooled;
        else
            return std::nullopt;
        // A spooled entry is useful only if its job can be found again, so an empty queue or a job
        // id below 1 drops the line.
        if (entry.state == JournalState::Spooled) {
            const std::string_view job = parts[7];
            const auto [jobEnd, jobEc] = std::from_chars(job.data(), job.data() + job.size(), entry.spoolJob);
            if (jobEc != std::errc() || jobEnd != job.data() + job.size() || entry.spoolJob <= 0 || parts[6].empty())
                return std::nullopt;
            entry.spoolQueue = std::string(parts[6]);
        }
        entry.noteno = std::string(parts[1]);
        entry.printedAt = std::string(parts[2]);
        entry.owner = JournalOwner { std::string(parts[4]), std::string(parts[5]) };
        return entry;
    }

} // namespace

// Each tab, line feed and carriage return becomes one space, so the length stays the same:
// "A\t1\r\n" turns into "A 1" and two spaces. Text holding these characters would otherwise shift
// the columns or split the line.
std::string journalText(std::string_view noteno)
{
    std::string out(noteno);
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return out;
}

namespace {

    // An owner as the journal keeps it: each part one line without tabs, like the number.
    JournalOwner keptOwner(const JournalOwner& owner)
    {
        return JournalOwner { journalText(owner.account), journalText(owner.host) };
    }

} // namespace

PrintJournal::PrintJournal(std::filesystem::path file, const Clock& clock, std::size_t maxEntries)
    : m_file(std::move(file))
    , m_clock(clock)
    , m_maxEntries(maxEntries)
{
}

std::filesystem::path PrintJournal::pathIn(const std::filesystem::path& programFolder)
{
    return programFolder / FileName;
}

Result<void> PrintJournal::load()
{
    m_entries.clear();
    std::error_code ec;
    if (!std::filesystem::exists(m_file, ec))
        return {};
    std::ifstream in(m_file, std::ios::binary);
    if (!in)
        return makeError(CoreError::JournalUnreadable, "journal cannot be read", m_file.string());
    const std::uintmax_t size = std::filesystem::file_size(m_file, ec);
    const bool cut = !ec && size > MaxFileBytes;
    // A file of 1500000 bytes is read from offset 451424, which leaves exactly the last 1048576
    // bytes.
    if (cut)
        in.seekg(static_cast<std::streamoff>(size - MaxFileBytes));
    std::string text(cut ? MaxFileBytes : (ec ? 0 : size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Shortens the buffer to what was really read, so that no padding zeros reach the parser.
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    std::string_view rest = text;
    if (cut) {
        // The first line read is most likely the end of a longer one.
        const std::size_t newline = rest.find('\n');
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    }
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        // The file is opened as binary, so a carriage return before the line feed would otherwise
        // end up in the last column.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (auto entry = parseLine(line))
            m_entries.push_back(std::move(*entry));
    }
    // New entries are appended, so the front holds the oldest.
    while (m_entries.size() > m_maxEntries)
        m_entries.pop_front();
    if (cut)
        return makeError(CoreError::JournalTooLarge, "journal is larger than 1 MB; only its end was read", m_file.string());
    return {};
}

Result<void> PrintJournal::save() const
{
    std::string text;
    for (const JournalEntry& entry : m_entries) {
        text += std::to_string(entry.id) + '\t' + entry.noteno + '\t' + entry.printedAt + '\t'
            + std::string(stateWord(entry.state)) + '\t' + entry.owner.account + '\t' + entry.owner.host;
        // Only a spooled job has the two more columns: the lines of the others stay as an older
        // program reads them.
        if (entry.state == JournalState::Spooled)
            text += '\t' + entry.spoolQueue + '\t' + std::to_string(entry.spoolJob);
        text += '\n';
    }
    return replaceFileDurably(m_file, text);
}

// Looks for an earlier Sent entry before erasing, because the erase would lose that knowledge: a
// job recorded as sent and now as printing is stored as sent again. The list in memory changes
// before the file does; if save() fails the caller gets the error, and the next save that succeeds
// writes this change too.
Result<void> PrintJournal::record(std::int64_t id, std::string_view noteno, const JournalOwner& owner,
    JournalState state, const std::string& queue, int jobId)
{
    const JournalOwner kept = keptOwner(owner);
    const std::string key = journalText(noteno);
    // A job that was sent once may be on paper: printing it again does not make that untrue.
    for (const JournalEntry& e : m_entries) {
        if (e.id == id && e.owner == kept && e.noteno == key && e.state == JournalState::Sent
            && state == JournalState::Printing)
            state = JournalState::Sent;
    }
    // The number is left out of this comparison, so one owner has at most one entry for an id; a
    // reused id replaces the entry of the earlier document.
    std::erase_if(m_entries, [&](const JournalEntry& e) { return e.id == id && e.owner == kept; });
    m_entries.push_back(JournalEntry { id, key, m_clock.now().toString(), state, kept,
        state == JournalState::Spooled ? journalText(queue) : std::string(), state == JournalState::Spooled ? jobId : 0 });
    while (m_entries.size() > m_maxEntries)
        m_entries.pop_front();
    return save();
}

Result<void> PrintJournal::recordPrinting(std::int64_t id, std::string_view noteno, const JournalOwner& owner)
{
    return record(id, noteno, owner, JournalState::Printing);
}

Result<void> PrintJournal::recordSent(std::int64_t id, std::string_view noteno, const JournalOwner& owner)
{
    return record(id, noteno, owner, JournalState::Sent);
}

Result<void> PrintJournal::recordPrinted(std::int64_t id, std::string_view noteno, const JournalOwner& owner)
{
    return record(id, noteno, owner, JournalState::Printed);
}

Result<void> PrintJournal::recordSpooled(std::int64_t id, std::string_view noteno, const JournalOwner& owner,
    const std::string& queue, int jobId)
{
    return record(id, noteno, owner, JournalState::Spooled, queue, jobId);
}

Result<void> PrintJournal::forget(std::int64_t id, const JournalOwner& owner)
{
    const JournalOwner kept = keptOwner(owner);
    const std::size_t removed
        = std::erase_if(m_entries, [&](const JournalEntry& e) { return e.id == id && e.owner == kept; });
    // Nothing changed, so the file is not rewritten; forgetting an unknown job counts as success.
    if (removed == 0)
        return {};
    return save();
}

std::optional<JournalEntry> PrintJournal::find(std::int64_t id, std::string_view noteno, const JournalOwner& owner) const
{
    // The number and owner are cleaned the same way as when stored; a raw value with a tab in it
    // would never match its entry.
    const std::string key = journalText(noteno);
    const JournalOwner kept = keptOwner(owner);
    for (const JournalEntry& entry : m_entries) {
        if (entry.id == id && entry.noteno == key && entry.owner == kept)
            return entry;
    }
    return std::nullopt;
}

// Settles what happens to a job before anything is printed. No journal, no entry, a spooled job
// that can be watched, or an unfinished output without a trace gives false. The remaining cases
// are a printed job, a spooled one nobody can ask about, and an unfinished one whose output is
// found complete; these are acknowledged here.
bool resendAcknowledgement(PrinterDeps& deps, std::int64_t id, std::string_view noteno)
{
    if (!deps.journal)
        return false;
    // find() returns a copy, so the entry's time stays usable below even if the journal changes
    // during the acknowledgement.
    const std::optional<JournalEntry> entry = deps.journal->find(id, noteno, journalOwner(deps));
    if (!entry)
        return false;
    // A job the spooler took is settled by its job id where the spooler can be asked
    // (SpoolFollower); where it cannot, what the spooler took counts as printed.
    if (entry->state == JournalState::Spooled && deps.spoolWatch)
        return false;
    // Left as printing or sent: the program ended during the output. Only an output that is
    // known to have been completed (its file is there, the spooler has the job) spares a second
    // printout; a sent job without such a trace may be on paper already, and says so.
    if ((entry->state == JournalState::Printing || entry->state == JournalState::Sent)
        && !deps.output.outputDone(outputTag(id))) {
        if (entry->state == JournalState::Sent)
            deps.log.myShowAndSCROLL("可能重复打印 " + std::string(noteno));
        return false;
    }
    deps.log.myShowAndSCROLL("补发回执 " + std::string(noteno) + " (已于 " + entry->printedAt + " 打印) ... ");
    // Counted before the server is asked, so a resend that fails is included.
    if (deps.tally)
        ++deps.tally->resent;
    std::optional<Error> journalError;
    const bool told = acknowledgeJob(deps, id, &journalError);
    // Only a resend the server took goes into the history; its start is the recorded time of the
    // journal entry, its end the present.
    if (told && deps.history) {
        HistoryEntry resent;
        resent.queueId = id;
        resent.noteno = std::string(noteno);
        resent.started = entry->printedAt;
        resent.ended = deps.history->now();
        resent.result = HistoryResult::Resent;
        (void)deps.history->record(resent, nullptr);
        if (deps.notes)
            deps.notes->historyRecorded = true;
    }
    deps.log.myShowAndSCROLL("ok", "+");
    if (!told)
        deps.log.myShowAndSCROLL(AckFailedWord, "+");
    if (journalError)
        deps.log.myShowAndSCROLL(std::string(JournalFailedWord) + journalError->text(), "+");
    // True even when the server was not told: the caller must still skip the printout, since the
    // output counts as done.
    return true;
}

} // namespace tarnvel::print
