/*
 * Checks how a report's content is fitted to another paper width, from the bare plan up to the
 * dialogs. planWidthFit works on a report and returns a WidthFit holding new rectangles and fonts
 * by element id, plus a line of text for what does not fit well. The WidthFit tests read that plan
 * directly, or carry it out and print the result to look at texts and dots. The WidthFitWindow
 * tests reach the same fit through page setup and the menu action, where a handler has to be
 * waiting before the call that opens a modal dialog.
 */
#include "designer/designerwindow.h"
#include "designer/program/designerprogram.h"
#include "designer/widthfit.h"
#include "designer/widthfitdialog.h"
#include "engine/layout/objectdrawing.h"
#include "engine/reportengine.h"
#include "designerfixture.h"
#include "engine/expressions/functions.h"
#include "engine/layout/templatecheck.h"
#include "engine/output/pagerenderer.h"
#include "engine/reportengine.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnvel::designer {
namespace {

using engine::ElementId;
using testing::objectId;

// Takes the objects by value and moves them into a single band, so a test can state a report as a
// plain list and later reach each object by its position in bands[0].objects.
engine::Report oneBand(std::vector<engine::ReportObject> objects)
{
    engine::Report r;
    engine::Band b;
    b.kind = engine::BandKind::MasterData;
    b.objects = std::move(objects);
    // push_back copies the band, so the ids are assigned on the report afterwards. The plan names
    // objects by id, and placed() looks them up by it.
    r.bands.push_back(b);
    (void)engine::assignElementIds(r);
    return r;
}

// y keeps its default and the height is a fixed 5 mm, which lets a test see that fitting the width
// leaves the height alone.
engine::ReportObject object(const char* name, engine::ObjectKind kind, double x, double width, double fontPt = 10)
{
    engine::ReportObject o;
    o.name = name;
    o.kind = kind;
    o.x = x;
    o.width = width;
    o.height = 5;
    o.font.sizePt = fontPt;
    return o;
}

// Linear search of the plan for one object. The pointer leads into fit.geometry, so the plan has
// to outlive it; nullptr means the plan has no rectangle for that id.
const engine::RectMm* placed(const WidthFit& fit, ElementId id)
{
    for (const auto& [at, rect] : fit.geometry)
        if (at == id)
            return &rect;
    return nullptr;
}

// Each case puts a 60 mm text at x = 40 and scales by to / from. For 200 to 100 that gives x = 20
// and width = 30; 16 pt becomes 8, while 10 pt would become 5 and is held at the least size 7. For
// 200 to 170, 10 pt becomes 8.5.
TEST(WidthFit, ScalesPositionsWidthsAndFontsButNoFontBelowTheLeast)
{
    struct Case {
        const char* what;
        double fontPt;
        double from;
        double to;
        double wantPt; // 0: the font is left as it is
        // Whether the object must appear in fit.unfitted. A font that was below the least size
        // before the fit is listed too, though it is not changed.
        bool listed;
    };
    const std::vector<Case> cases {
        { "halved: 16 pt becomes 8", 16, 200, 100, 8, false },
        { "halved: 10 pt stops at the least 7 and is listed", 10, 200, 100, 7, true },
        { "already below the least: kept, listed", 6, 200, 100, 0, true },
        { "a little narrower: rounded to half points", 10, 200, 170, 8.5, false },
        { "wider: fonts stay", 10, 100, 200, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::Report r = oneBand({ object("货号", engine::ObjectKind::Text, 40, 60, c.fontPt) });
        const WidthFit fit = planWidthFit(r, c.from, c.to, 7);
        const double s = c.to / c.from;
        const engine::RectMm* rect = placed(fit, r.bands[0].objects[0].id);
        ASSERT_TRUE(rect);
        // The tolerance leaves room for rounding of the positions; the height is compared exactly
        // because it must not be scaled.
        EXPECT_NEAR(rect->x, 40 * s, 0.05);
        EXPECT_NEAR(rect->width, 60 * s, 0.05);
        EXPECT_EQ(rect->height, 5);
        // fit.fonts holds an entry for a changed font, so a font left as it is shows as an empty
        // list and not as an entry with the old size.
        if (c.wantPt > 0) {
            ASSERT_EQ(fit.fonts.size(), 1u);
            EXPECT_DOUBLE_EQ(fit.fonts[0].second.sizePt, c.wantPt);
        } else {
            EXPECT_TRUE(fit.fonts.empty());
        }
        EXPECT_EQ(fit.unfitted.size(), c.listed ? 1u : 0u);
        if (c.listed) {
            EXPECT_TRUE(fit.unfitted[0].contains(QStringLiteral("货号")));
        }
    }
}

TEST(WidthFit, KeepsEveryEdgeInsideTheNewWidthAndListsNarrowedBarcodes)
{
    // 225 mm (a 241 mm form) to 128 mm (A5): thirds do not divide evenly.
    const engine::Report r = oneBand({ object("备注", engine::ObjectKind::Text, 150, 75, 14),
        object("条码", engine::ObjectKind::Barcode, 0, 50), object("线", engine::ObjectKind::Line, 0, 225) });
    // The scale is 128 / 225, about 0.569. The text's right edge, 150 + 75 = 225, lands on the new
    // edge, where rounding x and width separately could push it past 128. Its 14 pt become about
    // 8, above the least 7, so the barcode, narrowed from 50 to about 28 mm, is the one object
    // listed.
    const WidthFit fit = planWidthFit(r, 225, 128, 7);
    for (const auto& [id, rect] : fit.geometry)
        EXPECT_LE(rect.x + rect.width, 128 + 1e-9) << id;
    EXPECT_NEAR(placed(fit, r.bands[0].objects[2].id)->width, 128, 1e-9);
    ASSERT_EQ(fit.unfitted.size(), 1u);
    EXPECT_TRUE(fit.unfitted[0].contains(QStringLiteral("条码")));
    // Both the text (150 + 75) and the line (0 + 225) end at 225, the rightmost edge of the
    // content.
    EXPECT_DOUBLE_EQ(contentWidth(r), 225);

    // Columns that touched still touch after rounding: 货号 | 品名 | 数量 at thirds of 225 mm.
    const engine::Report table = oneBand({ object("货号", engine::ObjectKind::Text, 0, 37.3, 14),
        object("品名", engine::ObjectKind::Text, 37.3, 41.9, 14), object("数量", engine::ObjectKind::Text, 79.2, 20.1, 14) });
    const WidthFit columns = planWidthFit(table, 225, 128, 7);
    // Compares each column's right edge with the next one's left edge. The first boundary, 37.3,
    // scales to about 21.2; both neighbours must get the same rounded value, or a gap or an
    // overlap shows between the cells.
    for (int i = 0; i + 1 < 3; ++i) {
        const engine::RectMm* a = placed(columns, table.bands[0].objects[static_cast<std::size_t>(i)].id);
        const engine::RectMm* b = placed(columns, table.bands[0].objects[static_cast<std::size_t>(i + 1)].id);
        ASSERT_TRUE(a && b);
        EXPECT_NEAR(a->x + a->width, b->x, 1e-9) << i;
    }
}

// The scaled size is 6 pt. In the first case 6 is cut above 5, so the heading drops to 5, which is
// allowed by the least size 4; with a least size of 5.5 the same 5 is listed. Cut above 4, it
// stops at 5 and is listed as cut. Where two lines hold 6 pt, it wraps and keeps 6. The expression
// goes from 6 up to its least size 7.
TEST(WidthFit, AHeadingCutAtItsScaledSizeWrapsOrGetsSmallerAndIsListedWhenStillCutOrBelowTheLeast)
{
    struct Case {
        const char* what;
        const char* text;
        double minPt;
        double wantPt;
        double cutAbove;
        double wrappedAbove;
        const char* listedWord; // nullptr: nothing listed
        bool wraps;
    };
    // Halved: 12 pt becomes 6; the measure says the text is cut above `cutAbove` pt on one line
    // and, wrapped, above `wrappedAbove` (its row's height taking two lines).
    const std::vector<Case> cases {
        { "a heading shrinks below the scaled size until it fits", "序号", 4, 5, 5, 0, nullptr, false },
        { "below the least size, to the floor, and said so", "序号", 5.5, 5, 5, 0, "小于最小字号", false },
        { "cut even at the floor: held there and listed as cut", "序号", 5.5, 5, 4, 0, "截断", false },
        { "a heading that does not wrap wraps where its row has the height", "序号", 5.5, 6, 4, 6, nullptr, true },
        { "an expression is not measured: only the least size is listed", "[B.\"序号\"]", 7, 7, 5, 0, "可能放不下", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::ReportObject o = object("列头序号", engine::ObjectKind::Text, 0, 8, 12);
        o.text = c.text;
        o.wordWrap = false;
        const engine::Report r = oneBand({ o });
        // Stands in for real text measuring: true means the text is cut at the font size and
        // wrapping of the object passed in. A wrappedAbove of 0 makes the wrapped text cut at any
        // size, which rules wrapping out for that case.
        const WidthFit fit = planWidthFit(r, 200, 100, c.minPt, [&](const engine::ReportObject& f) {
            return f.font.sizePt > (f.wordWrap ? c.wrappedAbove : c.cutAbove) + 1e-9;
        });
        EXPECT_EQ(!fit.wrapped.empty(), c.wraps);
        ASSERT_EQ(fit.fonts.size(), 1u);
        EXPECT_DOUBLE_EQ(fit.fonts[0].second.sizePt, c.wantPt);
        if (c.listedWord) {
            ASSERT_EQ(fit.unfitted.size(), 1u);
            EXPECT_TRUE(fit.unfitted[0].contains(QString::fromUtf8(c.listedWord))) << fit.unfitted[0].toStdString();
        } else {
            EXPECT_TRUE(fit.unfitted.empty());
        }
    }
}

// The texts a prepared report prints on its first page.
std::vector<std::string> printedTexts(const engine::PreparedReport& pages)
{
    std::vector<std::string> out;
    // Needs at least one prepared page, since front() on an empty list is undefined. A text item
    // carries an index into the report's shared strings, not the text itself.
    for (const engine::Primitive& item : pages.pages.front().items)
        if (item.kind == engine::Primitive::Kind::Text)
            out.push_back(pages.strings[item.ref]);
    return out;
}

// Catches a fit to the 58 mm roll that cuts a heading ("数量" printed as "数"): every literal
// text of the shipped receipts prints whole after the fit, or the fit lists it.
TEST(WidthFit, TheShippedReceiptsFittedTo58mmPrintEveryHeadingWhole)
{
    for (const char* file : { "prt_1201.fr5", "prt_1210.fr5", "prt_1208.fr5" }) {
        SCOPED_TRACE(file);
        engine::TemplateDocument document;
        ASSERT_TRUE(document.load(std::string(TARNVEL_TEMPLATES_DIR "/") + file).ok());
        // The paper is changed just to read the printable width it gives, then undone, so that the
        // plan is made on the report as it was loaded.
        const double from = printableWidth(document.report().page);
        ASSERT_TRUE(document.setPageProperty("paper", std::string("Roll58")).ok());
        const double to = printableWidth(document.report().page);
        document.undoStack()->undo();
        engine::ObjectDrawing pictures;
        const WidthFit fit = planWidthFit(document.report(), from, to, WidthFitDialog::DefaultMinFontPt,
            [&](const engine::ReportObject& o) { return pictures.textOverflows(o); });
        applyWidthFit(document, fit, QStringLiteral("适应纸张宽度"));
        // Set again after the fit, so that the saved file carries both the new paper and the
        // fitted objects.
        ASSERT_TRUE(document.setPageProperty("paper", std::string("Roll58")).ok());

        QTemporaryDir folder;
        const std::string path = folder.filePath(QString::fromLatin1(file)).toStdString();
        // Printing goes through a saved file and a separate engine, so a fit that is lost on
        // saving would show here as well.
        ASSERT_TRUE(document.save(path).ok());
        ReportTables tables;
        catalogueTables(QString::fromLatin1(file), tables);
        engine::FunctionRegistry functions;
        ASSERT_TRUE(engine::registerReportFunctions(functions).ok());
        engine::ReportEngine printer(tables, functions);
        ASSERT_TRUE(printer.load(path).ok());
        ASSERT_TRUE(printer.prepare().ok());
        const std::vector<std::string> printed = printedTexts(printer.prepared());
        for (const engine::Band& band : document.report().bands)
            for (const engine::ReportObject& o : band.objects) {
                // A text with '[' holds an expression and prints its value, so its source text
                // cannot be looked for among the printed strings. Empty texts have nothing to
                // find.
                if (o.kind != engine::ObjectKind::Text || o.text.empty() || o.text.find('[') != std::string::npos)
                    continue;
                const bool listed = std::any_of(fit.unfitted.begin(), fit.unfitted.end(),
                    [&](const QString& line) { return line.contains(QString::fromStdString(o.name)); });
                // Compares the entire string, so "数" does not count as "数量". A heading that is not
                // whole passes if a line of fit.unfitted contains its object's name.
                const bool whole = std::find(printed.begin(), printed.end(), o.text) != printed.end();
                EXPECT_TRUE(whole || listed) << o.name << " “" << o.text << "” printed cut";
            }
        // Stricter than the loop above: this heading has to print whole even if the fit lists it.
        EXPECT_NE(std::find(printed.begin(), printed.end(), "数量"), printed.end());
    }
}

// Polls for the dialog of this object name and hands it over (the one under test runs its own
// event loop inside the call).
void onDialog(const char* name, std::function<void(QDialog*)> handle)
{
    // Has no parent and deletes itself once it has found its dialog, so one call serves one
    // dialog. It must be started before the call that blocks, whose event loop then delivers the
    // timeouts.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, name = QString::fromLatin1(name), handle = std::move(handle)] {
        // The name matters when two dialogs follow each other: a poll for the second starts while
        // the first is still the active modal widget, and has to keep waiting.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != name)
            return;
        // Stopped before the handler runs, because the handler may enter another event loop in
        // which the timer would fire again. Deletion is deferred because the running lambda
        // belongs to the timer's connection.
        poll->stop();
        poll->deleteLater();
        handle(dialog);
    });
    poll->start();
}

// Returns the report by value, as both the reopened document and the temporary folder are gone
// when the function ends.
engine::Report savedAndReopened(engine::TemplateDocument& document)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("prt_1201.fr5")).toStdString();
    EXPECT_TRUE(document.save(path).ok());
    engine::TemplateDocument reopened;
    EXPECT_TRUE(reopened.load(path).ok());
    return reopened.report();
}

// A 58 mm roll on a receipt printer prints the middle 48 mm (384 dots), not the 50 mm inside
// the usual 4 mm margins: before the fit the check says the amounts and the rule reach beyond
// the head and ink lands outside it; after the fit to the head the check is clean and every dot
// of every glyph lies on the head's 384 dots.
TEST(WidthFit, AReceiptOn58MmIsFittedToTheHeadAndEveryGlyphPrints)
{
    engine::Report r;
    r.page.paper = "Roll58";
    r.page.widthMm = 58;
    r.page.heightMm = 297;
    r.page.continuous = true;
    r.page.margins = { 4, 2, 4, 2 };
    r.page.printer = "escpos://127.0.0.1:9100";
    engine::ReportObject caption = testing::text("合计", 0, 25, "合计金额");
    engine::ReportObject amount = testing::text("金额", 25, 25, "1,078.25");
    // Right alignment puts the last digit at the object's right edge, 25 + 25 = 50 mm, so ink
    // really reaches the part beyond the head.
    amount.hAlign = engine::HAlign::Right;
    engine::ReportObject rule = testing::text("线", 0, 50, "");
    rule.kind = engine::ObjectKind::Line;
    rule.y = 6;
    rule.height = 0;
    r.bands.push_back(testing::band("标题", engine::BandKind::ReportTitle, 8, { caption, amount, rule }));
    (void)engine::assignElementIds(r);

    // At 203 dpi there are about 7.99 dots per mm, so 384 dots are about 48.05 mm. The roll is 464
    // dots wide, which leaves (464 - 384) / 2 = 40 dots, about 5 mm, on each side. The span's left
    // is counted from the 4 mm margin, hence about 1 mm.
    const PrintableSpan span = printableSpan(r.page);
    EXPECT_NEAR(span.width, 384 / (203 / 25.4), 0.01);
    EXPECT_NEAR(span.left, 40 / (203 / 25.4) - 4, 0.01);

    engine::FunctionRegistry functions;
    const auto outsideHead = [&](const engine::Report& report) {
        int n = 0;
        for (const engine::CheckFinding& f : engine::checkTemplate(report, functions))
            n += f.severity == engine::CheckSeverity::Error && f.issue == engine::CheckIssue::OutsidePaper;
        return n;
    };
    // Black dots outside the head's columns, drawn on a raster as wide as the whole roll.
    const auto inkOutside = [&](const engine::Report& report) {
        ReportTables tables;
        Result<engine::PreparedReport> pages = engine::prepareReport(report, tables, functions);
        EXPECT_TRUE(pages.ok());
        // -1 fails both expectations on this count, more than zero before the fit and exactly zero
        // after it.
        if (!pages.ok())
            return -1;
        engine::PageRenderer renderer(*pages);
        const double dpmm = 203 / 25.4;
        // 58 mm are 463.5 dots, rounded up to 464. The extra row makes up for the fraction cut off
        // the height.
        QImage roll(464, static_cast<int>(pages->pages[0].heightMm * dpmm) + 1, QImage::Format_RGB32); // 58 mm
        roll.fill(Qt::white);
        {
            QPainter painter(&roll);
            renderer.render(painter, 0, dpmm, 0, 0);
        }
        int inside = 0, outside = 0;
        for (int y = 0; y < roll.height(); ++y)
            for (int x = 0; x < roll.width(); ++x)
                if (qGray(roll.pixel(x, y)) < 250)
                    ++(x >= 40 && x < 424 ? inside : outside);
        // A blank raster would have no ink outside either, so some ink inside is required for the
        // result to mean anything.
        EXPECT_GT(inside, 200);
        return outside;
    };
    // With the 4 mm margin added, the head spans about 5 to 53 mm of the roll. The caption starts
    // at 4, the amount ends at 54 and the rule runs from 4 to 54: one finding for each object.
    EXPECT_EQ(outsideHead(r), 3); // the caption's left edge, the amount's right edge, the rule
    EXPECT_GT(inkOutside(r), 0);

    // Scales the 50 mm of content to about 48 and also shifts it by span.left; scaling alone would
    // leave the caption at 4 mm, still left of the head. No text measure is passed.
    const WidthFit fit = planWidthFit(r, contentWidth(r), span.width, 7, {}, span.left);
    // The plan is carried out by hand on a copy, because applyWidthFit takes a document and this
    // is a bare report. The original stays as it was for comparison.
    engine::Report fitted = r;
    for (engine::ReportObject& o : fitted.bands[0].objects) {
        for (const auto& [id, rect] : fit.geometry)
            if (id == o.id) {
                o.x = rect.x;
                o.width = rect.width;
            }
        for (const auto& [id, font] : fit.fonts)
            if (id == o.id)
                o.font = font;
    }
    EXPECT_EQ(outsideHead(fitted), 0);
    EXPECT_EQ(inkOutside(fitted), 0);
}

// The handlers are nested: the one for page setup installs the one for the fit dialog before it
// accepts, so the second poll is already running when that dialog opens. Both finish inside
// pageSetup(), so the results they write by reference can be read right after it.
TEST(WidthFitWindow, ChangingToASmallerPaperOffersTheFitAndBothAreOneUndoStep)
{
    testing::DesignerFixture f;
    f.window->show();
    const engine::Report before = f.document.report();
    const ElementId title = objectId(f.document, "标题"); // 0..120 mm, 10 pt
    int listedAtSeven = -1;
    int listedAtSix = -1;
    onDialog("pageSetupDialog", [&](QDialog* setup) {
        auto* paper = setup->findChild<QComboBox*>(QStringLiteral("paper"));
        paper->setCurrentIndex(paper->findData(QStringLiteral("A5")));
        onDialog("widthFitDialog", [&](QDialog* fit) {
            auto* list = fit->findChild<QListWidget*>(QStringLiteral("widthFitUnfitted"));
            // Read before and after the least size changes: the scaled 6.7 pt is below 7 and is
            // listed, but not below 6. The second count also requires the dialog to plan again as
            // soon as the value is set.
            listedAtSeven = list->count();
            fit->findChild<QDoubleSpinBox*>(QStringLiteral("minFontSize"))->setValue(6);
            listedAtSix = list->count();
            fit->findChild<QPushButton*>(QStringLiteral("widthFitScale"))->click();
        });
        setup->accept();
    });
    const int steps = f.document.undoStack()->count();
    f.window->pageSetup();

    // 190 mm of A4 to 128 mm of A5: 10 pt would become 6.7 pt.
    EXPECT_GT(listedAtSeven, 0);
    EXPECT_EQ(listedAtSix, 0);
    EXPECT_EQ(f.document.report().page.paper, "A5");
    // Refers to the object inside the document, so it is used only before the undo below. The
    // width becomes 120 * 128 / 190, about 80.8 mm, and the 6.7 pt are rounded to 6.5.
    const engine::ReportObject& t = *f.document.object(title);
    EXPECT_NEAR(t.width, 120 * 128.0 / 190, 0.1);
    EXPECT_DOUBLE_EQ(t.font.sizePt, 6.5);
    EXPECT_NEAR(f.document.object(objectId(f.document, "金额"))->x, 50 * 128.0 / 190, 0.1);
    EXPECT_EQ(f.document.undoStack()->count(), steps + 1);
    const engine::Report saved = savedAndReopened(f.document);
    EXPECT_EQ(saved.page.paper, "A5");
    EXPECT_NEAR(saved.bands[0].objects[0].width, t.width, 1e-9);

    // Comparing the entire report shows that a single undo takes back the paper, the geometry and
    // the fonts together.
    f.document.undoStack()->undo();
    EXPECT_EQ(f.document.report(), before);
}

// Declining keeps the objects at their old sizes on the new paper. The fit run later from the
// action is an undo step of its own, apart from the paper change.
TEST(WidthFitWindow, DecliningTheFitStillChangesThePaperAndTheCommandFitsAtAnyTime)
{
    testing::DesignerFixture f;
    f.window->show();
    onDialog("pageSetupDialog", [&](QDialog* setup) {
        auto* paper = setup->findChild<QComboBox*>(QStringLiteral("paper"));
        paper->setCurrentIndex(paper->findData(QStringLiteral("A5")));
        onDialog("widthFitDialog", [](QDialog* fit) { fit->findChild<QPushButton*>(QStringLiteral("widthFitKeep"))->click(); });
        setup->accept();
    });
    f.window->pageSetup();
    EXPECT_EQ(f.document.report().page.paper, "A5");
    EXPECT_EQ(f.document.object(objectId(f.document, "标题"))->width, 120);

    // Later: the widest object (120 mm) is brought to the 128 mm the page has.
    const int steps = f.document.undoStack()->count();
    onDialog("widthFitDialog", [](QDialog* fit) { fit->findChild<QPushButton*>(QStringLiteral("widthFitScale"))->click(); });
    f.window->findChild<QAction*>(QStringLiteral("fitPaperWidth"))->trigger();
    // The action scales from the width of the content, not from that of the former paper: 128 /
    // 120, about 1.067, so the amount moves from 50 to about 53.3 mm.
    EXPECT_NEAR(f.document.object(objectId(f.document, "标题"))->width, 128, 1e-9);
    EXPECT_NEAR(f.document.object(objectId(f.document, "金额"))->x, 50 * 128.0 / 120, 0.05);
    EXPECT_EQ(f.document.undoStack()->count(), steps + 1);
    EXPECT_EQ(f.document.undoStack()->undoText(), QStringLiteral("适应纸张宽度"));
    f.document.undoStack()->undo();
    EXPECT_EQ(f.document.object(objectId(f.document, "标题"))->width, 120);
    // The undo took back the fit alone and the paper change is still on the stack, so the stack is
    // marked clean here explicitly.
    f.document.undoStack()->setClean();
}

} // namespace
} // namespace tarnvel::designer
