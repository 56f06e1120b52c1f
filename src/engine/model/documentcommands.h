#pragma once

#include "engine/model/templatedocument.h"

#include <QUndoCommand>

#include <vector>

// The undo commands behind TemplateDocument's edits. Each keeps what it needs to go both ways
// and, when done or undone, tells the document's listeners what changed and what to select.
namespace tarnvel::engine {

class DocumentCommand : public QUndoCommand {
public:
    DocumentCommand(TemplateDocument& document, const QString& text) : QUndoCommand(text), m_document(document) { }

protected:
    Report& model() { return m_document.m_report; }
    Band* band(ElementId id) { return m_document.mutableBand(id); }
    ReportObject* object(ElementId id) { return m_document.mutableObject(id); }
    void notifyChanged(const std::vector<ElementId>& ids) { emit m_document.changed(ids); }
    void notifyStructure() { emit m_document.structureChanged(); }
    // Asks the view to select those of `ids` that exist once the whole step (a macro with all its
    // commands) is done or undone.
    void select(const std::vector<ElementId>& ids);

private:
    TemplateDocument& m_document;
};

// One property of several bands or several objects. Merges with the next edit of the same key
// on the same elements.
class PropertyCommand : public DocumentCommand {
public:
    enum { Id = 1 };
    PropertyCommand(TemplateDocument& document, const QString& text, std::vector<ElementId> ids, std::string key,
        std::vector<PropertyValue> before, PropertyValue after, bool onBands);
    void redo() override;
    void undo() override;
    int id() const override { return Id; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    void apply(const std::vector<PropertyValue>& values);

    std::vector<ElementId> m_ids;
    std::string m_key;
    std::vector<PropertyValue> m_before;
    PropertyValue m_after;
    bool m_onBands;
};

// The page settings, before and after; merges with the next edit of the same key.
class PageCommand : public DocumentCommand {
public:
    enum { Id = 2 };
    PageCommand(TemplateDocument& document, const QString& text, std::string key, PageSettings before,
        PageSettings after);
    void redo() override;
    void undo() override;
    int id() const override { return Id; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    std::string m_key;
    PageSettings m_before;
    PageSettings m_after;
};

struct GeometryChange {
    ElementId object = 0;
    RectMm before;
    RectMm after;
};

// Moves and resizes of objects within their bands. With `mergeable` it joins the previous
// geometry step over the same objects.
class GeometryCommand : public DocumentCommand {
public:
    enum { Id = 3 };
    GeometryCommand(TemplateDocument& document, const QString& text, std::vector<GeometryChange> changes,
        bool mergeable);
    void redo() override;
    void undo() override;
    int id() const override { return Id; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    void apply(bool after);
    std::vector<ElementId> ids() const;

    std::vector<GeometryChange> m_changes;
    bool m_mergeable;
};

// Any change of which bands and objects exist and in which order: the whole band lists before
// and after (objects are small; embedded images are not part of them).
class StructureCommand : public DocumentCommand {
public:
    StructureCommand(TemplateDocument& document, const QString& text, std::vector<Band> before,
        std::vector<Band> after, std::vector<ElementId> selectAfterRedo, std::vector<ElementId> selectAfterUndo);
    void redo() override;
    void undo() override;

private:
    std::vector<Band> m_before;
    std::vector<Band> m_after;
    std::vector<ElementId> m_selectAfterRedo;
    std::vector<ElementId> m_selectAfterUndo;
};

// An embedded image added to the report; undo takes it out again.
class ImageCommand : public DocumentCommand {
public:
    ImageCommand(TemplateDocument& document, const QString& text, EmbeddedImage image);
    void redo() override;
    void undo() override;

private:
    EmbeddedImage m_image;
};

} // namespace tarnvel::engine
