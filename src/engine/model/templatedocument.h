#pragma once

#include "core/common/result.h"
#include "engine/model/model.h"
#include "engine/model/properties.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QUndoStack;

namespace tarnvel::engine {

// An object's place in its band, in millimetres.
struct RectMm {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const RectMm&) const = default;
};

enum class ZOrder { Front, Back, Up, Down };

// The template as the designer edits it: the report model, its file name, an undo stack and
// change notifications. Every edit is one undo command that addresses bands and objects by id,
// so undo survives reordering and can select again what it changed. The model stays plain data;
// a view reads it through report(), band() and object() and never keeps a copy of its own.
//
// Edits check their values against the property descriptions and refuse (an error, nothing on
// the stack) a value out of range, an unknown key or id. An edit that changes nothing pushes
// nothing.
//
// Signals: changed(ids) after properties or geometry of these elements changed; structureChanged()
// after elements were added, removed, reordered, moved between bands, after a page property
// changed or the report was replaced; selectionRequested(ids) once a step is done, undone or
// redone, with the elements it touched (bands or objects; all commands of a macro together) that
// exist afterwards, so the view selects them (empty after a page edit or a removal); modifiedChanged(bool) when the undo stack leaves or reaches its clean state.
//
// Refinements of the agreed shape: setProperty, setPageProperty and the other edits return a
// Result (a refused edit says why); moveObjectsToBand takes each object's new place in the
// target band; propertyValue()/pagePropertyValue() read a value for the grid.
class TemplateDocument : public QObject {
    Q_OBJECT
public:
    explicit TemplateDocument(QObject* parent = nullptr);
    ~TemplateDocument() override;

    const Report& report() const { return m_report; }
    const Band* band(ElementId id) const;
    const ReportObject* object(ElementId id) const;
    // The band holding an object; 0 when there is no such object.
    ElementId bandOf(ElementId object) const;
    // Position of a band in the report, -1 when there is none.
    int bandIndex(ElementId band) const;
    bool isBand(ElementId id) const { return band(id) != nullptr; }

    // The caption the designer shows; load() and save() set it to the path.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& name) { m_fileName = name; }

    // An absent file opens as an empty report (a type not designed yet); ids are given to elements
    // of an older file that had none.
    Result<void> load(const std::string& path);
    // Saves in the current format version and marks the document unmodified.
    Result<void> save(const std::string& path);
    // Replaces the report (elements without ids get theirs), clears the undo stack.
    void setReport(Report report);
    bool isModified() const;

    QUndoStack* undoStack() const { return m_undo.get(); }

    // Values for the property grid; nullopt for an unknown element or key.
    std::optional<PropertyValue> propertyValue(ElementId id, const std::string& key) const;
    std::optional<PropertyValue> pagePropertyValue(const std::string& key) const;

    // Sets one property on bands or objects (all ids of one sort) as one step; repeated edits of
    // the same key on the same ids merge into that step (typing in the grid is one undo).
    Result<void> setProperty(const std::vector<ElementId>& ids, const std::string& key, const PropertyValue& value);
    Result<void> setPageProperty(const std::string& key, const PropertyValue& value);

    // Adds objects to the end of a band (on top); they get fresh ids, which are returned. 0 / empty
    // when the band does not exist or an object has a value a file would refuse.
    ElementId addObject(ElementId band, ReportObject object);
    std::vector<ElementId> addObjects(ElementId band, std::vector<ReportObject> objects);
    // Removes bands (with their objects) and objects in one step.
    Result<void> removeElements(const std::vector<ElementId>& ids);
    // Moves or resizes objects; one drag is one call. With mergeWithPrevious the change joins the
    // previous geometry step when it touched the same objects (keyboard nudges in a row).
    Result<void> setGeometry(const std::vector<std::pair<ElementId, RectMm>>& geometry, bool mergeWithPrevious = false);
    // Moves objects into another band at the given places (an object dragged across a band edge).
    Result<void> moveObjectsToBand(const std::vector<std::pair<ElementId, RectMm>>& placements, ElementId band);
    Result<void> reorderObject(ElementId object, ZOrder order);
    // Inserts a band (index clamped to 0..count; -1 appends); it and its objects get fresh ids.
    // 0 when the band or one of its objects has a value a file would refuse.
    ElementId addBand(Band band, int index = -1);
    Result<void> removeBand(ElementId band);
    Result<void> moveBand(ElementId band, int newIndex);

    // Embeds an image (PNG or JPEG bytes) for image objects to show, as one step, and returns the
    // id they name it by: `preferredId` when it is free, else a free variant ("logo2"); the id of
    // an embedded image with the same bytes when there is one (nothing is added then).
    Result<std::string> addImage(const std::string& preferredId, std::vector<std::uint8_t> data);

    // Groups the edits in between into one undo step (a paste of many objects, align).
    void beginMacro(const QString& text);
    void endMacro();

signals:
    void changed(std::vector<tarnvel::engine::ElementId> ids);
    void structureChanged();
    void selectionRequested(std::vector<tarnvel::engine::ElementId> ids);
    void modifiedChanged(bool modified);

private:
    friend class DocumentCommand;

    Band* mutableBand(ElementId id);
    ReportObject* mutableObject(ElementId id);
    ElementId nextId() { return ++m_lastId; }
    void collectSelection(const std::vector<ElementId>& ids);
    // Emits selectionRequested for what the commands of the finished step collected.
    void flushSelection();
    // Runs a structural edit: `edit` changes a copy of the bands; the command swaps whole band
    // lists on undo and redo.
    template<typename Edit>
    Result<void> editStructure(const QString& text, std::vector<ElementId> touched, Edit edit);

    Report m_report;
    QString m_fileName;
    ElementId m_lastId = 0;
    std::vector<ElementId> m_selection;
    bool m_selectionPending = false;
    int m_macroDepth = 0;
    std::unique_ptr<QUndoStack> m_undo;
};

} // namespace tarnvel::engine
