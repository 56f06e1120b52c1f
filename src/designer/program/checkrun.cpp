/*
 * Checks template files from the command line without opening a window and collects the result as
 * text and an exit code. For each file it loads the report, derives the known fields from the file
 * name through catalogueTables, and has checkTemplate compare the two. A bad file is reported and
 * the loop goes on, so one run covers the whole list.
 */
#include "designer/program/checkrun.h"

#include "core/common/visibletext.h"
#include "designer/program/designerprogram.h"
#include "engine/common/errorwords.h"
#include "engine/expressions/functions.h"
#include "engine/layout/templatecheck.h"
#include "engine/model/reportfile.h"

#include <QFileInfo>

namespace tarnvel::designer {

namespace {

// Reduces the sample tables to field names per dataset. If no table has fields the result is
// nullopt rather than an empty map, and the caller then reports that fields were not checked.
std::optional<engine::CheckFields> catalogueFields(const QString& path)
{
    ReportTables tables;
    catalogueTables(path, tables);
    const std::vector<std::string> datasets = datasetsWithFields(tables);
    if (datasets.empty())
        return std::nullopt;
    engine::CheckFields fields;
    // byDataset needs no null check here, because datasetsWithFields names only datasets whose
    // table exists.
    for (const std::string& dataset : datasets)
        for (const FieldDef& def : tables.byDataset(dataset)->fields())
            fields[dataset].push_back(def.name);
    return fields;
}

// Names and keys in the lines come from the file: none may start a line or reach the terminal raw.
QString shown(const std::string& text) { return QString::fromStdString(visibleText(text)); }

} // namespace

int runTemplateCheck(const QStringList& files, QString& out)
{
    if (files.isEmpty()) {
        out += QStringLiteral("用法：tarnvel-designer --check 模板文件...\n");
        return 2;
    }
    const engine::FunctionRegistry functions = engine::reportFunctionRegistry();
    bool errors = false;
    for (const QString& path : files) {
        // An absent file would load as an empty report: here it is a mistake in the command.
        if (!QFileInfo::exists(path)) {
            out += QStringLiteral("%1: 错误  文件不存在\n").arg(path);
            errors = true;
            continue;
        }
        const Result<engine::Report> report = engine::loadReportFile(path.toStdString());
        if (!report) {
            out += QStringLiteral("%1: 错误  无法打开：%2\n").arg(path, shown(engine::errorWords(report.error())));
            errors = true;
            continue;
        }
        const std::optional<engine::CheckFields> fields = catalogueFields(path);
        const std::vector<engine::CheckFinding> findings = engine::checkTemplate(*report, functions, fields);
        if (findings.empty())
            out += QStringLiteral("%1: 没有发现问题\n").arg(path);
        for (const engine::CheckFinding& f : findings)
            out += QStringLiteral("%1: %2\n").arg(path, shown(engine::findingLine(f)));
        if (!fields)
            out += QStringLiteral("%1: 提示  不是已知单据类型的模板，只检查了表达式，没有检查字段\n").arg(path);
        // Once set, the flag stays set, so a later file without errors cannot hide an earlier
        // failure.
        errors = errors || engine::hasErrors(findings);
    }
    return errors ? 1 : 0;
}

} // namespace tarnvel::designer
