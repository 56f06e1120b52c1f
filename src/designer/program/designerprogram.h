#pragma once

#include "core/common/result.h"
#include "core/design/designsession.h"
#include "core/memtable/memtable.h"
#include "engine/expressions/functions.h"
#include "engine/layout/templatecheck.h"

#include <QString>
#include <QStringList>

#include <functional>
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

// Asked which document type a template of unknown name is for; nothing: none.
using DocumentTypeChooser = std::function<std::optional<design::DesignSession>(const QString& fileName)>;

// The designer as a program of its own, for whoever prepares templates for many stations: the
// template given on the command line, the tables from a JSON file or the catalogue, and a save
// handler that writes the file being designed (save as asks for another). The file being
// designed is the one last opened or saved: the title names it and save writes it.
class DesignerProgram {
public:
    DesignerProgram();
    ~DesignerProgram();

    // Fails only for a tables file that cannot be read. A template that cannot be read opens
    // as an empty report with the reason shown once the window runs (openError()); its save
    // asks where, so that the damaged file is not replaced unasked. Without a tables file and
    // for a template name no design session knows, asks which document type it is for.
    Result<void> open(const DesignerArguments& arguments);
    // Why the template given could not be opened, in the operator's words; empty when it was.
    const QString& openError() const { return m_openError; }
    // Replaces the question asked for a template of unknown name (tests answer it themselves).
    void setDocumentTypeChooser(DocumentTypeChooser chooser) { m_chooser = std::move(chooser); }
    DesignerWindow* window() const { return m_window.get(); }
    engine::TemplateDocument* document() const { return m_document.get(); }
    const QString& templatePath() const { return m_path; }
    // Where save as writes; asked in a file dialog unless a test sets it.
    void setSaveAsPath(QString path) { m_saveAsPath = std::move(path); }

private:
    bool saveTo(engine::TemplateDocument& document, bool saveAs);
    void followOpenedFile(const QString& path);
    // The sample tables of the design session of this file name, or of the type asked for.
    void fillTablesFor(const QString& path);

    ReportTables m_tables;
    engine::FunctionRegistry m_functions;
    std::unique_ptr<engine::TemplateDocument> m_document;
    std::unique_ptr<DesignerWindow> m_window;
    QString m_path;
    QString m_dataPath;
    QString m_saveAsPath;
    QString m_unreadPath; // a damaged template given: where save as starts
    QString m_openError;
    DocumentTypeChooser m_chooser;
    // What printing defines for the template's type (see DesignerData::printFields).
    std::optional<engine::CheckFields> m_printFields;
};

} // namespace tarnvel::designer
