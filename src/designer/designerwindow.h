#pragma once

#include "core/common/result.h"
#include "core/memtable/memtable.h"
#include "core/print/lastprinted.h"
#include "designer/datatree.h"
#include "engine/layout/pages.h"
#include "engine/layout/templatecheck.h"
#include "engine/model/model.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QEventLoop;
class QLabel;
class QTreeView;

namespace tarnvel::engine {
class FunctionRegistry;
class TemplateDocument;
}

namespace tarnvel::designer {

class CheckPanel;
class TextFormatBar;
class DesignerView;
class InPlaceTextEdit;
class PreviewWindow;
class PropertyDelegate;
class PropertyModel;

// Writes the document where the owner's session says (the template file of the type being
// designed); `saveAs` is the designer's "save as" command, which the owner may treat as save.
// True when the report was saved: the designer then clears its mark of unsaved changes.
using SaveHandler = std::function<bool(engine::TemplateDocument& document, bool saveAs)>;

// What the owner hands the designer besides the document: the tables whose fields it lists and
// whose records the preview shows, and which of their datasets it lists.
struct DesignerData {
    const ReportTables* tables = nullptr;
    std::vector<std::string> available { "A", "B" };
    // The last document printed with this template in this run: the preview offers it beside
    // the records of `tables`, so that a layout is checked against a real document. None when
    // nothing was printed yet.
    std::shared_ptr<const print::LastPrinted::Document> lastPrinted;
    // Where the open dialog starts: the program folder, which holds the templates. Empty: the
    // folder of the running program.
    QString openFolder {};
    // The fields the print routines define for this template, by dataset: the check holds the
    // template's references against them, so that it says what printing will do. None (a file
    // no job loads): the fields of the tables above.
    std::optional<engine::CheckFields> printFields {};
};

// Which records the preview lays the report out over.
enum class PreviewData {
    Sample,      // the owner's tables
    LastPrinted, // the last document printed with the template
};

// The report designer's window: the canvas in the middle, the data tree and the property grid
// docked beside it, menus and tool bars for files, editing, objects, bands, arrangement and
// view. It edits the owner's document in place and is used modally: exec() returns when it is
// closed. An operator can neither start a new report nor delete the page; closing with unsaved
// changes asks whether to save them.
class DesignerWindow : public QMainWindow {
    Q_OBJECT

public:
    DesignerWindow(engine::TemplateDocument* document, DesignerData data, const engine::FunctionRegistry& functions,
        SaveHandler save, QWidget* parent = nullptr);
    ~DesignerWindow() override;

    // Shows the window modally and returns when it is closed; 1 when it saved at least once.
    int exec();

    engine::TemplateDocument* document() const { return m_document; }
    DesignerView* view() const { return m_view; }
    DataTree* dataTree() const { return m_dataTree; }
    PropertyModel* propertyModel() const { return m_properties; }
    QTreeView* propertyGrid() const { return m_grid; }
    const std::vector<DesignerDataset>& datasets() const { return m_datasets; }
    // The 检查 dock: the template check's findings, kept up to date.
    CheckPanel* checkPanel() const { return m_check; }
    // The owner refilled its tables (another template was opened): lists the datasets of
    // `available` again, with their fields, everywhere the designer offers them.
    void setAvailableDatasets(std::vector<std::string> available);
    // The fields printing defines for the template now open (see DesignerData::printFields).
    void setPrintFields(std::optional<engine::CheckFields> fields);

    // The selection the property grid and the band commands work on (the canvas's).
    std::vector<engine::ElementId> selection() const;
    void setSelection(const std::vector<engine::ElementId>& ids);

    // Calls the owner's save handler; false when it did not save.
    bool save(bool saveAs = false);
    // Loads another template file into the document (after asking about unsaved changes).
    bool openFile(const QString& path);
    // Asks about unsaved changes: true when the caller may go on (saved or discarded).
    bool maybeSave();

    // The page as the page setup dialog left it, as one undo step.
    void applyPageSettings(const engine::PageSettings& page);
    void pageSetup();
    // New page settings from the page setup: when the printable width changes, offers to fit
    // the layout to it; the page and the fit are one undo step.
    void changePage(const engine::PageSettings& page);
    // Scales the layout so that its rightmost object ends at the printable width ("适应纸张宽度").
    void fitToPaperWidth();

    // Adds a band of `kind` after the selected band (or where the kind stacks); its id.
    engine::ElementId addBand(engine::BandKind kind);
    void removeSelectedBand();
    void moveSelectedBand(int delta);
    // The band selected, or the band of the first selected object; 0 when none.
    engine::ElementId currentBand() const;

    // The pages the preview shows: the document's report laid out over the owner's tables (or
    // the last printed document's) by the engine, exactly as printing lays it out.
    Result<engine::PreparedReport> preparePreview(PreviewData data = PreviewData::Sample) const;
    void preview(PreviewData data = PreviewData::Sample);

    // Opens the expression editor on the text of the selected text or barcode object.
    void editSelectedText();
    // Edits that text where it stands on the canvas (F2, double click); the editor, or none when
    // no text is selected.
    InPlaceTextEdit* editTextInPlace();
    // Asks for the picture file of the selected picture objects and embeds it; false when none
    // was chosen or it was refused (the status bar says why).
    bool choosePicture();

    // Selects a band or an object and scrolls the canvas to it (0: the page).
    void goToElement(engine::ElementId id);

signals:
    // Another template file was loaded by the open command: an owner that saves where the
    // operator opened follows it.
    void fileOpened(const QString& path);
    // A preview window is open (tests drive it from here).
    void previewOpened(tarnvel::designer::PreviewWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildDocks();
    void buildCheckDock();
    void clearSavedWordOnEdit();
    // Before a save: true when the check finds no error or the operator saves all the same;
    // otherwise the first error is selected.
    bool confirmSaveDespiteErrors();
    void buildActions();
    void buildBandMenu(QMenu* menu);
    void buildCanvasActions(QMenu* edit);
    void buildTableMenu();
    QAction* makeFitWidthAction();
    void buildZoomStatus();
    void openExpressionEditor(const std::vector<engine::ElementId>& texts, const QString& text);
    void setSelectedText(const std::vector<engine::ElementId>& ids, const QString& text);
    void closeInPlaceEditor();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateCaption();
    void selectionChanged();
    void showError(const QString& what, const Error& error);

    engine::TemplateDocument* m_document;
    std::optional<engine::CheckFields> checkFields() const;
    DesignerData m_data;
    std::vector<DesignerDataset> m_datasets;
    const engine::FunctionRegistry& m_functions;
    SaveHandler m_saveHandler;
    DesignerView* m_view = nullptr;
    DataTree* m_dataTree = nullptr;
    PropertyModel* m_properties = nullptr;
    PropertyDelegate* m_delegate = nullptr;
    QTreeView* m_grid = nullptr;
    CheckPanel* m_check = nullptr;
    TextFormatBar* m_format = nullptr;
    QString m_pictureFolder; // where the picture dialog opens: the folder of the last picture
    QLabel* m_status = nullptr;
    std::vector<engine::ElementId> m_selection;
    QEventLoop* m_loop = nullptr;
    bool m_savedOnce = false;
    bool m_shown = false;
    QPointer<InPlaceTextEdit> m_inPlace;
};

} // namespace tarnvel::designer
