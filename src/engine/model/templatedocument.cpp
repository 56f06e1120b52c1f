/*
 * Applies the designer's edits to a report model and turns each accepted one into a command on the
 * undo stack. An edit checks its ids and values against m_report first and pushes afterwards;
 * QUndoStack runs the command's redo inside push, and that is where the model changes. Edits of
 * the band list go through editStructure, while property, page, geometry and image edits have
 * commands of their own. The ids a step touches gather in m_selection until flushSelection
 * announces them, which waits while a macro is open. Bands and objects draw their ids from one
 * counter, m_lastId, and setReport starts it afresh together with an empty stack.
 */
#include "engine/model/templatedocument.h"

#include "engine/common/engineerror.h"
#include "engine/model/documentcommands.h"
#include "engine/model/reportfile.h"

#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <set>
#include <type_traits>

namespace tarnvel::engine {

namespace {

// `where` names the culprit: a property key, a preferred image id or an element as idText writes
// it, such as "#7".
Error refused(const std::string& message, const std::string& where = {})
{
    return makeError(EngineError::Edit, message, where);
}

std::string idText(ElementId id) { return "#" + std::to_string(id); }

// The first property of an element that the file would refuse, as "key: reason"; empty when none.
// Elements added whole (a paste, a new band) pass the same checks as a loaded file, so that a
// saved template always opens again.
template<typename T>
std::string firstInvalid(const T& element, const std::vector<PropertyDescription<T>>& list)
{
    // Stops at the first refusal in the order of the list, so the reason names one key even when
    // several values are bad.
    for (const PropertyDescription<T>& d : list)
        if (std::string reason = checkValue(d, d.get(element)); !reason.empty())
            return d.key + ": " + reason;
    return {};
}

std::string invalidObject(const ReportObject& object) { return firstInvalid(object, allObjectProperties()); }

std::string invalidBand(const Band& band)
{
    // Goes from the band's single properties to checkBand and then to its objects. Once a reason
    // is found the later checks are skipped, so the first one is what comes back.
    std::string reason = firstInvalid(band, bandProperties());
    if (reason.empty())
        reason = checkBand(band);
    for (const ReportObject& o : band.objects)
        if (reason.empty())
            reason = invalidObject(o);
    return reason;
}

bool validRect(const RectMm& r)
{
    // NaN and infinity are refused first. A zero width or height passes, and so does a negative x
    // or y.
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height)
        && r.width >= 0 && r.height >= 0;
}

} // namespace

TemplateDocument::TemplateDocument(QObject* parent)
    : QObject(parent)
    , m_undo(std::make_unique<QUndoStack>())
{
    // The stack speaks of clean and the document of modified, hence the negation.
    connect(m_undo.get(), &QUndoStack::cleanChanged, this, [this](bool clean) { emit modifiedChanged(!clean); });
    // Undo and redo reach the stack directly through undoStack(), not through a method here, so
    // this connection is what announces their selection.
    connect(m_undo.get(), &QUndoStack::indexChanged, this, [this] { flushSelection(); });
}

TemplateDocument::~TemplateDocument()
{
    // Commands refer to the document; they go before the model does.
    m_undo->disconnect(this);
    // Destroying the stack clears it, which can emit cleanChanged and indexChanged. With the
    // connections cut above, no signal leaves a document that is half destroyed.
    m_undo.reset();
}

const Band* TemplateDocument::band(ElementId id) const
{
    // 0 stands for "no element", as bandOf and addObject return it, so it must not match anything.
    // The pointer returned below leads into m_report and holds until the next structural edit or
    // setReport.
    if (id == 0)
        return nullptr;
    for (const Band& b : m_report.bands)
        if (b.id == id)
            return &b;
    return nullptr;
}

const ReportObject* TemplateDocument::object(ElementId id) const
{
    if (id == 0)
        return nullptr;
    for (const Band& b : m_report.bands)
        for (const ReportObject& o : b.objects)
            if (o.id == id)
                return &o;
    return nullptr;
}

// These reuse the const lookups; casting const away is allowed because m_report itself is not
// const. The edits in this file do not write through them, since a change made outside a command
// could not be undone.
Band* TemplateDocument::mutableBand(ElementId id) { return const_cast<Band*>(band(id)); }
ReportObject* TemplateDocument::mutableObject(ElementId id) { return const_cast<ReportObject*>(object(id)); }

ElementId TemplateDocument::bandOf(ElementId object) const
{
    if (object == 0)
        return 0;
    for (const Band& b : m_report.bands)
        for (const ReportObject& o : b.objects)
            if (o.id == object)
                return b.id;
    return 0;
}

int TemplateDocument::bandIndex(ElementId band) const
{
    for (std::size_t i = 0; i < m_report.bands.size(); ++i)
        if (m_report.bands[i].id == band)
            return static_cast<int>(i);
    return -1;
}

Result<void> TemplateDocument::load(const std::string& path)
{
    Result<Report> loaded = loadReportFile(path);
    if (!loaded)
        return loaded.error();
    // Reached once the file has been read in full, so a failed load leaves the current report, its
    // undo steps and the file name as they were.
    setReport(std::move(*loaded));
    m_fileName = QString::fromStdString(path);
    return {};
}

Result<void> TemplateDocument::save(const std::string& path)
{
    if (Result<void> saved = saveReportFile(m_report, path); !saved)
        return saved;
    // Set before setClean, so that a slot on modifiedChanged already reads the new name. A failed
    // save returns earlier and the document stays modified.
    m_fileName = QString::fromStdString(path);
    m_undo->setClean();
    return {};
}

void TemplateDocument::setReport(Report report)
{
    // The old commands address elements of the old report by id, so they must be gone before the
    // new one takes its place.
    m_undo->clear(); // reports modifiedChanged(false) through cleanChanged when it was modified
    m_report = std::move(report);
    // nextId counts on from here, so elements added later do not collide with those of the report.
    m_lastId = assignElementIds(m_report);
    emit structureChanged();
}

bool TemplateDocument::isModified() const { return !m_undo->isClean(); }

std::optional<PropertyValue> TemplateDocument::propertyValue(ElementId id, const std::string& key) const
{
    // An id that names a band is answered from the band properties alone; a key unknown there
    // gives nullopt without a look at the object properties.
    if (const Band* b = band(id)) {
        if (const BandProperty* d = findBandProperty(key))
            return d->get(*b);
    } else if (const ReportObject* o = object(id)) {
        if (const ObjectProperty* d = findObjectProperty(key))
            return d->get(*o);
    }
    return std::nullopt;
}

std::optional<PropertyValue> TemplateDocument::pagePropertyValue(const std::string& key) const
{
    if (const PageProperty* d = findPageProperty(key))
        return d->get(m_report.page);
    return std::nullopt;
}

namespace {

// Checks one element's part of a property edit and records its value before.
template<typename T>
Result<void> prepareEdit(const T& element, ElementId id, const PropertyDescription<T>* d, const std::string& key,
    const PropertyValue& value, std::vector<PropertyValue>& before, bool& changes)
{
    // A key that this sort of element does not have arrives here as a null description.
    if (!d)
        return refused("no property \"" + key + "\" here", key);
    if (std::string reason = checkValue(*d, value); !reason.empty())
        return refused(reason, key);
    // The value is tried on a copy, so a refusal leaves the element untouched. A value can be fine
    // by itself and still not fit the rest of its band, which is why checkBand sees the whole
    // edited band.
    T edited = element;
    d->set(edited, value);
    if constexpr (std::is_same_v<T, Band>) {
        if (std::string reason = checkBand(edited); !reason.empty())
            return refused(reason, idText(id));
    }
    // Recorded for unchanged elements too, so that before[i] belongs to ids[i]. One element that
    // differs is enough to set `changes` for the whole edit.
    before.push_back(d->get(element));
    changes = changes || !(edited == element);
    return {};
}

} // namespace

Result<void> TemplateDocument::setProperty(const std::vector<ElementId>& ids, const std::string& key,
    const PropertyValue& value)
{
    if (ids.empty())
        return {};
    // The first id decides the sort for the whole call. An unknown first id counts as an object
    // here and is refused in the loop.
    const bool onBands = isBand(ids.front());
    // Null for an unknown key, but prepareEdit refuses that key on the first element, so the
    // caption is read below with a valid pointer.
    const PropertyInfo* info = onBands ? static_cast<const PropertyInfo*>(findBandProperty(key)) : findObjectProperty(key);
    std::vector<PropertyValue> before;
    bool changes = false;
    // All elements are checked before anything is pushed: with ids 4, 5 and 9 where 9 does not
    // exist, 4 and 5 keep their values as well.
    for (ElementId id : ids) {
        const Band* b = band(id);
        const ReportObject* o = object(id);
        if (!b && !o)
            return refused("no such element", idText(id));
        if ((b != nullptr) != onBands)
            return refused("bands and objects cannot be edited together", idText(id));
        const Result<void> ok = onBands ? prepareEdit(*b, id, findBandProperty(key), key, value, before, changes)
                                        : prepareEdit(*o, id, findObjectProperty(key), key, value, before, changes);
        if (!ok)
            return ok;
    }
    if (!changes)
        return {};
    m_undo->push(new PropertyCommand(*this, QStringLiteral("修改%1").arg(info->caption), ids, key, std::move(before),
        value, onBands));
    // A push that merges into the previous command leaves the stack's index alone, so indexChanged
    // does not fire and the selection is announced from here. If it did fire, nothing is pending
    // any more and this call does nothing.
    flushSelection();
    return {};
}

Result<void> TemplateDocument::setPageProperty(const std::string& key, const PropertyValue& value)
{
    const PageProperty* d = findPageProperty(key);
    if (!d)
        return refused("the page has no property \"" + key + "\"", key);
    if (std::string reason = checkValue(*d, value); !reason.empty())
        return refused(reason, key);
    // The page is edited as a copy and checked as a whole by checkPage, because a value in its own
    // range may still clash with the other settings.
    PageSettings after = m_report.page;
    d->set(after, value);
    if (std::string reason = checkPage(after); !reason.empty())
        return refused(reason, key);
    if (after == m_report.page)
        return {};
    m_undo->push(new PageCommand(*this, QStringLiteral("修改%1").arg(d->caption), key, m_report.page, after));
    flushSelection();
    return {};
}

// `edit` must change the list it is handed and leave m_report alone, since m_report.bands is still
// needed as the state before. An edit that fails or leaves the list equal pushes nothing.
// `touched` goes with doing the step, and the ids `edit` puts into its second argument go with
// undoing it.
template<typename Edit>
Result<void> TemplateDocument::editStructure(const QString& text, std::vector<ElementId> touched, Edit edit)
{
    std::vector<Band> after = m_report.bands;
    std::vector<ElementId> selectAfterUndo;
    if (Result<void> ok = edit(after, selectAfterUndo); !ok)
        return ok;
    if (after == m_report.bands)
        return {};
    m_undo->push(new StructureCommand(*this, text, m_report.bands, std::move(after), std::move(touched),
        std::move(selectAfterUndo)));
    flushSelection();
    return {};
}

ElementId TemplateDocument::addObject(ElementId band, ReportObject object)
{
    const std::vector<ElementId> ids = addObjects(band, { std::move(object) });
    return ids.empty() ? 0 : ids.front();
}

std::vector<ElementId> TemplateDocument::addObjects(ElementId band, std::vector<ReportObject> objects)
{
    // The index is taken from m_report and used on the copy inside the edit, which has the same
    // order at that point.
    const int index = bandIndex(band);
    if (index < 0 || objects.empty())
        return {};
    // One bad object refuses the whole batch before an id is used up, so a paste is never half
    // done.
    for (const ReportObject& o : objects)
        if (!invalidObject(o).empty())
            return {};
    std::vector<ElementId> ids;
    for (ReportObject& o : objects) {
        o.id = nextId();
        ids.push_back(o.id);
    }
    // The second argument stays unused: after undo the new objects are gone and there is nothing
    // to select.
    const Result<void> done = editStructure(QStringLiteral("添加对象"), ids, [&](std::vector<Band>& bands, auto&) -> Result<void> {
        auto& list = bands[static_cast<std::size_t>(index)].objects;
        list.insert(list.end(), objects.begin(), objects.end());
        return {};
    });
    return done ? ids : std::vector<ElementId> {};
}

Result<void> TemplateDocument::removeElements(const std::vector<ElementId>& ids)
{
    for (ElementId id : ids)
        if (!band(id) && !object(id))
            return refused("no such element", idText(id));
    const std::set<ElementId> gone(ids.begin(), ids.end());
    return editStructure(QStringLiteral("删除"), {}, [&](std::vector<Band>& bands, std::vector<ElementId>& restored) -> Result<void> {
        // Undo brings these elements back and can select them, while the empty `touched` list
        // leaves nothing selected after the removal. A band takes its objects with it, so their
        // ids need not be in the list.
        restored = ids;
        for (Band& b : bands)
            std::erase_if(b.objects, [&](const ReportObject& o) { return gone.count(o.id) > 0; });
        std::erase_if(bands, [&](const Band& b) { return gone.count(b.id) > 0; });
        return {};
    });
}

Result<void> TemplateDocument::setGeometry(const std::vector<std::pair<ElementId, RectMm>>& geometry, bool mergeWithPrevious)
{
    std::vector<GeometryChange> changes;
    bool moves = false;
    for (const auto& [id, rect] : geometry) {
        const ReportObject* o = object(id);
        if (!o)
            return refused("no such object", idText(id));
        if (!validRect(rect))
            return refused("negative size or not a number", idText(id));
        const RectMm before { o->x, o->y, o->width, o->height };
        // Objects that stay put are recorded along with the others, as long as at least one in the
        // call moves.
        changes.push_back({ id, before, rect });
        moves = moves || !(before == rect);
    }
    if (!moves)
        return {};
    m_undo->push(new GeometryCommand(*this, QStringLiteral("移动"), std::move(changes), mergeWithPrevious));
    flushSelection();
    return {};
}

Result<void> TemplateDocument::moveObjectsToBand(const std::vector<std::pair<ElementId, RectMm>>& placements, ElementId band)
{
    const int target = bandIndex(band);
    if (target < 0)
        return refused("no such band", idText(band));
    std::vector<ElementId> ids;
    for (const auto& [id, rect] : placements) {
        if (!object(id))
            return refused("no such object", idText(id));
        if (!validRect(rect))
            return refused("negative size or not a number", idText(id));
        ids.push_back(id);
    }
    return editStructure(QStringLiteral("移动"), ids, [&](std::vector<Band>& bands, std::vector<ElementId>& restored) -> Result<void> {
        restored = ids;
        std::vector<ReportObject> moving;
        // Objects are taken out in the order of `placements` and appended in that order, so the
        // last one ends on top. An id given twice is moved once, to its first place, because the
        // second search no longer finds it in a band.
        for (const auto& [id, rect] : placements) {
            for (Band& b : bands) {
                auto it = std::find_if(b.objects.begin(), b.objects.end(), [&](const ReportObject& o) { return o.id == id; });
                if (it == b.objects.end())
                    continue;
                ReportObject o = *it;
                b.objects.erase(it);
                o.x = rect.x;
                o.y = rect.y;
                o.width = rect.width;
                o.height = rect.height;
                moving.push_back(std::move(o));
                break;
            }
        }
        auto& list = bands[static_cast<std::size_t>(target)].objects;
        list.insert(list.end(), moving.begin(), moving.end());
        return {};
    });
}

Result<void> TemplateDocument::reorderObject(ElementId id, ZOrder order)
{
    // bandOf gives 0 for an unknown object, for which bandIndex finds no band and returns -1.
    const int index = bandIndex(bandOf(id));
    if (index < 0)
        return refused("no such object", idText(id));
    return editStructure(QStringLiteral("调整顺序"), { id }, [&](std::vector<Band>& bands, std::vector<ElementId>& restored) -> Result<void> {
        restored = { id };
        auto& list = bands[static_cast<std::size_t>(index)].objects;
        auto it = std::find_if(list.begin(), list.end(), [&](const ReportObject& o) { return o.id == id; });
        // Later in the list is drawn higher. With A, B, C, Front on A gives B, C, A and Back on C
        // gives C, A, B; the others keep their order. Up on the last object or Down on the first
        // changes nothing, so no step is pushed.
        switch (order) {
        case ZOrder::Front: std::rotate(it, it + 1, list.end()); break;
        case ZOrder::Back: std::rotate(list.begin(), it, it + 1); break;
        case ZOrder::Up:
            if (it + 1 != list.end())
                std::iter_swap(it, it + 1);
            break;
        case ZOrder::Down:
            if (it != list.begin())
                std::iter_swap(it, it - 1);
            break;
        }
        return {};
    });
}

ElementId TemplateDocument::addBand(Band band, int index)
{
    if (!invalidBand(band).empty())
        return 0;
    // Ids the caller left in the band are overwritten, so a copied band does not share ids with
    // its original.
    band.id = nextId();
    for (ReportObject& o : band.objects)
        o.id = nextId();
    const ElementId id = band.id;
    const Result<void> done = editStructure(QStringLiteral("添加区域"), { id }, [&](std::vector<Band>& bands, auto&) -> Result<void> {
        const int count = static_cast<int>(bands.size());
        // An index below 0 or above the count appends: with 3 bands, -1 and 7 both give 3.
        const int at = index < 0 || index > count ? count : index;
        bands.insert(bands.begin() + at, std::move(band));
        return {};
    });
    return done ? id : 0;
}

Result<void> TemplateDocument::removeBand(ElementId id)
{
    if (!band(id))
        return refused("no such band", idText(id));
    return removeElements({ id });
}

Result<void> TemplateDocument::moveBand(ElementId id, int newIndex)
{
    const int from = bandIndex(id);
    if (from < 0)
        return refused("no such band", idText(id));
    return editStructure(QStringLiteral("移动区域"), { id }, [&](std::vector<Band>& bands, std::vector<ElementId>& restored) -> Result<void> {
        restored = { id };
        // newIndex is the band's place in the finished list. Moving A in A, B, C to 2 leaves B, C
        // after the erase, and inserting at 2 gives B, C, A.
        const int to = std::clamp(newIndex, 0, static_cast<int>(bands.size()) - 1);
        Band moving = std::move(bands[static_cast<std::size_t>(from)]);
        bands.erase(bands.begin() + from);
        bands.insert(bands.begin() + to, std::move(moving));
        return {};
    });
}

Result<std::string> TemplateDocument::addImage(const std::string& preferredId, std::vector<std::uint8_t> data)
{
    if (data.empty())
        return refused("an image without data", preferredId);
    const auto& images = m_report.images;
    // Equal bytes win over the name: the existing id comes back even when another was preferred.
    for (const EmbeddedImage& image : images)
        if (image.data == data)
            return image.id;
    const auto taken = [&](const std::string& id) {
        return std::any_of(images.begin(), images.end(), [&](const EmbeddedImage& i) { return i.id == id; });
    };
    const std::string base = preferredId.empty() ? std::string("image") : preferredId;
    std::string id = base;
    // With "logo" and "logo2" taken this tries "logo", "logo2" and settles on "logo3".
    for (int n = 2; taken(id); ++n)
        id = base + std::to_string(n);
    m_undo->push(new ImageCommand(*this, QStringLiteral("插入图片"), EmbeddedImage { id, std::move(data) }));
    flushSelection();
    return id;
}

void TemplateDocument::beginMacro(const QString& text)
{
    ++m_macroDepth;
    m_undo->beginMacro(text);
}

void TemplateDocument::endMacro()
{
    // Lowered before the stack closes the macro, because closing the outermost one moves the index
    // and indexChanged then flushes the selection. The floor of 0 keeps a surplus call from making
    // the depth negative, which would let a later macro flush halfway through.
    m_macroDepth = std::max(0, m_macroDepth - 1);
    m_undo->endMacro();
    flushSelection();
}

void TemplateDocument::collectSelection(const std::vector<ElementId>& ids)
{
    // Ids keep the order in which they first came up, and an element touched by several commands
    // of a macro is listed once.
    for (ElementId id : ids)
        if (std::find(m_selection.begin(), m_selection.end(), id) == m_selection.end())
            m_selection.push_back(id);
    // Set for an empty list too, so that a step that touches no element still announces an empty
    // selection.
    m_selectionPending = true;
}

void TemplateDocument::flushSelection()
{
    if (!m_selectionPending || m_macroDepth > 0)
        return;
    std::vector<ElementId> existing;
    // An element may be gone by the end of the step, for instance when undo takes back an added
    // object.
    for (ElementId id : m_selection)
        if (band(id) || object(id))
            existing.push_back(id);
    // Reset before the signal goes out, so a slot that edits the document in turn starts with an
    // empty collection.
    m_selection.clear();
    m_selectionPending = false;
    emit selectionRequested(existing);
}

} // namespace tarnvel::engine
