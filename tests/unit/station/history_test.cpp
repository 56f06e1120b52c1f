#include "station/historystore.h"
#include "station/historytables.h"
#include "core/print/printjournal.h"
#include "support/recordinglog.h"
#include "support/smalldisk.h"

#include <gtest/gtest.h>
#include "tests/support/notonwindows.h"
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <random>
#include <set>
#include <thread>

#include <sys/stat.h>

namespace tarnvel::station {
namespace {

using print::HistoryEntry;
using print::HistoryResult;

class SetClock final : public Clock {
public:
    // Time stands still until a test assigns `at`, so ages and file names that come from the clock
    // can be foretold.
    DateTime now() const override { return at; }
    DateTime at { 2026, 12, 15, 9, 30, 0, 0 };
};

class HistoryTest : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side apart, and the counter does the same
    // for tests within one process.
    HistoryTest()
        : folder(std::filesystem::temp_directory_path()
              / ("tarnvel-history-" + std::to_string(::getpid()) + "-" + std::to_string(++counter)))
    {
        std::filesystem::create_directories(folder);
    }
    ~HistoryTest() override
    {
        // The overload with an error code keeps a failed clean-up from throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // The result may be null, as it is when the limits switch the history off, so callers test it
    // before use. Clock and log are fixture members and outlive a store held in a test body.
    std::unique_ptr<HistoryStore> open(HistoryLimits limits = {})
    {
        return HistoryStore::openForService(folder, limits, clock, log);
    }

    // The start time also serves as the end time. The default lies half an hour before the
    // fixture's clock, so such a row is far from any age limit used here.
    static HistoryEntry printed(std::string noteno, std::string started = "2026-12-15 09:00:00")
    {
        HistoryEntry e;
        e.queueId = 42;
        e.progid = 1302;
        e.noteno = std::move(noteno);
        e.caption = "批发出库单";
        e.templateFile = "prt_1302.fr5";
        e.printer = "Counter1";
        e.pages = 2;
        e.copies = 1;
        e.started = started;
        e.ended = started;
        return e;
    }

    // SQLite may keep "-wal" and "-shm" files beside a database. They are left out so that one
    // damaged history counts as one name, whatever moved along with it.
    std::vector<std::string> asideFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("telvarix.history.db.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
                names.push_back(name);
        }
        return names;
    }

    static inline int counter = 0;
    std::filesystem::path folder;
    SetClock clock;
    testsupport::RecordingLog log;
};

// Tables with every kind of field, nulls and text that needs escaping.
ReportTables sampleTables()
{
    ReportTables t;
    MemTable& a = t.Tableh;
    a.addFieldDef({ "单据号", FieldKind::Text, 20 });
    a.addFieldDef({ "单据日期", FieldKind::DateTime, 0 });
    a.addFieldDef({ "开班日期", FieldKind::Date, 0 });
    a.addFieldDef({ "总金额", FieldKind::Number, 0 });
    a.addFieldDef({ "总数量", FieldKind::Integer, 0 });
    a.addFieldDef({ "图片", FieldKind::Blob, 0 });
    a.createTable();
    a.open();
    EXPECT_TRUE(a.append());
    // The quote, backslash, carriage return, tab and control byte 1 would break JSON if written
    // raw. In UTF-8 the text takes 18 bytes, so it fits the field's width of 20.
    EXPECT_TRUE(a.setText("单据号", "PF\"001\"\r\\备注\x01\t/"));
    EXPECT_TRUE(a.setDateTime("单据日期", DateTime { 2026, 3, 5, 9, 7, 3, 0 }));
    EXPECT_TRUE(a.setDateTime("开班日期", DateTime { 2026, 3, 5, 0, 0, 0, 0 }));
    EXPECT_TRUE(a.setNumber("总金额", 1234.5678));
    EXPECT_TRUE(a.setInteger("总数量", -2147483647));
    // A zero byte would end a C string, and 0xff and 0x80 are not valid UTF-8, so the blob
    // survives only if it is treated as bytes and not as text.
    EXPECT_TRUE(a.setBlob("图片", Blob { 0, 1, 0xff, 0x80 }));
    EXPECT_TRUE(a.post());
    EXPECT_TRUE(a.append());
    EXPECT_TRUE(a.post()); // every field null
    MemTable& b = t.Tablem;
    b.addFieldDef({ "货号", FieldKind::Text, 8 });
    b.addFieldDef({ "数量", FieldKind::Number, 0 });
    b.createTable();
    b.open();
    for (int i = 0; i < 30; ++i) {
        EXPECT_TRUE(b.append());
        EXPECT_TRUE(b.setText("货号", "A" + std::to_string(i)));
        // Most of these products have no short decimal form: 0.1 * 3 is 0.30000000000000004 as a
        // double. Writing too few digits would therefore show up in the exact comparison.
        EXPECT_TRUE(b.setNumber("数量", 0.1 * i));
        EXPECT_TRUE(b.post());
    }
    return t;
}

// A fatal failure in here leaves this function only, not the test that called it.
void expectSameTables(const ReportTables& a, const ReportTables& b)
{
    for (const char* name : { "A", "B", "C", "D" }) {
        SCOPED_TRACE(name);
        const MemTable& x = *a.byDataset(name);
        const MemTable& y = *b.byDataset(name);
        EXPECT_EQ(x.fields(), y.fields());
        // Must be fatal, because the loop below uses the count of x to index the records of y.
        ASSERT_EQ(x.recordCount(), y.recordCount());
        for (std::size_t r = 0; r < x.recordCount(); ++r)
            EXPECT_EQ(x.record(r), y.record(r)) << "record " << r;
    }
}

// Catches a reprint that differs from the first printout: a value of any kind that does not come
// back exactly (doubles, dates, nulls, bytes, quotes), a field's width or kind lost.
TEST_F(HistoryTest, APrintedDocumentsTablesComeBackExactly)
{
    auto store = open();
    ASSERT_TRUE(store);
    const ReportTables tables = sampleTables();
    const std::int64_t row = store->record(printed("PF001"), &tables);
    ASSERT_GT(row, 0);

    ReportTables back;
    ASSERT_TRUE(store->loadTables(row, back));
    expectSameTables(tables, back);

    const auto packed = compressText(tablesJson(tables));
    // Half of the packed text stands for a row that was cut short: unpacking has to report an
    // error instead of handing back the part it could read.
    EXPECT_FALSE(uncompressText(packed.substr(0, packed.size() / 2)).ok()) << "a cut row must not load";
    EXPECT_TRUE(log.lines.empty());
}

// Catches listings in the wrong order, filters that leak rows of other numbers, days or
// results, an acknowledgement marked on the wrong row, and paging that skips or repeats rows.
TEST_F(HistoryTest, ListsNewestFirstAndFilters)
{
    auto store = open();
    ASSERT_TRUE(store);
    const ReportTables tables = sampleTables();
    const std::int64_t first = store->record(printed("PF001", "2026-12-13 10:00:00"), &tables);
    HistoryEntry failed = printed("PF002", "2026-12-14 10:00:00");
    failed.result = HistoryResult::Failed;
    failed.errorCode = "printer-rejects";
    failed.errorText = "打印机拒绝接收作业 Counter1";
    store->record(failed, nullptr);
    HistoryEntry shift = printed("88", "2026-12-15 10:00:00");
    shift.caption = "收银交班表";
    const std::int64_t last = store->record(shift, &tables);
    // The oldest row is acknowledged, not the one just written, so a mark that lands on the latest
    // row is noticed.
    store->acknowledged(first);

    // Reduces a listing to its document numbers in order. A listing that fails is reported here
    // and gives an empty vector.
    const auto numbers = [&](const HistoryFilter& filter) {
        std::vector<std::string> out;
        auto listed = store->list(filter);
        EXPECT_TRUE(listed.ok());
        if (listed) {
            for (const HistoryEntry& e : *listed)
                out.push_back(e.noteno);
        }
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(numbers({}), (V { "88", "PF002", "PF001" }));
    EXPECT_EQ(numbers({ .noteno = "PF001" }), V { "PF001" });
    EXPECT_EQ(numbers({ .caption = "收银交班表" }), V { "88" });
    // A bare date takes in the whole day. For `until` that needs care: as text, "2026-12-14
    // 10:00:00" sorts after "2026-12-14", yet PF002 has to stay in the list.
    EXPECT_EQ(numbers({ .since = "2026-12-14" }), (V { "88", "PF002" }));
    EXPECT_EQ(numbers({ .until = "2026-12-14" }), (V { "PF002", "PF001" }));
    EXPECT_EQ(numbers({ .result = HistoryResult::Failed }), V { "PF002" });
    EXPECT_EQ(numbers({ .limit = 2 }), (V { "88", "PF002" }));
    // The bound itself is left out. Rows are numbered in sequence, so last - 1 is PF002, and the
    // page that follows it holds just PF001.
    EXPECT_EQ(numbers({ .beforeRow = last - 1, .limit = 2 }), V { "PF001" });

    const auto all = store->list({});
    ASSERT_TRUE(all.ok());
    EXPECT_EQ((*all)[2].result, HistoryResult::Acknowledged);
    EXPECT_EQ((*all)[1].errorText, "打印机拒绝接收作业 Counter1");
    EXPECT_FALSE((*all)[1].hasTables);
    EXPECT_TRUE((*all)[0].hasTables);

    const auto latest = store->latestPrinted("PF002");
    ASSERT_TRUE(latest.ok());
    // Finding nothing is a success with an empty optional, not an error, so both layers are
    // checked.
    EXPECT_FALSE(latest->has_value()) << "a failed attempt has nothing to print again";
    const auto kept = store->latestPrinted("88");
    ASSERT_TRUE(kept.ok() && kept->has_value());
    EXPECT_EQ((*kept)->row, last);
}

// Catches a damaged file that stops the history for good (or the printing), a file thrown away
// instead of kept for a look, and a second line in the log for one damage.
TEST_F(HistoryTest, ADamagedFileIsMovedAsideAndANewOneStarted)
{
    TARNVEL_NOT_ON_WINDOWS("Windows refuses to rename a file another program holds open: the service then runs without a history for the session and says so in the log");
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> damage;
    };
    const Case cases[] = {
        { "random bytes",
            [](const std::filesystem::path& file) {
                std::mt19937 random(7);
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                for (int i = 0; i < 64 * 1024; ++i)
                    out.put(static_cast<char>(random()));
            } },
        { "truncated",
            [](const std::filesystem::path& file) {
                std::filesystem::resize_file(file, std::filesystem::file_size(file) / 3);
                std::filesystem::remove(std::filesystem::path(file.string() + "-wal"));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        log.lines.clear();
        {
            auto store = open();
            ASSERT_TRUE(store);
            const ReportTables tables = sampleTables();
            for (int i = 0; i < 200; ++i)
                store->record(printed("OLD" + std::to_string(i)), &tables);
        }
        c.damage(HistoryStore::pathIn(folder));

        auto store = open();
        ASSERT_TRUE(store);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.lines[0].starts_with("打印历史已损坏")) << log.lines[0];
        EXPECT_NE(log.lines[0].find("telvarix.history.db.damaged-20261215093000"), std::string::npos) << log.lines[0];
        EXPECT_EQ(asideFiles(), std::vector<std::string> { "telvarix.history.db.damaged-20261215093000" });

        const ReportTables tables = sampleTables();
        EXPECT_GT(store->record(printed("NEW"), &tables), 0);
        const auto listed = store->list({});
        ASSERT_TRUE(listed.ok());
        ASSERT_EQ(listed->size(), 1u);
        EXPECT_EQ((*listed)[0].noteno, "NEW");
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

// Catches a store that keeps rows for ever (days), grows past its size bound, prunes the newest
// rows instead of the oldest, or is made at all when the history is switched off.
TEST_F(HistoryTest, PrunesByAgeAndBySize)
{
    {
        // The limits are days and megabytes. Counted from 2026-12-15, 30 days reach back to
        // 2026-11-15, so the row of 1 November is too old and that of 20 November stays.
        auto store = open(HistoryLimits { 30, 200 });
        ASSERT_TRUE(store);
        store->record(printed("OLD", "2026-11-01 08:00:00"), nullptr);
        store->record(printed("KEEP", "2026-11-20 08:00:00"), nullptr);
    }
    {
        auto store = open(HistoryLimits { 30, 200 });
        ASSERT_TRUE(store);
        const auto listed = store->list({});
        ASSERT_TRUE(listed.ok());
        ASSERT_EQ(listed->size(), 1u) << "a row older than 30 days stayed";
        EXPECT_EQ((*listed)[0].noteno, "KEEP");

        // A day later the prune runs again at the next record.
        clock.at = DateTime { 2026, 12, 21, 9, 0, 0, 0 };
        // With the clock at 2026-12-21 the border moves to 2026-11-21, and KEEP, from the day
        // before it, drops out while the store stays open.
        store->record(printed("NEXT", "2026-12-21 09:00:00"), nullptr);
        const auto after = store->list({});
        ASSERT_TRUE(after.ok());
        ASSERT_EQ(after->size(), 1u);
        EXPECT_EQ((*after)[0].noteno, "NEXT");
    }

    // Tables that do not compress (random text), about 40 KB a row, against a bound of 1 MB.
    ReportTables big;
    big.Tablem.addFieldDef({ "text", FieldKind::Text, 100000 });
    big.Tablem.createTable();
    big.Tablem.open();
    std::mt19937 random(3);
    std::string noise;
    // A random letter out of 26 carries about 4.7 bits, so 40000 of them need some 23500 bytes
    // however well they are packed. Sixty such rows come to about 1.4 million bytes, past the
    // bound of 1048576.
    for (int i = 0; i < 40000; ++i)
        noise += static_cast<char>('a' + random() % 26);
    ASSERT_TRUE(big.Tablem.append());
    ASSERT_TRUE(big.Tablem.setText("text", noise));
    ASSERT_TRUE(big.Tablem.post());
    {
        auto store = open(HistoryLimits { 30, 1 });
        ASSERT_TRUE(store);
        // The rows share one start time, so age cannot decide which go: the order of writing has
        // to.
        for (int i = 0; i < 60; ++i)
            store->record(printed("BIG" + std::to_string(i), "2026-12-21 09:00:00"), &big);
        store->prune();
        EXPECT_LE(store->usedBytes(), 1u << 20);
        const auto listed = store->list({});
        ASSERT_TRUE(listed.ok());
        ASSERT_FALSE(listed->empty());
        EXPECT_EQ(listed->front().noteno, "BIG59");
        EXPECT_LT(listed->size(), 60u);
    }
    // Measured after the store is closed. The file may be larger than the used bytes, but not more
    // than twice the bound.
    EXPECT_LE(std::filesystem::file_size(HistoryStore::pathIn(folder)), 2u << 20) << "freed pages kept";

    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Zero days switches the history off: no store comes back and no file may appear, which is why
    // the folder is emptied first.
    EXPECT_FALSE(open(HistoryLimits { 0, 200 }));
    EXPECT_FALSE(std::filesystem::exists(HistoryStore::pathIn(folder)));
}

// Catches a failing history that fails the job's caller (it returns 0 and goes on) or floods
// the log with a line per job.
TEST_F(HistoryTest, AWriteThatFailsIsToldOnce)
{
    auto store = open();
    ASSERT_TRUE(store);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(HistoryStore::pathIn(folder).string().c_str(), &other), SQLITE_OK);
    // The table vanishes through a second connection while the store is open, so its later writes
    // fail although opening went well.
    ASSERT_EQ(sqlite3_exec(other, "DROP TABLE jobs", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    const ReportTables tables = sampleTables();
    EXPECT_EQ(store->record(printed("PF001"), &tables), 0);
    EXPECT_EQ(store->record(printed("PF002"), &tables), 0);
    // A third failing write, by another method, must not add a line either.
    store->acknowledged(1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].starts_with("打印历史无法写入: ")) << log.lines[0];
}

// Catches a printed row that stays only in the WAL, which a power cut may take with it: without
// anyone waiting for the disk, the database file alone (as a power cut could leave it, without
// its WAL) soon holds the row and its tables, the second job's row as well as the first's.
TEST_F(HistoryTest, APrintedRowReachesTheDatabaseFileOnItsOwn)
{
    auto store = open();
    ASSERT_TRUE(store);
    const ReportTables tables = sampleTables();
    const std::filesystem::path copy = folder / "copy";
    // The row of `noteno` as the database file alone has it, looked at until it is there.
    const auto inFileAlone = [&](const std::string& noteno) {
        for (int look = 0; look < 500; ++look) {
            std::filesystem::remove_all(copy);
            std::filesystem::create_directories(copy);
            std::filesystem::copy_file(HistoryStore::pathIn(folder), HistoryStore::pathIn(copy));
            // A copy taken while the checkpoint writes may not read: looked at again.
            testsupport::RecordingLog copyLog;
            auto alone = HistoryStore::openExisting(copy, clock, copyLog);
            const auto latest = alone ? (*alone)->latestPrinted(noteno) : Result<std::optional<HistoryEntry>>(alone.error());
            ReportTables back;
            if (latest && latest->has_value() && (*alone)->loadTables((*latest)->row, back)) {
                expectSameTables(tables, back);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    ASSERT_GT(store->record(printed("PF001"), &tables), 0);
    EXPECT_TRUE(inFileAlone("PF001"));
    ASSERT_GT(store->record(printed("PF002"), &tables), 0);
    EXPECT_TRUE(inFileAlone("PF002"));
    EXPECT_TRUE(log.lines.empty());
}


// Another program holding the database, as `sqlite3` does in a transaction of its own.
class Holder {
public:
    virtual ~Holder() = default;
    virtual void release() = 0;
};

// A second connection; `readsToo` also keeps readers out (exclusive locking mode).
class ConnectionHolder final : public Holder {
public:
    ConnectionHolder(const std::filesystem::path& file, bool readsToo)
    {
        EXPECT_EQ(sqlite3_open(file.string().c_str(), &m_db), SQLITE_OK);
        const std::string sql = std::string(readsToo ? "PRAGMA locking_mode=EXCLUSIVE; " : "")
            + "BEGIN EXCLUSIVE; INSERT INTO jobs(result) VALUES('failed');";
        EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
    }
    ~ConnectionHolder() override { release(); }
    void release() override
    {
        sqlite3_close(m_db); // the transaction is rolled back
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
};

// The sqlite3 program, its transaction open until its input ends.
class ProgramHolder final : public Holder {
public:
    explicit ProgramHolder(const std::filesystem::path& file)
    {
        m_pipe = ::popen(("sqlite3 '" + file.string() + "' > /dev/null 2>&1").c_str(), "we");
        if (m_pipe) {
            std::fputs("BEGIN EXCLUSIVE;\nINSERT INTO jobs(result) VALUES('failed');\n", m_pipe);
            std::fflush(m_pipe);
        }
    }
    ~ProgramHolder() override { release(); }
    void release() override
    {
        if (m_pipe)
            ::pclose(m_pipe);
        m_pipe = nullptr;
    }
    // Whether the program holds the write lock yet.
    static bool holds(const std::filesystem::path& file)
    {
        sqlite3* probe = nullptr;
        sqlite3_open(file.string().c_str(), &probe);
        const bool busy = sqlite3_exec(probe, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY;
        sqlite3_close(probe);
        return busy;
    }

private:
    FILE* m_pipe = nullptr;
};

ino_t inodeOf(const std::filesystem::path& file)
{
    struct stat st {};
    return ::stat(file.string().c_str(), &st) == 0 ? st.st_ino : 0;
}

// Catches a held database taken for a damaged one (moved aside with the holder's -wal and -shm,
// earlier documents no longer reprintable) and the rows of jobs printed while it was held never
// written: every one of 200 rows is written once the holder lets go, in order, none twice,
// acknowledgements included, even when the program ends before it removed the rows it kept.
TEST_F(HistoryTest, AHeldDatabaseIsWaitedForAndItsRowsWrittenOnceFree)
{
    const bool haveProgram = std::system("command -v sqlite3 > /dev/null 2>&1") == 0;
    struct Case {
        const char* what;
        std::function<std::unique_ptr<Holder>(const std::filesystem::path&)> hold;
        bool heldAtStart; // readers are kept out too: the store cannot even open
    };
    const Case cases[] = {
        { "a connection in exclusive locking mode",
            [](const std::filesystem::path& f) { return std::make_unique<ConnectionHolder>(f, true); }, true },
        { "a connection in BEGIN EXCLUSIVE",
            [](const std::filesystem::path& f) { return std::make_unique<ConnectionHolder>(f, false); }, false },
        { "the sqlite3 program in BEGIN EXCLUSIVE",
            [](const std::filesystem::path& f) -> std::unique_ptr<Holder> {
                auto holder = std::make_unique<ProgramHolder>(f);
                for (int i = 0; i < 200 && !ProgramHolder::holds(f); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return holder;
            },
            false },
    };
    const ReportTables tables = sampleTables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string_view(c.what).find("program") != std::string_view::npos && !haveProgram)
            continue;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = HistoryStore::pathIn(folder);
        std::int64_t oldRow = 0;
        {
            auto store = open();
            ASSERT_TRUE(store);
            oldRow = store->record(printed("OLD"), &tables);
        }
        std::unique_ptr<Holder> holder = c.hold(file);
        const ino_t wal = inodeOf(file.string() + "-wal");
        const ino_t shm = inodeOf(file.string() + "-shm");
        log.lines.clear();

        auto store = open();
        ASSERT_TRUE(store) << "a held history was given up";
        EXPECT_TRUE(asideFiles().empty());
        EXPECT_EQ(inodeOf(file.string() + "-wal"), wal) << "the holder's WAL was moved";
        EXPECT_EQ(inodeOf(file.string() + "-shm"), shm) << "the holder's index was moved";
        EXPECT_EQ(log.lines.size(), c.heldAtStart ? 1u : 0u);
        for (const std::string& line : log.lines)
            EXPECT_EQ(line.find("损坏"), std::string::npos) << line;

        std::set<std::int64_t> keys;
        for (int i = 0; i < 200; ++i) {
            const std::int64_t key = store->record(printed("R" + std::to_string(i)), i % 50 == 0 ? &tables : nullptr);
            EXPECT_NE(key, 0) << "row " << i << " dropped";
            keys.insert(key);
            if (i % 10 == 0)
                store->acknowledged(key);
        }
        EXPECT_EQ(keys.size(), 200u);
        EXPECT_EQ(store->pendingRows(), 200u);
        for (const std::string& line : log.lines)
            EXPECT_EQ(line.find("无法写入"), std::string::npos) << line;
        const std::filesystem::path pending = folder / "telvarix.history.pending";
        ASSERT_TRUE(std::filesystem::exists(pending));
        std::filesystem::copy_file(pending, folder / "pending.copy");

        holder->release();
        EXPECT_TRUE(store->writePending());
        EXPECT_EQ(store->pendingRows(), 0u);
        EXPECT_FALSE(std::filesystem::exists(pending));
        store.reset();
        // As if the program had ended between writing the rows and removing the file.
        std::filesystem::rename(folder / "pending.copy", pending);
        store = open();
        ASSERT_TRUE(store);
        EXPECT_FALSE(std::filesystem::exists(pending));

        const auto listed = store->list({});
        ASSERT_TRUE(listed.ok());
        ASSERT_EQ(listed->size(), 201u);
        for (int i = 0; i < 200; ++i) {
            const HistoryEntry& row = (*listed)[static_cast<std::size_t>(199 - i)];
            EXPECT_EQ(row.noteno, "R" + std::to_string(i));
            EXPECT_EQ(row.result, i % 10 == 0 ? HistoryResult::Acknowledged : HistoryResult::Printed) << row.noteno;
            EXPECT_EQ(row.hasTables, i % 50 == 0) << row.noteno;
        }
        EXPECT_EQ(listed->back().row, oldRow);
        ReportTables back;
        ASSERT_TRUE(store->loadTables((*listed)[199].row, back));
        expectSameTables(tables, back);
    }
}

// Catches a full disk (SQLite's disk I/O error on the WAL's index) taken for damage and the
// history moved aside, and a store that stays off once the disk has room again.
TEST_F(HistoryTest, AFullDiskIsAFullDiskNeverDamage)
{
    tarnvel::testing::SmallDisk disk(512 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    const std::filesystem::path at = disk.path().toStdString();
    const HistoryLimits limits { 30, 200, 0 };
    {
        auto store = HistoryStore::openForService(at, limits, clock, log);
        ASSERT_TRUE(store);
        ASSERT_GT(store->record(printed("BEFORE"), nullptr), 0);
    }
    ASSERT_TRUE(disk.fill());
    // Full at the start: the file stays, rows are kept, and written once there is room.
    auto store = HistoryStore::openForService(at, limits, clock, log);
    ASSERT_TRUE(store);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines[0].find("磁盘空间不足"), std::string::npos) << log.lines[0];
    const ReportTables tables = sampleTables();
    EXPECT_NE(store->record(printed("FULL"), &tables), 0);
    EXPECT_NE(log.lines.back().find("磁盘空间不足"), std::string::npos) << log.lines.back();
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("损坏"), std::string::npos) << line;
    for (const auto& entry : std::filesystem::directory_iterator(at))
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
    ASSERT_TRUE(disk.release());
    EXPECT_NE(store->record(printed("AFTER"), nullptr), 0);
    ASSERT_TRUE(store->writePending());
    const auto listed = store->list({});
    ASSERT_TRUE(listed.ok());
    std::vector<std::string> numbers;
    for (const HistoryEntry& e : *listed)
        numbers.push_back(e.noteno);
    EXPECT_EQ(numbers, (std::vector<std::string> { "AFTER", "FULL", "BEFORE" }));
}

// Catches a history that fills its disk until the journal beside it cannot be written: with
// tables that do not compress, the oldest rows give their room back first, the disk always keeps
// what keep_free_mb asks, and every journal write on the same disk succeeds.
TEST_F(HistoryTest, LeavesItsDisksFreeSpaceToTheJournal)
{
    tarnvel::testing::SmallDisk disk(8 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    const std::filesystem::path at = disk.path().toStdString();
    auto store = HistoryStore::openForService(at, HistoryLimits { 30, 200, 2 }, clock, log);
    ASSERT_TRUE(store);
    print::PrintJournal journal(print::PrintJournal::pathIn(at), clock);
    const print::JournalOwner owner { "DEMO", "http://127.0.0.1" };

    std::mt19937 random(11);
    std::uintmax_t leastFree = UINTMAX_MAX;
    for (int i = 0; i < 150; ++i) {
        std::string noise;
        for (int k = 0; k < 60000; ++k)
            noise += static_cast<char>('a' + random() % 26);
        ReportTables big;
        big.Tablem.addFieldDef({ "text", FieldKind::Text, 100000 });
        big.Tablem.createTable();
        big.Tablem.open();
        ASSERT_TRUE(big.Tablem.append());
        ASSERT_TRUE(big.Tablem.setText("text", noise));
        ASSERT_TRUE(big.Tablem.post());
        ASSERT_TRUE(journal.recordPrinting(i, "N" + std::to_string(i), owner).ok()) << "job " << i;
        EXPECT_NE(store->record(printed("N" + std::to_string(i)), &big), 0) << "row " << i;
        ASSERT_TRUE(journal.recordPrinted(i, "N" + std::to_string(i), owner).ok()) << "job " << i;
        ASSERT_TRUE(journal.forget(i, owner).ok()) << "job " << i;
        leastFree = std::min(leastFree, std::filesystem::space(at).available);
    }
    EXPECT_GE(leastFree, std::uintmax_t(2) << 20) << "the history took the space it leaves";
    const auto listed = store->list({});
    ASSERT_TRUE(listed.ok());
    ASSERT_FALSE(listed->empty());
    EXPECT_LT(listed->size(), 150u);
    EXPECT_EQ(listed->front().noteno, "N149");
    ReportTables back;
    EXPECT_TRUE(store->loadTables(listed->front().row, back));
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("无法写入"), std::string::npos) << line;
}

} // namespace
} // namespace tarnvel::station
