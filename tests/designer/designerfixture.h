#pragma once

#include "core/memtable/memtable.h"
#include "designer/designerwindow.h"
#include "engine/expressions/functions.h"
#include "engine/model/model.h"
#include "engine/model/templatedocument.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnvel::designer::testing {

inline void buildTable(MemTable& table, const std::vector<FieldDef>& fields)
{
    table.close();
    table.clearFieldDefs();
    for (const FieldDef& f : fields)
        table.addFieldDef(f);
    table.clearIndexDefs();
    table.createTable();
    table.open();
}

// A header record and three detail lines, enough for a page with a table and a total.
inline void fillSampleTables(ReportTables& tables)
{
    buildTable(tables.Tableh, { { "单据号", FieldKind::Text, 20 }, { "总金额", FieldKind::Number, 0 } });
    (void)tables.Tableh.append();
    (void)tables.Tableh.setText("单据号", "XS24121400001");
    (void)tables.Tableh.setNumber("总金额", 1260);
    (void)tables.Tableh.post();
    buildTable(tables.Tablem, { { "货号", FieldKind::Text, 10 }, { "数量", FieldKind::Number, 0 }, { "金额", FieldKind::Number, 0 } });
    const char* codes[] = { "A3001", "B2001", "C1001" };
    for (int i = 0; i < 3; ++i) {
        (void)tables.Tablem.append();
        (void)tables.Tablem.setText("货号", codes[i]);
        (void)tables.Tablem.setNumber("数量", i + 1);
        (void)tables.Tablem.setNumber("金额", 100.0 * (i + 1));
        (void)tables.Tablem.post();
    }
}

inline engine::ReportObject text(const std::string& name, double x, double width, const std::string& content)
{
    engine::ReportObject o;
    o.name = name;
    o.kind = engine::ObjectKind::Text;
    o.x = x;
    o.width = width;
    o.height = 5;
    o.text = content;
    return o;
}

// A band of `kind`; a data band runs over dataset B.
inline engine::Band band(const char* name, engine::BandKind kind, double height, std::vector<engine::ReportObject> objects = {})
{
    engine::Band b;
    b.name = name;
    b.kind = kind;
    b.height = height;
    if (kind == engine::BandKind::MasterData)
        b.dataset = "B";
    b.objects = std::move(objects);
    return b;
}

// A header with the document number, a data band of three columns and a footer with the total.
inline engine::Report sampleReport()
{
    engine::Report report;
    report.name = "测试单";
    engine::Band header;
    header.name = "页眉";
    header.kind = engine::BandKind::PageHeader;
    header.height = 12;
    header.objects = { text("标题", 0, 120, "单号：[A.\"单据号\"]") };
    engine::Band data;
    data.name = "明细";
    data.kind = engine::BandKind::MasterData;
    data.dataset = "B";
    data.height = 6;
    data.objects = { text("货号", 0, 30, "[B.\"货号\"]"), text("数量", 30, 20, "[B.\"数量\"]"),
        text("金额", 50, 25, "[B.\"金额\"]") };
    engine::Band footer;
    footer.name = "合计";
    footer.kind = engine::BandKind::Footer;
    footer.height = 6;
    footer.objects = { text("合计金额", 50, 25, "[SUM(B.\"金额\")]") };
    report.bands = { header, data, footer };
    return report;
}

inline engine::ElementId objectId(const engine::TemplateDocument& document, const std::string& name)
{
    for (const engine::Band& band : document.report().bands)
        for (const engine::ReportObject& o : band.objects)
            if (o.name == name)
                return o.id;
    return 0;
}

inline engine::ElementId bandId(const engine::TemplateDocument& document, const std::string& name)
{
    for (const engine::Band& band : document.report().bands)
        if (band.name == name)
            return band.id;
    return 0;
}

// A designer window over the sample report and tables, with a save handler that counts calls.
struct DesignerFixture {
    DesignerFixture()
    {
        // Closing a designer must not end the test program.
        QApplication::setQuitOnLastWindowClosed(false);
        (void)engine::registerReportFunctions(functions);
        fillSampleTables(tables);
        document.setReport(sampleReport());
        document.setFileName(QStringLiteral("测试单"));
        window = std::make_unique<DesignerWindow>(&document, DesignerData { &tables, { "A", "B" }, nullptr }, functions,
            [this](engine::TemplateDocument& d, bool saveAs) {
                saves.push_back(saveAs);
                if (!saveResult)
                    return false;
                d.undoStack()->setClean();
                return true;
            });
    }

    engine::FunctionRegistry functions;
    ReportTables tables;
    engine::TemplateDocument document;
    std::unique_ptr<DesignerWindow> window;
    std::vector<bool> saves;
    bool saveResult = true;
};

// Waits for the next modal dialog and hands it to `handle`; polls, because the dialog runs its
// own event loop inside the call under test.
inline void onNextModal(std::function<void(QWidget*)> handle)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, handle = std::move(handle)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !qobject_cast<QDialog*>(modal))
            return;
        poll->stop();
        poll->deleteLater();
        handle(modal);
    });
    poll->start();
}

// Chooses `path` in a file dialog and accepts it, as an operator typing the whole path into its
// name box does. (selectFile switches the dialog's folder, which the dialog reads in the
// background: accepted before it has, the dialog may take another file or find none, and then
// waits on a message box of its own.)
inline void chooseFile(QFileDialog* dialog, const QString& path)
{
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    else
        dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
}

// Answers the next message box with `button` after recording its text.
inline void answerNextMessageBox(QMessageBox::StandardButton button, QString* text = nullptr)
{
    onNextModal([=](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
}

} // namespace tarnvel::designer::testing
