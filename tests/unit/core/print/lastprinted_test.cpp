#include "core/print/lastprinted.h"

#include <gtest/gtest.h>

using tarnvel::FieldDef;
using tarnvel::FieldKind;
using tarnvel::ReportTables;
using tarnvel::print::LastPrinted;

namespace {

ReportTables note(const std::string& noteno, std::size_t lines)
{
    ReportTables t;
    t.Tableh.addFieldDef(FieldDef { "单据号", FieldKind::Text, 20 });
    t.Tableh.createTable();
    t.Tableh.open();
    EXPECT_TRUE(t.Tableh.append().ok());
    EXPECT_TRUE(t.Tableh.setText("单据号", noteno).ok());
    EXPECT_TRUE(t.Tableh.post().ok());
    t.Tablem.addFieldDef(FieldDef { "数量", FieldKind::Number, 0 });
    t.Tablem.createTable();
    t.Tablem.open();
    for (std::size_t i = 0; i < lines; ++i) {
        EXPECT_TRUE(t.Tablem.append().ok());
        EXPECT_TRUE(t.Tablem.post().ok());
    }
    return t;
}

} // namespace

// Catches a kept document that changes with the service's tables afterwards, one template's
// document shown for another, and an older document passed off as the last one.
TEST(LastPrintedTest, KeepsACopyOfTheLastDocumentPerTemplate)
{
    LastPrinted last;
    EXPECT_EQ(last.find("prt_1302.fr5"), nullptr);

    ReportTables tables = note("XS1", 2);
    last.keep("prt_1302.fr5", tables, "XS1");
    tables = note("XS2", 1); // the next job rebuilds the service's tables
    const auto kept = last.find("prt_1302.fr5");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->name, "XS1");
    EXPECT_EQ(kept->tables.Tablem.recordCount(), 2u);
    EXPECT_EQ(std::get<std::string>(*kept->tables.Tableh.find(0, "单据号")), "XS1");
    EXPECT_EQ(last.find("prth_1302.fr5"), nullptr);

    last.keep("prt_1302.fr5", tables, "XS2");
    EXPECT_EQ(last.find("prt_1302.fr5")->name, "XS2");
    EXPECT_EQ(kept->name, "XS1") << "a document handed out stays as it was";

    // Too large to keep: the earlier one is not shown as the last either.
    last.keep("prt_1302.fr5", note("XS3", LastPrinted::MaxRecords), "XS3");
    EXPECT_EQ(last.find("prt_1302.fr5"), nullptr);
}
