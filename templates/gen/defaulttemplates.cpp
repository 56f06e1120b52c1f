/*
 * Pairs each type of the document catalogue with its template file name and a freshly built form,
 * in catalogue order. The routine, the layout and the kind of form are weighed in that order to
 * choose the builder.
 */
#include "templates/gen/defaulttemplates.h"

namespace tarnvel::templategen {

namespace {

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
        // Tested before the form kind, so a size-across type gets this form even if its kind is
        // Receipt.
        if (type.layout == print::Layout::SizeAcross)
            return sizeAcrossForm(type);
        switch (type.form.kind) {
        case print::FormKind::Receipt:
            return receiptForm(type);
        case print::FormKind::Payment:
            return paymentForm(type);
        case print::FormKind::Business:
            break;
        }
        return businessForm(type);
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
