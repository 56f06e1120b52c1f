#include "core/api/apiclient.h"
#include "core/catalogue/catalogue.h"
#include "core/catalogue/labelcatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace tarnvel::print {
namespace {

    // The set drops duplicates, so callers compare its size with the catalogue's to find a number
    // listed twice.
    std::set<std::int64_t> progids(std::span<const DocumentType> catalogue)
    {
        std::set<std::int64_t> out;
        for (const DocumentType& t : catalogue)
            out.insert(t.progid);
        return out;
    }

    // A table's fields: unique names, widths only and always on text fields, a member to read
    // unless the field is computed or the document number.
    void checkFields(const std::vector<FieldSpec>& fields, const std::string& table)
    {
        SCOPED_TRACE(table);
        std::set<std::string> names;
        // Runs over all fields without stopping at a failure, so one run reports every bad field,
        // with table and field name in the trace.
        for (const FieldSpec& f : fields) {
            SCOPED_TRACE(f.name);
            EXPECT_TRUE(names.insert(f.name).second) << "duplicate field";
            if (f.kind == FieldKind::Text)
                EXPECT_GT(f.width, 0);
            else
                EXPECT_EQ(f.width, 0);
            // The comparison works both ways: a field read from the answer must have a key, and a
            // Computed or Noteno field must have none, since its value comes from elsewhere.
            const bool sourced = f.reading != Reading::Computed && f.reading != Reading::Noteno;
            EXPECT_EQ(!f.key.empty(), sourced) << "member " << f.key;
            // These checks run one way only, from reading to kind. A Number field may use another
            // reading, but an Amount or QuantityText reading must end in a Number.
            if (f.reading == Reading::DateTime) {
                EXPECT_TRUE(f.kind == FieldKind::DateTime || f.kind == FieldKind::Date);
            }
            if (f.reading == Reading::Amount || f.reading == Reading::QuantityText) {
                EXPECT_EQ(f.kind, FieldKind::Number);
            }
            if (f.reading == Reading::Integer) {
                EXPECT_EQ(f.kind, FieldKind::Integer);
            }
        }
    }

    // Which further request fills which computed header field.
    const std::map<std::string, std::set<Further>>& fillers()
    {
        // Each set lists alternatives, and one of them among a type's further requests is enough.
        // 累计欠款, for example, accepts PayBalNoteno but not PayBalTime, although both fill 上次欠款. A
        // new computed header field needs an entry here, or the completeness test stops at it.
        static const std::map<std::string, std::set<Further>> map {
            { "上次欠款", { Further::PayBalTime, Further::IncomeBalTime, Further::PayBalNoteno, Further::WareoutPay,
                              Further::RefundoutPay } },
            { "累计欠款", { Further::PayBalNoteno, Further::WareoutPay, Further::RefundoutPay } },
            { "折让金额", { Further::WareinPay, Further::WareoutPay, Further::RefundoutPay } },
            { "付款金额", { Further::WareinPay } },
            { "挂账金额", { Further::WareinPay, Further::WareoutPay, Further::RefundoutPay } },
            { "结算方式", { Further::WareinPay, Further::WareoutPay, Further::RefundoutPay, Further::WaresalePay } },
            { "自定义页眉", { Further::PrintSettings } },
            { "自定义页脚", { Further::PrintSettings } },
        };
        return map;
    }

    // Walks the whole catalogue. Catches a type missing or doubled, a field list that templates
    // cannot rely on (duplicate names, widths on the wrong kinds, members missing), a computed
    // field no request fills, a further request that refers to a header member the type never
    // checks, size-across tables whose slots are not the fifteen pairs in order, and a form
    // description that does not fit the tables or differs between the layouts.
    TEST(Catalogue, EveryDescriptionIsComplete)
    {
        const auto standard = documentTypes(Layout::Standard);
        const auto across = documentTypes(Layout::SizeAcross);
        EXPECT_EQ(progids(standard),
            (std::set<std::int64_t> { 1607, 1601, 1501, 1402, 1403, 1101, 1102, 1103, 1309, 1302, 1303, 1308, 1301,
                1201, 1210 }));
        EXPECT_EQ(standard.size(), progids(standard).size());
        EXPECT_EQ(progids(across),
            (std::set<std::int64_t> { 1402, 1403, 1501, 1101, 1102, 1103, 1302, 1309, 1308, 1301, 1303 }));
        EXPECT_EQ(across.size(), progids(across).size());

        for (const auto catalogue : { standard, across }) {
            for (const DocumentType& t : catalogue) {
                SCOPED_TRACE(std::to_string(t.progid) + (t.layout == Layout::Standard ? " standard" : " size-across"));
                EXPECT_EQ(findDocumentType(t.layout, t.progid), &t);
                EXPECT_TRUE(api::isActionName(t.headerAction)) << t.headerAction;
                EXPECT_FALSE(t.fieldlist.empty());
                EXPECT_EQ(t.fieldlist.find(", "), std::string::npos) << "column list has a space after a comma";
                checkFields(t.header, "header");
                checkFields(t.detail, "detail");
                ASSERT_FALSE(t.header.empty());
                EXPECT_EQ(t.header.front().name, "单据号");
                EXPECT_EQ(t.header.front().reading, Reading::Noteno);
                EXPECT_EQ(t.header.front().width, 20);
                EXPECT_EQ(t.detailTable.empty(), t.detail.empty());
                EXPECT_EQ(t.showbalcurr, t.progid == 1607 || t.progid == 1601);

                for (const FieldSpec& f : t.header) {
                    if (f.reading != Reading::Computed)
                        continue;
                    SCOPED_TRACE(f.name);
                    const auto it = fillers().find(f.name);
                    ASSERT_NE(it, fillers().end()) << "computed field without a filler";
                    EXPECT_TRUE(std::any_of(t.further.begin(), t.further.end(),
                        [&](Further k) { return it->second.count(k) != 0; }))
                        << "no further request of the type fills it";
                }
                std::set<std::string> members;
                for (const FieldSpec& f : t.header)
                    members.insert(f.key);
                members.insert(t.headerKeys.begin(), t.headerKeys.end());
                for (const Further k : t.further) {
                    EXPECT_TRUE(api::isActionName(furtherInfo(k).action));
                    if (k == Further::PrintSettings && t.printSettingsHouseid) {
                        EXPECT_TRUE(members.count("HOUSEID")) << "print settings need HOUSEID";
                    }
                    if (k == Further::WareoutPay || k == Further::RefundoutPay) {
                        EXPECT_TRUE(members.count("HOUSEID"));
                    }
                    if (k == Further::PayBalTime) {
                        EXPECT_TRUE(members.count("PROVID"));
                    }
                    if (k == Further::IncomeBalTime) {
                        EXPECT_TRUE(members.count("CUSTID"));
                    }
                }
                // The template generator's forms: only money documents have no detail lines, and a
                // type's paper is the same in both layouts.
                EXPECT_EQ(t.form.kind == FormKind::Payment, t.detailTable.empty());
                EXPECT_TRUE(t.form.kind == FormKind::Business || t.layout == Layout::Standard);
                if (t.layout != Layout::SizeAcross)
                    continue;
                const DocumentType* standardRow = findDocumentType(Layout::Standard, t.progid);
                ASSERT_NE(standardRow, nullptr);
                const auto paper = [](const PaperForm& f) { return std::tuple(f.kind, f.amountInWords, f.receiverSigns, f.moneyReceived); };
                EXPECT_EQ(paper(t.form), paper(standardRow->form)) << "the layouts' papers differ";
                const auto group = std::find_if(t.detail.begin(), t.detail.end(),
                    [](const FieldSpec& f) { return f.name == "尺码组"; });
                ASSERT_NE(group, t.detail.end());
                auto slot = group + 1;
                for (int n = 1; n <= SizeSlots; ++n, slot += 2) {
                    ASSERT_LT(slot + 1, t.detail.end());
                    EXPECT_EQ(slot->name, "尺码" + std::to_string(n));
                    EXPECT_EQ(slot->key, "SIZE" + std::to_string(n));
                    EXPECT_EQ(slot->width, 10);
                    EXPECT_EQ((slot + 1)->name, "数量" + std::to_string(n));
                    EXPECT_EQ((slot + 1)->key, "AMOUNT" + std::to_string(n));
                    EXPECT_EQ((slot + 1)->reading, Reading::QuantityText);
                }
                ASSERT_LT(slot, t.detail.end());
                EXPECT_EQ(slot->name, "小计");
                EXPECT_EQ(slot->key, "AMOUNT");
            }
        }

        checkFields(labels::labelFields(), "labels");
        const DocumentType& shift = labels::shiftType();
        checkFields(shift.header, "shift A");
        checkFields(shift.detail, "shift B");
        checkFields(shift.tablec, "shift C");
        checkFields(shift.tabled, "shift D");
    }

    // Catches a caller that would go wrong on the catalogue's answers: a retail or payment type
    // sent size-across, a label or shift job read as a document, a template file mapped to the
    // wrong row, and a design menu out of order or without its separators.
    TEST(Catalogue, QueriesTheCallersUse)
    {
        // The first four are documents with a standard layout only, 1015 and 1208 are the label
        // and shift jobs, and 9999 is in neither list.
        for (const std::int64_t progid : { 1201, 1210, 1601, 1607, 1015, 1208, 9999 }) {
            SCOPED_TRACE(progid);
            EXPECT_FALSE(hasLayout(progid, Layout::SizeAcross));
        }
        EXPECT_TRUE(hasLayout(1302, Layout::SizeAcross));
        EXPECT_TRUE(hasLayout(1015, Layout::Standard));
        EXPECT_EQ(routineOf(1015), Routine::Labels);
        EXPECT_EQ(routineOf(1208), Routine::Shift);
        EXPECT_EQ(routineOf(1302), Routine::Document);
        // An unknown number still gets the Document routine, so a caller cannot take that answer
        // as proof that the type exists.
        EXPECT_EQ(routineOf(9999), Routine::Document);
        EXPECT_EQ(findDocumentType(Layout::Standard, 1015), nullptr) << "labels are no document";

        // The prefix chooses the layout, prt_ for standard and prth_ for size-across, and the
        // digits choose the type. The last column names the datasets a template can use: 1607 has
        // a header but no detail, labels have only B.
        const std::vector<std::tuple<std::string, std::int64_t, Layout, std::string>> files {
            { "prt_1302.fr5", 1302, Layout::Standard, "AB" },
            { "prth_1302.fr5", 1302, Layout::SizeAcross, "AB" },
            { "prt_1607.fr5", 1607, Layout::Standard, "A" },
            { "prt_1015.fr5", 1015, Layout::Standard, "B" },
            { "prt_1208.fr5", 1208, Layout::Standard, "ABCD" },
        };
        for (const auto& [file, progid, layout, datasets] : files) {
            SCOPED_TRACE(file);
            const DocumentType* type = typeForTemplate(file);
            ASSERT_NE(type, nullptr);
            EXPECT_EQ(type->progid, progid);
            EXPECT_EQ(type->layout, layout);
            // Collects the letters of the datasets that have fields, in fixed order, so that a
            // missing one and a surplus one both show in a single comparison.
            std::string filled;
            for (const char* set : { "A", "B", "C", "D" }) {
                if (type->printFields(set))
                    filled += set;
            }
            EXPECT_EQ(filled, datasets);
        }
        // 1201 exists in the standard layout, but the lookup must not fall back to it for a
        // size-across file name.
        EXPECT_EQ(typeForTemplate("prth_1201.fr5"), nullptr);
        EXPECT_EQ(typeForTemplate("prt_9999.fr5"), nullptr);

        // The menu of the design sessions: "|" where a separator stands.
        std::string menu;
        // Starts below zero so that no separator comes before the first entry.
        int group = -1;
        for (const DocumentType* t : designMenu()) {
            EXPECT_EQ(t->layout, Layout::Standard);
            // A bar is added only where the group changes between neighbours, so a type placed
            // among another group's entries would bring extra bars into the text.
            if (group >= 0 && t->menu.group != group)
                menu += "|";
            group = t->menu.group;
            menu += std::to_string(t->progid) + " ";
        }
        // Seventeen entries in four groups: the fifteen standard documents, then labels and shift
        // in a group of their own. Each number is followed by a space, also before a bar and at
        // the end.
        EXPECT_EQ(menu, "1201 1210 1302 1303 1301 1309 1308 |1101 1102 1103 |1402 1403 1501 1607 1601 |1015 1208 ");
    }

    // Catches a further request filed under the wrong action or failure word: these words are
    // what an operator reads to tell which request failed.
    TEST(Catalogue, FurtherRequestsAndTheirFailureWords)
    {
        // Trailing spaces are part of the words and are compared: "err3" and "err3 " are
        // different, and WaresalePay is the one that has the space.
        const std::vector<std::tuple<Further, const char*, const char*>> cases {
            { Further::PrintSettings, "getprintcsx", "err1.1 " },
            { Further::PayBalTime, "getpaybaltimex", "err3" },
            { Further::WareinPay, "getwareinpayx", "err2 " },
            { Further::PayBalNoteno, "getpaybalnotenox", "err3" },
            { Further::WareoutPay, "getwareoutpayex", "err2 " },
            { Further::RefundoutPay, "getrefundoutpayex", "err2 " },
            { Further::IncomeBalTime, "getincomebaltimex", "err3" },
            { Further::WaresalePay, "getwaresalepayx", "err3 " },
        };
        for (const auto& [kind, action, word] : cases) {
            SCOPED_TRACE(action);
            EXPECT_EQ(furtherInfo(kind).action, action);
            EXPECT_EQ(furtherInfo(kind).failWord, word);
        }
        // The reverse of the lookup by file name above, and it must use the same two prefixes, or
        // a type's template would not be found again.
        EXPECT_EQ(templateFileName(Layout::Standard, 1302), "prt_1302.fr5");
        EXPECT_EQ(templateFileName(Layout::SizeAcross, 1501), "prth_1501.fr5");
    }

} // namespace
} // namespace tarnvel::print
