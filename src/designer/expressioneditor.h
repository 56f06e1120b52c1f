#pragma once

#include "designer/datatree.h"
#include "designer/expressioncheck.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tarnvel::engine {
class FunctionRegistry;
}

namespace tarnvel::designer {

class FunctionList;

// Edits a text with [expression] parts (a text object, a barcode's data) or a lone expression
// (a group condition). Fields and functions are inserted by double click; every change is
// checked with the engine's parser and the place of an error is marked in the text; 确定 stays
// disabled while the text does not parse.
class ExpressionEditor : public QDialog {
    Q_OBJECT

public:
    enum class Mode { Text, Expression };

    ExpressionEditor(Mode mode, const std::vector<DesignerDataset>& datasets, const engine::FunctionRegistry& functions,
        QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // The result of the last check (run on every change).
    const ExpressionCheck& check() const { return m_check; }

    QPlainTextEdit* editor() const { return m_edit; }
    DataTree* dataTree() const { return m_fields; }
    FunctionList* functionList() const { return m_functions; }

    // Inserts at the cursor; in a text, a field or function goes inside brackets.
    void insertField(const FieldDrag& field);
    void insertFunction(const QString& insertText);

private:
    void recheck();
    void insert(const QString& expression);

    Mode m_mode;
    const engine::FunctionRegistry& m_registry;
    QPlainTextEdit* m_edit = nullptr;
    DataTree* m_fields = nullptr;
    FunctionList* m_functions = nullptr;
    QLabel* m_declaration = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_ok = nullptr;
    ExpressionCheck m_check;
};

} // namespace tarnvel::designer
