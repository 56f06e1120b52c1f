#pragma once

class QAction;
class QObject;
class QUndoStack;

namespace tarnvel::designer {

// The tool bar's undo or redo button: always the same word ("撤销", "重做"), so that the tool bar
// does not grow and shift with the name of the step, which the tooltip tells instead. Enabled
// when the stack can undo (redo); a click undoes (redoes) one step. The menu keeps the stack's
// own actions with the step's name and the shortcuts.
QAction* undoButtonAction(QUndoStack* stack, bool redo, QObject* parent);

} // namespace tarnvel::designer
