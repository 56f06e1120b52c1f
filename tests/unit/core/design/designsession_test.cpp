#include "core/design/designsession.h"
#include "unit/core/design/expectedsessions.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace tarnvel::design {
namespace {

    const DateTime Now { 2017, 7, 19, 10, 15, 30, 0 };

    // The sample names the sessions show, chosen once for every type.
    const std::map<std::string, std::string>& sampleNames()
    {
        static const std::map<std::string, std::string> names {
            { "{shop}", "城南旗舰店" },
            { "{shop2}", "西湖路专卖店" },
            { "{customer}", "杭州锦绣服饰有限公司" },
            { "{supplier}", "宁波华纺制衣厂" },
            { "{address}", "杭州市上城区解放路128号" },
            { "{phone}", "0571-8802 6618" },
            { "{mobile}", "13905718826" },
            { "{contact}", "王建国" },
            { "{clerk}", "张丽" },
            { "{sales}", "李明,赵敏" },
            { "{seller1}", "李明" },
            { "{seller2}", "赵敏" },
            { "{member}", "陈晓红" },
            { "{brand}", "锦衣坊" },
            { "{designer}", "林雨" },
        };
        return names;
    }

    void replaceAll(std::string& text, const std::string& what, const std::string& with)
    {
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + with.size()))
            text.replace(at, what.size(), with);
    }

    std::string slots()
    {
        const char* sizes[] = { "S", "M", "L", "XL" };
        std::string out;
        for (int n = 1; n <= 15; ++n) {
            const std::string k = std::to_string(n);
            if (n > 1)
                out += "; ";
            out += n <= 4 ? "尺码" + k + " t10=" + sizes[n - 1] + "; 数量" + k + " n=1"
                          : "尺码" + k + " t10; 数量" + k + " n";
        }
        return out;
    }

    struct Field {
        std::string name;
        FieldKind kind = FieldKind::Text;
        int width = 0;
        std::vector<std::string> values; // empty: null in every record
    };

    std::vector<Field> parse(std::string spec)
    {
        replaceAll(spec, "{slots}", slots());
        for (const auto& [word, name] : sampleNames())
            replaceAll(spec, word, name);
        std::vector<Field> out;
        std::size_t start = 0;
        while (start < spec.size()) {
            std::size_t end = spec.find("; ", start);
            if (end == std::string::npos)
                end = spec.size();
            const std::string token = spec.substr(start, end - start);
            start = end + 2;
            Field f;
            const std::size_t space = token.find(' ');
            f.name = token.substr(0, space);
            std::string kind = token.substr(space + 1);
            if (const std::size_t eq = kind.find('='); eq != std::string::npos) {
                std::string values = kind.substr(eq + 1) + "|";
                kind.resize(eq);
                for (std::size_t bar; (bar = values.find('|')) != std::string::npos;
                     values.erase(0, bar + 1))
                    f.values.push_back(values.substr(0, bar));
            }
            if (kind[0] == 't') {
                f.kind = FieldKind::Text;
                f.width = std::stoi(kind.substr(1));
            } else {
                f.kind = kind == "n" ? FieldKind::Number
                    : kind == "dt"   ? FieldKind::DateTime
                    : kind == "d"    ? FieldKind::Date
                    : kind == "i"    ? FieldKind::Integer
                                     : FieldKind::Blob;
                EXPECT_TRUE(
                    kind == "n" || kind == "dt" || kind == "d" || kind == "i" || kind == "b")
                    << kind;
            }
            out.push_back(std::move(f));
        }
        return out;
    }

    std::string expectedValue(const Field& f, std::size_t record)
    {
        if (f.values.empty())
            return {};
        std::string v = f.values.size() == 1 ? f.values.front() : f.values.at(record);
        char k[4];
        std::snprintf(k, sizeof k, "%02zu", record + 1);
        replaceAll(v, "{k}", k);
        return v;
    }

    void expectValue(const FieldValue& actual, const Field& f, const std::string& expected)
    {
        if (expected.empty()) {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(actual)) << "expected null";
            return;
        }
        switch (f.kind) {
        case FieldKind::Text:
            ASSERT_TRUE(std::holds_alternative<std::string>(actual));
            EXPECT_EQ(std::get<std::string>(actual), expected);
            break;
        case FieldKind::Number:
            ASSERT_TRUE(std::holds_alternative<double>(actual));
            EXPECT_EQ(std::get<double>(actual), std::stod(expected));
            break;
        case FieldKind::DateTime:
            ASSERT_EQ(expected, "NOW");
            ASSERT_TRUE(std::holds_alternative<DateTime>(actual));
            EXPECT_EQ(std::get<DateTime>(actual), Now);
            break;
        case FieldKind::Date:
            ASSERT_EQ(expected, "TODAY");
            ASSERT_TRUE(std::holds_alternative<DateTime>(actual));
            EXPECT_EQ(std::get<DateTime>(actual), (DateTime { 2017, 7, 19, 0, 0, 0, 0 }));
            break;
        default:
            ADD_FAILURE() << "no sample value expected in this kind of field";
        }
    }

    void expectTable(const MemTable& table, const expected::Table& want)
    {
        SCOPED_TRACE("dataset " + want.dataset);
        const std::vector<Field> fields = parse(want.fields);
        ASSERT_EQ(table.fields().size(), fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            SCOPED_TRACE(fields[i].name);
            EXPECT_EQ(
                table.fields()[i], (FieldDef { fields[i].name, fields[i].kind, fields[i].width }));
        }
        ASSERT_EQ(table.recordCount(), want.records);
        for (std::size_t r = 0; r < want.records; ++r) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                SCOPED_TRACE("record " + std::to_string(r + 1) + " " + fields[i].name);
                expectValue(table.value(r, i), fields[i], expectedValue(fields[i], r));
            }
        }
    }

    // Every entry of the design menu and every size-across session: the template file, the
    // caption, the datasets listed, each field's name, kind, width and place, and each sample
    // value, document numbers and computed balances included. Catches a field missing, renamed,
    // misplaced or of the printer's width where the session has its own, a sample on the wrong
    // type or line, a wrong prefix or date in "单据号", the balance computed wrongly, and a
    // dataset listed or filled that the session does not offer.
    TEST(DesignSession, EveryMenuEntryFillsItsTablesAndSamples)
    {
        const std::vector<expected::Session> all = expected::sessions();
        for (const expected::Session& want : all) {
            SCOPED_TRACE(
                std::to_string(want.tag) + (want.sizeAcross ? " size-across" : " standard"));
            const std::optional<DesignSession> session = designSession(want.tag, want.sizeAcross);
            ASSERT_TRUE(session);
            ASSERT_NE(session->type, nullptr);
            EXPECT_EQ(session->templateFile, want.templateFile);
            EXPECT_EQ(session->caption, want.caption);
            std::vector<std::string> datasets;
            for (const expected::Table& t : want.tables)
                datasets.push_back(t.dataset);
            EXPECT_EQ(session->datasets, datasets);

            ReportTables tables;
            ASSERT_TRUE(fillDesignTables(*session, tables, Now).ok());
            for (const char* dataset : { "A", "B", "C", "D" }) {
                const auto it = std::find_if(want.tables.begin(), want.tables.end(),
                    [&](const expected::Table& t) { return t.dataset == dataset; });
                if (it == want.tables.end()) {
                    EXPECT_TRUE(tables.byDataset(dataset)->fields().empty()) << dataset;
                    EXPECT_EQ(tables.byDataset(dataset)->recordCount(), 0u) << dataset;
                } else {
                    EXPECT_TRUE(tables.byDataset(dataset)->isOpen()) << dataset;
                    expectTable(*tables.byDataset(dataset), *it);
                }
            }
        }

        // Every menu entry has its session, in the table above.
        for (const print::DocumentType* entry : print::designMenu()) {
            SCOPED_TRACE(entry->progid);
            EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const expected::Session& s) {
                return s.tag == entry->progid && !s.sizeAcross;
            }));
        }
    }

    // Catches the size-across box sending a type without that layout (the receipts, the
    // payments, the labels and the shift report) to a "prth_" file or to nothing, a tag no
    // entry has opening something, and a designer started on a file getting other tables than
    // the menu's session of that file.
    TEST(DesignSession, WhichSessionOpens)
    {
        for (const std::int64_t tag : { 1201, 1210, 1607, 1601, 1015, 1208 }) {
            SCOPED_TRACE(tag);
            const auto plain = designSession(tag, false);
            const auto checked = designSession(tag, true);
            ASSERT_TRUE(plain && checked);
            EXPECT_EQ(checked->type, plain->type);
            EXPECT_EQ(checked->templateFile, plain->templateFile);
        }
        for (const bool across : { false, true }) {
            EXPECT_FALSE(designSession(9999, across));
            EXPECT_FALSE(designSession(0, across));
        }

        for (const auto& [file, tag, across] :
            std::vector<std::tuple<std::string, std::int64_t, bool>> {
                { "prth_1501.fr5", 1501, true }, { "prt_1501.fr5", 1501, false },
                { "prt_1015.fr5", 1015, false }, { "prt_1208.fr5", 1208, false } }) {
            SCOPED_TRACE(file);
            const auto byFile = designSessionForTemplate(file);
            const auto byMenu = designSession(tag, across);
            ASSERT_TRUE(byFile && byMenu);
            EXPECT_EQ(byFile->type, byMenu->type);
            EXPECT_EQ(byFile->caption, byMenu->caption);
            EXPECT_EQ(byFile->datasets, byMenu->datasets);
        }
        EXPECT_FALSE(designSessionForTemplate("prth_1201.fr5"));
        EXPECT_FALSE(designSessionForTemplate("prt_9999.fr5"));
    }

    // Templates find fields by name, so a field the designer offers must be one the printer fills.
    // Catches the two drifting apart (a caption changed on one side only): the names of every
    // design table are the printer's for the same file, but for the few differences the sessions
    // have always had.
    TEST(DesignSession, OffersTheFieldsThePrinterFills)
    {
        using Difference
            = std::tuple<std::string, std::string, std::string>; // file, dataset, field
        const std::set<Difference> known {
            { "prt_1201.fr5", "A", "-销售部门" },
            { "prt_1210.fr5", "A", "+摘要" },
            { "prt_1210.fr5", "B", "-零售价" },
            { "prth_1103.fr5", "B", "+特价" },
            { "prth_1303.fr5", "B", "+销售类型" },
        };
        std::set<Difference> found;
        for (const print::DocumentType& type : print::documentCatalogue()) {
            const std::string file = print::templateFileName(type);
            const DesignTables design = type.designTables();
            for (const char* dataset : { "A", "B", "C", "D" }) {
                std::set<std::string> printed;
                std::set<std::string> designed;
                if (const auto* fields = type.printFields(dataset))
                    for (const print::FieldSpec& f : *fields)
                        printed.insert(f.name);
                if (const DesignTable* table = design.table(dataset))
                    for (const FieldDef& f : table->fields)
                        designed.insert(f.name);
                for (const std::string& name : printed)
                    if (!designed.count(name))
                        found.insert({ file, dataset, "-" + name });
                for (const std::string& name : designed)
                    if (!printed.count(name))
                        found.insert({ file, dataset, "+" + name });
            }
        }
        EXPECT_EQ(found, known);
    }

    bool sameTables(const ReportTables& a, const ReportTables& b)
    {
        for (const char* dataset : { "A", "B", "C", "D" }) {
            const MemTable& x = *a.byDataset(dataset);
            const MemTable& y = *b.byDataset(dataset);
            if (x.fields() != y.fields() || x.recordCount() != y.recordCount())
                return false;
            for (std::size_t r = 0; r < x.recordCount(); ++r) {
                if (x.record(r) != y.record(r))
                    return false;
            }
        }
        return true;
    }

    // Catches a session that adds to what the tables already hold: records doubled by a second
    // fill, or fields and records of the shift report's "C" and "D" left behind for a document
    // whose designer would then list them.
    TEST(DesignSession, RefillingStartsFromNothing)
    {
        const auto delivery = designSession(1302, false);
        const auto shift = designSession(1208, false);
        const auto labels = designSession(1015, false);
        ASSERT_TRUE(delivery && shift && labels);
        ReportTables fresh;
        ASSERT_TRUE(fillDesignTables(*delivery, fresh, Now).ok());

        ReportTables reused;
        for (const auto* session : { &*shift, &*labels, &*shift, &*delivery, &*delivery }) {
            ASSERT_TRUE(fillDesignTables(*session, reused, Now).ok());
        }
        EXPECT_TRUE(sameTables(fresh, reused));
    }

    // Catches a sample table that cannot be written (a balance over an amount the record does
    // not have, a sample for a field the table lacks) being filled silently with zero or
    // skipped.
    TEST(DesignSession, ABrokenSampleTableIsReported)
    {
        const DesignTable balanceOverAmounts { "A", { { "累计欠款", FieldKind::Number, 0 }, { "上次欠款", FieldKind::Number, 0 } },
            { { { "累计欠款", Currency::fromInteger(5) },
                { "上次欠款", AmountSum { { { "累计欠款", 1 }, { "收款金额", 1 } } } } } } };
        print::DocumentType type;
        type.progid = 4242;
        type.design = [&](const print::DocumentType&) { return DesignTables { { balanceOverAmounts } }; };
        const DesignSession balance { &type, "x", "prt_4242.fr5", { "A" } };
        ReportTables tables;
        EXPECT_FALSE(fillDesignTables(balance, tables, Now).ok());

        type.design = [&](const print::DocumentType&) {
            DesignTable unknownField = balanceOverAmounts;
            unknownField.records = { { { "收款金额", Currency::fromInteger(5) } } };
            return DesignTables { { unknownField } };
        };
        EXPECT_FALSE(fillDesignTables(balance, tables, Now).ok());
    }

} // namespace
} // namespace tarnvel::design
