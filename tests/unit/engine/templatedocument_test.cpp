#include "engine/common/engineerror.h"
#include "engine/model/reportfile.h"
#include "engine/model/templatedocument.h"
#include "engine/reportengine.h"
#include "layoutfixture.h"
#include "rendertools.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <fstream>
#include <functional>
#include <sstream>

using namespace tarnvel;
using namespace tarnvel::engine;
using namespace tarnvel::engine::testing;

namespace {

// A delivery note's shape: a header, a framed detail band over B, a footer with a sum.
Report note()
{
    Report r;
    r.name = "批发销售单";
    // The order in which bands and their objects are added decides their ids, so a new band or
    // object in the middle shifts the constants below.
    r.bands.push_back(band(BandKind::PageHeader, 12, { text("批发销售单 [A.\"单据号\"]", 0, 0, 190, 12) }));
    r.bands.push_back(band(BandKind::MasterData, 6,
        { text("[B.\"款号\"]", 0, 0, 40, 6), text("[B.\"数量\"]", 40, 0, 30, 6) }, "B"));
    r.bands.push_back(band(BandKind::Footer, 6, { text("合计 [SUM(B.\"数量\")]", 0, 0, 190, 6) }));
    return r;
}

// Ids in file order, as assignElementIds gives them to note(): bands 1, 3, 6; objects 2, 4, 5, 7.
constexpr ElementId Header = 1, Title = 2, Detail = 3, Style = 4, Quantity = 5, Footer = 6, Sum = 7;

// Sets all four sides and a width, so one property value changes several members of the frame at
// once.
Frame boxed()
{
    Frame f;
    f.left = f.top = f.right = f.bottom = true;
    f.widthMm = 0.3;
    return f;
}

// One row of the edit table. An ASSERT inside apply leaves only the lambda, so the test goes on
// and checks the stack even after a failed edit.
struct Edit {
    const char* name;
    std::function<void(TemplateDocument&)> apply;
    int steps; // undo steps the edit leaves on the stack
    std::vector<ElementId> selected; // what redo asks the view to select
};

// Entries run in order on one document in the print test. An entry that adds elements must not
// come before the paste, which counts on getting ids 8 and 9, and entries after the removal still
// use Quantity and Header.
const std::vector<Edit>& edits()
{
    static const std::vector<Edit> list {
        { "text of one object", [](auto& d) { ASSERT_TRUE(d.setProperty({ Title }, "text", std::string("销售单 [A.\"单据号\"]"))); }, 1, { Title } },
        { "frame of two objects", [](auto& d) { ASSERT_TRUE(d.setProperty({ Style, Quantity }, "frame", boxed())); }, 1, { Style, Quantity } },
        { "typing merges", [](auto& d) {
              // Three values for the same property of the same object become one step, so a single
              // undo goes back to the format before the first of them.
              ASSERT_TRUE(d.setProperty({ Sum }, "format", std::string("#")));
              ASSERT_TRUE(d.setProperty({ Sum }, "format", std::string("#,##0")));
              ASSERT_TRUE(d.setProperty({ Sum }, "format", std::string("#,##0.00")));
          }, 1, { Sum } },
        { "band height", [](auto& d) { ASSERT_TRUE(d.setProperty({ Detail }, "height", 8.0)); }, 1, { Detail } },
        { "rows per page", [](auto& d) { ASSERT_TRUE(d.setProperty({ Detail }, "rowsPerPage", 10)); }, 1, { Detail } },
        { "paper sets its size", [](auto& d) { ASSERT_TRUE(d.setPageProperty("paper", std::string("a5"))); }, 1, {} },
        { "two drags, then nudges merged", [](auto& d) {
              // The first two calls stay separate steps. The third passes true and joins the
              // second, so x of Style goes 0, 2, 4 on redo and 4, 2, 0 on undo, never stopping at
              // 3.
              ASSERT_TRUE(d.setGeometry({ { Style, { 2, 0, 40, 6 } }, { Quantity, { 42, 0, 30, 6 } } }));
              ASSERT_TRUE(d.setGeometry({ { Style, { 3, 0, 40, 6 } }, { Quantity, { 43, 0, 30, 6 } } }));
              ASSERT_TRUE(d.setGeometry({ { Style, { 4, 0, 40, 6 } }, { Quantity, { 44, 0, 30, 6 } } }, true));
          }, 2, { Style, Quantity } },
        { "paste of two objects", [](auto& d) {
              // The macro folds adding the objects and aligning one of them into a single step.
              // note() uses ids 1 to 7, so the pasted objects get 8 and 9, and the alignment goes
              // to the second.
              d.beginMacro(QStringLiteral("粘贴"));
              d.addObjects(Footer, { text("制单人", 0, 0, 30, 6), text("审核人", 40, 0, 30, 6) });
              ASSERT_TRUE(d.setProperty({ 9 }, "hAlign", std::string("right")));
              d.endMacro();
          }, 1, { 8, 9 } },
        { "remove an object and a band", [](auto& d) { ASSERT_TRUE(d.removeElements({ Quantity, Header })); }, 1, {} },
        { "object into another band", [](auto& d) { ASSERT_TRUE(d.moveObjectsToBand({ { Title, { 10, 1, 100, 5 } } }, Footer)); }, 1, { Title } },
        { "to the back", [](auto& d) { ASSERT_TRUE(d.reorderObject(Quantity, ZOrder::Back)); }, 1, { Quantity } },
        { "new summary band", [](auto& d) {
              // The band takes the next free id, 8, which is what redo must select; an id of 0
              // would mean that the band was refused.
              Band summary = band(BandKind::ReportSummary, 10, { text("谢谢惠顾", 0, 0, 50, 6) });
              EXPECT_NE(d.addBand(summary, 1), ElementId(0));
          }, 1, { 8 } },
        { "band moved", [](auto& d) { ASSERT_TRUE(d.moveBand(Header, 2)); }, 1, { Header } },
    };
    return list;
}

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty string, which is why the callers assert the save first.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// Every edit undoes to exactly the model before it, and redoes to exactly the file the edit made;
// undo and redo ask the view to select what the edit touched.
TEST(TemplateDocument, EditsUndoToTheModelBeforeAndRedoToTheSameFile)
{
    TempFolder folder("tarnvel-doc");
    for (const Edit& edit : edits()) {
        SCOPED_TRACE(edit.name);
        // A fresh document for each edit, so that ids and step counts do not depend on the edits
        // before it.
        TemplateDocument doc;
        doc.setReport(note());
        // A copy, since the edit changes the model in place. It is taken after setReport, so it
        // already holds the assigned ids.
        const Report before = doc.report();
        edit.apply(doc);
        ASSERT_EQ(doc.undoStack()->count(), edit.steps);
        EXPECT_TRUE(doc.isModified());
        ASSERT_TRUE(doc.save(folder.file("edited.fr5")));
        EXPECT_FALSE(doc.isModified());
        const Report edited = doc.report();

        // Created after the edit, so it records only the selections that undo and redo ask for.
        QSignalSpy selections(&doc, &TemplateDocument::selectionRequested);
        while (doc.undoStack()->canUndo())
            doc.undoStack()->undo();
        EXPECT_EQ(doc.report(), before);
        ASSERT_FALSE(selections.isEmpty());
        // The list may be empty, as when undo takes away pasted objects: ids 8 and 9 no longer
        // exist and must not be selected.
        for (ElementId id : selections.last().at(0).value<std::vector<ElementId>>())
            EXPECT_TRUE(doc.band(id) || doc.object(id)) << "undo selects only what exists";
        // Cleared so that the last entry below comes from redo and not from undo.
        selections.clear();
        while (doc.undoStack()->canRedo())
            doc.undoStack()->redo();
        EXPECT_EQ(doc.report(), edited);
        ASSERT_FALSE(selections.isEmpty());
        // Only the last request counts: with two steps, redo asks for a selection twice.
        EXPECT_EQ(selections.last().at(0).value<std::vector<ElementId>>(), edit.selected);
        ASSERT_TRUE(doc.save(folder.file("redone.fr5")));
        EXPECT_EQ(readText(folder.file("redone.fr5")), readText(folder.file("edited.fr5")));
    }
}

// A refused edit leaves nothing on the stack and says why; an edit that changes nothing is no step.
TEST(TemplateDocument, RefusedAndEmptyEditsLeaveNoStep)
{
    struct Case {
        const char* name;
        std::function<Result<void>(TemplateDocument&)> apply;
        const char* message; // empty: accepted, but a no-op
    };
    const Case cases[] {
        { "rows per page out of range", [](auto& d) { return d.setProperty({ Detail }, "rowsPerPage", 5000); }, "0 to 1000" },
        { "unknown key", [](auto& d) { return d.setProperty({ Title }, "txet", std::string("a")); }, "no property" },
        { "wrong kind of value", [](auto& d) { return d.setProperty({ Title }, "width", std::string("a")); }, "wrong kind" },
        { "bands and objects at once", [](auto& d) { return d.setProperty({ Detail, Title }, "name", std::string("x")); }, "together" },
        { "unknown element", [](auto& d) { return d.removeElements({ 99 }); }, "no such element" },
        { "group header without condition", [](auto& d) { return d.setProperty({ Detail }, "kind", std::string("groupHeader")); }, "needs a condition" },
        { "unknown paper", [](auto& d) { return d.setPageProperty("paper", std::string("A9")); }, "unknown paper" },
        { "rotation", [](auto& d) { return d.setProperty({ Title }, "rotation", 45); }, "0, 90, 180 or 270" },
        { "negative size", [](auto& d) { return d.setGeometry({ { Title, { 0, 0, -1, 5 } } }); }, "negative size" },
        { "pasted object a file would refuse", [](auto& d) -> Result<void> {
              ReportObject turned = text("x", 0, 0, 10, 5);
              turned.rotation = 45;
              return d.addObject(Footer, turned) ? Result<void> {} : makeError(EngineError::Edit, "refused");
          }, "refused" },
        { "same value", [](auto& d) { return d.setProperty({ Detail }, "dataset", std::string("B")); }, "" },
        { "same place", [](auto& d) { return d.setGeometry({ { Sum, { 0, 0, 190, 6 } } }); }, "" },
        { "front object to the front", [](auto& d) { return d.reorderObject(Quantity, ZOrder::Front); }, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateDocument doc;
        doc.setReport(note());
        const Result<void> result = c.apply(doc);
        EXPECT_EQ(doc.undoStack()->count(), 0);
        EXPECT_EQ(doc.report(), [] { Report r = note(); assignElementIds(r); return r; }());
        if (*c.message) {
            ASSERT_FALSE(result.ok());
            EXPECT_NE(result.error().message.find(c.message), std::string::npos) << result.error().message;
        } else {
            EXPECT_TRUE(result.ok());
        }
    }
}

// A file of the first version (no ids) opens with ids in file order, saves as the current
// version, and its ids stay what they are through further saves and loads.
TEST(TemplateDocument, OldFileGetsIdsOnLoadAndKeepsThem)
{
    TempFolder folder("tarnvel-doc-ids");
    const std::string path = folder.file("prt_1302.fr5");
    // The stream is a temporary, closed at the end of the statement, so the whole text is on disk
    // before load reads it.
    std::ofstream(path) << R"({"format":"tarnvel-report","version":1,"name":"单","bands":[)"
                           R"({"name":"页眉","kind":"pageHeader","height":10,"objects":[{"name":"a","x":0,"y":0,"width":1,"height":1}]},)"
                           R"({"name":"明细","kind":"masterData","height":5,"objects":[{"name":"b","x":0,"y":0,"width":1,"height":1}]}]})";
    TemplateDocument doc;
    ASSERT_TRUE(doc.load(path));
    EXPECT_EQ(doc.fileName().toStdString(), path);
    const Report& r = doc.report();
    ASSERT_EQ(r.bands.size(), 2u);
    // Ids count each band before its objects: band 1, object 2, band 3, object 4.
    EXPECT_EQ(r.bands[0].id, 1u);
    EXPECT_EQ(r.bands[0].objects[0].id, 2u);
    EXPECT_EQ(r.bands[1].id, 3u);
    EXPECT_EQ(doc.bandOf(4), 3u);

    // Removes the element with the highest id. A next id worked out from the elements still
    // present would be 4 again; the document must give 5.
    ASSERT_TRUE(doc.removeElements({ 4 }));
    const ElementId added = doc.addObject(1, text("新", 0, 0, 5, 5));
    EXPECT_EQ(added, 5u) << "an id once given is not given again";
    ASSERT_TRUE(doc.save(path));
    EXPECT_NE(readText(path).find("\"version\": 2"), std::string::npos);

    TemplateDocument again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.report(), doc.report());
    ASSERT_NE(again.object(added), nullptr);
    EXPECT_EQ(again.object(added)->text, "新");

    // A repeated id (an object copied by hand in the file) gets a fresh one; the first keeps its.
    std::ofstream(path) << R"({"format":"tarnvel-report","version":2,"bands":[{"id":7,"kind":"masterData","height":5,)"
                           R"("objects":[{"id":7,"x":0,"y":0,"width":1,"height":1},{"id":3,"x":0,"y":0,"width":1,"height":1}]}]})";
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.report().bands[0].id, 7u);
    // The fresh id lies past the highest one in the file, 7, and does not fill a gap such as 1 or
    // 4.
    EXPECT_EQ(again.report().bands[0].objects[0].id, 8u);
    EXPECT_EQ(again.report().bands[0].objects[1].id, 3u);
}

// The designer's model prints as the file it saves: the same pages from the edited document as
// from the template loaded back, through the engine the print routines use.
TEST(TemplateDocument, EditedTemplatePrintsAsItsSavedFile)
{
    TempFolder folder("tarnvel-doc-print");
    TemplateDocument doc;
    doc.setReport(note());
    // The edits pile up on one document. The removal is left out because later entries reorder
    // Quantity and move Header, which would be gone.
    for (const Edit& edit : edits())
        if (std::string(edit.name) != "remove an object and a band")
            edit.apply(doc);
    ASSERT_TRUE(doc.save(folder.file("edited.fr5")));

    ReportTables tables;
    fillTables(tables, numberedRows(40));
    ReportEngine engine(tables, reportFunctions());
    const Result<void> loaded = engine.load(folder.file("edited.fr5"));
    ASSERT_TRUE(loaded.ok()) << loaded.error().text();
    ASSERT_TRUE(engine.prepare());
    // The second path skips the file and prepares the model in memory, with the same tables and
    // functions, so a difference can come only from saving and loading.
    auto fromDocument = prepareReport(doc.report(), tables, reportFunctions());
    ASSERT_TRUE(fromDocument.ok()) << fromDocument.error().text();

    const PreparedReport& a = engine.prepared();
    const PreparedReport& b = *fromDocument;
    ASSERT_EQ(a.pages.size(), b.pages.size());
    // More than one page is required, so that page breaks are compared too.
    EXPECT_GT(a.pages.size(), 1u);
    // The items below are compared by their ref and font values, not by the text or font itself,
    // so these shared lists must match as well.
    EXPECT_EQ(a.strings, b.strings);
    EXPECT_EQ(a.fonts, b.fonts);
    for (std::size_t p = 0; p < a.pages.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(a.pages[p].widthMm, b.pages[p].widthMm);
        EXPECT_EQ(a.pages[p].heightMm, b.pages[p].heightMm);
        ASSERT_EQ(a.pages[p].items.size(), b.pages[p].items.size());
        for (std::size_t i = 0; i < a.pages[p].items.size(); ++i) {
            const Primitive& x = a.pages[p].items[i];
            const Primitive& y = b.pages[p].items[i];
            // Coordinates are compared exactly, without a tolerance: both sides must come from the
            // same numbers, so even a rounding in the saved file would show.
            EXPECT_TRUE(x.kind == y.kind && x.ref == y.ref && x.font == y.font && x.x == y.x && x.y == y.y
                && x.w == y.w && x.h == y.h && x.color == y.color && x.fill == y.fill && x.lineWidth == y.lineWidth)
                << "item " << i;
        }
    }
}

// The view repaints what changed and rebuilds on structure; the window's title follows the
// modified state, back to clean when undo reaches the saved state.
TEST(TemplateDocument, NotificationsNameWhatChanged)
{
    TemplateDocument doc;
    doc.setReport(note());
    // The spies start after setReport, so signals from setting the report are not counted.
    QSignalSpy changed(&doc, &TemplateDocument::changed);
    QSignalSpy structure(&doc, &TemplateDocument::structureChanged);
    QSignalSpy modified(&doc, &TemplateDocument::modifiedChanged);

    ASSERT_TRUE(doc.setProperty({ Style, Quantity }, "textColor", std::string("#ff0000")));
    ASSERT_EQ(changed.count(), 1);
    // One call on two objects sends one signal that carries both ids, not one signal for each
    // object.
    EXPECT_EQ(changed.last().at(0).value<std::vector<ElementId>>(), (std::vector<ElementId> { Style, Quantity }));
    EXPECT_EQ(structure.count(), 0);
    // Sent when the state turns from clean to modified.
    ASSERT_EQ(modified.count(), 1);
    EXPECT_TRUE(modified.last().at(0).toBool());

    ASSERT_TRUE(doc.setGeometry({ { Sum, { 5, 0, 100, 6 } } }));
    EXPECT_EQ(changed.last().at(0).value<std::vector<ElementId>>(), std::vector<ElementId> { Sum });
    EXPECT_NE(doc.addObject(Header, text("x", 0, 0, 1, 1)), ElementId(0));
    EXPECT_EQ(structure.count(), 1);
    ASSERT_TRUE(doc.setPageProperty("orientation", std::string("landscape")));
    // A page property counts as structure, like an added object, so the count goes from 1 to 2.
    EXPECT_EQ(structure.count(), 2);

    // Nothing was saved here, so the clean state is the one setReport left, at the bottom of the
    // stack.
    while (doc.undoStack()->canUndo())
        doc.undoStack()->undo();
    EXPECT_FALSE(doc.isModified());
    EXPECT_FALSE(modified.last().at(0).toBool());
    EXPECT_EQ(doc.report().page.orientation, Orientation::Portrait);
}
