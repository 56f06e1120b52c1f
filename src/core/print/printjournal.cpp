#include "core/print/printjournal.h"

#include "core/print/jobsteps.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tarnvel::print {

namespace {

    constexpr std::string_view FileName = "telvarix.journal";

    std::optional<JournalEntry> parseLine(std::string_view line)
    {
        const std::size_t tab1 = line.find('\t');
        if (tab1 == std::string_view::npos)
            return std::nullopt;
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos)
            return std::nullopt;
        JournalEntry entry;
        const std::string_view id = line.substr(0, tab1);
        const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), entry.id);
        if (ec != std::errc() || end != id.data() + id.size())
            return std::nullopt;
        entry.noteno = std::string(line.substr(tab1 + 1, tab2 - tab1 - 1));
        entry.printedAt = std::string(line.substr(tab2 + 1));
        return entry;
    }

    Error fileError(const std::filesystem::path& path, std::string_view what)
    {
        return makeError("journal-unwritable", std::string(what) + ": " + std::strerror(errno), path.string());
    }

    // Writes `text` to `path` and forces it to the disk before returning.
    Result<void> writeDurably(const std::filesystem::path& path, const std::string& text)
    {
        std::FILE* file = std::fopen(path.string().c_str(), "wb");
        if (!file)
            return fileError(path, "journal cannot be written");
        bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
#ifdef _WIN32
        ok = ok && _commit(_fileno(file)) == 0;
#else
        ok = ok && ::fsync(::fileno(file)) == 0;
#endif
        const Error error = fileError(path, "journal cannot be written");
        ok = std::fclose(file) == 0 && ok;
        if (!ok)
            return error;
        return {};
    }

    // The rename itself is made durable by flushing the folder (no such step on Windows).
    void syncFolder([[maybe_unused]] const std::filesystem::path& folder)
    {
#ifndef _WIN32
        const int fd = ::open(folder.empty() ? "." : folder.string().c_str(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) {
            (void)::fsync(fd);
            ::close(fd);
        }
#endif
    }

} // namespace

std::string journalText(std::string_view noteno)
{
    std::string out(noteno);
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return out;
}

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
        return makeError("journal-unreadable", "journal cannot be read", m_file.string());
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (auto entry = parseLine(line))
            m_entries.push_back(std::move(*entry));
    }
    while (m_entries.size() > m_maxEntries)
        m_entries.pop_front();
    return {};
}

Result<void> PrintJournal::save() const
{
    std::string text;
    for (const JournalEntry& entry : m_entries)
        text += std::to_string(entry.id) + '\t' + entry.noteno + '\t' + entry.printedAt + '\n';
    std::filesystem::path temp = m_file;
    temp += ".new";
    if (auto written = writeDurably(temp, text); !written)
        return written;
    std::error_code ec;
    std::filesystem::rename(temp, m_file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return makeError("journal-unwritable", "journal cannot be replaced", m_file.string());
    }
    syncFolder(m_file.parent_path());
    return {};
}

Result<void> PrintJournal::recordPrinted(std::int64_t id, std::string_view noteno)
{
    std::erase_if(m_entries, [id](const JournalEntry& e) { return e.id == id; });
    m_entries.push_back(JournalEntry { id, journalText(noteno), m_clock.now().toString() });
    while (m_entries.size() > m_maxEntries)
        m_entries.pop_front();
    return save();
}

Result<void> PrintJournal::acknowledged(std::int64_t id)
{
    const std::size_t removed = std::erase_if(m_entries, [id](const JournalEntry& e) { return e.id == id; });
    if (removed == 0)
        return {};
    return save();
}

std::optional<JournalEntry> PrintJournal::find(std::int64_t id, std::string_view noteno) const
{
    const std::string key = journalText(noteno);
    for (const JournalEntry& entry : m_entries) {
        if (entry.id == id && entry.noteno == key)
            return entry;
    }
    return std::nullopt;
}

bool resendAcknowledgement(PrinterDeps& deps, std::int64_t id, std::string_view noteno)
{
    if (!deps.journal)
        return false;
    const std::optional<JournalEntry> entry = deps.journal->find(id, noteno);
    if (!entry)
        return false;
    deps.log.myShowAndSCROLL("补发回执 " + std::string(noteno) + " (已于 " + entry->printedAt + " 打印) ... ");
    if (deps.tally)
        ++deps.tally->resent;
    const bool told = acknowledgeJob(deps, id);
    deps.log.myShowAndSCROLL("ok", "+");
    if (!told)
        deps.log.myShowAndSCROLL(AckFailedWord, "+");
    return true;
}

} // namespace tarnvel::print
