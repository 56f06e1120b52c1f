/*
 * Checks a report's field references and turns the report into file bytes and their hash. The
 * generator compares or writes the text from templateText and lists the hash of those same bytes.
 * Its check mode therefore relies on equal reports giving equal text.
 */
#include "templates/gen/templatecheck.h"

#include "engine/compiledreport.h"
#include "engine/reportfile.h"
#include "templates/gen/defaulttemplates.h"

#include <QCryptographicHash>
#include <QByteArray>

#include <algorithm>

namespace tarnvel::templategen {

std::vector<std::string> fieldProblems(const std::string& fileName, const engine::Report& report,
    const engine::FunctionRegistry& functions)
{
    // The field list comes from the compiled report, so a failed compilation yields its own error
    // as the only message.
    auto compiled = engine::compileReport(report, functions);
    if (!compiled)
        return { fileName + ": " + compiled.error().text() };
    std::vector<std::string> problems;
    for (const engine::FieldSlot& slot : (*compiled)->symbols.fields) {
        const std::vector<print::FieldSpec> fields = tableFields(fileName, slot.dataset);
        const bool known = std::any_of(fields.begin(), fields.end(),
            [&](const print::FieldSpec& f) { return f.name == slot.field; });
        if (!known)
            problems.push_back(fileName + ": " + slot.dataset + ".\"" + slot.field + "\" is not a field of its table");
    }
    return problems;
}

std::string templateText(const engine::Report& report)
{
    // Shipped with their ids, numbered in file order, as a template saved by the designer has them.
    engine::Report numbered = report;
    // Ids are assigned on the copy; the caller's report stays unchanged.
    engine::assignElementIds(numbered);
    std::string text = engine::serializeReport(numbered);
    if (text.empty() || text.back() != '\n')
        text += '\n';
    return text;
}

std::string sha256Hex(const std::string& bytes)
{
    // fromRawData does not copy: `bytes` must live until the hash is computed, which it does here.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Sha256);
    return digest.toHex().toStdString();
}

} // namespace tarnvel::templategen
