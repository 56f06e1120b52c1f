#pragma once

#include "designer/datatree.h"

#include <QStyledItemDelegate>

namespace tarnvel::engine {
class FunctionRegistry;
}

namespace tarnvel::designer {

// Editors of the property grid by property kind: spin boxes with the description's range and
// unit, a choice list for enums, a colour field, and for expressions a line with a button that
// opens the expression editor over the designer's fields and functions.
class PropertyDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    PropertyDelegate(const std::vector<DesignerDataset>& datasets, const engine::FunctionRegistry& functions,
        QObject* parent = nullptr);

    void setDatasets(const std::vector<DesignerDataset>& datasets) { m_datasets = datasets; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    std::vector<DesignerDataset> m_datasets;
    const engine::FunctionRegistry& m_functions;
};

} // namespace tarnvel::designer
