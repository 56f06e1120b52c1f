/*
 * Shows the font, alignment and colour of the selected text objects and writes the user's choices
 * back to the document. The selection is fetched and restored through two callbacks given by the
 * owner. Font choices go through changeFonts, which alters one part of each object's own font;
 * alignment and colour go through setAll, which gives all texts the same value. Both end in
 * refresh, which also runs on the document's changed signal and sets the controls to what the
 * texts have in common. While it does so, m_refreshing keeps those updates from being taken for
 * edits.
 */
#include "designer/textformatbar.h"

#include "designer/fontfamilybox.h"
#include "engine/model/templatedocument.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QPixmap>

#include <cmath>
#include <optional>
#include <utility>

namespace tarnvel::designer {

using engine::ElementId;
using engine::ReportObject;

namespace {

// Only suggestions: the box is editable and takes other sizes too.
constexpr double Sizes[] = { 6, 7, 8, 9, 10, 10.5, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72 };

// Whole sizes are written without decimals, so 12.0 shows as 12 and 10.5 stays 10.5; the tolerance
// absorbs rounding noise.
QString sizeText(double pt)
{
    return std::abs(pt - std::round(pt)) < 1e-9 ? QString::number(static_cast<int>(std::round(pt))) : QString::number(pt);
}

QAction* toggle(QToolBar* bar, const char* name, const QString& text, const QString& tip)
{
    QAction* action = bar->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(tip);
    action->setCheckable(true);
    return action;
}

// A square of the colour for the colour button.
QIcon colourIcon(const QString& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(QColor(colour.isEmpty() ? QStringLiteral("#000000") : colour));
    return QIcon(pixmap);
}

} // namespace

TextFormatBar::TextFormatBar(engine::TemplateDocument* document, Selection selection, Select select, QWidget* parent)
    : QToolBar(QStringLiteral("格式"), parent)
    , m_document(document)
    , m_selection(std::move(selection))
    , m_select(std::move(select))
{
    setObjectName(QStringLiteral("formatToolBar"));

    m_family = new FontFamilyBox(this);
    m_family->setObjectName(QStringLiteral("formatFontFamily"));
    m_family->setToolTip(QStringLiteral("字体"));
    m_family->setMinimumContentsLength(8);
    addWidget(m_family);
    // activated fires for a choice by the user and not when refresh sets the box, so showing a
    // family does not write it.
    connect(m_family, &QComboBox::activated, this, [this] {
        const std::string family = m_family->family().toStdString();
        if (!family.empty())
            changeFonts(QStringLiteral("修改字体"), [&](engine::FontSpec& f) { f.family = family; });
    });

    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("formatFontSize"));
    m_size->setToolTip(QStringLiteral("字号"));
    m_size->setEditable(true);
    m_size->setInsertPolicy(QComboBox::NoInsert);
    for (const double pt : Sizes)
        m_size->addItem(sizeText(pt));
    m_size->setMinimumContentsLength(4);
    addWidget(m_size);
    // Serves both a pick from the list and typed text, which editingFinished reports on Enter or
    // when the focus leaves. Text that is no number, zero or less, or above 500 is ignored; so is
    // the empty text shown for mixed sizes, and leaving the box then changes nothing.
    const auto sizeChosen = [this] {
        if (m_refreshing)
            return;
        bool ok = false;
        const double pt = m_size->currentText().toDouble(&ok);
        if (ok && pt > 0 && pt <= 500)
            changeFonts(QStringLiteral("修改字号"), [pt](engine::FontSpec& f) { f.sizePt = pt; });
    };
    connect(m_size, &QComboBox::activated, this, sizeChosen);
    connect(m_size->lineEdit(), &QLineEdit::editingFinished, this, sizeChosen);

    addSeparator();
    m_bold = toggle(this, "formatBold", QStringLiteral("粗"), QStringLiteral("粗体"));
    m_italic = toggle(this, "formatItalic", QStringLiteral("斜"), QStringLiteral("斜体"));
    m_underline = toggle(this, "formatUnderline", QStringLiteral("下"), QStringLiteral("下划线"));
    QFont bold = font();
    bold.setBold(true);
    m_bold->setFont(bold);
    // Connected to triggered and not toggled, because setChecked in refresh emits toggled and
    // would write the shown state back.
    connect(m_bold, &QAction::triggered, this, [this](bool on) {
        changeFonts(QStringLiteral("粗体"), [on](engine::FontSpec& f) { f.bold = on; });
    });
    connect(m_italic, &QAction::triggered, this, [this](bool on) {
        changeFonts(QStringLiteral("斜体"), [on](engine::FontSpec& f) { f.italic = on; });
    });
    connect(m_underline, &QAction::triggered, this, [this](bool on) {
        changeFonts(QStringLiteral("下划线"), [on](engine::FontSpec& f) { f.underline = on; });
    });

    addSeparator();
    // Alignment of the text in its box (the 排列 bar aligns the objects themselves).
    const auto group = [this](std::initializer_list<std::pair<const char*, QString>> items, const char* key,
                           std::initializer_list<const char*> values) {
        auto* g = new QActionGroup(this);
        // Lets the group have no ticked action at all, which refresh needs when the texts are
        // aligned differently.
        g->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        auto value = values.begin();
        for (const auto& [name, text] : items) {
            QAction* a = toggle(this, name, text, text);
            // Names and values are paired by position, so both lists need the same length and
            // order.
            a->setData(QString::fromLatin1(*value++));
            g->addAction(a);
            connect(a, &QAction::triggered, this, [this, a, key] {
                // In an optional group, a click on the ticked action clears it. It is ticked again
                // so that the button keeps showing the alignment being applied.
                a->setChecked(true);
                setAll(key, a->data().toString().toStdString());
            });
        }
        return g;
    };
    // refresh compares an action's position in its group with the number of the enum value, so the
    // order here has to match the enum's; the same holds for the vertical group.
    m_hAlign = group({ { "formatAlignLeft", QStringLiteral("文字左对齐") }, { "formatAlignCenter", QStringLiteral("文字居中") },
                         { "formatAlignRight", QStringLiteral("文字右对齐") } },
        "hAlign", { "left", "center", "right" });
    addSeparator();
    m_vAlign = group({ { "formatAlignTop", QStringLiteral("文字靠上") }, { "formatAlignMiddle", QStringLiteral("文字垂直居中") },
                         { "formatAlignBottom", QStringLiteral("文字靠下") } },
        "vAlign", { "top", "middle", "bottom" });

    addSeparator();
    m_color = addAction(colourIcon({}), QStringLiteral("文字颜色"));
    m_color->setObjectName(QStringLiteral("formatTextColor"));
    connect(m_color, &QAction::triggered, this, [this] {
        const std::vector<ElementId> ids = selectedTexts();
        if (ids.empty())
            return;
        // The dialog opens with the first text's colour, even when the others differ. Cancelling
        // returns an invalid colour, and nothing is written.
        const QColor chosen = QColorDialog::getColor(QColor(QString::fromStdString(m_document->object(ids.front())->textColor)),
            window(), QStringLiteral("文字颜色"));
        if (chosen.isValid())
            setAll("textColor", chosen.name().toStdString());
    });

    connect(m_document, &engine::TemplateDocument::changed, this, [this] { refresh(); });
    // Comes last because refresh touches every control built above.
    refresh();
}

std::vector<ElementId> TextFormatBar::selectedTexts() const
{
    std::vector<ElementId> out;
    // Other kinds of objects and ids the document does not know are left out, so a mixed selection
    // can still be formatted.
    for (const ElementId id : m_selection())
        if (const ReportObject* o = m_document->object(id); o && o->kind == engine::ObjectKind::Text)
            out.push_back(id);
    return out;
}

void TextFormatBar::changeFonts(const QString& text, const std::function<void(engine::FontSpec&)>& change)
{
    if (m_refreshing)
        return;
    // The full selection is kept, not just the texts, so that lines or pictures selected with them
    // are still selected after the edit.
    const std::vector<ElementId> selected = m_selection();
    const std::vector<ElementId> ids = selectedTexts();
    if (ids.empty())
        return;
    m_document->beginMacro(text);
    // Each object's whole font is read, changed in one part and written back. Making a 9 pt and a
    // 12 pt text bold therefore keeps their sizes and families. The macro makes the separate
    // writes one undo step.
    for (const ElementId id : ids) {
        engine::FontSpec font = m_document->object(id)->font;
        change(font);
        (void)m_document->setProperty({ id }, "font", font);
    }
    m_document->endMacro();
    m_select(selected);
    refresh();
}

void TextFormatBar::setAll(const std::string& key, const engine::PropertyValue& value)
{
    if (m_refreshing)
        return;
    const std::vector<ElementId> selected = m_selection();
    const std::vector<ElementId> ids = selectedTexts();
    // All texts get the same value, so one call covers them and no macro is opened.
    if (!ids.empty())
        (void)m_document->setProperty(ids, key, value);
    m_select(selected);
    refresh();
}

void TextFormatBar::refresh()
{
    // Must stay set until every control is updated, and the function has no early return that
    // would leave it set and block later edits.
    m_refreshing = true;
    const std::vector<ElementId> ids = selectedTexts();
    setEnabled(!ids.empty());
    // Gives the value all selected texts share, or nothing when they differ or none is selected:
    // sizes 9 and 9 give 9, while 9, 9 and 12 give nothing.
    const auto common = [&](auto get) {
        using T = decltype(get(std::declval<const ReportObject&>()));
        std::optional<T> value;
        for (const ElementId id : ids) {
            const T v = get(*m_document->object(id));
            if (value && !(*value == v))
                return std::optional<T> {};
            value = v;
        }
        return value;
    };
    const auto family = common([](const ReportObject& o) { return o.font.family; });
    // With mixed families the box shows no entry, so none is passed off as the common one.
    if (family)
        m_family->setFamily(QString::fromStdString(*family));
    else
        m_family->setCurrentIndex(-1);
    const auto size = common([](const ReportObject& o) { return o.font.sizePt; });
    m_size->setEditText(size ? sizeText(*size) : QString());
    // Mixed states show as off, so the next click switches the property on for all the texts.
    m_bold->setChecked(common([](const ReportObject& o) { return o.font.bold; }).value_or(false));
    m_italic->setChecked(common([](const ReportObject& o) { return o.font.italic; }).value_or(false));
    m_underline->setChecked(common([](const ReportObject& o) { return o.font.underline; }).value_or(false));
    const auto h = common([](const ReportObject& o) { return static_cast<int>(o.hAlign); });
    const auto v = common([](const ReportObject& o) { return static_cast<int>(o.vAlign); });
    for (int i = 0; i < 3; ++i) {
        // With mixed alignments h is empty and all three actions are cleared; otherwise just the
        // matching one is ticked.
        m_hAlign->actions()[i]->setChecked(h && *h == i);
        m_vAlign->actions()[i]->setChecked(v && *v == i);
    }
    const auto colour = common([](const ReportObject& o) { return o.textColor; });
    // Mixed colours give an empty string, which colourIcon draws as black, the same as for texts
    // with no colour set.
    m_color->setIcon(colourIcon(colour ? QString::fromStdString(*colour) : QString()));
    m_refreshing = false;
}

} // namespace tarnvel::designer
