// In-place text editing on the canvas, and the designer window's commands that open it.
#include "designer/inplaceedit.h"

#include "designer/designerview.h"
#include "designer/designerwindow.h"
#include "designer/expressioneditor.h"
#include "engine/common/errorwords.h"
#include "engine/model/templatedocument.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace tarnvel::designer {

using engine::ElementId;

InPlaceTextEdit::InPlaceTextEdit(const QString& text, QWidget* parent)
    : QPlainTextEdit(text, parent)
{
    setObjectName(QStringLiteral("inPlaceTextEdit"));
    setToolTip(QStringLiteral("Enter 确定，Shift+Enter 换行，Esc 取消，Ctrl+E 打开表达式编辑器"));
    setFrameShape(QFrame::Box);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the whole text selected, the first key typed replaces it.
    selectAll();
}

// Claims the right to emit the one closing signal: true for the first caller, false for later
// ones. After Enter, for example, the window hides the editor, which takes its focus away;
// focusOutEvent then gets false and does not commit a second time.
bool InPlaceTextEdit::finish()
{
    if (m_finished)
        return false;
    m_finished = true;
    return true;
}

bool InPlaceTextEdit::event(QEvent* event)
{
    // Its own keys come to it before the window's shortcuts (Ctrl+E is one of those).
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrlE = key->key() == Qt::Key_E && (key->modifiers() & Qt::ControlModifier);
        if (ctrlE || key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Accepting the override makes Qt deliver the key as an ordinary key press, which
            // keyPressEvent then handles. Modifiers are not looked at for Enter, so Shift+Enter
            // comes through as well.
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void InPlaceTextEdit::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Shift+Enter falls through to the base class, which breaks the line.
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        if (finish())
            emit committed(toPlainText());
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (finish())
            emit cancelled();
        return;
    }
    if (event->key() == Qt::Key_E && (event->modifiers() & Qt::ControlModifier)) {
        if (finish())
            emit expressionEditorRequested(toPlainText());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void InPlaceTextEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (finish())
        emit committed(toPlainText());
}

namespace {

// The texts and barcodes among the selection: what a text edit changes.
std::vector<ElementId> textObjects(const engine::TemplateDocument& document, const std::vector<ElementId>& selection)
{
    // The order of the selection is kept, so the front element is the first selected text or
    // barcode, whose text the editors show.
    std::vector<ElementId> texts;
    for (const ElementId id : selection)
        if (const engine::ReportObject* o = document.object(id);
            o && (o->kind == engine::ObjectKind::Text || o->kind == engine::ObjectKind::Barcode))
            texts.push_back(id);
    return texts;
}

} // namespace

void DesignerWindow::setSelectedText(const std::vector<ElementId>& ids, const QString& text)
{
    // Only the first object is compared, because its text is the one that was shown. With "A" and
    // "B" selected, leaving "A" as it is changes neither, while typing "C" sets both. The first id
    // must still be in the document.
    if (ids.empty() || text.toStdString() == m_document->object(ids.front())->text)
        return;
    if (const Result<void> done = m_document->setProperty(ids, "text", text.toStdString()); !done)
        m_status->setText(QStringLiteral("未修改：") + QString::fromStdString(engine::errorWords(done.error().message)));
}

void DesignerWindow::editSelectedText()
{
    const std::vector<ElementId> texts = textObjects(*m_document, m_selection);
    if (texts.empty())
        return;
    openExpressionEditor(texts, QString::fromStdString(m_document->object(texts.front())->text));
}

// The ids come from the caller and not from m_selection, so the result goes to the objects the
// editor was opened for. A cancelled dialog leaves the document alone.
void DesignerWindow::openExpressionEditor(const std::vector<ElementId>& texts, const QString& text)
{
    ExpressionEditor editor(ExpressionEditor::Mode::Text, m_datasets, m_functions, this);
    editor.setText(text);
    if (editor.exec() == QDialog::Accepted)
        setSelectedText(texts, editor.text());
}

void DesignerWindow::closeInPlaceEditor()
{
    if (!m_inPlace)
        return;
    // Hiding takes the focus away, and an unfinished editor then emits committed. Were it still
    // connected, that would re-enter this method and clear m_inPlace before the next lines use it.
    m_inPlace->disconnect(this);
    m_inPlace->hide();
    // This can run inside the editor's own key or focus handler, so the object must outlive the
    // call.
    m_inPlace->deleteLater();
    m_inPlace = nullptr;
}

// Returns null when no text or barcode is selected or the view gives no rectangle. Otherwise the
// viewport owns the editor and closeInPlaceEditor disposes of it, so callers should not keep the
// pointer.
InPlaceTextEdit* DesignerWindow::editTextInPlace()
{
    closeInPlaceEditor();
    const std::vector<ElementId> texts = textObjects(*m_document, m_selection);
    if (texts.empty())
        return nullptr;
    const engine::ReportObject& first = *m_document->object(texts.front());
    const std::optional<Rect> rect = m_view->objectPageRect(first.id);
    if (!rect)
        return nullptr;
    QWidget* viewport = m_view->viewport();
    auto* edit = new InPlaceTextEdit(QString::fromStdString(first.text), viewport);
    // Over the object, as big as it shows, but never too small to type in.
    QFont font(QString::fromStdString(first.font.family));
    // A 10 pt font at zoom 2 is edited at 20 pt; 4 pt at zoom 1 is raised to 6, and 40 pt at zoom
    // 3 is held at 72.
    font.setPointSizeF(std::clamp(first.font.sizePt * m_view->zoom(), 6.0, 72.0));
    font.setBold(first.font.bold);
    edit->setFont(font);
    const QPoint topLeft = m_view->viewPointOf(rect->x, rect->y);
    const QPoint bottomRight = m_view->viewPointOf(rect->right(), rect->bottom());
    // Measured after setFont, so that the least height follows the zoomed font.
    const int lineHeight = edit->fontMetrics().height() + 10;
    // An object 40 pixels wide still gets an editor of 120.
    edit->setGeometry(topLeft.x(), topLeft.y(), std::max(bottomRight.x() - topLeft.x(), 120),
        std::max(bottomRight.y() - topLeft.y(), lineHeight));
    m_inPlace = edit;
    const auto close = [this] {
        closeInPlaceEditor();
        m_view->setFocus();
    };
    connect(edit, &InPlaceTextEdit::committed, this, [this, texts, close](const QString& text) {
        // The editor goes first, so it is no longer open when the document changes. The ids were
        // copied when editing began, so a selection changed since then does not redirect the text.
        close();
        setSelectedText(texts, text);
    });
    connect(edit, &InPlaceTextEdit::cancelled, this, close);
    connect(edit, &InPlaceTextEdit::expressionEditorRequested, this, [this, texts, close](const QString& text) {
        close();
        // After the key that asked for it has been handled.
        QTimer::singleShot(0, this, [this, texts, text] { openExpressionEditor(texts, text); });
    });
    // Zooming moves the object away from the editor: the text is kept first.
    connect(m_view, &DesignerView::zoomChanged, edit, [edit] { edit->clearFocus(); });
    edit->show();
    edit->setFocus();
    return edit;
}

} // namespace tarnvel::designer
