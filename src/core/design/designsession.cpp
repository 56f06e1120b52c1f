/*
 * Finds the document type to design, by menu tag or by template file name, and fills the report
 * tables with sample records for it. A session holds a pointer to its document type, a caption,
 * the template's file name and the names of its datasets; filling goes back to the type for the
 * field definitions and samples. Each sample value is turned into a field value by its kind, with
 * one moment passed in for all dates, so they agree with each other.
 */
#include "core/design/designsession.h"

#include "core/common/coreerror.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <type_traits>

namespace tarnvel::design {

namespace {

    DesignSession sessionOf(const print::DocumentType& type, std::string caption)
    {
        DesignSession session { &type, std::move(caption), print::templateFileName(type), {} };
        for (const DesignTable& table : type.designTables().tables)
            session.datasets.push_back(table.dataset);
        return session;
    }

    // Prefix, two-digit year, month, day and a fixed serial: on 5 March 2026 the prefix "X" gives
    // "X26030500001".
    std::string documentNumber(const std::string& prefix, const DateTime& now)
    {
        char date[16];
        std::snprintf(date, sizeof date, "%02d%02d%02d", now.year % 100, now.month, now.day);
        return prefix + date + "00001";
    }

    // Null both when the record has no such field and when the field holds another kind of sample
    // than a plain amount.
    const Currency* amountOf(const SampleRecord& record, std::string_view field)
    {
        const auto it = std::find_if(
            record.begin(), record.end(), [&](const SampleField& f) { return f.field == field; });
        return it == record.end() ? nullptr : std::get_if<Currency>(&it->value);
    }

    // Needs the whole record beside the one sample, because a sum looks up its terms there. The
    // table must be in an appended record that is not yet posted.
    Result<void> write(
        MemTable& table, const SampleRecord& record, const SampleField& sample, const DateTime& now)
    {
        return std::visit(
            [&](const auto& value) -> Result<void> {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    return table.setText(sample.field, value);
                } else if constexpr (std::is_same_v<T, Currency>) {
                    return table.setCurrency(sample.field, value);
                } else if constexpr (std::is_same_v<T, DocumentNumber>) {
                    return table.setText(sample.field, documentNumber(value.prefix, now));
                } else if constexpr (std::is_same_v<T, Now>) {
                    return table.setDateTime(sample.field, now);
                } else if constexpr (std::is_same_v<T, TodayAt>) {
                    return table.setDateTime(sample.field,
                        DateTime { now.year, now.month, now.day, value.hour, value.minute,
                            value.second, 0 });
                } else {
                    // The remaining kind is a signed sum over other fields of the same record:
                    // terms of 100 with sign 1 and 12.5 with sign -1 give 87.5. Terms are read
                    // from the samples and not from the table, so their order in the record does
                    // not matter, but a term that is itself a sum is not found and ends in the
                    // error.
                    Currency sum;
                    for (const auto& [field, sign] : value.terms) {
                        const Currency* term = amountOf(record, field);
                        if (!term)
                            return makeError(
                                CoreError::DesignSample, "no sample amount for " + field, sample.field);
                        sum = sign < 0 ? sum - *term : sum + *term;
                    }
                    return table.setCurrency(sample.field, sum);
                }
            },
            sample.value);
    }

    // Closes the table before its fields are redefined, then creates and opens it, and appends,
    // fills and posts the records one by one. The first error ends the work, leaving the records
    // already posted in the table.
    Result<void> build(MemTable& table, const DesignTable& design, const DateTime& now)
    {
        table.close();
        table.clearFieldDefs();
        for (const FieldDef& def : design.fields)
            table.addFieldDef(def);
        table.clearIndexDefs();
        table.createTable();
        table.open();
        for (const SampleRecord& record : design.records) {
            if (Result<void> r = table.append(); !r)
                return r;
            for (const SampleField& sample : record) {
                if (Result<void> r = write(table, record, sample, now); !r)
                    return r;
            }
            if (Result<void> r = table.post(); !r)
                return r;
        }
        return {};
    }

} // namespace

std::optional<DesignSession> designSession(std::int64_t tag, bool sizeAcross)
{
    for (const print::DocumentType* entry : print::designMenu()) {
        if (entry->progid != tag)
            continue;
        const print::DocumentType* type = entry;
        // Only entries of the Document routine have their type swapped, and the menu's own type
        // stays when no size-across type has this tag. The caption comes from the menu entry
        // either way.
        if (sizeAcross && entry->routine == print::Routine::Document) {
            if (const print::DocumentType* across
                = print::findDocumentType(print::Layout::SizeAcross, tag))
                type = across;
        }
        return sessionOf(*type, entry->caption);
    }
    return std::nullopt;
}

std::optional<DesignSession> designSessionForTemplate(std::string_view fileName)
{
    const print::DocumentType* type = print::typeForTemplate(fileName);
    // A type without design tables has no sample data to show, so it gives no session, just like
    // an unknown file name.
    if (!type || type->designTables().empty())
        return std::nullopt;
    return sessionOf(*type, type->caption);
}

Result<void> fillDesignTables(
    const DesignSession& session, ReportTables& tables, const DateTime& now)
{
    assert(session.type);
    // All four tables are reset first, so that a dataset this type does not use keeps no fields or
    // records from an earlier session.
    for (const char* dataset : { "A", "B", "C", "D" }) {
        MemTable* table = tables.byDataset(dataset);
        table->close();
        table->clearFieldDefs();
        table->clearIndexDefs();
        table->createTable();
    }
    const DesignTables built = session.type->designTables();
    for (const DesignTable& design : built.tables) {
        MemTable* table = tables.byDataset(design.dataset);
        assert(table && "design tables name the datasets A to D");
        // An error stops here: tables built before it stay filled, and the later ones stay without
        // fields.
        if (Result<void> built = build(*table, design, now); !built)
            return built;
    }
    return {};
}

} // namespace tarnvel::design
