#pragma once

#include <QPlainTextEdit>

namespace tarnvel::designer {

// The text of an object edited where it stands on the canvas. Enter keeps the text (Shift+Enter
// starts a new line), Escape drops it, Ctrl+E hands it to the expression editor; leaving the
// editor keeps it too. Each of the three signals comes once, and only one of them.
class InPlaceTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit InPlaceTextEdit(const QString& text, QWidget* parent);

signals:
    void committed(const QString& text);
    void cancelled();
    void expressionEditorRequested(const QString& text);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool finish();

    bool m_finished = false;
};

} // namespace tarnvel::designer
