#include "engine/tablesjson.h"

#include <gtest/gtest.h>

#include <string>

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
