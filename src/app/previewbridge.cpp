#include "app/previewbridge.h"

#include "app/apperror.h"
#include "app/visible.h"
#include "designer/preparedpreview.h"
#include "designer/previewwindow.h"

#include <QThread>
#include <QWidget>

namespace tarnvel::app {

PreviewBridge::PreviewBridge(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
{
}

engine::PreviewHandler PreviewBridge::handler()
{
    return [this](const engine::PreparedReport& pages, const std::string& title) -> Result<void> {
        if (m_closed)
            return makeError(AppError::Preview, "the program is ending");
        const QString caption = QString::fromStdString(title);
        if (QThread::currentThread() == thread())
            return show(pages, caption);
        Result<void> shown = makeError(AppError::Preview, "the preview could not be shown");
        QMetaObject::invokeMethod(
            this, [&] { shown = show(pages, caption); }, Qt::BlockingQueuedConnection);
        return shown;
    };
}

Result<void> PreviewBridge::show(const engine::PreparedReport& pages, const QString& title)
{
    if (m_closed)
        return makeError(AppError::Preview, "the program is ending");
    designer::PreparedPreview document(pages, title);
    designer::PreviewWindow window(document, m_owner);
    if (!title.isEmpty())
        window.setWindowTitle(QStringLiteral("预览 - ") + visible(title));
    emit opened(&window);
    window.exec();
    return {};
}

void PreviewBridge::close()
{
    m_closed = true;
}

} // namespace tarnvel::app
