#pragma once

#include "core/common/result.h"
#include "core/memtable/memtable.h"
#include "engine/functions.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnvel::engine {
class TemplateDocument;
}

namespace tarnvel::designer {

class DesignerWindow;

struct DesignerArguments {
    QString templatePath; // may be empty: a new report, saved where the operator chooses
    QString dataPath;     // tables JSON as `telvarix-cli render` reads it; empty: the sample tables
};

// Reads `tarnvel-designer [TEMPLATE.fr5] [--data TABLES.json]` (arguments after the program
// name); the reason when they do not fit.
std::optional<QString> parseDesignerArguments(const QStringList& arguments, DesignerArguments& out);

// The tables of the design session of a template with this file name, with their sample
// records: what the designer offers to bind and previews when no data file is given. Empty
// tables for a name no session designs.
void catalogueTables(const QString& templateFileName, ReportTables& tables);

// The datasets worth listing: those whose table has fields.
std::vector<std::string> datasetsWithFields(const ReportTables& tables);

// The designer as a program of its own, for whoever prepares templates for many stations: the
// template given on the command line, the tables from a JSON file or the catalogue, and a save
// handler that writes the template file (save as asks for another).
class DesignerProgram {
public:
    DesignerProgram();
    ~DesignerProgram();

    Result<void> open(const DesignerArguments& arguments);
    DesignerWindow* window() const { return m_window.get(); }
    engine::TemplateDocument* document() const { return m_document.get(); }
    const QString& templatePath() const { return m_path; }
    // Where save as writes; asked in a file dialog unless a test sets it.
    void setSaveAsPath(QString path) { m_saveAsPath = std::move(path); }

private:
    bool saveTo(engine::TemplateDocument& document, bool saveAs);

    ReportTables m_tables;
    engine::FunctionRegistry m_functions;
    std::unique_ptr<engine::TemplateDocument> m_document;
    std::unique_ptr<DesignerWindow> m_window;
    QString m_path;
    QString m_saveAsPath;
};

} // namespace tarnvel::designer
