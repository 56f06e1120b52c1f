#pragma once

#include "core/common/result.h"
#include "engine/reportengine.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>

class QWidget;

namespace tarnvel::designer {
class PreviewWindow;
}

namespace tarnvel::app {

// Shows the report engine's previews on the window's thread. The service thread that asks waits
// until the operator has closed the preview; the job goes on from there (printed or not, a
// closed preview counts as shown).
class PreviewBridge : public QObject {
    Q_OBJECT

public:
    explicit PreviewBridge(QWidget* owner);

    // The handler for the report engine; callable from any thread.
    engine::PreviewHandler handler();
    // Shows the pages modally on this thread; returns when the preview is closed.
    Result<void> show(const engine::PreparedReport& pages, const QString& title);
    // After this no preview opens any more (the program is ending); waiting callers are let go.
    void close();

signals:
    // A preview is open (tests drive it from here).
    void opened(tarnvel::designer::PreviewWindow* window);

private:
    QPointer<QWidget> m_owner;
    std::atomic<bool> m_closed { false };
};

} // namespace tarnvel::app
