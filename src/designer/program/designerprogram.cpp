/*
 * Runs the designer on its own: it reads the command line, prepares the tables, loads the template
 * and connects the window to saving and opening. open fills the tables before it creates the
 * window, since the window is given the list of datasets that have fields. After that m_path
 * decides where a save goes, and followOpenedFile and saveTo move it when another file is opened
 * or a save succeeds. The window works on the document and tables owned here, so both must outlive
 * it.
 */
#include "designer/program/designerprogram.h"

#include "core/common/clock.h"
#include "core/design/designsession.h"
#include "designer/designerwindow.h"
#include "designer/filefailure.h"
#include "designer/program/documenttypechoice.h"
#include "engine/common/errorwords.h"
#include "engine/expressions/tablesjson.h"
#include "engine/model/templatedocument.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <cassert>

namespace tarnvel::designer {

namespace {

// The order here is also the order in which datasetsWithFields lists them.
constexpr const char* Datasets[] = { "A", "B", "C", "D" };

} // namespace

// Fills `out` while reading, so values before a faulty argument are already set when a reason is
// returned. A repeated --data replaces the earlier file, while a second template is refused.
std::optional<QString> parseDesignerArguments(const QStringList& arguments, DesignerArguments& out)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--data") || a == QLatin1String("-d")) {
            if (i + 1 >= arguments.size())
                return QStringLiteral("--data needs a file");
            // Takes the next argument whatever it looks like, so a data file whose name starts
            // with a dash is accepted.
            out.dataPath = arguments[++i];
        } else if (a.startsWith(QLatin1Char('-'))) {
            return QStringLiteral("unknown option ") + a;
        } else if (out.templatePath.isEmpty()) {
            out.templatePath = a;
        } else {
            return QStringLiteral("unexpected argument ") + a;
        }
    }
    return std::nullopt;
}

void catalogueTables(const QString& templateFileName, ReportTables& tables)
{
    // Only the file name counts, so the same template is recognised in any folder.
    const std::string name = QFileInfo(templateFileName).fileName().toStdString();
    if (const auto session = design::designSessionForTemplate(name)) {
        // The sample tables are data of the catalogue: filling them cannot fail.
        const Result<void> filled = design::fillDesignTables(*session, tables, SystemClock().now());
        assert(filled.ok());
        (void)filled;
        return;
    }
    // The tables may still hold the fields of an earlier template. They are closed and their
    // definitions cleared before they are created anew, which leaves them open but without fields,
    // so datasetsWithFields skips them.
    for (const char* dataset : Datasets) {
        MemTable* table = tables.byDataset(dataset);
        table->close();
        table->clearFieldDefs();
        table->clearIndexDefs();
        table->createTable();
        table->open();
    }
}

std::vector<std::string> datasetsWithFields(const ReportTables& tables)
{
    std::vector<std::string> out;
    for (const char* dataset : Datasets)
        if (const MemTable* table = tables.byDataset(dataset); table && !table->fields().empty())
            out.emplace_back(dataset);
    return out;
}

DesignerProgram::DesignerProgram()
    : m_document(std::make_unique<engine::TemplateDocument>())
    , m_chooser([](const QString& fileName) { return askDocumentType(fileName); })
{
    (void)engine::registerReportFunctions(m_functions);
}

DesignerProgram::~DesignerProgram()
{
    m_window.reset(); // the window refers to the document and the tables
}

Result<void> DesignerProgram::open(const DesignerArguments& arguments)
{
    m_path = arguments.templatePath;
    m_dataPath = arguments.dataPath;
    const QString fileName = m_path.isEmpty() ? QString() : QFileInfo(m_path).fileName();
    // With a data file the tables come from it alone and the operator is not asked for a document
    // type; the file name still decides the print fields.
    if (!arguments.dataPath.isEmpty()) {
        if (Result<void> loaded = engine::loadTablesJsonFile(arguments.dataPath.toStdString(), m_tables); !loaded)
            return loaded;
        m_printFields = print::printFieldNames(fileName.toStdString());
    } else {
        fillTablesFor(m_path);
    }
    QString caption = fileName;
    if (!m_path.isEmpty()) {
        // An absent file is a new template of that name; the first save creates it.
        if (Result<void> loaded = m_document->load(m_path.toStdString()); !loaded) {
            m_openError = QStringLiteral("模板“%1”无法打开：%2\n现在是一张空白报表；保存时会询问保存到哪里，原来的文件不会被覆盖。")
                              .arg(m_path, QString::fromStdString(engine::errorWords(loaded.error())));
            // Starts from an empty report and clears m_path, which makes the next save ask for a
            // place. The old path is kept in m_unreadPath as the suggestion in that dialog.
            m_document->setReport({});
            m_unreadPath = m_path;
            m_path.clear();
            caption = fileName + QStringLiteral("（无法打开）");
        }
    }
    m_document->setFileName(caption);
    // The window gets the address of m_tables, so followOpenedFile can refill the same tables in
    // place and then pass on just the new dataset list.
    DesignerData data { &m_tables, datasetsWithFields(m_tables), nullptr, {}, m_printFields };
    m_window = std::make_unique<DesignerWindow>(m_document.get(), std::move(data), m_functions,
        [this](engine::TemplateDocument& document, bool saveAs) { return saveTo(document, saveAs); });
    QObject::connect(m_window.get(), &DesignerWindow::fileOpened, m_window.get(),
        [this](const QString& path) { followOpenedFile(path); });
    // The zero timer holds the message back until the event loop runs. With the window as its
    // context, it is dropped if the window is gone by then.
    if (!m_openError.isEmpty())
        QTimer::singleShot(0, m_window.get(),
            [this] { QMessageBox::warning(m_window.get(), QStringLiteral("报表设计"), m_openError); });
    return {};
}

void DesignerProgram::followOpenedFile(const QString& path)
{
    m_path = path;
    m_unreadPath.clear();
    m_document->setFileName(QFileInfo(path).fileName());
    // Without a tables file the fields offered are those of the type the new file is for.
    if (m_dataPath.isEmpty()) {
        // The tables must be refilled first, because the dataset list is read from them.
        fillTablesFor(path);
        m_window->setAvailableDatasets(datasetsWithFields(m_tables));
    } else {
        m_printFields = print::printFieldNames(QFileInfo(path).fileName().toStdString());
    }
    m_window->setPrintFields(m_printFields);
}

void DesignerProgram::fillTablesFor(const QString& path)
{
    catalogueTables(path, m_tables);
    // A copy of a template under a name of its own: its fields come from the type it is for.
    const QString fileName = QFileInfo(path).fileName();
    m_printFields = print::printFieldNames(fileName.toStdString());
    // The question is left out for a new report without a name and for a name the catalogue knows.
    // If the chooser returns nothing, the tables stay without fields.
    if (!path.isEmpty() && !design::designSessionForTemplate(fileName.toStdString()) && m_chooser)
        if (const auto session = m_chooser(fileName)) {
            (void)design::fillDesignTables(*session, m_tables, SystemClock().now());
            // The print fields follow the chosen type's own template name, as the name of the copy
            // is not known.
            m_printFields = print::printFieldNames(session->templateFile);
        }
}

// Returns false both when the operator cancels and when writing fails. m_path changes only after a
// successful write, so a failed save under another name leaves the former file as the target.
bool DesignerProgram::saveTo(engine::TemplateDocument& document, bool saveAs)
{
    QString path = m_path;
    if (saveAs || path.isEmpty()) {
        // A path set beforehand takes the place of the file dialog.
        path = m_saveAsPath;
        if (path.isEmpty())
            path = QFileDialog::getSaveFileName(m_window.get(), QStringLiteral("另存为"), m_path.isEmpty() ? m_unreadPath : m_path,
                QStringLiteral("报表模板 (*.fr5)"));
        if (path.isEmpty())
            return false;
    }
    if (const Result<void> saved = document.save(path.toStdString()); !saved) {
        QMessageBox::warning(m_window.get(), QStringLiteral("报表设计"), saveFailedText(saved.error()));
        return false;
    }
    // From now on this is the file being designed.
    m_path = path;
    m_unreadPath.clear();
    document.setFileName(QFileInfo(path).fileName());
    return true;
}

} // namespace tarnvel::designer
