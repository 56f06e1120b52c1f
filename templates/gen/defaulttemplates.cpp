#include "templates/gen/defaulttemplates.h"

#include "core/labels/labelcatalogue.h"

#include <set>

namespace tarnvel::templategen {

namespace {

    // Receipts and money documents have forms of their own; every other type is a business form.
    const std::set<std::int64_t> RollReceipts { 1201, 1210 };
    const std::set<std::int64_t> Payments { 1601, 1607 };

    std::string labelFile() { return "prt_" + std::to_string(labels::LabelProgid) + ".fr5"; }
    std::string shiftFile() { return "prt_" + std::to_string(labels::ShiftProgid) + ".fr5"; }

} // namespace

std::vector<DefaultTemplate> defaultTemplates()
{
    std::vector<DefaultTemplate> out;
    for (const print::DocumentType& type : print::standardCatalogue()) {
        engine::Report report = RollReceipts.contains(type.progid) ? receiptForm(type)
            : Payments.contains(type.progid)                       ? paymentForm(type)
                                                                   : businessForm(type);
        out.push_back({ print::templateFileName(print::Layout::Standard, type.progid), std::move(report) });
    }
    for (const print::DocumentType& type : print::sizeAcrossCatalogue())
        out.push_back({ print::templateFileName(print::Layout::SizeAcross, type.progid), sizeAcrossForm(type) });
    out.push_back({ labelFile(), labelForm() });
    out.push_back({ shiftFile(), shiftReportForm() });
    return out;
}

std::vector<print::FieldSpec> tableFields(const std::string& fileName, const std::string& dataset)
{
    if (fileName == labelFile())
        return dataset == "B" ? labels::labelFields() : std::vector<print::FieldSpec> {};
    if (fileName == shiftFile()) {
        const labels::ShiftTables& t = labels::shiftTables();
        if (dataset == "A")
            return t.header;
        if (dataset == "B")
            return t.sales;
        if (dataset == "C")
            return t.payments;
        if (dataset == "D")
            return t.expenses;
        return {};
    }
    for (const print::Layout layout : { print::Layout::Standard, print::Layout::SizeAcross }) {
        const auto& catalogue = layout == print::Layout::Standard ? print::standardCatalogue()
                                                                  : print::sizeAcrossCatalogue();
        for (const print::DocumentType& type : catalogue) {
            if (print::templateFileName(layout, type.progid) != fileName)
                continue;
            if (dataset == "A")
                return type.header;
            if (dataset == "B")
                return type.detail;
            return {};
        }
    }
    return {};
}

} // namespace tarnvel::templategen
