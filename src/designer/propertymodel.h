#pragma once

#include "core/common/result.h"
#include "engine/model/model.h"
#include "engine/model/properties.h"

#include <QAbstractItemModel>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnvel::engine {
class TemplateDocument;
}

namespace tarnvel::designer {

// The property grid's model: the properties the selected elements have in common, from the
// engine's property descriptions (Chinese captions), or the page's when nothing is selected.
// Column 0 is the caption, column 1 the value; a font, a frame and the margins have their parts
// as child rows. A value the selected elements do not share shows empty; setting it sets it on
// all of them as one undo step through the document. The model holds no values of its own: it
// reads the document each time, so undo, redo and edits in the view show at once.
class PropertyModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role {
        KindRole = Qt::UserRole + 1, // the row's engine::PropertyKind as int
        KeyRole,                     // the property's key; a part row gives "font.size" and so on
        ChoicesRole,                 // Enum: QStringList of "name\tcaption"
        MinimumRole,
        MaximumRole,
        MixedRole,                   // true when the selected elements differ in this value
    };

    explicit PropertyModel(engine::TemplateDocument* document, QObject* parent = nullptr);

    // Bands and objects by id; empty shows the page.
    void setSelection(const std::vector<engine::ElementId>& ids);
    const std::vector<engine::ElementId>& selection() const { return m_ids; }
    bool showsPage() const { return m_ids.empty(); }

    // The row of a property ("font" or a part such as "font.size"), for tests and the window.
    QModelIndex indexOfKey(const std::string& key, int column = 1) const;
    // Embeds the image file into the report and shows it in the selected image objects, as one
    // undo step; a picture with more pixels than the first object's box prints is scaled down
    // first (lastNote says by how much). False (with lastError) when the file cannot be read or
    // nothing is selected.
    bool embedImageFile(const QString& path);
    // The last refusal of an edited value, for the status bar.
    const QString& lastError() const { return m_lastError; }
    // What the last embedded picture went through (scaled down); empty when nothing.
    const QString& lastNote() const { return m_lastNote; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void editRefused(const QString& reason);
    void editNoted(const QString& note);

private:
    // One row: a property of the elements, or a part of a composite property (parent >= 0).
    struct Row {
        engine::PropertyInfo info;
        int parent = -1;
        std::vector<int> children;
        // A composite's part: reads and writes the part inside the composite value.
        std::function<engine::PropertyValue(const engine::PropertyValue&)> getPart;
        std::function<void(engine::PropertyValue&, const engine::PropertyValue&)> setPart;
    };

    void rebuild();
    void addRow(const engine::PropertyInfo& info);
    void refresh(const std::vector<engine::ElementId>& ids);
    // The property's value of every selected element (the page's alone when none is).
    std::vector<engine::PropertyValue> valuesOf(const std::string& key) const;
    std::optional<engine::PropertyValue> commonValue(int row) const;
    bool apply(int row, const engine::PropertyValue& value);
    // Tells why an edit was not made (lastError, editRefused); false.
    bool refuse(const QString& reason);
    // True when the edit was made, else refuse() with the document's reason.
    bool accepted(const Result<void>& done);
    int rowOf(const QModelIndex& index) const;

    engine::TemplateDocument* m_document;
    std::vector<engine::ElementId> m_ids;
    std::vector<Row> m_rows;
    std::vector<int> m_top;
    QString m_lastError;
    QString m_lastNote;
};

// A value as the grid shows it: "10 mm", "是", the caption of an enum choice, "宋体 10pt 粗体".
QString displayText(const engine::PropertyInfo& info, const engine::PropertyValue& value);
// The editor's value (EditRole) and back; nothing when the variant does not fit the kind.
QVariant toVariant(const engine::PropertyValue& value);
std::optional<engine::PropertyValue> fromVariant(engine::PropertyKind kind, const QVariant& value);

} // namespace tarnvel::designer
