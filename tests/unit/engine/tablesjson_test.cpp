#include "engine/expressions/tablesjson.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace tarnvel;

// Field lists the tables cannot hold (no name, the same name twice, a text field with no room,
// a kind that is not a text) must come back as errors naming the field; they used to reach the
// table's own checks and stop the program, or leave a table with two columns of one name.
TEST(TablesJson, RefusesFieldListsTheTablesCannotHold)
{
    struct Case {
        const char* json;
        const char* where;
    };
    const Case cases[] = {
        { R"({"C": {"fields": [{"name": ""}], "records": [{"": "x"}]}})", "C.fields[0]" },
        { R"({"A": {"fields": [{"name": "x"}, {"name": "x", "kind": "number"}], "records": []}})", "A.fields[1]" },
        { R"({"B": {"fields": [{"name": "x", "width": 0}], "records": [["a"]]}})", "B.fields[0]" },
        { R"({"B": {"fields": [{"name": "x", "width": 4294967297}]}})", "B.fields[0]" },
        { R"({"D": {"fields": [{"name": "y", "kind": 5}]}})", "D.fields[0]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ReportTables tables;
        const Result<void> loaded = engine::loadTablesJson(c.json, tables);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().where, c.where);
        EXPECT_FALSE(loaded.error().message.empty());
    }
}

// The same names in different tables, and a number field of width 0, stay valid.
TEST(TablesJson, LoadsFieldsAndRecords)
{
    ReportTables tables;
    const Result<void> loaded = engine::loadTablesJson(R"({
        "A": {"fields": [{"name": "x", "width": 1}], "records": [{"x": "a"}]},
        "B": {"fields": [{"name": "x", "kind": "number", "width": 0}, {"name": "y"}],
              "records": [[2.5, "b"], {"y": "c"}]}})",
        tables);
    ASSERT_TRUE(loaded.ok()) << loaded.error().text();
    EXPECT_EQ(tables.Tableh.recordCount(), 1u);
    ASSERT_EQ(tables.Tablem.recordCount(), 2u);
    ASSERT_EQ(tables.Tablem.fields().size(), 2u);
    EXPECT_EQ(tables.Tablem.fields()[1].name, "y");
}

// The tables are filled while the text is read, with no tree of the whole text. Catches records
// lost or refused when a table gives them before its fields (they are read in a second pass),
// also from a file, and records and values the reader cannot hold reported without the table,
// record and field.
TEST(TablesJson, RecordsBeforeFieldsLoadAndRecordErrorsNameTheirPlace)
{
    const std::string late = R"({"A": {"records": [{"x": "a"}, ["b"]], "fields": [{"name": "x", "width": 1}]},
        "B": {"fields": [{"name": "n", "kind": "number"}], "records": [[1.5]]}})";
    const auto dir = std::filesystem::temp_directory_path() / ("tarnvel-tables-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "tables.json").string();
    std::ofstream(path) << late;
    for (const bool fromFile : { false, true }) {
        SCOPED_TRACE(fromFile ? "file" : "text");
        ReportTables tables;
        const Result<void> loaded = fromFile ? engine::loadTablesJsonFile(path, tables) : engine::loadTablesJson(late, tables);
        ASSERT_TRUE(loaded.ok()) << loaded.error().text();
        ASSERT_EQ(tables.Tableh.recordCount(), 2u);
        EXPECT_EQ(std::get<std::string>(tables.Tableh.value(1, 0)), "b");
        EXPECT_EQ(tables.Tablem.recordCount(), 1u);
        EXPECT_TRUE(tables.tablec.fields().empty());
    }
    std::filesystem::remove_all(dir);

    struct Case {
        const char* json;
        const char* where;
        const char* message;
    };
    const Case cases[] = {
        { R"({"A": {"fields": [{"name": "x"}], "records": [{"y": 1}]}})", "A.records[0]", "no field \"y\"" },
        { R"({"A": {"fields": [{"name": "x"}], "records": [["a"], ["a", "b"]]}})", "A.records[1]", "more values than fields" },
        { R"({"A": {"fields": [{"name": "x"}], "records": [{"x": {"deep": [1]}}]}})", "A.records[0].x", "expected a text, a number or null" },
        { R"({"A": {"records": [[{"x": 1}]], "fields": [{"name": "x", "kind": "blob"}]}})", "A.records[0].x", "expected Base64 text" },
        { R"({"A": {"fields": [{"name": "x"}], "records": [7]}})", "A.records[0]", "expected an object or a list" },
        { R"({"A": {"records": []}})", "A.fields", "expected a list of fields" },
        { R"({"E": {}})", "E", "unknown dataset (one of A, B, C, D)" },
        { R"({"A": {"fields": [{"name": "x"}], "records": [["a"]]})", "tables", "not valid JSON (at byte 54)" },
        { R"([1])", "tables", "not a JSON object" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ReportTables tables;
        const Result<void> loaded = engine::loadTablesJson(c.json, tables);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().where, c.where);
        EXPECT_EQ(loaded.error().message, c.message);
    }
}

// What a tables file may hold is bounded, so that no file takes the memory of the machine (a
// million records took 1.1 GB and more as a document tree): a file beyond the size bound is
// refused before it is read, and the record, value and field bounds stop the reading at the
// record or field that passes them, counted over all tables; and a text nested deeper than any
// template or answer may is refused too.
TEST(TablesJson, BoundsStopTheReadingWhereTheyArePassed)
{
    const auto dir = std::filesystem::temp_directory_path() / ("tarnvel-tables-big-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "tables.json").string();
    std::ofstream(path) << "{}";
    std::filesystem::resize_file(path, engine::MaxTablesFileBytes + 1); // sparse: nothing is written
    ReportTables big;
    const Result<void> refused = engine::loadTablesJsonFile(path, big);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "the tables file is larger than 256 MB");
    EXPECT_EQ(refused.error().where, path);
    std::filesystem::remove_all(dir);

    const engine::TablesBounds bounds { 4, 7, 2 };
    struct Case {
        const char* json;
        const char* where; // empty: within the bounds
        const char* message;
    };
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepMember = R"({"A": {"other": )" + deep + R"(, "fields": []}})";
    const Case cases[] = {
        { R"({"A": {"fields": [{"name": "x"}, {"name": "y"}], "records": [[], [], []]},
              "B": {"fields": [{"name": "z"}], "records": [[]]}})", "", "" },
        { R"({"A": {"fields": [{"name": "x"}], "records": [[], []]},
              "B": {"fields": [{"name": "z"}], "records": [[], [], []]}})", "B.records[2]", "more than 4 records in the tables" },
        { R"({"A": {"fields": [{"name": "x"}, {"name": "y"}], "records": [[], []]},
              "B": {"records": [[], []], "fields": [{"name": "z"}, {"name": "w"}]}})", "B.records[1]",
            "more than 7 values (records times fields) in the tables" },
        { R"({"C": {"fields": [{"name": "x"}, {"name": "y"}, {"name": "z"}]}})", "C.fields[2]", "more than 2 fields" },
        // A member passed over, nested 100 000 deep: refused as a template is.
        { deepMember.c_str(), "tables", "the tables nest too deeply" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ReportTables tables;
        const Result<void> loaded = engine::loadTablesJson(c.json, tables, bounds);
        if (std::string(c.where).empty()) {
            EXPECT_TRUE(loaded.ok()) << loaded.error().text();
            continue;
        }
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().where, c.where);
        EXPECT_EQ(loaded.error().message, c.message);
    }
}
