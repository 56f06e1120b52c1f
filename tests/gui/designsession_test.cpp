#include "app/activitylog.h"
#include "app/designsessions.h"
#include "app/optionsbar.h"
#include "app/previewbridge.h"
#include "app/servicethread.h"
#include "app/systemmenu.h"
#include "designer/designerwindow.h"
#include "designer/previewdocument.h"
#include "designer/previewwindow.h"
#include "engine/model/reportfile.h"
#include "engine/model/templatedocument.h"
#include "sandboxwindow.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <functional>
#include <map>

using tarnvel::designer::DesignerWindow;
using tarnvel::testsupport::SandboxWindow;

namespace {

QString keyFileIn(const QString& runPath)
{
    return runPath + QStringLiteral("key/telvarix.key");
}

QAction* designEntry(tarnvel::app::TFormtelvarif& w, const char* item)
{
    for (QAction* action : w.systemMenu()->designActions())
        if (action->objectName() == QLatin1String(item))
            return action;
    ADD_FAILURE() << "no design entry " << item;
    return nullptr;
}

// Runs `whileOpen` in the designer of the next session once it runs modally, then closes it
// (unsaved changes are dropped: tests that keep them save first).
class OnDesigner {
public:
    OnDesigner(tarnvel::app::TFormtelvarif& w, std::function<void(DesignerWindow*)> whileOpen)
    {
        m_connection = QObject::connect(w.designSessions(), &tarnvel::app::DesignSessions::designerOpened,
            [this, whileOpen](DesignerWindow* designer) {
                ++opened;
                QTimer::singleShot(0, designer, [designer, whileOpen] {
                    whileOpen(designer);
                    designer->document()->undoStack()->setClean();
                    designer->close();
                });
            });
    }
    ~OnDesigner() { QObject::disconnect(m_connection); }
    int opened = 0;

private:
    QMetaObject::Connection m_connection;
};

std::vector<std::string> datasetNames(const DesignerWindow* designer)
{
    std::vector<std::string> names;
    for (const auto& dataset : designer->datasets())
        names.push_back(dataset.name);
    return names;
}

// The texts of a prepared page, one row per baseline, left to right.
std::vector<std::vector<std::string>> textRows(const tarnvel::engine::PreparedReport& report, std::size_t page)
{
    std::map<int, std::vector<std::pair<float, std::string>>> rows;
    for (const auto& item : report.pages.at(page).items)
        if (item.kind == tarnvel::engine::Primitive::Kind::Text)
            rows[static_cast<int>(item.y * 10)].emplace_back(item.x, report.strings.at(item.ref));
    std::vector<std::vector<std::string>> out;
    for (auto& [y, row] : rows) {
        std::sort(row.begin(), row.end());
        std::vector<std::string> texts;
        for (auto& [x, text] : row)
            texts.push_back(text);
        out.push_back(texts);
    }
    return out;
}

bool logHasOk(tarnvel::app::TFormtelvarif& w, const std::string& noteno)
{
    const QStringList lines = w.log()->lines();
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
        return l.startsWith(QStringLiteral("正在打印 ") + QString::fromStdString(noteno)) && l.endsWith(QStringLiteral("ok"));
    });
}

// Previews of printed jobs are closed at once, so jobs print (and are acknowledged) without a
// printer. Returns the pages of the last one shown.
struct ClosedPreviews {
    explicit ClosedPreviews(tarnvel::app::TFormtelvarif& w)
    {
        QObject::connect(w.previewBridge(), &tarnvel::app::PreviewBridge::opened,
            [this](tarnvel::designer::PreviewWindow* preview) {
                ++shown;
                QMetaObject::invokeMethod(preview, &QDialog::reject, Qt::QueuedConnection);
            });
    }
    int shown = 0;
};

// A station that connects by itself, checks every second, previews each job and prints the
// wholesale delivery note with the shipped template.
void connectsWithDeliveryNote(const QString& runPath, tarnvel::testsupport::SandboxFixture& cloud)
{
    tarnvel::testsupport::writeEarlierLogin(runPath, keyFileIn(runPath), cloud,
        { .autolink = true, .preview = true, .refresh = 1 });
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARNVEL_TEMPLATES_DIR "/prt_1302.fr5"), runPath + QStringLiteral("prt_1302.fr5")));
}

} // namespace

// Catches a design session that lets the queue print while the template is being changed, or
// that leaves the service paused after the designer closed, and a preview that cannot show the
// last document printed.
TEST(DesignSessionTest, SessionWhileRunningHoldsTheQueueAndResumesIt)
{
    SandboxWindow s(connectsWithDeliveryNote);
    ASSERT_TRUE(s.cloud.ok()) << s.cloud.error();
    auto& w = s.window();
    ClosedPreviews previews(w);
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.loginState().running && w.timer1().isActive(); }, 15000))
        << w.log()->toPlainText().toStdString();

    std::string noteno;
    bool timerOffWhileOpen = false;
    bool printedWhileOpen = true;
    {
        OnDesigner on(w, [&](DesignerWindow*) {
            const auto job = s.cloud.enqueue({ .progid = 1302 });
            ASSERT_TRUE(job.ok()) << job.error().text();
            noteno = job->noteno;
            // For more than two check intervals no check may start.
            const std::size_t checks = s.cloud.journal("backprintlist").size();
            EXPECT_FALSE(QTest::qWaitFor([&] { return s.cloud.journal("backprintlist").size() > checks; }, 2500))
                << "a check ran during the design session";
            timerOffWhileOpen = !w.timer1().isActive() && !w.service()->queueRunning();
            printedWhileOpen = !s.cloud.journal("overbackprint").empty();
        });
        w.designSessions()->mu_lsClick(1302, QStringLiteral("批发出库单"), false);
        EXPECT_EQ(on.opened, 1);
    }
    EXPECT_TRUE(timerOffWhileOpen);
    EXPECT_FALSE(printedWhileOpen);
    EXPECT_TRUE(w.service()->queueRunning()) << "the queue stays paused after the session";
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.timer1().isActive(); }, 5000));
    ASSERT_FALSE(noteno.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHasOk(w, noteno); }, 15000)) << w.log()->toPlainText().toStdString();

    // The next session offers the document just printed beside the sample records.
    bool offered = false;
    std::vector<std::vector<std::string>> lastRows;
    {
        OnDesigner on(w, [&](DesignerWindow* designer) {
            const QAction* last = designer->findChild<QAction*>(QStringLiteral("filePreviewLast"));
            offered = last && last->isEnabled() && last->text().contains(QString::fromStdString(noteno));
            const auto pages = designer->preparePreview(tarnvel::designer::PreviewData::LastPrinted);
            ASSERT_TRUE(pages.ok()) << pages.error().text();
            lastRows = textRows(*pages, 0);
        });
        w.designSessions()->mu_lsClick(1302, QStringLiteral("批发出库单"), false);
    }
    EXPECT_TRUE(offered);
    EXPECT_TRUE(std::any_of(lastRows.begin(), lastRows.end(), [&](const auto& row) {
        return std::find(row.begin(), row.end(), "单据号：" + noteno) != row.end();
    }));
}

// Catches a session that starts the queue of a stopped service.
TEST(DesignSessionTest, SessionWhileStoppedLeavesTheServiceStopped)
{
    SandboxWindow s;
    ASSERT_TRUE(s.cloud.ok()) << s.cloud.error();
    auto& w = s.window();
    w.show();
    OnDesigner on(w, [&](DesignerWindow*) { EXPECT_FALSE(w.timer1().isActive()); });
    QAction* entry = designEntry(w, "mu_pf");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_EQ(on.opened, 1);
    EXPECT_FALSE(w.timer1().isActive());
    EXPECT_FALSE(w.loginState().running);
}

// Catches an entry that opens the wrong template, lists the wrong datasets, asks for a file
// name on save as, or cannot create a template that does not exist yet.
TEST(DesignSessionTest, EntriesWithoutTemplateOpenEmptyAndFirstSaveCreatesTheFile)
{
    struct Case {
        const char* item;
        const char* caption;
        const char* file;
        std::vector<std::string> datasets;
        const char* firstHeaderField; // of the first dataset listed
    };
    const Case cases[] = {
        { "mu_thsq", "退货申请单", "prt_1308.fr5", { "A", "B" }, "单据号" },
        { "mu_incomecurr", "销售收款", "prt_1607.fr5", { "A" }, "单据号" },
        { "muBarprint", "商品条码", "prt_1015.fr5", { "B" }, "条码" },
        { "mudaycheck", "收银交班表", "prt_1208.fr5", { "A", "B", "C", "D" }, "店铺名称" },
    };
    SandboxWindow s;
    ASSERT_TRUE(s.cloud.ok()) << s.cloud.error();
    auto& w = s.window();
    w.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const QString path = s.harness.runPath + QLatin1String(c.file);
        ASSERT_FALSE(QFile::exists(path));
        OnDesigner on(w, [&](DesignerWindow* designer) {
            EXPECT_TRUE(designer->document()->report().bands.empty());
            const QString title = QString::fromUtf8(c.caption) + QStringLiteral(" - ") + QLatin1String(c.file);
            EXPECT_EQ(designer->document()->fileName(), title);
            EXPECT_TRUE(designer->windowTitle().startsWith(title)) << designer->windowTitle().toStdString();
            EXPECT_EQ(datasetNames(designer), c.datasets);
            ASSERT_FALSE(designer->datasets().empty());
            ASSERT_FALSE(designer->datasets().front().fields.empty());
            EXPECT_EQ(designer->datasets().front().fields.front().name, c.firstHeaderField);
            EXPECT_TRUE(designer->save(true)); // save as: the same file, no name asked
            EXPECT_EQ(designer->document()->fileName(), title);
        });
        QAction* entry = designEntry(w, c.item);
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        EXPECT_EQ(on.opened, 1);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(w.designSessions()->p_bbpathpname, path);
        EXPECT_EQ(w.designSessions()->pBBFileNamecaption, QString::fromUtf8(c.caption));
    }
}

// Catches the size-across box sending a session to the standard template (or the other way
// round), a save that writes the other layout's file, and sample sizes that do not reach the
// size columns.
TEST(DesignSessionTest, SizeAcrossSessionsWriteTheirOwnTemplate)
{
    SandboxWindow s;
    ASSERT_TRUE(s.cloud.ok()) << s.cloud.error();
    auto& w = s.window();
    w.show();
    const QString standardPath = s.harness.runPath + QStringLiteral("prt_1403.fr5");
    ASSERT_TRUE(tarnvel::testing::writeFile(standardPath, "{\"kept\": true}"));
    w.optionsBar()->RzCheckBoxSizeprt->setChecked(true);

    {
        OnDesigner on(w, [&](DesignerWindow* designer) {
            const auto& detail = designer->datasets().at(1);
            EXPECT_TRUE(std::any_of(detail.fields.begin(), detail.fields.end(),
                [](const auto& f) { return f.name == "尺码15"; }));
            // A detail line printing the first four sizes above their quantities.
            tarnvel::engine::Report report;
            tarnvel::engine::Band lines;
            lines.name = "明细";
            lines.kind = tarnvel::engine::BandKind::MasterData;
            lines.dataset = "B";
            lines.height = 12;
            for (int n = 1; n <= 4; ++n) {
                for (const char* field : { "尺码", "数量" }) {
                    tarnvel::engine::ReportObject o;
                    o.name = std::string(field) + std::to_string(n);
                    o.x = 20.0 * n;
                    o.y = std::string(field) == "尺码" ? 0 : 6;
                    o.width = 18;
                    o.height = 5;
                    o.text = "[B.\"" + o.name + "\"]";
                    lines.objects.push_back(o);
                }
            }
            tarnvel::engine::ReportObject total;
            total.name = "小计";
            total.x = 110;
            total.width = 18;
            total.height = 5;
            total.text = "[B.\"小计\"]";
            lines.objects.push_back(total);
            report.bands = { lines };
            designer->document()->setReport(report);
            const auto pages = designer->preparePreview();
            ASSERT_TRUE(pages.ok()) << pages.error().text();
            const auto rows = textRows(*pages, 0);
            const std::vector<std::vector<std::string>> expected { { "S", "M", "L", "XL", "4" }, { "1", "1", "1", "1" },
                { "S", "M", "L", "XL", "4" }, { "1", "1", "1", "1" } };
            EXPECT_EQ(rows, expected);
            EXPECT_TRUE(designer->save(false));
        });
        designEntry(w, "mu_Dbrk")->trigger();
        EXPECT_EQ(on.opened, 1);
    }
    EXPECT_TRUE(QFile::exists(s.harness.runPath + QStringLiteral("prth_1403.fr5")));
    QFile standard(standardPath);
    ASSERT_TRUE(standard.open(QIODevice::ReadOnly));
    EXPECT_EQ(standard.readAll(), QByteArray("{\"kept\": true}"));

    // Retail and money documents have no size-across layout: the box leaves them standard.
    for (const char* item : { "mu_ls", "mu_scls", "mu_incomecurr", "mu_paycurr" }) {
        SCOPED_TRACE(item);
        OnDesigner on(w, [](DesignerWindow*) { });
        designEntry(w, item)->trigger();
        EXPECT_TRUE(w.designSessions()->p_bbpathpname.contains(QStringLiteral("/prt_"))) << w.designSessions()->p_bbpathpname.toStdString();
    }
}

namespace {

// The left edge of the first text on page 1 of a preview that contains `text`; -1 when none.
double leftOf(const tarnvel::designer::PreviewWindow* preview, const QString& text)
{
    const QList<QRectF> found = preview->document().find(0, text);
    return found.isEmpty() ? -1 : found.front().left();
}

// Moves a column of the delivery note: the size column ("尺码") before the colour column ("颜色"),
// header and detail alike, as one edit each.
void putSizeBeforeColour(tarnvel::engine::TemplateDocument& document)
{
    std::vector<std::pair<tarnvel::engine::ElementId, tarnvel::engine::RectMm>> moves;
    for (const auto& band : document.report().bands) {
        const tarnvel::engine::ReportObject* colour = nullptr;
        const tarnvel::engine::ReportObject* size = nullptr;
        for (const auto& o : band.objects) {
            if (o.name == "列头颜色" || o.name == "明细颜色")
                colour = &o;
            if (o.name == "列头尺码" || o.name == "明细尺码")
                size = &o;
        }
        if (!colour || !size)
            continue;
        moves.emplace_back(size->id, tarnvel::engine::RectMm { colour->x, size->y, size->width, size->height });
        moves.emplace_back(colour->id,
            tarnvel::engine::RectMm { colour->x + size->width, colour->y, colour->width, colour->height });
    }
    ASSERT_EQ(moves.size(), 4u);
    ASSERT_TRUE(document.setGeometry(moves).ok());
}

} // namespace

// Catches a layout saved in a design session that does not reach the next printout: the
// operator moves a column of "批发出库单", saves, and the next queued delivery note prints with it.
TEST(DesignSessionTest, ColumnMovedInTheDesignerShowsInTheNextPrintout)
{
    SandboxWindow s(connectsWithDeliveryNote);
    ASSERT_TRUE(s.cloud.ok()) << s.cloud.error();
    auto& w = s.window();
    struct Printout {
        double colour = -1;
        double size = -1;
    };
    std::vector<Printout> printouts;
    QObject::connect(w.previewBridge(), &tarnvel::app::PreviewBridge::opened, [&](tarnvel::designer::PreviewWindow* preview) {
        printouts.push_back({ leftOf(preview, QStringLiteral("颜色")), leftOf(preview, QStringLiteral("尺码")) });
        QMetaObject::invokeMethod(preview, &QDialog::reject, Qt::QueuedConnection);
    });
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.loginState().running; }, 15000)) << w.log()->toPlainText().toStdString();
    ASSERT_TRUE(s.cloud.enqueue({ .progid = 1302 }).ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return printouts.size() == 1; }, 15000)) << w.log()->toPlainText().toStdString();

    // Stopped, as an operator designs: the menu is usable only then.
    w.BitBtnLoginClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.loginState().running && w.loginBar()->BitBtnLogin->isEnabled(); }, 15000));
    {
        OnDesigner on(w, [&](DesignerWindow* designer) {
            putSizeBeforeColour(*designer->document());
            designer->findChild<QAction*>(QStringLiteral("fileSave"))->trigger();
            EXPECT_FALSE(designer->document()->isModified());
            const QByteArray shots = qgetenv("TARNVEL_SCREENSHOT_DIR");
            if (!shots.isEmpty()) {
                designer->resize(1280, 800);
                designer->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/design-session.png"));
            }
        });
        designEntry(w, "mu_pf")->trigger();
        ASSERT_EQ(on.opened, 1);
    }

    w.BitBtnLoginClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.loginState().running; }, 15000)) << w.log()->toPlainText().toStdString();
    ASSERT_TRUE(s.cloud.enqueue({ .progid = 1302 }).ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return printouts.size() == 2; }, 15000)) << w.log()->toPlainText().toStdString();

    ASSERT_GT(printouts[0].colour, 0);
    ASSERT_GT(printouts[0].size, 0);
    EXPECT_LT(printouts[0].colour, printouts[0].size) << "before: colour, then size";
    EXPECT_LT(printouts[1].size, printouts[1].colour) << "after: size, then colour";
}

// Catches a template that cannot be read being opened as an empty report, whose first save would
// replace the operator's file.
TEST(DesignSessionTest, UnreadableTemplateIsReportedAndLeftAlone)
{
    SandboxWindow s;
    ASSERT_TRUE(s.cloud.ok()) << s.cloud.error();
    auto& w = s.window();
    w.show();
    const QString path = s.harness.runPath + QStringLiteral("prt_1308.fr5");
    const QByteArray broken("{ not a template");
    ASSERT_TRUE(tarnvel::testing::writeFile(path, broken));
    QString told;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told = box->text();
            box->close();
        }
    });
    closer.start(20);
    OnDesigner on(w, [](DesignerWindow*) { });
    designEntry(w, "mu_thsq")->trigger();
    EXPECT_EQ(on.opened, 0);
    EXPECT_TRUE(told.contains(QStringLiteral("prt_1308.fr5"))) << told.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), broken);
}
