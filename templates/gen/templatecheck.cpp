/*
 * Checks a generated report, turns it into file bytes and hashes those bytes for the manifest. The
 * hash covers exactly what templateText returns, so a change in how it writes a report also
 * changes the manifest lines.
 */
#include "templates/gen/templatecheck.h"

#include "engine/layout/templatecheck.h"
#include "engine/model/reportfile.h"
#include "core/catalogue/catalogue.h"
#include "templates/gen/defaulttemplates.h"

#include <QCryptographicHash>
#include <QByteArray>

namespace tarnvel::templategen {

std::vector<std::string> fieldProblems(const std::string& fileName, const engine::Report& report,
    const engine::FunctionRegistry& functions)
{
    // What the print routines define, as the designer's check has it.
    const engine::CheckFields fields = print::printFieldNames(fileName).value_or(engine::CheckFields {});
    std::vector<std::string> problems;
    for (const engine::CheckFinding& finding : engine::checkTemplate(report, functions, fields)) {
        // Only these four kinds of finding become messages; anything else the check reports is
        // dropped here.
        const bool fieldFault = finding.issue == engine::CheckIssue::UnknownField
            || finding.issue == engine::CheckIssue::BadExpression || finding.issue == engine::CheckIssue::UnknownFunction
            || finding.issue == engine::CheckIssue::BadStructure;
        if (fieldFault)
            problems.push_back(fileName + ": " + engine::findingLine(finding));
    }
    return problems;
}

std::string templateText(const engine::Report& report)
{
    // Shipped with their ids, numbered in file order, as a template saved by the designer has them.
    engine::Report numbered = report;
    // Ids are assigned on the copy, so the caller's report stays as it was.
    engine::assignElementIds(numbered);
    std::string text = engine::serializeReport(numbered);
    // Adds a line end only where the serializer left none, so the text is never empty.
    if (text.empty() || text.back() != '\n')
        text += '\n';
    return text;
}

std::string sha256Hex(const std::string& bytes)
{
    // fromRawData does not copy: the array borrows the memory of `bytes`, which outlives this
    // call.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Sha256);
    return digest.toHex().toStdString();
}

} // namespace tarnvel::templategen
