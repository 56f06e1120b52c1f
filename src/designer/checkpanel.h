#pragma once

#include "designer/datatree.h"
#include "engine/layout/templatecheck.h"
#include "engine/model/model.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QTimer;
class QTreeWidget;

namespace tarnvel::engine {
class FunctionRegistry;
class TemplateDocument;
}

namespace tarnvel::designer {

class CheckMarks;
class DesignerView;

// The 检查 dock: what the template check finds in the document, one row per finding (errors
// first within each element's order), kept up to date as the document changes. A click on a
// row selects its element; the findings' objects and bands are outlined on the canvas, red for
// errors and orange for warnings.
// The fields of the datasets the designer offers, as the check takes them; nothing when none
// has fields.
std::optional<engine::CheckFields> checkFieldsOf(const std::vector<DesignerDataset>& datasets);

class CheckPanel : public QWidget {
    Q_OBJECT

public:
    CheckPanel(engine::TemplateDocument* document, DesignerView* view, const engine::FunctionRegistry& functions,
        std::optional<engine::CheckFields> fields, QWidget* parent = nullptr);
    ~CheckPanel() override;

    // Checks now (the panel also does so shortly after every change).
    void recheck();
    // Other tables: their fields are checked from now on.
    void setFields(std::optional<engine::CheckFields> fields);
    const std::vector<engine::CheckFinding>& findings() const { return m_findings; }
    bool hasErrors() const { return engine::hasErrors(m_findings); }
    // The first error, if any.
    const engine::CheckFinding* firstError() const;
    QTreeWidget* list() const { return m_list; }
    // The element rectangles outlined on the canvas, in page millimetres (for tests).
    std::vector<QRectF> markedRects() const;

signals:
    // A row was clicked or activated: select this element (0: the page).
    void elementChosen(tarnvel::engine::ElementId id);

private:
    void showFindings();
    void updateMarks();

    engine::TemplateDocument* m_document;
    DesignerView* m_view;
    const engine::FunctionRegistry& m_functions;
    std::optional<engine::CheckFields> m_fields;
    std::vector<engine::CheckFinding> m_findings;
    QTreeWidget* m_list = nullptr;
    QLabel* m_summary = nullptr;
    QTimer* m_later = nullptr;
    QPointer<CheckMarks> m_marks; // the scene's item; gone when the scene went first
};

} // namespace tarnvel::designer
