/*
 * Lists what the template check finds and outlines the elements concerned on the canvas. A change
 * to the document starts a timer, and recheck() then runs the check, sorts the findings and
 * rebuilds both the list and the marks from them. Clicking or activating a row emits the id of its
 * element, leaving it to the receiver to act on it. The marks live in the view's scene, so they
 * may be gone before the panel is.
 */
#include "designer/checkpanel.h"

#include "designer/checkmarks.h"
#include "designer/designerview.h"
#include "engine/model/templatedocument.h"

#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarnvel::designer {

using engine::CheckFinding;
using engine::CheckSeverity;
using engine::ElementId;

namespace {

// Holds the element's id on the first column of each row, where the click handler reads it.
constexpr int ElementRole = Qt::UserRole + 1;
// Typing in the grid changes the document on every key: the check waits for a pause.
constexpr int DelayMs = 250;

} // namespace

CheckPanel::CheckPanel(engine::TemplateDocument* document, DesignerView* view, const engine::FunctionRegistry& functions,
    std::optional<engine::CheckFields> fields, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
    , m_view(view)
    , m_functions(functions)
    , m_fields(std::move(fields))
{
    setObjectName(QStringLiteral("checkPanel"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("checkSummary"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("checkList"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({ QStringLiteral("级别"), QStringLiteral("位置"), QStringLiteral("问题") });
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setWordWrap(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_summary);
    layout->addWidget(m_list, 1);

    m_marks = new CheckMarks;
    // The scene owns the item from here on, which is why m_marks is tested before use elsewhere.
    m_view->scene()->addItem(m_marks);

    m_later = new QTimer(this);
    m_later->setSingleShot(true);
    m_later->setInterval(DelayMs);
    connect(m_later, &QTimer::timeout, this, &CheckPanel::recheck);
    // Starting a running timer begins the wait again: changes at 0, 100 and 200 ms lead to one
    // check at 450 ms.
    const auto later = [this] { m_later->start(); };
    connect(m_document, &engine::TemplateDocument::changed, this, later);
    connect(m_document, &engine::TemplateDocument::structureChanged, this, later);
    const auto choose = [this](QTreeWidgetItem* item) {
        if (item)
            emit elementChosen(item->data(0, ElementRole).value<ElementId>());
    };
    connect(m_list, &QTreeWidget::itemClicked, this, choose);
    connect(m_list, &QTreeWidget::itemActivated, this, choose);
    // The first check runs at once, without the delay. It has to come after the timer and the list
    // are made, as it uses both.
    recheck();
}

CheckPanel::~CheckPanel()
{
    // Deleting the item takes it off the scene; a scene deleted first took the item with it.
    delete m_marks.data();
}

void CheckPanel::recheck()
{
    // Drops a check still waiting, since this one already covers the changes that asked for it.
    m_later->stop();
    m_findings = engine::checkTemplate(m_document->report(), m_functions, m_fields);
    // Errors before warnings, each in the report's order.
    std::stable_sort(m_findings.begin(), m_findings.end(), [](const CheckFinding& a, const CheckFinding& b) {
        return a.severity == CheckSeverity::Error && b.severity != CheckSeverity::Error;
    });
    showFindings();
    updateMarks();
}

void CheckPanel::setFields(std::optional<engine::CheckFields> fields)
{
    // New fields can alter the findings without any change to the document, so no signal would
    // trigger the check.
    m_fields = std::move(fields);
    recheck();
}

// Points into m_findings, so the result holds only until the next recheck() replaces the list.
// Null when there are no errors, even if there are warnings.
const CheckFinding* CheckPanel::firstError() const
{
    for (const CheckFinding& f : m_findings)
        if (f.severity == CheckSeverity::Error)
            return &f;
    return nullptr;
}

void CheckPanel::showFindings()
{
    m_list->clear();
    int errors = 0;
    for (const CheckFinding& f : m_findings) {
        // Anything that is not an error is shown and counted as a warning, so the two numbers add
        // up to the whole list.
        const bool error = f.severity == CheckSeverity::Error;
        errors += error ? 1 : 0;
        auto* row = new QTreeWidgetItem(m_list, { error ? QStringLiteral("错误") : QStringLiteral("警告"),
                                                    QString::fromStdString(f.where), QString::fromStdString(f.message) });
        row->setData(0, ElementRole, QVariant::fromValue(f.element));
        row->setForeground(0, error ? QColor(198, 40, 40) : QColor(230, 81, 0));
        // The message is repeated as a tooltip because the column does not wrap and may cut it
        // off.
        row->setToolTip(2, QString::fromStdString(f.message));
    }
    const int warnings = static_cast<int>(m_findings.size()) - errors;
    if (m_findings.empty())
        m_summary->setText(QStringLiteral("没有发现问题"));
    else
        m_summary->setText(QStringLiteral("%1 个错误，%2 个警告").arg(errors).arg(warnings));
}

void CheckPanel::updateMarks()
{
    std::vector<CheckMarks::Mark> marks;
    const engine::Report& report = m_document->report();
    const PageLayout& layout = m_view->pageLayout();
    for (const CheckFinding& f : m_findings) {
        const bool error = f.severity == CheckSeverity::Error;
        // Tries the element as an object first and as a band second. A finding that matches
        // neither gets no outline but keeps its row in the list.
        if (const auto r = m_view->objectPageRect(f.element)) {
            marks.push_back({ QRectF(r->x, r->y, r->width, r->height), error });
            continue;
        }
        const int band = m_document->bandIndex(f.element);
        // The index comes from the document and is used on the view's layout, so it must fit both
        // before it is applied.
        if (band >= 0 && static_cast<std::size_t>(band) < layout.bands.size() && static_cast<std::size_t>(band) < report.bands.size()) {
            const Rect& r = layout.bands[static_cast<std::size_t>(band)];
            // A band of no height still gets an outline 0.5 mm high, so that its mark can be seen.
            marks.push_back({ QRectF(r.x, r.y, r.width, std::max(r.height, 0.5)), error });
        }
    }
    // An error and a warning on one element: the error's colour wins.
    std::stable_sort(marks.begin(), marks.end(), [](const CheckMarks::Mark& a, const CheckMarks::Mark& b) {
        // Puts warnings first, the reverse of the list: CheckMarks paints in this order, so errors
        // are drawn last and end up on top.
        return !a.error && b.error;
    });
    if (m_marks)
        m_marks->setMarks(std::move(marks));
}

std::vector<QRectF> CheckPanel::markedRects() const
{
    // Stays empty when the scene has already deleted the marks. Otherwise the rectangles come in
    // drawing order, not in that of the list.
    std::vector<QRectF> out;
    if (!m_marks)
        return out;
    for (const CheckMarks::Mark& m : m_marks->marks())
        out.push_back(m.rect);
    return out;
}

} // namespace tarnvel::designer
