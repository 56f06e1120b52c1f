/*
 * Assembles design tables from field definitions and sample values, and edits field lists for
 * types that differ only slightly. Headers carry each sample beside its field; detail tables get
 * theirs from shared sample lines, filtered by field name. The list edits take and return the list
 * by value, so calls can be nested and a list passed as a copy stays unchanged.
 */
#include "core/catalogue/samplebuilder.h"

#include <algorithm>
#include <cassert>

namespace tarnvel::design::sample {

namespace {

    // Gives the first field of that name. Callers use the iterator without checking it, so the
    // name must be in the list; the assert is the only guard.
    std::vector<FieldDef>::iterator named(std::vector<FieldDef>& fields, std::string_view name)
    {
        const auto it = std::find_if(
            fields.begin(), fields.end(), [&](const FieldDef& f) { return f.name == name; });
        assert(it != fields.end() && "the edited field is in the list");
        return it;
    }

} // namespace

DesignTables tables(DesignTable header, DesignTable detail)
{
    return { { std::move(header), std::move(detail) } };
}

// The direction only selects the number prefix; fields, shops and totals are laid out alike for
// both.
DesignTable transferHeader(bool out, std::int64_t pieces, std::int64_t yuan)
{
    return headerTable({ noteno(out ? "DC" : "DR"), noteDate(), handno(),
        { text("调出店铺", 100), Shop }, { text("调入店铺", 100), OtherShop },
        totalQuantity(pieces), totalAmount(yuan), summary(), operant() });
}

DesignTable headerTable(const std::vector<HeaderField>& fields)
{
    // Starts with one empty record, so front() below is valid and the header has its record even
    // when no field has a sample.
    DesignTable table { "A", {}, { SampleRecord {} } };
    for (const HeaderField& f : fields) {
        table.fields.push_back(f.def);
        // A field without a sample, such as summary(), is still defined but gets no entry in the
        // record.
        if (f.sample)
            table.records.front().push_back({ f.def.name, *f.sample });
    }
    return table;
}

DesignTable detailTable(std::vector<FieldDef> fields, const std::vector<SampleRecord>& records)
{
    DesignTable table { "B", std::move(fields), {} };
    for (const SampleRecord& record : records) {
        SampleRecord kept;
        for (const SampleField& value : record) {
            // Searches table.fields because the fields parameter has already been moved from. A
            // record that loses all its values is still added, so the number of records stays the
            // same.
            const bool defined = std::any_of(table.fields.begin(), table.fields.end(),
                [&](const FieldDef& f) { return f.name == value.field; });
            if (defined)
                kept.push_back(value);
        }
        table.records.push_back(std::move(kept));
    }
    return table;
}

std::vector<FieldDef> without(std::vector<FieldDef> fields, std::string_view name)
{
    fields.erase(named(fields, name));
    return fields;
}

std::vector<FieldDef> resized(std::vector<FieldDef> fields, std::string_view name, int width)
{
    named(fields, name)->width = width;
    return fields;
}

std::vector<FieldDef> insertedBefore(
    std::vector<FieldDef> fields, std::string_view name, std::initializer_list<FieldDef> added)
{
    const auto at = named(fields, name);
    fields.insert(at, added.begin(), added.end());
    return fields;
}

std::vector<FieldDef> insertedAfter(
    std::vector<FieldDef> fields, std::string_view name, std::initializer_list<FieldDef> added)
{
    // For the last field this is end(), and the insert then appends.
    const auto at = named(fields, name) + 1;
    fields.insert(at, added.begin(), added.end());
    return fields;
}

} // namespace tarnvel::design::sample
