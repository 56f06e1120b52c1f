// The shipped wholesale delivery note, opened in the template document as the designer opens it,
// changed the way an operator would (a column moved, a logo added), saved, and printed by the
// engine from the saved file as the print routines load it.
#include "designer/program/designerprogram.h"
#include "engine/model/templatedocument.h"
#include "engine/reportengine.h"
#include "tests/support/imagebytes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QUndoStack>

#include <algorithm>

namespace tarnvel::designer {
namespace {

    const engine::ReportObject* named(const engine::Report& report, const std::string& name, engine::ElementId* band = nullptr)
    {
        for (const engine::Band& b : report.bands)
            for (const engine::ReportObject& o : b.objects)
                if (o.name == name) {
                    if (band)
                        *band = b.id;
                    return &o;
                }
        return nullptr;
    }

    std::vector<std::uint8_t> logoPng() { return tarnvel::testing::solidPng(QColor(0xc6, 0x28, 0x28), 60, 30); }

    // Where a text starts on the first page; -1 when it is not there.
    double textX(const engine::PreparedReport& pages, const std::string& text)
    {
        for (const engine::Primitive& item : pages.pages.front().items)
            if (item.kind == engine::Primitive::Kind::Text && pages.strings[item.ref] == text)
                return item.x;
        return -1;
    }

    // Catches a designed template that does not print its change: the column move lost on save
    // (or saved for the heading only), the logo's image not embedded in the file, or the saved
    // file not loading as the print routines load it.
    TEST(DeliveryNoteTest, ShippedNoteChangedAndSavedPrintsTheChange)
    {
        engine::TemplateDocument document;
        ASSERT_TRUE(document.load(TARNVEL_TEMPLATES_DIR "/prt_1302.fr5").ok());
        const engine::Report shipped = document.report();
        engine::ElementId headerBand = 0;
        const engine::ReportObject* colourHeading = named(shipped, "列头颜色");
        const engine::ReportObject* sizeHeading = named(shipped, "列头尺码");
        const engine::ReportObject* colour = named(shipped, "明细颜色");
        const engine::ReportObject* size = named(shipped, "明细尺码");
        ASSERT_TRUE(colourHeading && sizeHeading && colour && size);
        ASSERT_TRUE(named(shipped, "标题", &headerBand));

        // Size before colour: the two columns swap places, heading and detail in one step.
        const double left = colour->x;
        const engine::RectMm sizeAt { left, size->y, size->width, size->height };
        const engine::RectMm colourAt { left + size->width, colour->y, colour->width, colour->height };
        ASSERT_TRUE(document.setGeometry({ { size->id, sizeAt }, { sizeHeading->id, { left, sizeHeading->y, sizeHeading->width, sizeHeading->height } },
                                             { colour->id, colourAt },
                                             { colourHeading->id, { left + size->width, colourHeading->y, colourHeading->width, colourHeading->height } } })
                        .ok());

        // A logo in the page header's top left corner, embedded in the template.
        document.beginMacro(QStringLiteral("插入图片"));
        const Result<std::string> logoId = document.addImage("logo", logoPng());
        ASSERT_TRUE(logoId.ok());
        engine::ReportObject logo;
        logo.name = "标志";
        logo.kind = engine::ObjectKind::Image;
        logo.width = 20;
        logo.height = 10;
        logo.image = *logoId;
        ASSERT_NE(document.addObject(headerBand, logo), 0u);
        document.endMacro();
        EXPECT_EQ(document.undoStack()->count(), 2);

        QTemporaryDir folder;
        const std::string path = folder.filePath(QStringLiteral("prt_1302.fr5")).toStdString();
        ASSERT_TRUE(document.save(path).ok());

        ReportTables tables;
        catalogueTables(QStringLiteral("prt_1302.fr5"), tables);
        ASSERT_TRUE(tables.Tablem.append().ok());
        ASSERT_TRUE(tables.Tablem.setText("颜色", "绿色").ok());
        ASSERT_TRUE(tables.Tablem.setText("尺码", "XL").ok());
        ASSERT_TRUE(tables.Tablem.post().ok());
        engine::FunctionRegistry functions;
        ASSERT_TRUE(engine::registerReportFunctions(functions).ok());
        engine::ReportEngine printer(tables, functions);
        ASSERT_TRUE(printer.load(path).ok());
        ASSERT_TRUE(printer.prepare().ok());
        const engine::PreparedReport& pages = printer.prepared();
        ASSERT_FALSE(pages.pages.empty());
        const double sizeX = textX(pages, "XL");
        const double colourX = textX(pages, "绿色");
        ASSERT_GE(sizeX, 0);
        ASSERT_GE(colourX, 0);
        EXPECT_LT(sizeX, colourX);
        EXPECT_LT(textX(pages, "尺码"), textX(pages, "颜色"));
        const auto& items = pages.pages.front().items;
        EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const engine::Primitive& p) { return p.kind == engine::Primitive::Kind::Image; }));

        // Undone, the document is the shipped note again, image included.
        document.undoStack()->undo();
        document.undoStack()->undo();
        EXPECT_EQ(document.report(), shipped);
    }

} // namespace
} // namespace tarnvel::designer
