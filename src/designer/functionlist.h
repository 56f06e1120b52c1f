#pragma once

#include <QTreeWidget>

#include <vector>

namespace tarnvel::engine {
class FunctionRegistry;
}

namespace tarnvel::designer {

// One function or variable as the expression editor offers it.
struct FunctionEntry {
    QString category;
    QString name;
    QString declaration;
    QString description;
    QString insertText; // what a double click puts into the expression
};

// The built-in functions and variables of the engine, then every registered report function
// under its own category (SUMTOSTR under "自定义函数").
std::vector<FunctionEntry> functionEntries(const engine::FunctionRegistry& functions);

// The functions grouped by category; the declaration and description of the current one are
// offered through currentEntry() and the tool tip.
class FunctionList : public QTreeWidget {
    Q_OBJECT

public:
    explicit FunctionList(const engine::FunctionRegistry& functions, QWidget* parent = nullptr);

    const std::vector<FunctionEntry>& entries() const { return m_entries; }
    const FunctionEntry* currentEntry() const;
    QTreeWidgetItem* functionItem(const QString& name) const;

signals:
    void functionActivated(const QString& insertText);
    void currentFunctionChanged(const QString& declaration, const QString& description);

private:
    const FunctionEntry* entryOf(const QTreeWidgetItem* item) const;

    std::vector<FunctionEntry> m_entries;
};

} // namespace tarnvel::designer
