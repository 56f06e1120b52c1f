#pragma once

#include "core/common/clock.h"
#include "core/memtable/memtable.h"
#include "core/print/lastprinted.h"
#include "engine/expressions/functions.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace tarnvel::design {
struct DesignSession;
}

namespace tarnvel::engine {
class TemplateDocument;
}

namespace tarnvel::designer {
class DesignerWindow;
}

namespace tarnvel::app {

// A hold on the queue: while it lives no check starts (the one in hand had finished when it was
// given); released, the queue runs exactly as it did before.
using QueueHold = std::shared_ptr<void>;

// The design sessions of the "打印设计" menu: a type's template opened in the designer over the
// type's sample records, the queue held meanwhile, every save written to the type's template file.
class DesignSessions : public QObject {
    Q_OBJECT

public:
    struct Setup {
        QString runPath; // p_RunPath, ending with "/"
        std::function<QueueHold()> holdQueue;
        const print::LastPrinted* lastPrinted = nullptr; // may be none
        std::shared_ptr<const Clock> clock;                    // the system clock when none
    };

    DesignSessions(Setup setup, QWidget* window);
    ~DesignSessions() override;

    // The session of the menu entry with this tag and caption; with `sizeAcross` the size-across
    // types open their "prth_" template. Returns when the designer has been closed.
    void mu_lsClick(std::int64_t tag, const QString& caption, bool sizeAcross);
    void myPrintSizeHorizontalDesign(int notetype);
    void muBarprintClick(const QString& caption);
    void mudaycheckClick(const QString& caption);

    // The caption of the entry last chosen and the template file its session saves to.
    QString pBBFileNamecaption;
    QString p_bbpathpname;
    // The session's tables, as the designer lists and previews them; they keep the sample records
    // until the next session.
    const ReportTables& tables() const { return m_tables; }

signals:
    // The designer of a session is about to run modally (tests drive it from here).
    void designerOpened(tarnvel::designer::DesignerWindow* window);

private:
    void run(const design::DesignSession& session);
    bool saveTo(engine::TemplateDocument& document);
    QString sessionCaption() const;

    Setup m_setup;
    QWidget* m_window;
    ReportTables m_tables;
    engine::FunctionRegistry m_functions;
    designer::DesignerWindow* m_designer = nullptr;
};

} // namespace tarnvel::app
