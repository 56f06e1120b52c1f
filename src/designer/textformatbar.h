#pragma once

#include "engine/model/model.h"
#include "engine/model/properties.h"

#include <QToolBar>

#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;

namespace tarnvel::engine {
class TemplateDocument;
}

namespace tarnvel::designer {

class FontFamilyBox;

// The formatting tool bar of the texts: font, size, bold, italic, underline, left / centre /
// right, top / middle / bottom and colour. A change applies at once to every selected text, in
// one undo step; the bar shows what the selected texts have in common (a box left empty, a
// button unchecked where they differ) and is off while no text is selected.
class TextFormatBar : public QToolBar {
    Q_OBJECT
public:
    using Selection = std::function<std::vector<engine::ElementId>()>;
    using Select = std::function<void(const std::vector<engine::ElementId>&)>;
    // `selection` gives the selected elements; `select` selects again after an edit, which
    // selects only the texts it changed.
    TextFormatBar(engine::TemplateDocument* document, Selection selection, Select select, QWidget* parent = nullptr);

    // Shows the selected texts' common format; called when the selection or the document changes.
    void refresh();

private:
    std::vector<engine::ElementId> selectedTexts() const;
    // Every selected text's font changed by `change`, one undo step named `text`.
    void changeFonts(const QString& text, const std::function<void(engine::FontSpec&)>& change);
    void setAll(const std::string& key, const engine::PropertyValue& value);

    engine::TemplateDocument* m_document;
    Selection m_selection;
    Select m_select;
    FontFamilyBox* m_family = nullptr;
    QComboBox* m_size = nullptr;
    QAction* m_bold = nullptr;
    QAction* m_italic = nullptr;
    QAction* m_underline = nullptr;
    QActionGroup* m_hAlign = nullptr;
    QActionGroup* m_vAlign = nullptr;
    QAction* m_color = nullptr;
    bool m_refreshing = false;
};

} // namespace tarnvel::designer
