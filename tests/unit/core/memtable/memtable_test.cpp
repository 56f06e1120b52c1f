#include "core/common/coreerror.h"
#include "core/memtable/memtable.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tarnvel {
namespace {

    // A table with one field of each kind, created, opened and with a record appended.
    class MemTableTest : public ::testing::Test {
    protected:
        // Fields are defined before createTable, and the table is opened before append, because a
        // closed table refuses new records. The order of the definitions fixes the column
        // positions used below: 名称 is column 0 and 数量 column 1. The text field is only four
        // characters wide so that short samples already reach the cut.
        void SetUp() override
        {
            table.close();
            table.clearFieldDefs();
            table.addFieldDef({ "名称", FieldKind::Text, 4 });
            table.addFieldDef({ "数量", FieldKind::Number });
            table.addFieldDef({ "日期", FieldKind::DateTime });
            table.addFieldDef({ "日", FieldKind::Date });
            table.addFieldDef({ "行号", FieldKind::Integer });
            table.addFieldDef({ "图片", FieldKind::Blob });
            table.clearIndexDefs();
            table.createTable();
            table.open();
            ASSERT_TRUE(table.append().ok());
        }

        // Posts the open record as a side effect, then reads the field from the last record, which
        // is the one just posted. Call it once per record, since a second post without an append
        // fails.
        FieldValue posted(std::string_view field)
        {
            EXPECT_TRUE(table.post().ok());
            // find gives a pointer, so a missing field is reported as a failure and answered with
            // an empty value instead of being dereferenced.
            const FieldValue* value = table.find(table.recordCount() - 1, field);
            EXPECT_NE(value, nullptr);
            return value ? *value : FieldValue {};
        }

        MemTable table { "B" };
    };

    using Write = std::function<Result<void>(MemTable&)>;

    // The write names its field itself; `field` only says where the result is read back, so the
    // two must agree.
    struct Conversion {
        const char* what;
        const char* field;
        Write write;
        FieldValue expected;
    };

    // With only a date given, the time is midnight, which is what a Date field must hold after it
    // drops the time of day.
    DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        return DateTime { y, mo, d, h, mi, s, 0 };
    }

    // Catches a conversion that stores the wrong value: text cut in bytes instead of characters,
    // a date keeping its time of day, an amount losing decimals, quantities read with the
    // locale's separator, integers rounded the wrong way.
    TEST_F(MemTableTest, WritesConvertToTheFieldKind)
    {
        // Worked values: "a€𝄞bcd" is cut to four characters, although "a€𝄞b" takes nine bytes in
        // UTF-8. Currency counts ten-thousandths, so -15000 units are -1.5 and 25000 units are
        // 2.5. That same 2.5 becomes 3 in an integer field when it comes as an amount, but 2 when
        // it comes as a plain number. The expected values are typed on purpose: an integer written
        // to a Number field must come back as the double 7.0, because a variant holding another
        // alternative compares unequal.
        const std::vector<Conversion> cases {
            { "text within width", "名称", [](MemTable& t) { return t.setText("名称", "ab"); }, std::string("ab") },
            { "text cut to characters", "名称", [](MemTable& t) { return t.setText("名称", "红色长袖衬衫"); },
                std::string("红色长袖") },
            { "mixed text cut", "名称", [](MemTable& t) { return t.setText("名称", "a€𝄞bcd"); },
                std::string("a€𝄞b") },
            { "empty text", "名称", [](MemTable& t) { return t.setText("名称", ""); }, std::string() },
            { "number to text", "名称", [](MemTable& t) { return t.setNumber("名称", 12.5); }, std::string("12.5") },
            { "whole number to text", "名称", [](MemTable& t) { return t.setNumber("名称", 3.0); }, std::string("3") },
            { "amount to text", "名称", [](MemTable& t) { return t.setCurrency("名称", Currency::fromUnits(-15000)); },
                std::string("-1.5") },
            { "integer to text cut", "名称", [](MemTable& t) { return t.setInteger("名称", 1234567); },
                std::string("1234") },
            { "date-time to text cut", "名称", [](MemTable& t) { return t.setDateTime("名称", at(2026, 3, 5)); },
                std::string("2026") },
            { "amount keeps four decimals", "数量",
                [](MemTable& t) { return t.setCurrency("数量", Currency::fromUnits(123456789)); }, 12345.6789 },
            { "quantity text", "数量", [](MemTable& t) { return t.setText("数量", "2.5"); }, 2.5 },
            { "negative quantity text", "数量", [](MemTable& t) { return t.setText("数量", "-3"); }, -3.0 },
            { "quantity text with exponent", "数量", [](MemTable& t) { return t.setText("数量", "1E3"); }, 1000.0 },
            { "empty quantity text is null", "数量", [](MemTable& t) { return t.setText("数量", ""); },
                std::monostate {} },
            { "integer to number", "数量", [](MemTable& t) { return t.setInteger("数量", 7); }, 7.0 },
            { "date-time keeps time", "日期", [](MemTable& t) { return t.setDateTime("日期", at(2026, 3, 5, 9, 7, 1)); },
                at(2026, 3, 5, 9, 7, 1) },
            { "date drops time", "日", [](MemTable& t) { return t.setDateTime("日", at(2026, 3, 5, 9, 7, 1)); },
                at(2026, 3, 5) },
            { "date text drops time", "日", [](MemTable& t) { return t.setText("日", "2026-12-31 23:59:59"); },
                at(2026, 12, 31) },
            { "date-time text", "日期", [](MemTable& t) { return t.setText("日期", "2026-3-5 9:07"); },
                at(2026, 3, 5, 9, 7) },
            { "integer", "行号", [](MemTable& t) { return t.setInteger("行号", -2147483648LL); },
                std::int32_t { -2147483648 } },
            { "integer text", "行号", [](MemTable& t) { return t.setText("行号", "42"); }, std::int32_t { 42 } },
            { "number to integer halves to even", "行号", [](MemTable& t) { return t.setNumber("行号", 2.5); },
                std::int32_t { 2 } },
            { "amount to integer halves away", "行号",
                [](MemTable& t) { return t.setCurrency("行号", Currency::fromUnits(25000)); }, std::int32_t { 3 } },
            { "text to blob", "图片", [](MemTable& t) { return t.setText("图片", "ab"); }, Blob { 'a', 'b' } },
            { "explicit null", "名称", [](MemTable& t) { return t.setNull("名称"); }, std::monostate {} },
        };
        for (const Conversion& c : cases) {
            SCOPED_TRACE(c.what);
            // Each case gets its own record. The first append drops the one SetUp left open; the
            // later ones follow the post made inside posted().
            ASSERT_TRUE(table.append().ok());
            const Result<void> written = c.write(table);
            // Stops before the read-back, and prints the table's own error text, when a write is
            // refused.
            ASSERT_TRUE(written.ok()) << written.error().text();
            EXPECT_EQ(posted(c.field), c.expected);
        }
    }

    // Catches writes that silently store garbage or a wrapped value instead of failing the job:
    // unreadable quantity texts (including the JSON word null), integers beyond 32 bits, bad
    // dates, kinds that cannot take the value, unknown field names.
    TEST_F(MemTableTest, RefusesWritesThatCannotConvert)
    {
        struct Refusal {
            const char* what;
            Write write;
            CoreError code;
        };
        const std::vector<Refusal> cases {
            { "null word as quantity", [](MemTable& t) { return t.setText("数量", "null"); }, CoreError::MemtableConvert },
            { "comma decimal", [](MemTable& t) { return t.setText("数量", "2,5"); }, CoreError::MemtableConvert },
            { "spaces around number", [](MemTable& t) { return t.setText("数量", " 2"); }, CoreError::MemtableConvert },
            { "infinity word", [](MemTable& t) { return t.setText("数量", "inf"); }, CoreError::MemtableConvert },
            { "lone point", [](MemTable& t) { return t.setText("数量", "."); }, CoreError::MemtableConvert },
            { "integer beyond 32 bits", [](MemTable& t) { return t.setInteger("行号", 2147483648LL); },
                CoreError::MemtableConvert },
            { "integer text beyond 32 bits", [](MemTable& t) { return t.setText("行号", "-2147483649"); },
                CoreError::MemtableConvert },
            { "fractional integer text", [](MemTable& t) { return t.setText("行号", "1.5"); }, CoreError::MemtableConvert },
            { "huge number to integer", [](MemTable& t) { return t.setNumber("行号", 1e12); }, CoreError::MemtableConvert },
            { "bad date", [](MemTable& t) { return t.setText("日期", "2026-02-30"); }, CoreError::MemtableConvert },
            { "date into number", [](MemTable& t) { return t.setDateTime("数量", at(2026, 1, 1)); },
                CoreError::MemtableConvert },
            { "bytes into text", [](MemTable& t) { return t.setBlob("名称", Blob { 1 }); }, CoreError::MemtableConvert },
            { "unknown field", [](MemTable& t) { return t.setText("颜色", "x"); }, CoreError::MemtableField },
        };
        for (const Refusal& c : cases) {
            SCOPED_TRACE(c.what);
            const Result<void> written = c.write(table);
            ASSERT_FALSE(written.ok());
            EXPECT_EQ(written.error().code, c.code);
            EXPECT_FALSE(written.error().where.empty());
        }
        // Nothing half-written: every field of the record is still null.
        ASSERT_TRUE(table.post().ok());
        for (const FieldValue& v : table.record(0))
            EXPECT_TRUE(std::holds_alternative<std::monostate>(v));
    }

    // Catches records out of order, an unposted record leaking into the table, writes outside
    // an edit, and createTable keeping old records or old fields.
    TEST_F(MemTableTest, RecordLifecycle)
    {
        // Writes into the record SetUp appended, which is why no append comes first.
        ASSERT_TRUE(table.setText("名称", "one").ok());
        ASSERT_TRUE(table.post().ok());
        // Posting ends the edit: until the next append there is no record to write to or to post.
        EXPECT_FALSE(table.setText("名称", "late").ok()) << "write after post";
        EXPECT_FALSE(table.post().ok()) << "second post";

        ASSERT_TRUE(table.append().ok());
        ASSERT_TRUE(table.setText("名称", "two").ok());
        ASSERT_TRUE(table.post().ok());
        ASSERT_TRUE(table.append().ok());
        ASSERT_TRUE(table.setText("名称", "lost").ok());
        ASSERT_TRUE(table.append().ok()); // drops the unposted record
        ASSERT_TRUE(table.setText("名称", "three").ok());
        ASSERT_TRUE(table.post().ok());

        // Four records were appended, counting the one from SetUp, and three posted; "lost" must
        // not be counted.
        ASSERT_EQ(table.recordCount(), 3u);
        // "three" loses its last letter to the width of four.
        const std::vector<std::string> names { "one", "two", "thre" };
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(std::get<std::string>(table.value(i, 0)), names[i]);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(table.value(0, 1))) << "unwritten field is null";

        // Closing keeps the records for the templates until the table is created again.
        ASSERT_TRUE(table.append().ok());
        // The record appended just before is still unposted, so an unchanged count of 3 shows that
        // closing discards it while the posted ones stay.
        table.close();
        EXPECT_EQ(table.recordCount(), 3u);
        EXPECT_FALSE(table.append().ok()) << "append on a closed table";

        // Without clearing first, the new field would join the old definitions. createTable then
        // replaces both the layout and the three records.
        table.clearFieldDefs();
        table.addFieldDef({ "货号", FieldKind::Text, 20 });
        table.createTable();
        table.open();
        EXPECT_EQ(table.recordCount(), 0u);
        EXPECT_EQ(table.fields(), (std::vector<FieldDef> { { "货号", FieldKind::Text, 20 } }));
        EXPECT_FALSE(table.fieldIndex("名称").has_value());
        EXPECT_EQ(table.fieldIndex("货号"), std::optional<std::size_t> { 0 });
    }

    // Catches a dataset name bound to the wrong table.
    TEST(ReportTables, DatasetsAToD)
    {
        // Addresses are compared, because two empty tables could be equal in content and hide a
        // swap. Names are case-sensitive: "a" finds nothing.
        ReportTables tables;
        EXPECT_EQ(tables.byDataset("A"), &tables.Tableh);
        EXPECT_EQ(tables.byDataset("B"), &tables.Tablem);
        EXPECT_EQ(tables.byDataset("C"), &tables.tablec);
        EXPECT_EQ(tables.byDataset("D"), &tables.tabled);
        EXPECT_EQ(tables.byDataset("a"), nullptr);
    }

} // namespace
} // namespace tarnvel
