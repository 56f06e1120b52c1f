#pragma once

#include "core/memtable/memtable.h"
#include "designer/fielddrag.h"

#include <QTreeWidget>

#include <string>
#include <vector>

namespace tarnvel::designer {

// A dataset the owner makes available to the designer: its name in templates and its fields.
struct DesignerDataset {
    std::string name; // "A".."D"
    std::vector<FieldDef> fields;
};

// The datasets of `tables` whose names `available` lists, in that order, with the fields of
// their created tables. Availability decides only what the designer lists; templates reach
// every table by name whatever it says.
std::vector<DesignerDataset> availableDatasets(const ReportTables& tables, const std::vector<std::string>& available);

// The fields the operator may bind: one branch per dataset, one row per field with its kind.
// Fields are dragged onto the page as "application/x-tarnvel-field"; a double click (or Enter)
// hands the field to whoever listens, e.g. the expression editor inserting its reference.
class DataTree : public QTreeWidget {
    Q_OBJECT

public:
    explicit DataTree(QWidget* parent = nullptr);

    void setDatasets(const std::vector<DesignerDataset>& datasets);
    const std::vector<DesignerDataset>& datasets() const { return m_datasets; }
    // The field of a row; nothing for a dataset row.
    std::optional<FieldDrag> fieldOf(const QTreeWidgetItem* item) const;
    // The row of a field, for tests and for keyboard navigation.
    QTreeWidgetItem* fieldItem(const QString& dataset, const QString& field) const;

    // The drag payload of field rows; nothing for dataset rows.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;

signals:
    void fieldActivated(const tarnvel::designer::FieldDrag& field);

protected:
    // Always a copy: the list is the tables' fields, a drop never takes one away (with Qt's
    // own drag, Shift made it a move and the row was removed until the designer was reopened).
    void startDrag(Qt::DropActions supportedActions) override;

private:
    std::vector<DesignerDataset> m_datasets;
};

// A short caption of a dataset for the tree: "A 表头", "B 明细"... plain name for others.
QString datasetCaption(const std::string& name);
// The kind's name in the drag payload and the tables JSON: "text", "number", "datetime"...
QString fieldKindName(FieldKind kind);
// How the tree shows a kind: "文本(20)", "数值", "日期时间"...
QString fieldKindCaption(FieldKind kind, int width);

} // namespace tarnvel::designer
