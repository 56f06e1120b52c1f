// The designer window's part in the template check: the 检查 dock, the question before saving
// a template with errors, and going to an element from a finding.
#include "designer/checkpanel.h"
#include "designer/designerview.h"
#include "designer/designerwindow.h"
#include "engine/model/templatedocument.h"

#include <QDockWidget>
#include <QMessageBox>
#include <QPushButton>

namespace tarnvel::designer {

// The fields a template of this session may name; nothing when the owner gave no tables, so
// that a template is not called wrong for fields nobody listed.
std::optional<engine::CheckFields> checkFieldsOf(const std::vector<DesignerDataset>& datasets)
{
    bool any = false;
    engine::CheckFields fields;
    for (const DesignerDataset& d : datasets) {
        std::vector<std::string>& names = fields[d.name];
        for (const FieldDef& def : d.fields)
            names.push_back(def.name);
        any = any || !d.fields.empty();
    }
    if (!any)
        return std::nullopt;
    return fields;
}

void DesignerWindow::buildCheckDock()
{
    m_check = new CheckPanel(m_document, m_view, m_functions, checkFields(), this);
    auto* dock = new QDockWidget(QStringLiteral("检查"), this);
    dock->setObjectName(QStringLiteral("checkDock"));
    dock->setWidget(m_check);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    connect(m_check, &CheckPanel::elementChosen, this, &DesignerWindow::goToElement);
}

void DesignerWindow::goToElement(engine::ElementId id)
{
    setSelection(id ? std::vector<engine::ElementId> { id } : std::vector<engine::ElementId> {});
    const PageLayout& layout = m_view->pageLayout();
    if (const auto r = m_view->objectPageRect(id)) {
        m_view->ensureVisible(QRectF(r->x, r->y, r->width, r->height));
    } else if (const int band = m_document->bandIndex(id); band >= 0 && static_cast<std::size_t>(band) < layout.bands.size()) {
        const Rect& b = layout.bands[static_cast<std::size_t>(band)];
        m_view->ensureVisible(QRectF(b.x, b.y, b.width, b.height));
    }
    m_view->setFocus();
}

bool DesignerWindow::confirmSaveDespiteErrors()
{
    m_check->recheck();
    const engine::CheckFinding* first = m_check->firstError();
    if (!first)
        return true;
    int errors = 0;
    for (const engine::CheckFinding& f : m_check->findings())
        errors += f.severity == engine::CheckSeverity::Error ? 1 : 0;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("报表设计"),
        QStringLiteral("模板有 %1 个错误，打印时会出错或印错：\n%2：%3\n\n仍然保存吗？")
            .arg(errors)
            .arg(QString::fromStdString(first->where), QString::fromStdString(first->message)),
        QMessageBox::NoButton, this);
    box.addButton(QMessageBox::Save)->setText(QStringLiteral("保存"));
    box.addButton(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Save))
        return true;
    if (auto* dock = findChild<QDockWidget*>(QStringLiteral("checkDock"))) {
        dock->show();
        dock->raise();
    }
    goToElement(first->element);
    return false;
}

} // namespace tarnvel::designer
