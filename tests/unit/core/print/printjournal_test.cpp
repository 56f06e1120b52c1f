#include "core/print/printjournal.h"

#include "unit/core/login/scriptedtransport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

using namespace tarnvel;
using print::JournalEntry;
using print::PrintJournal;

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

    ASSERT_TRUE(journal.recordPrinted(700001, "PF0001").ok());
    ASSERT_TRUE(journal.recordPrinted(700002, "商品条码\t10011").ok());
    EXPECT_EQ(text(), "700001\tPF0001\t2026-03-05 09:07:03\n700002\t商品条码 10011\t2026-03-05 09:07:03\n");

    PrintJournal after = reopened();
    EXPECT_EQ(after.find(700001, "PF0001"), (JournalEntry { 700001, "PF0001", "2026-03-05 09:07:03" }));
    EXPECT_TRUE(after.find(700002, "商品条码\t10011").has_value()) << "looked up as it was recorded";
    EXPECT_FALSE(after.find(700001, "PF0002").has_value()) << "same queue id, another document";
    EXPECT_FALSE(after.find(700003, "PF0001").has_value());

    ASSERT_TRUE(after.acknowledged(700001).ok());
    ASSERT_TRUE(after.acknowledged(700009).ok()); // never recorded: nothing to do
    EXPECT_EQ(reopened().size(), 1u);
    ASSERT_TRUE(after.acknowledged(700002).ok());
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(std::filesystem::exists(folder / "telvarix.journal.new")) << "the temporary file is renamed";
}

// A printed job recorded again (offered, printed, lost again) is one entry with the new time.
TEST_F(PrintJournalTest, RecordingAJobAgainKeepsOneEntry)
{
    PrintJournal journal(file(), clock);
    ASSERT_TRUE(journal.recordPrinted(5, "A").ok());
    clock.time.minute = 30;
    ASSERT_TRUE(journal.recordPrinted(5, "A").ok());
    ASSERT_EQ(reopened().size(), 1u);
    EXPECT_EQ(reopened().entries().front().printedAt, "2026-03-05 09:30:03");
}

// Jobs the server forgot (acknowledged by someone else) must not grow the file for ever.
TEST_F(PrintJournalTest, HoldsAtMostMaxEntriesDroppingTheOldest)
{
    PrintJournal journal(file(), clock, 5);
    for (std::int64_t id = 1; id <= 8; ++id)
        ASSERT_TRUE(journal.recordPrinted(id, "N" + std::to_string(id)).ok());
    EXPECT_EQ(journal.size(), 5u);
    EXPECT_EQ(reopened().size(), 5u);
    EXPECT_FALSE(reopened().find(3, "N3").has_value());
    EXPECT_TRUE(reopened().find(4, "N4").has_value());
    EXPECT_TRUE(reopened().find(8, "N8").has_value());

    // A file longer than the bound (written by hand, or by a build with a larger one) is cut on
    // reading.
    PrintJournal small(file(), clock, 2);
    ASSERT_TRUE(small.load().ok());
    EXPECT_EQ(small.size(), 2u);
    EXPECT_TRUE(small.find(8, "N8").has_value());
}

// A damaged file (a line cut by a full disk, hand edits) loses only its bad lines.
TEST_F(PrintJournalTest, LinesThatDoNotReadAreSkipped)
{
    std::ofstream(file(), std::ios::binary) << "12\tA\t2026-01-01 00:00:00\r\n"
                                                "x\tB\tt\n"
                                                "13 C\n"
                                                "\n"
                                                "14\tD\t2026-01-01 00:00:01\n"
                                                "15\tE";
    const PrintJournal after = reopened();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after.entries().front(), (JournalEntry { 12, "A", "2026-01-01 00:00:00" }));
    EXPECT_TRUE(after.find(14, "D").has_value());
}

// A journal that cannot be written says so; the caller acknowledges anyway (a job printed and
// never acknowledged would be printed again at every check).
TEST_F(PrintJournalTest, AnUnwritableFolderIsAnError)
{
    PrintJournal journal(folder / "missing" / "telvarix.journal", clock);
    const auto recorded = journal.recordPrinted(1, "A");
    ASSERT_FALSE(recorded.ok());
    EXPECT_EQ(recorded.error().code, "journal-unwritable");
}

} // namespace
