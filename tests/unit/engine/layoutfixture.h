/*
 * Builds small reports and table contents for layout tests, then runs them through compiler and
 * layout so that a test can ask where a text landed. Objects go into bands and bands into a
 * report; the report and the filled tables go to lay(), whose result is queried by zero-based page
 * index. Tables have to be filled before lay(), which takes them as const.
 */
#pragma once

#include "core/memtable/memtable.h"
#include "engine/expressions/functions.h"
#include "engine/layout/compiledreport.h"
#include "engine/layout/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnvel::engine::testing {

// The object starts as a 10 pt text; a caller needing another kind or font changes the returned
// copy.
inline ReportObject text(std::string source, double x, double y, double w, double h)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.text = std::move(source);
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    o.font.sizePt = 10;
    return o;
}

inline Band band(BandKind kind, double height, std::vector<ReportObject> objects, std::string dataset = {})
{
    Band b;
    b.kind = kind;
    b.height = height;
    b.objects = std::move(objects);
    b.dataset = std::move(dataset);
    return b;
}

// A 100 x 100 mm page with 10 mm margins: 80 mm of content height.
inline Report smallPageReport()
{
    Report r;
    r.page.paper = "Custom";
    // Margins are not set here, so the 80 mm (100 - 2 * 10) rests on the page's default margins.
    r.page.widthMm = 100;
    r.page.heightMm = 100;
    return r;
}

struct DetailRow {
    std::string style;
    double quantity;
};

// Header table A with one record, detail table B with the given rows.
inline void fillTables(ReportTables& tables, const std::vector<DetailRow>& rows)
{
    MemTable& h = tables.Tableh;
    // Old field definitions are cleared before new ones are added, so filling the same tables
    // again does not define a field twice.
    h.close();
    h.clearFieldDefs();
    h.addFieldDef({ "单据号", FieldKind::Text, 20 });
    h.createTable();
    h.open();
    (void)h.append();
    (void)h.setText("单据号", "PF001");
    (void)h.post();

    MemTable& m = tables.Tablem;
    m.close();
    m.clearFieldDefs();
    m.addFieldDef({ "款号", FieldKind::Text, 20 });
    m.addFieldDef({ "数量", FieldKind::Number, 0 });
    m.createTable();
    m.open();
    for (const DetailRow& row : rows) {
        (void)m.append();
        (void)m.setText("款号", row.style);
        (void)m.setNumber("数量", row.quantity);
        (void)m.post();
    }
}

// A count of 3 gives K1, K2, K3 with quantities 1, 2, 3, so a total is count * (count + 1) / 2;
// zero or less gives no rows.
inline std::vector<DetailRow> numberedRows(int count)
{
    std::vector<DetailRow> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({ "K" + std::to_string(i), static_cast<double>(i) });
    return rows;
}

struct Laid {
    PreparedReport prepared;

    // Texts of one page in the order they were placed.
    std::vector<std::string> texts(std::size_t page) const
    {
        std::vector<std::string> out;
        for (const Primitive& p : prepared.pages.at(page).items)
            if (p.kind == Primitive::Kind::Text)
                out.push_back(prepared.strings[p.ref]);
        return out;
    }
    // The baseline y of the first text equal to `s` on a page; -1 when absent.
    double yOf(std::size_t page, const std::string& s) const
    {
        for (const Primitive& p : prepared.pages.at(page).items)
            if (p.kind == Primitive::Kind::Text && prepared.strings[p.ref] == s)
                return p.y;
        return -1;
    }
    double xOf(std::size_t page, const std::string& s) const
    {
        for (const Primitive& p : prepared.pages.at(page).items)
            if (p.kind == Primitive::Kind::Text && prepared.strings[p.ref] == s)
                return p.x;
        return -1;
    }
    // Only the start of a text is compared: among K1 to K12, the prefix "K1" counts K1, K10, K11
    // and K12, so 4.
    int count(std::size_t page, const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& s : texts(page))
            n += s.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

// The report functions, registered once for every test of the binary.
inline FunctionRegistry& reportFunctions()
{
    // Built on the first call and handed out by mutable reference, so a function added by one test
    // stays for later ones.
    static FunctionRegistry registry = reportFunctionRegistry();
    return registry;
}

inline Laid lay(const Report& report, const ReportTables& tables)
{
    auto compiled = compileReport(report, reportFunctions());
    EXPECT_TRUE(compiled.ok()) << (compiled.ok() ? "" : compiled.error().text());
    // EXPECT does not leave the function, and ASSERT cannot be used where a value is returned, so
    // this return keeps a failed result from being dereferenced.
    if (!compiled.ok())
        return {};
    FixedMeasurer measurer;
    // The fixed time keeps the layout independent of the day the tests run.
    auto laid = layoutReport(**compiled, tables, measurer, DateTime { 2026, 12, 14, 10, 0, 0, 0 });
    EXPECT_TRUE(laid.ok()) << (laid.ok() ? "" : laid.error().text());
    if (!laid.ok())
        return {};
    return Laid { std::move(*laid) };
}

} // namespace tarnvel::engine::testing
