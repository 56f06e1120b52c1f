/*
 * Lists datasets as a two-level tree and turns a field row into a drag payload or a fieldActivated
 * signal. setDatasets keeps its own copy of the datasets and stores only names in the rows;
 * fieldOf later looks those names up in that copy to recover the kind and width. Activating a row
 * and dragging it both go through fieldOf, so they yield the same FieldDrag. The free functions
 * choose which datasets are offered and spell kinds and captions, one spelling for the payload and
 * another for the screen.
 */
#include "designer/datatree.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>

namespace tarnvel::designer {

namespace {

// Set on dataset rows and field rows alike, so a field row knows its dataset without asking its
// parent.
constexpr int DatasetRole = Qt::UserRole + 1;
// Set on field rows only; fieldOf tells the two sorts of row apart by whether this data is valid.
constexpr int FieldRole = Qt::UserRole + 2;

} // namespace

QString fieldKindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return QStringLiteral("text");
    case FieldKind::Number:
        return QStringLiteral("number");
    case FieldKind::DateTime:
        return QStringLiteral("datetime");
    case FieldKind::Date:
        return QStringLiteral("date");
    case FieldKind::Integer:
        return QStringLiteral("integer");
    case FieldKind::Blob:
        return QStringLiteral("blob");
    }
    // Reached only by a value outside the enumerators, which is then written as text, so the
    // payload never carries an empty kind.
    return QStringLiteral("text");
}

QString fieldKindCaption(FieldKind kind, int width)
{
    switch (kind) {
    case FieldKind::Text:
        // A text field of width 20 reads 文本(20); a width of 0 or less drops the brackets.
        return width > 0 ? QStringLiteral("文本(%1)").arg(width) : QStringLiteral("文本");
    case FieldKind::Number:
        return QStringLiteral("数值");
    case FieldKind::DateTime:
        return QStringLiteral("日期时间");
    case FieldKind::Date:
        return QStringLiteral("日期");
    case FieldKind::Integer:
        return QStringLiteral("整数");
    case FieldKind::Blob:
        return QStringLiteral("图片");
    }
    return {};
}

std::vector<DesignerDataset> availableDatasets(const ReportTables& tables, const std::vector<std::string>& available)
{
    std::vector<DesignerDataset> out;
    for (const std::string& name : available) {
        const MemTable* table = tables.byDataset(name);
        // A name without a table is passed over, so the result can be shorter than the list asked
        // for.
        if (!table)
            continue;
        out.push_back({ name, table->fields() });
    }
    return out;
}

QString datasetCaption(const std::string& name)
{
    const QString letter = QString::fromStdString(name);
    if (name == "A")
        return letter + QStringLiteral(" 表头");
    if (name == "B")
        return letter + QStringLiteral(" 明细");
    return letter;
}

DataTree::DataTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("dataTree"));
    setColumnCount(2);
    setHeaderLabels({ QStringLiteral("字段"), QStringLiteral("类型") });
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setRootIsDecorated(true);
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (const auto field = fieldOf(item))
            emit fieldActivated(*field);
    });
}

void DataTree::setDatasets(const std::vector<DesignerDataset>& datasets)
{
    // The copy has to match the rows built below, since fieldOf searches it. clear() deletes the
    // earlier rows, so item pointers obtained before this call must not be used afterwards.
    m_datasets = datasets;
    clear();
    for (const DesignerDataset& dataset : m_datasets) {
        auto* top = new QTreeWidgetItem(this, { datasetCaption(dataset.name) });
        top->setData(0, DatasetRole, QString::fromStdString(dataset.name));
        // Without the selectable and drag flags a dataset row can be expanded but neither selected
        // nor dragged.
        top->setFlags(Qt::ItemIsEnabled);
        for (const FieldDef& def : dataset.fields) {
            const QString name = QString::fromStdString(def.name);
            auto* row = new QTreeWidgetItem(top, { name, fieldKindCaption(def.kind, def.width) });
            row->setData(0, DatasetRole, QString::fromStdString(dataset.name));
            row->setData(0, FieldRole, name);
            // Shows the reference form: dataset A and field Name give [A."Name"]. Both values go
            // into one arg() call, so a percent sign and digit inside a name are not taken for a
            // placeholder.
            row->setToolTip(0, QStringLiteral("[%1.\"%2\"]").arg(QString::fromStdString(dataset.name), name));
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
        top->setExpanded(true);
    }
}

std::optional<FieldDrag> DataTree::fieldOf(const QTreeWidgetItem* item) const
{
    if (!item || !item->data(0, FieldRole).isValid())
        return std::nullopt;
    const std::string dataset = item->data(0, DatasetRole).toString().toStdString();
    const std::string field = item->data(0, FieldRole).toString().toStdString();
    for (const DesignerDataset& d : m_datasets) {
        if (d.name != dataset)
            continue;
        for (const FieldDef& def : d.fields) {
            if (def.name != field)
                continue;
            FieldDrag out;
            out.dataset = QString::fromStdString(dataset);
            out.field = QString::fromStdString(field);
            out.kind = fieldKindName(def.kind);
            // Other kinds report 0, whatever width their definition holds.
            out.width = def.kind == FieldKind::Text ? def.width : 0;
            out.caption = out.field;
            return out;
        }
    }
    // The row names a dataset or field that m_datasets does not hold.
    return std::nullopt;
}

QTreeWidgetItem* DataTree::fieldItem(const QString& dataset, const QString& field) const
{
    // Compares the stored names and not the visible captions, because a dataset row may show more
    // than its name, as in "A 表头".
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = topLevelItem(i);
        if (top->data(0, DatasetRole).toString() != dataset)
            continue;
        for (int j = 0; j < top->childCount(); ++j)
            if (top->child(j)->data(0, FieldRole).toString() == field)
                return top->child(j);
    }
    return nullptr;
}

void DataTree::startDrag(Qt::DropActions)
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    // Null when the selection holds no field row; then no drag begins.
    QMimeData* data = mimeData(items);
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    drag->deleteLater();
}

QStringList DataTree::mimeTypes() const
{
    return { QString::fromLatin1(FieldMimeType) };
}

QMimeData* DataTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    // One payload describes one field, so the first field row wins; the tree's single selection
    // offers no more than one anyway.
    for (const QTreeWidgetItem* item : items)
        if (const auto field = fieldOf(item))
            return fieldMimeData(*field);
    return nullptr;
}

} // namespace tarnvel::designer
