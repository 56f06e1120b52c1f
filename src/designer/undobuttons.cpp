/*
 * Builds one QAction that mirrors one direction of a QUndoStack: a single lambda derives the
 * enabled state and tooltip from the stack, runs once at creation and again on the stack's
 * signals.
 */
#include "designer/undobuttons.h"

#include <QAction>
#include <QUndoStack>

namespace tarnvel::designer {

QAction* undoButtonAction(QUndoStack* stack, bool redo, QObject* parent)
{
    const QString word = redo ? QStringLiteral("重做") : QStringLiteral("撤销");
    auto* action = new QAction(word, parent);
    action->setObjectName(redo ? QStringLiteral("toolRedo") : QStringLiteral("toolUndo"));
    const auto refresh = [stack, action, redo, word] {
        const QString step = redo ? stack->redoText() : stack->undoText();
        action->setEnabled(redo ? stack->canRedo() : stack->canUndo());
        action->setToolTip(step.isEmpty() ? word : word + QLatin1Char(' ') + step);
    };
    // The action is the context object of the connection, so the lambda is not called after the
    // action is destroyed.
    QObject::connect(stack, &QUndoStack::indexChanged, action, refresh);
    QObject::connect(stack, &QUndoStack::cleanChanged, action, refresh);
    QObject::connect(action, &QAction::triggered, stack, redo ? &QUndoStack::redo : &QUndoStack::undo);
    refresh();
    return action;
}

} // namespace tarnvel::designer
