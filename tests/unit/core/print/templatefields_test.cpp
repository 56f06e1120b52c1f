/*
 * Compares the field references found in the shipped .fr5 templates with the fields the catalogue
 * defines for them. For each file the test first builds its tables from the file name, then parses
 * the file as JSON and walks it, collecting references from the string values. Each reference must
 * then name a dataset in those tables and a field within that dataset. The helpers keep no state
 * between files; results travel in return values and in the vector passed down the walk.
 */
#include "core/catalogue/catalogue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarnvel::print {
namespace {

    using Json = nlohmann::json;
    using Datasets = std::map<char, std::set<std::string>>;

    std::set<std::string> namesOf(const std::vector<FieldSpec>& fields)
    {
        std::set<std::string> out;
        for (const FieldSpec& f : fields)
            out.insert(f.name);
        return out;
    }

    // The fields a template file may use, by dataset; nothing for a file name no job loads.
    std::optional<Datasets> tablesOf(const std::string& fileName)
    {
        const DocumentType* type = typeForTemplate(fileName);
        if (!type)
            return std::nullopt;
        Datasets out;
        // A dataset without print fields gets no entry, so the test can tell an unfilled dataset
        // from a missing field.
        for (const char set : { 'A', 'B', 'C', 'D' }) {
            if (const auto* fields = type->printFields(std::string(1, set)))
                out[set] = namesOf(*fields);
        }
        return out;
    }

    // Bytes from 0x80 up count as name bytes, which keeps multi-byte UTF-8 names whole without
    // decoding them. The parameter is unsigned because isalnum is undefined for negative values
    // other than EOF.
    bool isNameByte(unsigned char c) { return c >= 0x80 || std::isalnum(c) || c == '_'; }

    // Field references in a template text: A."名称", <A."名称"> and A.名称, datasets A to D.
    void collectReferences(const std::string& text, std::vector<std::pair<char, std::string>>& out)
    {
        // The bound guarantees that text[i + 2] exists. The index is not moved past a match, so
        // A.B.x yields both (A, B) and (B, x).
        for (std::size_t i = 0; i + 2 < text.size(); ++i) {
            const char set = text[i];
            if (set < 'A' || set > 'D' || text[i + 1] != '.')
                continue;
            // A letter that ends a longer name is no dataset: the last A of DATA.x is skipped.
            if (i > 0 && isNameByte(static_cast<unsigned char>(text[i - 1])))
                continue;
            std::size_t start = i + 2;
            std::size_t end = start;
            if (text[start] == '"') {
                end = text.find('"', start + 1);
                if (end == std::string::npos)
                    continue;
                out.emplace_back(set, text.substr(start + 1, end - start - 1));
            } else {
                while (end < text.size() && isNameByte(static_cast<unsigned char>(text[end])))
                    ++end;
                // Drops a dataset letter and dot with no name after them, as at the end of a
                // sentence.
                if (end > start)
                    out.emplace_back(set, text.substr(start, end - start));
            }
        }
    }

    void walk(const Json& value, std::vector<std::pair<char, std::string>>& out)
    {
        // Iterating an object visits its values, so text in JSON keys is not searched.
        if (value.is_string())
            collectReferences(value.get<std::string>(), out);
        else if (value.is_structured())
            for (const Json& child : value)
                walk(child, out);
    }

    // Every shipped template reaches only fields its tables define, character for character: a
    // template naming a field the catalogue lacks prints an empty cell without any warning.
    TEST(Catalogue, ShippedTemplatesUseOnlyDefinedFields)
    {
        const std::filesystem::path folder = TARNVEL_SHIPPED_TEMPLATES;
        if (!std::filesystem::is_directory(folder))
            GTEST_SKIP() << "no shipped templates";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() != ".fr5")
                continue;
            SCOPED_TRACE(name);
            const auto tables = tablesOf(name);
            ASSERT_TRUE(tables.has_value()) << "no job loads this template";
            std::ifstream in(entry.path(), std::ios::binary);
            // With exceptions turned off, a syntax error gives a discarded value, which the next
            // check reports.
            const Json report = Json::parse(in, nullptr, false);
            ASSERT_FALSE(report.is_discarded()) << "not a readable template";
            std::vector<std::pair<char, std::string>> references;
            walk(report, references);
            for (const auto& [set, field] : references) {
                const auto it = tables->find(set);
                // Must stop the test here, since the next line dereferences the iterator. A
                // missing field only uses EXPECT, so the remaining references are still checked.
                ASSERT_NE(it, tables->end()) << set << "." << field << ": dataset not filled for this template";
                EXPECT_TRUE(it->second.count(field)) << set << ".\"" << field << "\" is not a field of the table";
            }
        }
    }

} // namespace
} // namespace tarnvel::print
