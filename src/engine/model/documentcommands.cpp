/*
 * Undoable edits of a template document, run by Qt's undo stack. A command stores what it needs to
 * make its change and to take it back; the stack calls redo as soon as a command is pushed, so the
 * constructors leave the model alone. Redo and undo write to the model first and notify the
 * document after that, and all but the image command then set the selection. Elements are held by
 * id and looked up anew each time, because a structure command replaces the whole list of bands
 * and pointers into it would not survive.
 */
#include "engine/model/documentcommands.h"

#include <algorithm>

namespace tarnvel::engine {

void DocumentCommand::select(const std::vector<ElementId>& ids) { m_document.collectSelection(ids); }

PropertyCommand::PropertyCommand(TemplateDocument& document, const QString& text, std::vector<ElementId> ids,
    std::string key, std::vector<PropertyValue> before, PropertyValue after, bool onBands)
    : DocumentCommand(document, text)
    , m_ids(std::move(ids))
    , m_key(std::move(key))
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_onBands(onBands)
{
}

// Writes one value to all elements, or one value to each in the order of m_ids. A list of any
// other length than one must therefore match m_ids.
void PropertyCommand::apply(const std::vector<PropertyValue>& values)
{
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        const PropertyValue& value = values.size() == 1 ? values.front() : values[i];
        if (m_onBands) {
            // An id that is no longer in the model is passed over; the others still get their
            // value.
            if (Band* b = band(m_ids[i]))
                findBandProperty(m_key)->set(*b, value);
        } else if (ReportObject* o = object(m_ids[i])) {
            findObjectProperty(m_key)->set(*o, value);
        }
    }
    notifyChanged(m_ids);
    const PropertyInfo* info = m_onBands ? static_cast<const PropertyInfo*>(findBandProperty(m_key)) : findObjectProperty(m_key);
    // Some properties move the element itself, and for those a change notice is followed by one
    // for the structure.
    if (info->movesElement)
        notifyStructure();
    select(m_ids);
}

// Redo gives all elements the same new value, while undo gives each its own old one back.
void PropertyCommand::redo() { apply({ m_after }); }
void PropertyCommand::undo() { apply(m_before); }

bool PropertyCommand::mergeWith(const QUndoCommand* other)
{
    // Qt offers a command for merging only when both return the same id(), which is what this cast
    // relies on.
    const auto* next = static_cast<const PropertyCommand*>(other);
    if (next->m_key != m_key || next->m_ids != m_ids || next->m_onBands != m_onBands)
        return false;
    // m_before stays, so a value that went from 12 to 13 to 14 in merged steps returns to 12 with
    // one undo.
    m_after = next->m_after;
    return true;
}

PageCommand::PageCommand(TemplateDocument& document, const QString& text, std::string key, PageSettings before,
    PageSettings after)
    : DocumentCommand(document, text)
    , m_key(std::move(key))
    , m_before(std::move(before))
    , m_after(std::move(after))
{
}

void PageCommand::redo()
{
    model().page = m_after;
    notifyStructure();
    select({}); // the page is no element: the grid shows it when nothing is selected
}

void PageCommand::undo()
{
    model().page = m_before;
    notifyStructure();
    select({});
}

bool PageCommand::mergeWith(const QUndoCommand* other)
{
    const auto* next = static_cast<const PageCommand*>(other);
    if (next->m_key != m_key)
        return false;
    // The newer settings were taken as a whole page, so they replace the earlier ones entirely.
    m_after = next->m_after;
    return true;
}

GeometryCommand::GeometryCommand(TemplateDocument& document, const QString& text,
    std::vector<GeometryChange> changes, bool mergeable)
    : DocumentCommand(document, text)
    , m_changes(std::move(changes))
    , m_mergeable(mergeable)
{
}

std::vector<ElementId> GeometryCommand::ids() const
{
    std::vector<ElementId> ids;
    for (const GeometryChange& c : m_changes)
        ids.push_back(c.object);
    return ids;
}

void GeometryCommand::apply(bool after)
{
    for (const GeometryChange& c : m_changes) {
        if (ReportObject* o = object(c.object)) {
            const RectMm& r = after ? c.after : c.before;
            o->x = r.x;
            o->y = r.y;
            o->width = r.width;
            o->height = r.height;
        }
    }
    notifyChanged(ids());
    select(ids());
}

void GeometryCommand::redo() { apply(true); }
void GeometryCommand::undo() { apply(false); }

bool GeometryCommand::mergeWith(const QUndoCommand* other)
{
    const auto* next = static_cast<const GeometryCommand*>(other);
    // The newer command's flag decides. Equal ids in equal order are also what lets the loop below
    // pair the changes by index.
    if (!next->m_mergeable || next->ids() != ids())
        return false;
    for (std::size_t i = 0; i < m_changes.size(); ++i)
        m_changes[i].after = next->m_changes[i].after;
    return true;
}

StructureCommand::StructureCommand(TemplateDocument& document, const QString& text, std::vector<Band> before,
    std::vector<Band> after, std::vector<ElementId> selectAfterRedo, std::vector<ElementId> selectAfterUndo)
    : DocumentCommand(document, text)
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_selectAfterRedo(std::move(selectAfterRedo))
    , m_selectAfterUndo(std::move(selectAfterUndo))
{
}

void StructureCommand::redo()
{
    // The list is copied, not moved, so the command can be undone and redone any number of times.
    model().bands = m_after;
    notifyStructure();
    select(m_selectAfterRedo);
}

void StructureCommand::undo()
{
    model().bands = m_before;
    notifyStructure();
    select(m_selectAfterUndo);
}

ImageCommand::ImageCommand(TemplateDocument& document, const QString& text, EmbeddedImage image)
    : DocumentCommand(document, text)
    , m_image(std::move(image))
{
}

void ImageCommand::redo()
{
    model().images.push_back(m_image);
    notifyStructure();
}

void ImageCommand::undo()
{
    auto& images = model().images;
    // Removed by id, not by position, so the order of the other pictures does not matter.
    images.erase(std::remove_if(images.begin(), images.end(), [&](const EmbeddedImage& i) { return i.id == m_image.id; }),
        images.end());
    notifyStructure();
}

} // namespace tarnvel::engine
