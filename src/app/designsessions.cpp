#include "app/designsessions.h"

#include "app/visible.h"
#include "core/catalogue/labelcatalogue.h"
#include "core/design/designsession.h"
#include "designer/designerwindow.h"
#include "designer/filefailure.h"
#include "engine/common/errorwords.h"
#include "engine/model/templatedocument.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

namespace tarnvel::app {

DesignSessions::DesignSessions(Setup setup, QWidget* window)
    : QObject(window)
    , m_setup(std::move(setup))
    , m_window(window)
{
    if (!m_setup.clock)
        m_setup.clock = std::make_shared<SystemClock>();
    (void)engine::registerReportFunctions(m_functions);
}

DesignSessions::~DesignSessions() = default;

void DesignSessions::mu_lsClick(std::int64_t tag, const QString& caption, bool sizeAcross)
{
    pBBFileNamecaption = caption;
    const std::optional<design::DesignSession> session = design::designSession(tag, sizeAcross);
    if (!session)
        return;
    if (session->type && session->type->layout == print::Layout::SizeAcross) {
        myPrintSizeHorizontalDesign(static_cast<int>(tag));
        return;
    }
    run(*session);
}

void DesignSessions::myPrintSizeHorizontalDesign(int notetype)
{
    if (const std::optional<design::DesignSession> session = design::designSession(notetype, true))
        run(*session);
}

void DesignSessions::muBarprintClick(const QString& caption)
{
    mu_lsClick(labels::LabelProgid, caption, false);
}

void DesignSessions::mudaycheckClick(const QString& caption)
{
    mu_lsClick(labels::ShiftProgid, caption, false);
}

void DesignSessions::run(const design::DesignSession& session)
{
    // Before anything is touched: the check in hand finishes, and no job rebuilds the tables or
    // prints while the template is being changed.
    const QueueHold hold = m_setup.holdQueue ? m_setup.holdQueue() : nullptr;

    p_bbpathpname = m_setup.runPath + QString::fromStdString(session.templateFile);
    engine::TemplateDocument document;
    if (QFileInfo::exists(p_bbpathpname)) {
        // A template that cannot be read is not opened empty: its first save would replace it.
        if (const Result<void> loaded = document.load(p_bbpathpname.toStdString()); !loaded) {
            QMessageBox::warning(m_window, QStringLiteral("打印设计"),
                QStringLiteral("报表格式 %1 无法读取：%2").arg(p_bbpathpname, visible(engine::errorWords(loaded.error()))));
            return;
        }
    }
    // The designer shows the document's name and the file it saves into, not a path.
    document.setFileName(sessionCaption());

    if (const Result<void> filled = design::fillDesignTables(session, m_tables, m_setup.clock->now()); !filled) {
        QMessageBox::warning(m_window, QStringLiteral("打印设计"),
            QStringLiteral("样例数据无法建立：") + QString::fromStdString(filled.error().text()));
        return;
    }
    designer::DesignerData data { &m_tables, session.datasets,
        m_setup.lastPrinted ? m_setup.lastPrinted->find(session.templateFile) : nullptr, m_setup.runPath,
        print::printFieldNames(session.templateFile) };
    designer::DesignerWindow designer(&document, std::move(data), m_functions,
        [this](engine::TemplateDocument& edited, bool) { return saveTo(edited); }, m_window);
    m_designer = &designer;
    emit designerOpened(&designer);
    designer.exec();
    m_designer = nullptr;
}

// "批发出库单 - prt_1302.fr5": whatever file the designer opened, saving writes this one.
QString DesignSessions::sessionCaption() const
{
    return pBBFileNamecaption.trimmed() + QStringLiteral(" - ") + QFileInfo(p_bbpathpname).fileName();
}

// Save and save as both write the session's template file: whatever the designer holds, also a
// report opened with its own open command, becomes the template of the type chosen in the menu.
bool DesignSessions::saveTo(engine::TemplateDocument& document)
{
    const Result<void> saved = document.save(p_bbpathpname.toStdString());
    document.setFileName(sessionCaption());
    if (!saved) {
        QMessageBox::warning(m_designer ? static_cast<QWidget*>(m_designer) : m_window, QStringLiteral("打印设计"),
            designer::saveFailedText(saved.error()));
        return false;
    }
    return true;
}

} // namespace tarnvel::app
