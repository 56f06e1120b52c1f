/*
 * Joins the catalogue rows into one table on first use and answers look-ups on it by program id,
 * layout, dataset, menu place and template file name. The look-ups scan that single static vector,
 * so the pointers and spans they return point into it and stay valid while the program runs.
 * printFieldNames goes from a file name to its row and from there through printFields to the
 * captions. A few answers lean on row order, so the order of joining matters.
 */
#include "core/catalogue/catalogue.h"

#include "core/catalogue/cataloguerows.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <iterator>
#include <tuple>

namespace tarnvel::print {

// The enum value is the index into the table, so the entries must stand in the order in which
// Further declares its members. The assertion catches a misplaced entry in debug builds.
const FurtherInfo& furtherInfo(Further kind)
{
    static const std::array<FurtherInfo, 8> infos { {
        { Further::PrintSettings, "getprintcsx", "err1.1 " },
        { Further::PayBalTime, "getpaybaltimex", "err3" },
        { Further::WareinPay, "getwareinpayx", "err2 " },
        { Further::PayBalNoteno, "getpaybalnotenox", "err3" },
        { Further::WareoutPay, "getwareoutpayex", "err2 " },
        { Further::RefundoutPay, "getrefundoutpayex", "err2 " },
        { Further::IncomeBalTime, "getincomebaltimex", "err3" },
        { Further::WaresalePay, "getwaresalepayx", "err3 " },
    } };
    const auto& info = infos[static_cast<std::size_t>(kind)];
    assert(info.kind == kind);
    return info;
}

const std::vector<FieldSpec>* DocumentType::printFields(std::string_view dataset) const
{
    const bool shift = routine == Routine::Shift;
    if (dataset == "A")
        return routine == Routine::Labels ? nullptr : &header;
    // A document without a detail table, such as the payment types 1601 and 1607, fills no "B".
    // Labels and the shift report name no detail table here and still get their list.
    if (dataset == "B")
        return routine == Routine::Document && detailTable.empty() ? nullptr : &detail;
    if (dataset == "C")
        return shift ? &tablec : nullptr;
    if (dataset == "D")
        return shift ? &tabled : nullptr;
    return nullptr;
}

const std::vector<DocumentType>& documentCatalogue()
{
    static const std::vector<DocumentType> catalogue = [] {
        std::vector<DocumentType> c = standardRows();
        // Every row of one layout goes in as a block; documentTypes() depends on that.
        std::vector<DocumentType> across = sizeAcrossRows();
        c.insert(c.end(), std::make_move_iterator(across.begin()), std::make_move_iterator(across.end()));
        c.push_back(labelRow());
        c.push_back(shiftRow());
        return c;
    }();
    return catalogue;
}

// Returns one unbroken run: it starts at the first document row of the layout and ends at the next
// row that differs. A matching row added after that point would be left out. With no match both
// ends are c.end() and the span is empty.
std::span<const DocumentType> documentTypes(Layout layout)
{
    const std::vector<DocumentType>& c = documentCatalogue();
    const auto first = std::find_if(c.begin(), c.end(),
        [&](const DocumentType& t) { return t.routine == Routine::Document && t.layout == layout; });
    const auto last = std::find_if(first, c.end(),
        [&](const DocumentType& t) { return t.routine != Routine::Document || t.layout != layout; });
    return { first, last };
}

const DocumentType* findDocumentType(Layout layout, std::int64_t progid)
{
    for (const DocumentType& t : documentTypes(layout)) {
        if (t.progid == progid)
            return &t;
    }
    return nullptr;
}

bool hasLayout(std::int64_t progid, Layout layout)
{
    return std::any_of(documentCatalogue().begin(), documentCatalogue().end(),
        [&](const DocumentType& t) { return t.progid == progid && t.layout == layout; });
}

Routine routineOf(std::int64_t progid)
{
    // The first row decides, which is enough because a type's two layouts use the same routine.
    for (const DocumentType& t : documentCatalogue()) {
        if (t.progid == progid)
            return t.routine;
    }
    return Routine::Document;
}

std::vector<const DocumentType*> designMenu()
{
    std::vector<const DocumentType*> entries;
    for (const DocumentType& t : documentCatalogue()) {
        if (t.menu.group >= 0)
            entries.push_back(&t);
    }
    // Sorts by group, then order; rows with equal places keep their catalogue order.
    std::stable_sort(entries.begin(), entries.end(), [](const DocumentType* a, const DocumentType* b) {
        return std::tie(a->menu.group, a->menu.order) < std::tie(b->menu.group, b->menu.order);
    });
    return entries;
}

const DocumentType* typeForTemplate(std::string_view fileName)
{
    for (const DocumentType& t : documentCatalogue()) {
        if (templateFileName(t) == fileName)
            return &t;
    }
    return nullptr;
}

std::optional<std::map<std::string, std::vector<std::string>>> printFieldNames(std::string_view fileName)
{
    const DocumentType* type = typeForTemplate(fileName);
    if (!type)
        return std::nullopt;
    std::map<std::string, std::vector<std::string>> out;
    for (const char* dataset : { "A", "B", "C", "D" })
        if (const std::vector<FieldSpec>* fields = type->printFields(dataset)) {
            // Indexing creates the entry before the loop, so a dataset with an empty field list is
            // still listed.
            std::vector<std::string>& names = out[dataset];
            for (const FieldSpec& f : *fields)
                names.push_back(f.name);
        }
    return out;
}

std::string templateFileName(Layout layout, std::int64_t progid)
{
    return (layout == Layout::Standard ? "prt_" : "prth_") + std::to_string(progid) + ".fr5";
}

} // namespace tarnvel::print
