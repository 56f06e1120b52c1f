#include "core/print/printjournal.h"

#include "core/common/coreerror.h"
#include "unit/core/login/scriptedtransport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/print/reportoutput.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#ifdef __linux__
#include <sys/mount.h>
#endif
#include <unistd.h>

namespace {

using namespace tarnvel;
using print::JournalEntry;
using print::JournalOwner;
using print::JournalState;
using print::PrintJournal;

const JournalOwner Demo { "DEMO", "http://127.0.0.1:62211" };

class PrintJournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path()
            / ("tarnvel-journal-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path file() const { return PrintJournal::pathIn(folder); }
    std::string text() const
    {
        std::ifstream in(file(), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // A second process opening the program folder after this one was killed.
    PrintJournal reopened() const
    {
        PrintJournal journal(file(), clock);
        EXPECT_TRUE(journal.load().ok());
        return journal;
    }

    std::filesystem::path folder;
    fakes::FixedClock clock;
};

// A printed job must be on the disk before the acknowledgement goes out, and gone once the
// server took it; a restart reads what a killed run left.
TEST_F(PrintJournalTest, RecordedJobsSurviveARestartUntilAcknowledged)
{
    PrintJournal journal(file(), clock);
    ASSERT_TRUE(journal.load().ok()); // no file yet: empty
    EXPECT_EQ(journal.size(), 0u);

    ASSERT_TRUE(journal.recordPrinting(700001, "PF0001", Demo).ok());
    ASSERT_TRUE(journal.recordPrinted(700001, "PF0001", Demo).ok());
    ASSERT_TRUE(journal.recordPrinting(700002, "商品条码\t10011", Demo).ok());
    EXPECT_EQ(text(),
        "700001\tPF0001\t2026-03-05 09:07:03\tprinted\tDEMO\thttp://127.0.0.1:62211\n"
        "700002\t商品条码 10011\t2026-03-05 09:07:03\tprinting\tDEMO\thttp://127.0.0.1:62211\n");

    PrintJournal after = reopened();
    EXPECT_EQ(after.find(700001, "PF0001", Demo),
        (JournalEntry { 700001, "PF0001", "2026-03-05 09:07:03", JournalState::Printed, Demo }));
    EXPECT_EQ(after.find(700002, "商品条码\t10011", Demo)->state, JournalState::Printing) << "looked up as it was recorded";
    EXPECT_FALSE(after.find(700001, "PF0002", Demo).has_value()) << "same queue id, another document";
    EXPECT_FALSE(after.find(700003, "PF0001", Demo).has_value());

    ASSERT_TRUE(after.forget(700001, Demo).ok());
    ASSERT_TRUE(after.forget(700009, Demo).ok()); // never recorded: nothing to do
    EXPECT_EQ(reopened().size(), 1u);
    ASSERT_TRUE(after.forget(700002, Demo).ok());
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(std::filesystem::exists(folder / "telvarix.journal.new")) << "the temporary file is renamed";
}

// Queue ids are only unique on one server for one account: an entry of another account or
// server must neither match nor be dropped by that one's acknowledgement.
TEST_F(PrintJournalTest, EntriesBelongToOneAccountOnOneServer)
{
    PrintJournal journal(file(), clock);
    ASSERT_TRUE(journal.recordPrinted(42, "PF0042", Demo).ok());
    const struct {
        const char* what;
        JournalOwner owner;
    } others[] = {
        { "another account", { "SHOP2", Demo.host } },
        { "another server", { Demo.account, "http://127.0.0.1:62210" } },
        { "no account (a line of the older form)", { "", "" } },
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        EXPECT_FALSE(reopened().find(42, "PF0042", other.owner).has_value());
        ASSERT_TRUE(journal.forget(42, other.owner).ok());
        EXPECT_TRUE(reopened().find(42, "PF0042", Demo).has_value());
    }
}

// A printed job recorded again (offered, printed, lost again) is one entry with the new time.
TEST_F(PrintJournalTest, RecordingAJobAgainKeepsOneEntry)
{
    PrintJournal journal(file(), clock);
    ASSERT_TRUE(journal.recordPrinted(5, "A", Demo).ok());
    clock.time.minute = 30;
    ASSERT_TRUE(journal.recordPrinted(5, "A", Demo).ok());
    ASSERT_EQ(reopened().size(), 1u);
    EXPECT_EQ(reopened().entries().front().printedAt, "2026-03-05 09:30:03");
}

// A sent job may be on paper: read back as sent after a restart, and recorded as printing again
// (its copy going out) it stays sent, until it is printed.
TEST_F(PrintJournalTest, ASentJobNeverGoesBackToPrinting)
{
    PrintJournal journal(file(), clock);
    ASSERT_TRUE(journal.recordPrinting(7, "PF0007", Demo).ok());
    ASSERT_TRUE(journal.recordSent(7, "PF0007", Demo).ok());
    EXPECT_EQ(text(), "7\tPF0007\t2026-03-05 09:07:03\tsent\tDEMO\thttp://127.0.0.1:62211\n");
    PrintJournal after = reopened();
    EXPECT_EQ(after.find(7, "PF0007", Demo)->state, JournalState::Sent);
    ASSERT_TRUE(after.recordPrinting(7, "PF0007", Demo).ok());
    EXPECT_EQ(reopened().find(7, "PF0007", Demo)->state, JournalState::Sent);
    ASSERT_TRUE(after.recordPrinted(7, "PF0007", Demo).ok());
    EXPECT_EQ(reopened().find(7, "PF0007", Demo)->state, JournalState::Printed);
}

// Jobs the server forgot (acknowledged by someone else) must not grow the file for ever.
TEST_F(PrintJournalTest, HoldsAtMostMaxEntriesDroppingTheOldest)
{
    PrintJournal journal(file(), clock, 5);
    for (std::int64_t id = 1; id <= 8; ++id)
        ASSERT_TRUE(journal.recordPrinted(id, "N" + std::to_string(id), Demo).ok());
    EXPECT_EQ(journal.size(), 5u);
    EXPECT_EQ(reopened().size(), 5u);
    EXPECT_FALSE(reopened().find(3, "N3", Demo).has_value());
    EXPECT_TRUE(reopened().find(4, "N4", Demo).has_value());
    EXPECT_TRUE(reopened().find(8, "N8", Demo).has_value());

    // A file longer than the bound (written by hand, or by a build with a larger one) is cut on
    // reading.
    PrintJournal small(file(), clock, 2);
    ASSERT_TRUE(small.load().ok());
    EXPECT_EQ(small.size(), 2u);
    EXPECT_TRUE(small.find(8, "N8", Demo).has_value());
}

// A huge file (a line of hundreds of megabytes) must not be read into memory whole: its end is
// read, where the newest entries are, and the load says so.
TEST_F(PrintJournalTest, OfAFileLargerThanTheBoundOnlyTheEndIsRead)
{
    {
        std::ofstream out(file(), std::ios::binary);
        out << std::string(PrintJournal::MaxFileBytes + 4096, 'x') << "\n"
            << "77\tPF77\t2026-01-01 00:00:00\tprinted\tDEMO\thttp://127.0.0.1:62211\n";
    }
    PrintJournal journal(file(), clock);
    const auto loaded = journal.load();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().code, CoreError::JournalTooLarge);
    EXPECT_EQ(journal.size(), 1u);
    EXPECT_TRUE(journal.find(77, "PF77", Demo).has_value());
}

// A damaged file (a line cut by a full disk, hand edits) loses only its bad lines.
TEST_F(PrintJournalTest, LinesThatDoNotReadAreSkipped)
{
    std::ofstream(file(), std::ios::binary) << "12\tA\t2026-01-01 00:00:00\tprinted\tDEMO\th\r\n"
                                                "x\tB\tt\tprinted\tDEMO\th\n"
                                                "13 C\n"
                                                "\n"
                                                "14\tD\t2026-01-01 00:00:01\tprinting\tDEMO\th\n"
                                                "16\tF\t2026-01-01 00:00:01\tdone\tDEMO\th\n"
                                                "17\tG\t2026-01-01 00:00:01\n"
                                                "15\tE";
    const PrintJournal after = reopened();
    const JournalOwner owner { "DEMO", "h" };
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after.entries().front(), (JournalEntry { 12, "A", "2026-01-01 00:00:00", JournalState::Printed, owner }));
    EXPECT_TRUE(after.find(14, "D", owner).has_value());
}

// Catches a spooled job whose job id is lost over a restart (it would be spooled again), a
// spooled line without a usable id taken as one, and the other jobs' lines changed so that an
// older program no longer reads them.
TEST_F(PrintJournalTest, ASpooledJobKeepsItsQueueAndJobIdAndTheOtherLinesKeepTheirForm)
{
    PrintJournal journal(file(), clock);
    ASSERT_TRUE(journal.recordSpooled(7, "PF7", Demo, "Office", 42).ok());
    ASSERT_TRUE(journal.recordPrinted(8, "PF8", Demo).ok());
    const PrintJournal after = reopened();
    const auto spooled = after.find(7, "PF7", Demo);
    ASSERT_TRUE(spooled);
    EXPECT_EQ(spooled->state, JournalState::Spooled);
    EXPECT_EQ(spooled->spoolQueue, "Office");
    EXPECT_EQ(spooled->spoolJob, 42);
    std::ifstream in(file(), std::ios::binary);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(std::count(first.begin(), first.end(), '\t'), 7) << first;
    EXPECT_EQ(std::count(second.begin(), second.end(), '\t'), 5) << second;

    std::ofstream(file(), std::ios::binary) << "1\tA\tt\tspooled\tDEMO\th\n"
                                                "2\tB\tt\tspooled\tDEMO\th\tOffice\t0\n"
                                                "3\tC\tt\tspooled\tDEMO\th\t\t5\n"
                                                "4\tD\tt\tspooled\tDEMO\th\tOffice\t5x\n"
                                                "5\tE\tt\tspooled\tDEMO\th\tOffice\t5\n";
    const PrintJournal read = reopened();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.entries().front().id, 5);
}

// A journal that cannot be written says so, and a full disk says it in its own words; the old
// file stays whole and no temporary file is left behind.
TEST_F(PrintJournalTest, AJournalThatCannotBeWrittenIsAnErrorAndKeepsTheOldFile)
{
    PrintJournal missing(folder / "missing" / "telvarix.journal", clock);
    const auto recorded = missing.recordPrinting(1, "A", Demo);
    ASSERT_FALSE(recorded.ok());
    EXPECT_EQ(recorded.error().code, CoreError::FileUnwritable);

    const auto disk = folder / "disk";
    std::filesystem::create_directories(disk);
#ifndef __linux__
    GTEST_SKIP() << "a small disk of its own is a Linux tmpfs mount";
#else
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "a small tmpfs needs root here";
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount { disk };
    PrintJournal journal(PrintJournal::pathIn(disk), clock);
    ASSERT_TRUE(journal.recordPrinted(1, "PF0001", Demo).ok());
    const std::string before = [&] {
        std::ifstream in(journal.file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // The rest of the disk taken by another file, as a full disk is.
    std::ofstream(disk / "filler", std::ios::binary) << std::string(64 * 1024, 'f');
    const auto full = journal.recordPrinting(2, std::string(8 * 1024, 'N'), Demo);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error().code, CoreError::DiskFull);
    std::ifstream in(journal.file(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    EXPECT_FALSE(std::filesystem::exists(disk / "telvarix.journal.new"));
#endif
}

} // namespace
