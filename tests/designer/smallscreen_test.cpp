// Every dialog of the designer, in its largest state, fits a 1366 × 768 screen at the default
// font, with room for a 40 px task bar and the window's title bar.
#include "designer/expressioneditor.h"
#include "designer/pagesetupdialog.h"
#include "designer/preparedpreview.h"
#include "designer/program/startlist.h"
#include "designer/previewwindow.h"
#include "designer/screenfit.h"
#include "designer/widthfitdialog.h"
#include "designerfixture.h"
#include "tests/support/textpages.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>

namespace tarnvel::designer {
namespace {

constexpr int ScreenWidth = 1366;
constexpr int ScreenHeight = 768 - 40 - 32; // less the task bar and the title bar

// A dialog opens at its own size; a main window (`wanted` given) at its usual size bounded by
// the screen, here the small one's free area.
void expectFitsSmallScreen(QWidget& window, const char* what, std::optional<QSize> wanted = std::nullopt)
{
    SCOPED_TRACE(what);
    window.show();
    QApplication::processEvents();
    // What it holds never forces it larger than the small screen.
    const QSize opens = wanted ? sizeWithin(*wanted, QRect(0, 0, 1366, 768 - 40)) : window.size();
    for (const QSize size : { opens, window.minimumSizeHint() }) {
        EXPECT_LE(size.width(), ScreenWidth);
        EXPECT_LE(size.height(), ScreenHeight);
    }
    // Whatever the layout needs is inside the window: the buttons at the bottom are reachable.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&window))
            continue;
        const QPoint bottom = button->mapTo(&window, QPoint(0, button->height()));
        EXPECT_LE(bottom.y(), std::max(window.height(), ScreenHeight)) << button->text().toStdString();
    }
    window.close();
}

TEST(SmallScreen, EveryDesignerDialogFitsA1366By768Screen)
{
    testing::DesignerFixture f;

    // The page setup with the direct printer's settings showing.
    PageSetupDialog setup(engine::PageSettings {}, { QStringLiteral("TarnvelPDF"), QStringLiteral("一台名字很长的办公室激光打印机") });
    auto* printer = setup.findChild<QComboBox*>(QStringLiteral("printer"));
    printer->setCurrentIndex(printer->count() - 1);
    expectFitsSmallScreen(setup, "page setup with the direct printer");

    // The width fit of the shipped receipt to the 58 mm roll: a long list.
    engine::TemplateDocument receipt;
    ASSERT_TRUE(receipt.load(TARNVEL_TEMPLATES_DIR "/prt_1201.fr5").ok());
    WidthFitDialog fit(receipt.report(), 72, 50);
    expectFitsSmallScreen(fit, "width fit");

    ExpressionEditor editor(ExpressionEditor::Mode::Text, f.window->datasets(), f.functions);
    expectFitsSmallScreen(editor, "expression editor");

    const engine::PreparedReport pages = tarnvel::testing::textPages({ "批发出库单 XS001", "批发出库单 XS002" });
    PreparedPreview document(pages);
    PreviewWindow preview(document);
    expectFitsSmallScreen(preview, "preview", preview.size());

    expectFitsSmallScreen(*f.window, "designer window", f.window->size());

    StartList start(QStringLiteral(TARNVEL_TEMPLATES_DIR));
    expectFitsSmallScreen(start, "start list of the standalone designer");
}

} // namespace
} // namespace tarnvel::designer
