#include "templates/gen/defaulttemplates.h"

#include <set>

namespace tarnvel::templategen {

namespace {

    // Receipts and money documents have forms of their own; every other type is a business form.
    const std::set<std::int64_t> RollReceipts { 1201, 1210 };
    const std::set<std::int64_t> Payments { 1601, 1607 };

    engine::Report formFor(const print::DocumentType& type)
    {
        switch (type.routine) {
        case print::Routine::Labels:
            return labelForm();
        case print::Routine::Shift:
            return shiftReportForm();
        case print::Routine::Document:
            break;
        }
        if (type.layout == print::Layout::SizeAcross)
            return sizeAcrossForm(type);
        if (RollReceipts.contains(type.progid))
            return receiptForm(type);
        return Payments.contains(type.progid) ? paymentForm(type) : businessForm(type);
    }

} // namespace

std::vector<DefaultTemplate> defaultTemplates()
{
    std::vector<DefaultTemplate> out;
    for (const print::DocumentType& type : print::documentCatalogue())
        out.push_back({ print::templateFileName(type), formFor(type) });
    return out;
}

} // namespace tarnvel::templategen
