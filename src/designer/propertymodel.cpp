/*
 * Presents the properties of the selected elements, or of the page when nothing is selected, as a
 * two-column tree and turns edits into document changes. m_rows holds all rows flat, m_top and
 * each row's children hold positions in it, and a model index carries such a position as its
 * internal id. Values are not cached: data() reads them from the document through commonValue().
 * An edit runs from setData() through fromVariant() and apply() to the document, whose signals
 * come back to refresh() or setSelection(). rebuild() replaces the rows, so positions and indexes
 * from before it no longer hold.
 */
#include "designer/propertymodel.h"

#include "designer/picturefile.h"
#include "engine/common/errorwords.h"
#include "engine/layout/templatecheck.h"
#include "engine/model/templatedocument.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tarnvel::designer {

using engine::ElementId;
using engine::PropertyInfo;
using engine::PropertyKind;
using engine::PropertyValue;

namespace {

// A picture embedded in a template: its Base64 text stays well within the template's size bound.
constexpr qint64 MaxEmbeddedImageBytes = qint64(16) << 20;

QString number(double value)
{
    return QString::number(value, 'g', 10);
}

QString withUnit(double value, const QString& unit)
{
    return unit.isEmpty() ? number(value) : number(value) + QLatin1Char(' ') + unit;
}

// Describes one margin in the same form as the engine's own properties, so that the grid, the spin
// box range and checkValue() treat it like any other length.
PropertyInfo marginPart(const char* key, const char* caption)
{
    PropertyInfo info;
    info.key = key;
    info.kind = PropertyKind::Length;
    info.caption = QString::fromUtf8(caption);
    info.unit = QStringLiteral("mm");
    info.minimum = 0;
    info.maximum = 500;
    return info;
}

// The parts of a Margins value, addressed like a nested description.
struct MarginPart {
    PropertyInfo info;
    // A pointer to the member, so that one getter and one setter in addRow() serve all four sides.
    double engine::Margins::*field;
};

const std::vector<MarginPart>& marginParts()
{
    // Static because the lambdas made in addRow() keep references to these parts; the table has to
    // outlive every row.
    static const std::vector<MarginPart> parts {
        { marginPart("left", "左"), &engine::Margins::left },
        { marginPart("top", "上"), &engine::Margins::top },
        { marginPart("right", "右"), &engine::Margins::right },
        { marginPart("bottom", "下"), &engine::Margins::bottom },
    };
    return parts;
}

// The keys of the properties the grid shows for one element, in description order.
std::vector<std::string> keysOf(const engine::TemplateDocument& document, ElementId id)
{
    std::vector<std::string> keys;
    if (const engine::Band* band = document.band(id)) {
        for (const engine::BandProperty* d : engine::bandProperties(band->kind))
            keys.push_back(d->key);
    } else if (const engine::ReportObject* object = document.object(id)) {
        for (const engine::ObjectProperty* d : engine::objectProperties(object->kind))
            keys.push_back(d->key);
    }
    // Stays empty for an id that is neither a band nor an object of the document; in rebuild() one
    // such id leaves the selection without common properties.
    return keys;
}

// Looks the key up in the band or the object table, whichever the id belongs to. Page properties
// are not found here; rebuild() and valuesOf() take them from their own table. The result is null
// when the id or the key is unknown.
const PropertyInfo* infoOf(const engine::TemplateDocument& document, ElementId id, const std::string& key)
{
    if (document.band(id))
        return engine::findBandProperty(key);
    if (document.object(id))
        return engine::findObjectProperty(key);
    return nullptr;
}

} // namespace

// Gives the text of the value column. A value whose type does not fit the kind yields an empty
// text, since the type is tested before std::get, which would throw otherwise.
QString displayText(const PropertyInfo& info, const PropertyValue& value)
{
    switch (info.kind) {
    case PropertyKind::Length:
    case PropertyKind::Number:
        return std::holds_alternative<double>(value) ? withUnit(std::get<double>(value), info.unit) : QString();
    case PropertyKind::Integer:
        return std::holds_alternative<int>(value) ? withUnit(std::get<int>(value), info.unit) : QString();
    case PropertyKind::Bool:
        return std::holds_alternative<bool>(value) ? (std::get<bool>(value) ? QStringLiteral("是") : QStringLiteral("否"))
                                                   : QString();
    case PropertyKind::Enum:
        if (const auto* name = std::get_if<std::string>(&value)) {
            for (const engine::EnumChoice& choice : info.choices)
                if (choice.name == *name)
                    return choice.caption;
            // A name that is not among the choices is shown as stored, so the operator still sees
            // what the template holds.
            return QString::fromStdString(*name);
        }
        return {};
    case PropertyKind::Text:
        // The file's word for the system's default printer reads as the page setup says it.
        if (info.key == "printer" && std::holds_alternative<std::string>(value)
            && (std::get<std::string>(value).empty() || std::get<std::string>(value) == "Default"))
            return QStringLiteral("默认打印机");
        [[fallthrough]];
    case PropertyKind::Expression:
    case PropertyKind::Color:
        return std::holds_alternative<std::string>(value) ? QString::fromStdString(std::get<std::string>(value)) : QString();
    case PropertyKind::Font:
        if (const auto* font = std::get_if<engine::FontSpec>(&value)) {
            // Reads for example "Arial 10.5pt 粗体 斜体"; a style that is off adds nothing.
            QString text = QStringLiteral("%1 %2pt").arg(QString::fromStdString(font->family), number(font->sizePt));
            if (font->bold)
                text += QStringLiteral(" 粗体");
            if (font->italic)
                text += QStringLiteral(" 斜体");
            if (font->underline)
                text += QStringLiteral(" 下划线");
            return text;
        }
        return {};
    case PropertyKind::Frame:
        if (const auto* frame = std::get_if<engine::Frame>(&value)) {
            // The width is shown even with no side drawn, as it is kept in the value. With left
            // and top set and a width of 0.5 the text below is "左上 0.5 mm".
            if (!frame->any())
                return QStringLiteral("无边框 %1 mm").arg(number(frame->widthMm));
            QString sides;
            if (frame->left)
                sides += QStringLiteral("左");
            if (frame->top)
                sides += QStringLiteral("上");
            if (frame->right)
                sides += QStringLiteral("右");
            if (frame->bottom)
                sides += QStringLiteral("下");
            return QStringLiteral("%1 %2 mm").arg(sides, number(frame->widthMm));
        }
        return {};
    case PropertyKind::Margins:
        if (const auto* m = std::get_if<engine::Margins>(&value))
            return QStringLiteral("%1, %2, %3, %4 mm").arg(number(m->left), number(m->top), number(m->right), number(m->bottom));
        return {};
    }
    return {};
}

// Converts a single value for an editor. Fonts, frames and margins give an invalid QVariant,
// because they have no editor of their own and are edited through their part rows.
QVariant toVariant(const PropertyValue& value)
{
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    if (const auto* i = std::get_if<int>(&value))
        return *i;
    if (const auto* b = std::get_if<bool>(&value))
        return *b;
    if (const auto* s = std::get_if<std::string>(&value))
        return QString::fromStdString(*s);
    return {};
}

// The property's kind decides the type, not the type inside the QVariant, so the result matches
// what the property's setter expects. Text that is no number, such as "abc" for a length, gives
// nullopt, and setData() then returns false without a message.
std::optional<PropertyValue> fromVariant(PropertyKind kind, const QVariant& value)
{
    bool ok = true;
    switch (kind) {
    case PropertyKind::Length:
    case PropertyKind::Number: {
        const double d = value.toDouble(&ok);
        return ok ? std::optional<PropertyValue>(d) : std::nullopt;
    }
    case PropertyKind::Integer: {
        const int i = value.toInt(&ok);
        return ok ? std::optional<PropertyValue>(i) : std::nullopt;
    }
    case PropertyKind::Bool:
        return PropertyValue(value.toBool());
    case PropertyKind::Text:
    case PropertyKind::Expression:
    case PropertyKind::Enum:
    case PropertyKind::Color:
        return PropertyValue(value.toString().toStdString());
    case PropertyKind::Font:
    case PropertyKind::Frame:
    case PropertyKind::Margins:
        return std::nullopt;
    }
    return std::nullopt;
}

// Keeps a plain pointer to the document and does not own it, so the document must outlive the
// model's use. The first rebuild() shows the page properties, as nothing is selected yet.
PropertyModel::PropertyModel(engine::TemplateDocument* document, QObject* parent)
    : QAbstractItemModel(parent)
    , m_document(document)
{
    connect(m_document, &engine::TemplateDocument::changed, this, &PropertyModel::refresh);
    connect(m_document, &engine::TemplateDocument::structureChanged, this, [this] {
        // Elements may be gone (removed, or the report replaced); keep those that remain.
        std::vector<ElementId> kept;
        for (const ElementId id : m_ids)
            if (m_document->band(id) || m_document->object(id))
                kept.push_back(id);
        // If every selected element is gone, `kept` is empty and the grid falls back to the page
        // properties.
        if (kept != m_ids)
            setSelection(kept);
        else if (m_ids.empty())
            refresh({}); // page properties may have changed
        else
            refresh(m_ids);
    });
    rebuild();
}

void PropertyModel::setSelection(const std::vector<ElementId>& ids)
{
    // The same elements again (undo selecting what it changed, an edit of the grid's own
    // selection): the rows stay, so an open editor is not torn down; only the values change.
    if (ids == m_ids && !m_rows.empty()) {
        refresh(ids.empty() ? std::vector<ElementId> {} : ids);
        return;
    }
    // Set before rebuild(), which reads the selection from m_ids.
    m_ids = ids;
    rebuild();
}

// Appends one property and, for a font, frame or margins, a child row for each part. `info` must
// not refer into m_rows, because the push_back calls may move its contents.
void PropertyModel::addRow(const PropertyInfo& info)
{
    // The size before the push is the position the new row gets. Rows refer to each other by such
    // positions and not by pointers, which a growing vector would invalidate.
    const int row = static_cast<int>(m_rows.size());
    m_rows.push_back(Row { info, -1, {}, {}, {} });
    m_top.push_back(row);
    const auto addPart = [&](const PropertyInfo& part, auto getPart, auto setPart) {
        // getPart reads the part out of a composite value; setPart writes it into one and leaves
        // the other parts alone. Top-level rows have neither, so both may be called only when
        // `parent` is 0 or more.
        Row child { part, row, {}, getPart, setPart };
        // Parts get a dotted key: "font" and "family" make "font.family", the key by which the
        // delegate chooses its font box.
        child.info.key = info.key + "." + part.key;
        // The child's position is noted before it is pushed, while the size still equals that
        // position.
        m_rows[static_cast<std::size_t>(row)].children.push_back(static_cast<int>(m_rows.size()));
        m_rows.push_back(std::move(child));
    };
    if (info.kind == PropertyKind::Font) {
        // The lambdas hold references to the table's entries, not copies, so the table must stay
        // in place as long as the rows exist.
        for (const engine::FontProperty& part : engine::fontProperties())
            addPart(part, [&part](const PropertyValue& v) { return part.get(std::get<engine::FontSpec>(v)); },
                [&part](PropertyValue& v, const PropertyValue& p) { part.set(std::get<engine::FontSpec>(v), p); });
    } else if (info.kind == PropertyKind::Frame) {
        for (const engine::FrameProperty& part : engine::frameProperties())
            addPart(part, [&part](const PropertyValue& v) { return part.get(std::get<engine::Frame>(v)); },
                [&part](PropertyValue& v, const PropertyValue& p) { part.set(std::get<engine::Frame>(v), p); });
    } else if (info.kind == PropertyKind::Margins) {
        for (const MarginPart& part : marginParts())
            addPart(part.info, [&part](const PropertyValue& v) { return PropertyValue(std::get<engine::Margins>(v).*part.field); },
                [&part](PropertyValue& v, const PropertyValue& p) { std::get<engine::Margins>(v).*part.field = std::get<double>(p); });
    }
}

// Builds the rows anew for m_ids. The reset makes views drop their indexes and open editors, which
// is why setSelection() avoids it for an unchanged selection.
void PropertyModel::rebuild()
{
    beginResetModel();
    m_rows.clear();
    m_top.clear();
    if (m_ids.empty()) {
        for (const engine::PageProperty& d : engine::pageProperties())
            addRow(d);
    } else {
        // The properties every selected element has, in the order of the first one.
        std::vector<std::string> keys = keysOf(*m_document, m_ids.front());
        for (std::size_t i = 1; i < m_ids.size(); ++i) {
            const std::vector<std::string> other = keysOf(*m_document, m_ids[i]);
            // Drops each key the other element lacks and keeps the order of the rest: name, left,
            // font against name, left leaves name, left.
            std::erase_if(keys, [&](const std::string& k) { return std::find(other.begin(), other.end(), k) == other.end(); });
        }
        for (const std::string& key : keys) {
            // The description comes from the first element and supplies caption, range and choices
            // for the whole selection.
            if (const PropertyInfo* info = infoOf(*m_document, m_ids.front(), key)) {
                // Renaming many elements to one name would make their names collide.
                if (key == "name" && m_ids.size() > 1)
                    continue;
                addRow(*info);
            }
        }
    }
    endResetModel();
}

// Announces new values for the rows without changing the rows themselves. An empty `ids` means the
// page: it matters only while nothing is selected, and otherwise at least one changed element must
// be selected. With 3 and 5 selected, a change of 5 and 9 refreshes, a change of 9 alone does not.
void PropertyModel::refresh(const std::vector<ElementId>& ids)
{
    const bool touches = m_ids.empty() ? ids.empty()
                                       : std::any_of(ids.begin(), ids.end(), [&](ElementId id) {
                                             return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
                                         });
    // Without rows the last index below would be asked for row -1.
    if (!touches || m_rows.empty())
        return;
    // Only column 1 is announced, as captions do not depend on values. One signal covers rows of
    // one parent, so each group of parts needs its own.
    emit dataChanged(index(0, 1), index(rowCount() - 1, 1));
    for (std::size_t i = 0; i < m_top.size(); ++i) {
        const Row& row = m_rows[static_cast<std::size_t>(m_top[i])];
        if (!row.children.empty()) {
            const QModelIndex parent = index(static_cast<int>(i), 0);
            emit dataChanged(index(0, 1, parent), index(static_cast<int>(row.children.size()) - 1, 1, parent));
        }
    }
}

// Collects the value of a whole property, never of a part, in the order of m_ids. apply() pairs
// the results with the ids by position, which holds because rebuild() makes rows only for keys
// that every selected element has.
std::vector<PropertyValue> PropertyModel::valuesOf(const std::string& key) const
{
    std::vector<PropertyValue> values;
    if (m_ids.empty()) {
        if (const engine::PageProperty* d = engine::findPageProperty(key))
            values.push_back(d->get(m_document->report().page));
        return values;
    }
    for (const ElementId id : m_ids) {
        if (const engine::Band* band = m_document->band(id)) {
            if (const engine::BandProperty* d = engine::findBandProperty(key))
                values.push_back(d->get(*band));
        } else if (const engine::ReportObject* object = m_document->object(id)) {
            if (const engine::ObjectProperty* d = engine::findObjectProperty(key))
                values.push_back(d->get(*object));
        }
    }
    return values;
}

// Returns the value that all selected elements share, or nullopt when they differ or have none;
// the callers treat both as mixed.
std::optional<PropertyValue> PropertyModel::commonValue(int rowIndex) const
{
    const Row& row = m_rows[static_cast<std::size_t>(rowIndex)];
    const bool part = row.parent >= 0;
    const std::string& key = part ? m_rows[static_cast<std::size_t>(row.parent)].info.key : row.info.key;
    std::vector<PropertyValue> values = valuesOf(key);
    if (values.empty())
        return std::nullopt;
    // Parts are taken out before comparing. Arial 9pt and Arial 12pt therefore differ as fonts and
    // in size, yet share the family Arial.
    if (part)
        for (PropertyValue& v : values)
            v = row.getPart(v);
    for (std::size_t i = 1; i < values.size(); ++i)
        if (!(values[i] == values[0]))
            return std::nullopt;
    return values[0];
}

// Checks one value and writes it to the whole selection. Returns false, after refuse() has
// reported the reason, when the check or the document rejects it.
bool PropertyModel::apply(int rowIndex, const PropertyValue& value)
{
    // A copy: the document's signals may change the selection, and so the rows, during the edit.
    const Row row = m_rows[static_cast<std::size_t>(rowIndex)];
    // Checked against the row's own description, before anything is written; for a part that is
    // the part's range, not that of the composite.
    if (const std::string reason = engine::checkValue(row.info, value); !reason.empty())
        return refuse(QString::fromStdString(reason));
    // Copied for the same reason as the row: the loop below must keep to the elements the edit
    // began with.
    const std::vector<ElementId> ids = m_ids;
    if (row.parent < 0) {
        return accepted(ids.empty() ? m_document->setPageProperty(row.info.key, value)
                                    : m_document->setProperty(ids, row.info.key, value));
    }
    // A part of a font, frame or the margins: every element keeps its other parts, so elements
    // whose composite values differ get one edit each, grouped into one undo step.
    const std::string key = m_rows[static_cast<std::size_t>(row.parent)].info.key;
    // Starts from each element's present composite and replaces just the one part in it.
    std::vector<PropertyValue> composites = valuesOf(key);
    for (PropertyValue& v : composites)
        row.setPart(v, value);
    // Turning bold on for two Arial 9pt texts gives equal fonts and a single setProperty() call;
    // for Arial 9pt and Arial 12pt the results differ, and each text gets its own call.
    const bool same = std::all_of(composites.begin(), composites.end(), [&](const PropertyValue& v) { return v == composites.front(); });
    Result<void> done;
    if (ids.empty()) {
        done = m_document->setPageProperty(key, composites.front());
    } else if (same) {
        done = m_document->setProperty(ids, key, composites.front());
    } else {
        m_document->beginMacro(QStringLiteral("修改 %1").arg(row.info.caption));
        // Stops at the first rejected edit. endMacro() runs even then, so that begin and end stay
        // paired, and accepted() reports the failure.
        for (std::size_t i = 0; i < ids.size() && done; ++i)
            done = m_document->setProperty({ ids[i] }, key, composites[i]);
        m_document->endMacro();
    }
    return accepted(done);
}

// Reads, checks and stores a picture and points the selected elements' "image" property at it. All
// refusals that depend on the file come before the macro begins, so they leave no undo step.
bool PropertyModel::embedImageFile(const QString& path)
{
    const std::vector<ElementId> ids = m_ids;
    QFile file(path);
    if (ids.empty() || !file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("无法读取图片 ") + path);
    // Embedded as Base64, a larger picture would make a template the engine refuses to load.
    if (file.size() > MaxEmbeddedImageBytes)
        return refuse(QStringLiteral("图片太大（超过 %1 MB）：").arg(MaxEmbeddedImageBytes >> 20) + path);
    // Reading is bounded as well, so a file that grows after the size check cannot exceed the
    // limit.
    const QByteArray bytes = file.read(MaxEmbeddedImageBytes);
    // Bytes that are no picture would print nothing: refused here, whatever the file is named.
    if (!engine::isPngOrJpeg(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())))
        return refuse(QStringLiteral("“%1”不是图片，只能插入 PNG 或 JPEG 图片").arg(QFileInfo(path).fileName()));
    // The picture is stored once for the whole selection, so only the first object's size goes
    // into storedPicture(). When the first id is not an object, the bytes are stored as read.
    const engine::ReportObject* first = m_document->object(ids.front());
    const StoredPicture picture = first ? storedPicture(bytes, first->width, first->height) : StoredPicture { bytes };
    // Storing the image and assigning it form one undo step; otherwise one undo would clear the
    // property and leave the image in the template.
    m_document->beginMacro(QStringLiteral("插入图片"));
    const Result<std::string> id = m_document->addImage(
        QFileInfo(path).completeBaseName().toStdString(), { picture.bytes.begin(), picture.bytes.end() });
    // setProperty() needs the id that addImage() returns. If addImage() failed, its error is
    // carried on instead, so that one accepted() call reports either failure.
    Result<void> done = id ? m_document->setProperty(ids, "image", *id) : Result<void>(id.error());
    m_document->endMacro();
    // Replaced on each attempt that gets this far and emptied on failure, so a note never
    // describes a picture that was not inserted.
    m_lastNote = done ? picture.note() : QString();
    if (!m_lastNote.isEmpty())
        emit editNoted(m_lastNote);
    return accepted(done);
}

// Always returns false, so a caller can report and leave in one statement. The text is stored
// before the signal, for slots that read lastError(). A later success does not clear it, so it is
// meaningful only right after a failed edit.
bool PropertyModel::refuse(const QString& reason)
{
    m_lastError = reason;
    emit editRefused(m_lastError);
    return false;
}

// Passes success through and reports a document error in the wording that errorWords() gives it.
bool PropertyModel::accepted(const Result<void>& done)
{
    return done ? true : refuse(QString::fromStdString(engine::errorWords(done.error().message)));
}

// Finds a row by key, including dotted part keys, and converts its position in m_rows to a model
// row. With m_top holding 0, 1 and 6, the property at position 6 is model row 2. The result is
// invalid when the grid does not show the key.
QModelIndex PropertyModel::indexOfKey(const std::string& key, int column) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].info.key != key)
            continue;
        const Row& row = m_rows[i];
        if (row.parent < 0) {
            const auto at = std::find(m_top.begin(), m_top.end(), static_cast<int>(i));
            return index(static_cast<int>(at - m_top.begin()), column);
        }
        const Row& parentRow = m_rows[static_cast<std::size_t>(row.parent)];
        const auto parentAt = std::find(m_top.begin(), m_top.end(), row.parent);
        const auto childAt = std::find(parentRow.children.begin(), parentRow.children.end(), static_cast<int>(i));
        return index(static_cast<int>(childAt - parentRow.children.begin()), column,
            index(static_cast<int>(parentAt - m_top.begin()), 0));
    }
    return {};
}

// Gives the position in m_rows, or -1 for an invalid index, which the callers test before they use
// it.
int PropertyModel::rowOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

// The row number counts among siblings, while the internal id is the position in m_rows; the other
// methods rely on the id alone to find the row.
QModelIndex PropertyModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column > 1)
        return {};
    if (!parent.isValid())
        return row < static_cast<int>(m_top.size()) ? createIndex(row, column, static_cast<quintptr>(m_top[static_cast<std::size_t>(row)]))
                                                    : QModelIndex();
    const Row& p = m_rows[static_cast<std::size_t>(rowOf(parent))];
    if (row >= static_cast<int>(p.children.size()))
        return {};
    return createIndex(row, column, static_cast<quintptr>(p.children[static_cast<std::size_t>(row)]));
}

// The tree has two levels, so a parent is always found in m_top. Its index has column 0, as Qt
// expects of a parent.
QModelIndex PropertyModel::parent(const QModelIndex& child) const
{
    const int r = rowOf(child);
    if (r < 0)
        return {};
    const int p = m_rows[static_cast<std::size_t>(r)].parent;
    if (p < 0)
        return {};
    const auto at = std::find(m_top.begin(), m_top.end(), p);
    return createIndex(static_cast<int>(at - m_top.begin()), 0, static_cast<quintptr>(p));
}

int PropertyModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_top.size());
    // Children hang under column 0 only; without this test the value cell of a font row would
    // claim the same children again.
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(m_rows[static_cast<std::size_t>(rowOf(parent))].children.size());
}

int PropertyModel::columnCount(const QModelIndex& /*parent*/) const
{
    return 2;
}

QVariant PropertyModel::data(const QModelIndex& index, int role) const
{
    const int r = rowOf(index);
    if (r < 0)
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(r)];
    const PropertyInfo& info = row.info;
    // These roles describe the property and answer for both columns without reading the document.
    // The delegate asks for them on the cell it edits.
    switch (role) {
    case KindRole:
        return static_cast<int>(info.kind);
    case KeyRole:
        return QString::fromStdString(info.key);
    case ChoicesRole: {
        QStringList choices;
        // Packed as name, tab, caption; the delegate's createEditor() splits it at the first tab.
        for (const engine::EnumChoice& c : info.choices)
            choices << QString::fromStdString(c.name) + QLatin1Char('\t') + c.caption;
        return choices;
    }
    case MinimumRole:
        return info.minimum ? QVariant(*info.minimum) : QVariant();
    case MaximumRole:
        return info.maximum ? QVariant(*info.maximum) : QVariant();
    default:
        break;
    }
    if (index.column() == 0)
        return role == Qt::DisplayRole ? QVariant(info.caption) : QVariant();
    const std::optional<PropertyValue> value = commonValue(r);
    switch (role) {
    case MixedRole:
        return !value.has_value();
    case Qt::DisplayRole:
        // A Bool shows only its check box in the cell; the tooltip below still gives 是 or 否.
        if (!value || info.kind == PropertyKind::Bool)
            return {};
        return displayText(info, *value);
    case Qt::EditRole:
        // For differing values the result is invalid, and the editor then starts without a shared
        // value.
        return value ? toVariant(*value) : QVariant();
    case Qt::CheckStateRole:
        if (info.kind != PropertyKind::Bool)
            return {};
        if (!value)
            return Qt::PartiallyChecked;
        return std::get<bool>(*value) ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        if (info.kind == PropertyKind::Color && value) {
            // Text that is no valid colour gets no swatch, though it still appears as text.
            const QColor color(QString::fromStdString(std::get<std::string>(*value)));
            return color.isValid() ? QVariant(color) : QVariant();
        }
        return {};
    case Qt::ToolTipRole:
        return value ? displayText(info, *value) : QStringLiteral("（所选对象的值不同）");
    default:
        return {};
    }
}

// Returns true when the value was written or already stood there. It emits no dataChanged itself;
// that comes from refresh(), which the document's signal calls.
bool PropertyModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int r = rowOf(index);
    if (r < 0 || index.column() != 1)
        return false;
    const PropertyInfo& info = m_rows[static_cast<std::size_t>(r)].info;
    std::optional<PropertyValue> converted;
    // Only Qt::Checked becomes true; unchecked and partially checked both become false.
    if (role == Qt::CheckStateRole && info.kind == PropertyKind::Bool)
        converted = PropertyValue(value.toInt() == Qt::Checked);
    else if (role == Qt::EditRole)
        converted = fromVariant(info.kind, value);
    if (!converted)
        return false;
    // An editor closed without a change ends here. With differing values there is no current one,
    // so choosing a value that some elements already have is still applied to all.
    if (const std::optional<PropertyValue> current = commonValue(r); current && *current == *converted)
        return true; // nothing changes: no undo step
    return apply(r, *converted);
}

Qt::ItemFlags PropertyModel::flags(const QModelIndex& index) const
{
    const int r = rowOf(index);
    if (r < 0)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const PropertyInfo& info = m_rows[static_cast<std::size_t>(r)].info;
    // Captions and read-only properties can be selected but not edited.
    if (index.column() != 1 || info.readOnly)
        return f;
    switch (info.kind) {
    case PropertyKind::Bool:
        // Checkable but not editable: a click arrives in setData() as Qt::CheckStateRole and no
        // editor widget is opened.
        return f | Qt::ItemIsUserCheckable;
    case PropertyKind::Font:
    case PropertyKind::Frame:
    case PropertyKind::Margins:
        return f; // edited through their parts
    default:
        return f | Qt::ItemIsEditable;
    }
}

QVariant PropertyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("属性") : QStringLiteral("值");
}

} // namespace tarnvel::designer
