// DesignerView's edits: each one reads the selection's geometry from the canvas, computes the
// result in page millimetres and hands it to the document as one undo step.
#include "designer/canvasclipboard.h"
#include "designer/designerview.h"
#include "designer/fielddrag.h"
#include "designer/objectnames.h"
#include "designer/tabletool.h"
#include "engine/model/objectkinds.h"
#include "engine/model/properties.h"
#include "engine/model/templatedocument.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>
#include <map>

namespace tarnvel::designer {

using engine::ElementId;
using engine::ObjectKind;
using engine::ReportObject;

namespace {

engine::RectMm toRectMm(const Rect& r) { return { r.x, r.y, r.width, r.height }; }

// A new object of a kind, as the insert tool puts it down.
ReportObject defaultObject(ObjectKind kind)
{
    const engine::ObjectKindInfo& info = engine::objectKindInfo(kind);
    ReportObject o;
    o.kind = kind;
    o.width = info.defaultWidth;
    o.height = info.defaultHeight;
    // Some kinds have no default text and give null here; their text stays as ReportObject
    // initialises it.
    if (info.defaultText)
        o.text = info.defaultText;
    return o;
}

} // namespace

// The common way back from the canvas to the document: takes rectangles in page coordinates and
// stores them relative to each object's band. With a band at y 30, a rectangle at page y 42 is
// stored with y 12. All of them go into a single setGeometry call, so that a command on many
// objects is one edit; merge is passed through to it.
void DesignerView::commitPageRects(const std::vector<std::pair<ElementId, Rect>>& rects, bool merge)
{
    std::vector<std::pair<ElementId, engine::RectMm>> geometry;
    for (const auto& [id, r] : rects) {
        const std::optional<Rect> band = bandPageRect(m_document->bandOf(id));
        // An object whose band has no rectangle on the page cannot be converted, so it is left as
        // it is while the others are still committed.
        if (!band)
            continue;
        geometry.emplace_back(id, toRectMm(r.translated(-band->x, -band->y)));
    }
    if (!geometry.empty())
        (void)m_document->setGeometry(geometry, merge);
}

// Moves the selected objects by dx and dy or, with resize, adds these to their width and height.
// The position stays put while resizing, so the right and bottom edges move.
void DesignerView::nudge(double dx, double dy, bool resize, bool merge)
{
    std::vector<std::pair<ElementId, Rect>> rects;
    for (ElementId id : selectedObjects()) {
        Rect r = *objectPageRect(id);
        if (resize) {
            // Sizes stop at zero: a width of 3 with dx -5 becomes 0, not -2.
            r.width = std::max(0.0, r.width + dx);
            r.height = std::max(0.0, r.height + dy);
        } else {
            r = r.translated(dx, dy);
        }
        rects.emplace_back(id, r);
    }
    commitPageRects(rects, merge);
}

namespace {

// Pairs ids with the rectangles f computes from their old ones. The pairing is by index, so before
// must be in the order of ids, and f must return a rectangle for each input in the same order.
template<typename F>
std::vector<std::pair<ElementId, Rect>> arranged(const std::vector<ElementId>& ids, const std::vector<Rect>& before, F f)
{
    const std::vector<Rect> after = f(before);
    std::vector<std::pair<ElementId, Rect>> out;
    for (std::size_t i = 0; i < ids.size(); ++i)
        out.emplace_back(ids[i], after[i]);
    return out;
}

} // namespace

// Collects ids and rectangles in one order, lets align compute the new rectangles from the whole
// set, and commits them together. distributeSelection and sameSizeSelection follow the same steps
// with another function.
void DesignerView::alignSelection(Alignment alignment)
{
    const std::vector<ElementId> ids = selectedObjects();
    std::vector<Rect> rects;
    for (ElementId id : ids)
        rects.push_back(*objectPageRect(id));
    commitPageRects(arranged(ids, rects, [&](const auto& r) { return align(r, alignment); }));
}

void DesignerView::distributeSelection(Axis axis)
{
    const std::vector<ElementId> ids = selectedObjects();
    std::vector<Rect> rects;
    for (ElementId id : ids)
        rects.push_back(*objectPageRect(id));
    commitPageRects(arranged(ids, rects, [&](const auto& r) { return distribute(r, axis); }));
}

// Axis::Horizontal is what the 同宽 command passes and Axis::Vertical what 同高 passes.
void DesignerView::sameSizeSelection(Axis axis)
{
    const std::vector<ElementId> ids = selectedObjects();
    std::vector<Rect> rects;
    for (ElementId id : ids)
        rects.push_back(*objectPageRect(id));
    commitPageRects(arranged(ids, rects, [&](const auto& r) { return sameSize(r, axis); }));
}

// Several objects keep their order among themselves: each is moved in the order that does not
// make it overtake another selected one.
void DesignerView::reorder(engine::ZOrder order)
{
    std::vector<ElementId> ids = selectedObjects();
    if (ids.empty())
        return;
    const auto z = [this](ElementId id) { return m_objects.at(id)->zValue(); };
    // Take A below B. For Front, A goes to the top first and B then lands above it; for Down, A
    // steps out of the way before B follows. Back and Up need the reverse: B goes first, or A sent
    // to the back would end up above B, and A raised by one step could pass B.
    const bool ascending = order == engine::ZOrder::Front || order == engine::ZOrder::Down;
    std::sort(ids.begin(), ids.end(), [&](ElementId a, ElementId b) { return ascending ? z(a) < z(b) : z(a) > z(b); });
    // The document gets one reorderObject call per object, so several are wrapped to be undone in
    // one step. A single object needs no macro.
    if (ids.size() > 1)
        m_document->beginMacro(QStringLiteral("排列"));
    for (ElementId id : ids)
        (void)m_document->reorderObject(id, order);
    if (ids.size() > 1)
        m_document->endMacro();
}

void DesignerView::bringToFront() { reorder(engine::ZOrder::Front); }
void DesignerView::sendToBack() { reorder(engine::ZOrder::Back); }
void DesignerView::raiseSelection() { reorder(engine::ZOrder::Up); }
void DesignerView::lowerSelection() { reorder(engine::ZOrder::Down); }

// Gathers the objects of every band; the bands themselves are not selected.
void DesignerView::selectAll()
{
    std::vector<ElementId> ids;
    for (const engine::Band& band : m_document->report().bands)
        for (const ReportObject& o : band.objects)
            ids.push_back(o.id);
    setSelection(ids);
}

void DesignerView::deleteSelection()
{
    // Passes the raw selection and not selectedObjects(), which is what cut uses, so a selected
    // band is handed to removeElements too.
    if (!m_selection.empty())
        (void)m_document->removeElements(m_selection);
}

void DesignerView::copy()
{
    // Copies of the objects, so later edits in the document do not reach what is put on the
    // clipboard.
    std::vector<ReportObject> objects;
    for (ElementId id : selectedObjects())
        objects.push_back(*m_document->object(id));
    // With no object selected the clipboard keeps its earlier content.
    if (objects.empty())
        return;
    // Only the band of the first selected object is recorded. paste uses its name to find a target
    // when nothing is selected; objects copied from several bands all go into that one target.
    const engine::Band* band = m_document->band(m_document->bandOf(selectedObjects().front()));
    QApplication::clipboard()->setMimeData(objectsMimeData(objects, m_document->report(), band ? band->name : std::string()));
}

void DesignerView::cut()
{
    const std::vector<ElementId> ids = selectedObjects();
    if (ids.empty())
        return;
    // Must come before the removal, because copy reads the selected objects from the document.
    copy();
    (void)m_document->removeElements(ids);
}

void DesignerView::paste()
{
    std::optional<ClipboardObjects> clip = readObjectsMime(QApplication::clipboard()->mimeData());
    if (!clip || clip->objects.empty())
        return;
    // Into the band of the selection, else a band of the copied band's name, else the first data
    // band, else the first band.
    ElementId target = 0;
    // A selected band is the target itself; a selected object stands for the band it lies in. Only
    // the first selected element counts.
    if (!m_selection.empty())
        target = m_document->isBand(m_selection.front()) ? m_selection.front() : m_document->bandOf(m_selection.front());
    const auto& bands = m_document->report().bands;
    // Testing !target on each pass makes the first band with the name win, and skips the search
    // once the selection has given a target.
    for (const engine::Band& b : bands)
        if (!target && !clip->bandName.empty() && b.name == clip->bandName)
            target = b.id;
    for (const engine::Band& b : bands)
        if (!target && b.kind == engine::BandKind::MasterData)
            target = b.id;
    if (!target && !bands.empty())
        target = bands.front().id;
    if (!target)
        return;
    // Runs before the objects are added, so they are compared with what the band already holds and
    // not with themselves.
    placeWithoutCovering(clip->objects, m_document->band(target)->objects);
    // The pictures of copied image objects come along: embedded here under their own id, the id
    // of the same picture already here, or a free variant where the id names another picture.
    m_document->beginMacro(QStringLiteral("粘贴"));
    // From the picture id on the clipboard to the id it got in this document.
    std::map<std::string, std::string> imageIds;
    // A picture that addImage refuses gets no entry, and the objects that name it keep their id
    // unchanged.
    for (const engine::EmbeddedImage& image : clip->images)
        if (Result<std::string> id = m_document->addImage(image.id, image.data))
            imageIds[image.id] = *id;
    for (ReportObject& o : clip->objects)
        if (const auto it = imageIds.find(o.image); it != imageIds.end())
            o.image = it->second;
    (void)m_document->addObjects(target, std::move(clip->objects));
    // Closes the step opened before the pictures were added, so one undo takes back the pictures
    // and the objects.
    m_document->endMacro();
}

void DesignerView::duplicate()
{
    const std::vector<ElementId> ids = selectedObjects();
    if (ids.empty())
        return;
    // Grouped by band, each copy beside its original.
    std::vector<std::pair<ElementId, std::vector<ReportObject>>> byBand;
    for (ElementId id : ids) {
        const ElementId band = m_document->bandOf(id);
        // Bands are kept in the order in which the selection first meets them. Grouping lets all
        // copies for one band be placed and added by one call.
        auto it = std::find_if(byBand.begin(), byBand.end(), [&](const auto& e) { return e.first == band; });
        if (it == byBand.end())
            it = byBand.insert(byBand.end(), { band, {} });
        it->second.push_back(*m_document->object(id));
    }
    std::vector<ElementId> added;
    m_document->beginMacro(QStringLiteral("复制对象"));
    for (auto& [band, objects] : byBand) {
        // The band is looked up again on each round, since the previous round has changed the
        // document.
        placeWithoutCovering(objects, m_document->band(band)->objects);
        const std::vector<ElementId> ids2 = m_document->addObjects(band, std::move(objects));
        added.insert(added.end(), ids2.begin(), ids2.end());
    }
    m_document->endMacro();
    // Set once at the end with the ids from all bands, so that the copies of every band are
    // selected together.
    setSelection(added);
}

// Offers a key to the current table column and answers whether it was used; on false the key
// remains free for other handling. Nothing is used while no column is current.
bool DesignerView::tableKey(QKeyEvent* event, double step)
{
    const std::optional<TableTool::Current> current = m_table->current();
    if (!current || current->column < 0)
        return false;
    const bool left = event->key() == Qt::Key_Left;
    const bool right = event->key() == Qt::Key_Right;
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        return m_table->deleteColumn();
    if (!left && !right)
        return false;
    // Counts as handled whatever moveColumn answers, so the key is not passed on when the column
    // cannot move. Alt is tested before Shift, so with both held the column moves.
    if (event->modifiers() & Qt::AltModifier)
        return m_table->moveColumn(left ? -1 : 1) || true;
    if (event->modifiers() & Qt::ShiftModifier) {
        // The new width is the present one plus or minus a step: at width 20 and step 1,
        // Shift+Left asks for 19.
        const double width = current->columns.columns()[static_cast<std::size_t>(current->column)].width;
        return m_table->resizeColumn(width + (left ? -step : step));
    }
    // An arrow without Alt or Shift does not belong to the table.
    return false;
}

ElementId DesignerView::insertObject(ObjectKind kind, const Rect& pageRect, bool sized)
{
    // The band under the top edge is preferred. If there is none, the bottom edge decides, so a
    // rectangle begun outside the bands can still find one. With neither, nothing is inserted and
    // 0 is returned.
    ElementId bandId = bandIdAt(pageRect.y);
    if (!bandId)
        bandId = bandIdAt(pageRect.bottom());
    const std::optional<Rect> band = bandPageRect(bandId);
    if (!band)
        return 0;
    ReportObject o = defaultObject(kind);
    o.name = uniqueObjectName(m_document->report(), defaultObjectName(o));
    o.x = pageRect.x - band->x;
    o.y = pageRect.y - band->y;
    // Without sized only the position of pageRect counts and the kind's default size stays;
    // dropObjectKind relies on this and passes a rectangle of zero size.
    if (sized) {
        o.width = pageRect.width;
        // A line drawn almost level is made exactly level: 40 wide and 0.6 high is stored with
        // height 0. Other kinds keep the drawn height.
        o.height = kind == ObjectKind::Line && pageRect.height < 1 ? 0 : pageRect.height;
    }
    const ElementId id = m_document->addObject(bandId, std::move(o));
    // Listeners hear only of objects the document accepted; a refused one returns 0 without a
    // signal.
    if (id)
        emit objectInserted(id, kind);
    return id;
}

bool DesignerView::dropObjectKind(QDropEvent* event)
{
    const QByteArray name = event->mimeData()->data(QString::fromLatin1(ObjectKindMimeType));
    // The payload is the kind's name as the tool bar's button writes it; an unknown name refuses
    // the drop.
    const std::optional<ObjectKind> kind = engine::objectKindFromName(name.toStdString());
    if (!kind)
        return false;
    const QPointF p = mapToScene(event->position().toPoint());
    return insertObject(*kind, { p.x(), p.y(), 0, 0 }, false) != 0;
}

bool DesignerView::dropField(QDropEvent* event)
{
    const std::optional<FieldDrag> field = decodeFieldDrag(event->mimeData()->data(QString::fromLatin1(FieldMimeType)));
    if (!field)
        return false;
    const QPointF p = mapToScene(event->position().toPoint());
    // The layout and the report list the bands in the same order, so this one index serves both.
    const int index = m_layout.bandAt(p.y());
    if (index < 0)
        return false;
    const auto& bands = m_document->report().bands;
    const engine::Band& band = bands[static_cast<std::size_t>(index)];
    const Rect& area = m_layout.bands[static_cast<std::size_t>(index)];

    FieldMetrics metrics;
    const engine::FontSpec font;
    metrics.charWidthMm = m_shared.pictures.digitWidthMm(font);
    metrics.lineHeightMm = m_shared.pictures.lineBoxHeightMm(font);
    // The table tool is asked first; if it takes the field, no separate object is made here.
    if (m_table->enabled() && m_table->dropField(*field, p, metrics))
        return true;
    double x = p.x() - area.x;
    double y = p.y() - area.y;
    if (m_shared.gridVisible && m_shared.gridMm > 0) {
        // Rounds to the nearest grid line counted from the band's corner, not the page's: with a
        // grid of 2.5, an offset of 11.2 becomes 10.
        x = std::round(x / m_shared.gridMm) * m_shared.gridMm;
        y = std::round(y / m_shared.gridMm) * m_shared.gridMm;
    }
    ReportObject object = fieldObject(*field, x, y, area.width, metrics);
    object.name = uniqueObjectName(m_document->report(), object.name);
    // Keeps the object inside the band's height: in a band of 8, an object 5 high starts no lower
    // than 3. One taller than the band starts at 0.
    object.y = std::clamp(object.y, 0.0, std::max(0.0, band.height - object.height));

    // The caption goes into the column header that stands above the data band (group headers
    // may lie between them).
    const engine::Band* header = nullptr;
    if ((event->modifiers() & Qt::ShiftModifier) && band.kind == engine::BandKind::MasterData) {
        // Looks upward from the data band and passes over group headers only. With column header,
        // group header and data band, the search goes through the group header and finds the
        // column header; any other kind in between ends it without a caption.
        for (int i = index - 1; i >= 0; --i) {
            const engine::Band& above = bands[static_cast<std::size_t>(i)];
            if (above.kind == engine::BandKind::ColumnHeader || above.kind == engine::BandKind::PageHeader) {
                header = &above;
                break;
            }
            if (above.kind != engine::BandKind::GroupHeader)
                break;
        }
    }
    if (!header) {
        m_document->addObject(band.id, std::move(object));
        return true;
    }
    // Built from the field object after its final placement and before that object is moved away
    // below.
    ReportObject caption = captionObject(*field, object, 0);
    caption.name = uniqueObjectName(m_document->report(), caption.name);
    // Puts the caption on the lower edge of the header: 5 high in a header of 10 gives y 5. A
    // caption taller than the header starts at 0.
    caption.y = std::max(0.0, header->height - caption.height);
    // Both ids are read before the first edit, since header and band refer into the document's own
    // band list.
    const ElementId headerId = header->id;
    const ElementId bandId = band.id;
    m_document->beginMacro(QStringLiteral("插入字段"));
    const ElementId c = m_document->addObject(headerId, std::move(caption));
    const ElementId f = m_document->addObject(bandId, std::move(object));
    m_document->endMacro();
    setSelection({ f, c });
    return true;
}

} // namespace tarnvel::designer
