/*
 * Creates, fills and reads back the in-place editors of the property grid. createEditor() picks a
 * widget from the roles the model gives for the index, setEditorData() puts the current value in,
 * and setModelData() writes the result with setData(). The last two recognise an editor by its
 * class, so a new editor class needs a branch in both unless the base class handles it. Colours,
 * expressions and images use ButtonLine, whose dialog result replaces the line's text.
 */
#include "designer/propertydelegate.h"

#include "designer/expressioneditor.h"
#include "designer/fontfamilybox.h"
#include "designer/propertymodel.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

namespace tarnvel::designer {

using engine::PropertyKind;

namespace {

// A line edit with a button beside it that opens a dialog on the text.
class ButtonLine : public QWidget {
public:
    // `open` gets this widget and the current text and returns the new text; returning it
    // unchanged means cancelled, and then nothing is set or committed.
    ButtonLine(QWidget* parent, std::function<QString(QWidget*, const QString&)> open)
        : QWidget(parent)
    {
        m_line = new QLineEdit(this);
        m_line->setFrame(false);
        auto* button = new QToolButton(this);
        button->setText(QStringLiteral("…"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_line, 1);
        layout->addWidget(button);
        // The view gives focus to the editor widget itself; the proxy passes it on to the line so
        // that typing works at once.
        setFocusProxy(m_line);
        connect(button, &QToolButton::clicked, this, [this, open] {
            const QString edited = open(this, m_line->text());
            if (edited != m_line->text()) {
                m_line->setText(edited);
                // The dialog was the edit: commit at once.
                if (m_commit)
                    m_commit(this);
            }
        });
    }
    QLineEdit* line() const { return m_line; }
    void onCommit(std::function<void(QWidget*)> commit) { m_commit = std::move(commit); }

private:
    QLineEdit* m_line;
    // Empty unless onCommit() is called; a changed text then waits in the line until the view
    // commits the editor.
    std::function<void(QWidget*)> m_commit;
};

} // namespace

PropertyDelegate::PropertyDelegate(const std::vector<DesignerDataset>& datasets, const engine::FunctionRegistry& functions,
    QObject* parent)
    : QStyledItemDelegate(parent)
    , m_datasets(datasets)
    , m_functions(functions)
{
}

QWidget* PropertyDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto kind = static_cast<PropertyKind>(index.data(PropertyModel::KindRole).toInt());
    const QVariant minimum = index.data(PropertyModel::MinimumRole);
    const QVariant maximum = index.data(PropertyModel::MaximumRole);
    switch (kind) {
    case PropertyKind::Length:
    case PropertyKind::Number: {
        auto* box = new QDoubleSpinBox(parent);
        box->setDecimals(2);
        // A description without a bound gets a wide one here, because the spin box's own default
        // range of 0 to 99.99 would clamp larger and negative values.
        box->setRange(minimum.isValid() ? minimum.toDouble() : -10000, maximum.isValid() ? maximum.toDouble() : 10000);
        box->setFrame(false);
        return box;
    }
    case PropertyKind::Integer: {
        auto* box = new QSpinBox(parent);
        box->setRange(minimum.isValid() ? minimum.toInt() : -1000000, maximum.isValid() ? maximum.toInt() : 1000000);
        box->setFrame(false);
        return box;
    }
    case PropertyKind::Enum: {
        auto* box = new QComboBox(parent);
        // Each choice arrives as name, tab, caption. Section 1 onward is the caption shown;
        // section 0 is the name kept as item data, which is what setModelData() writes.
        for (const QString& choice : index.data(PropertyModel::ChoicesRole).toStringList())
            box->addItem(choice.section(QLatin1Char('\t'), 1), choice.section(QLatin1Char('\t'), 0, 0));
        return box;
    }
    case PropertyKind::Color: {
        auto* line = new ButtonLine(parent, [](QWidget* owner, const QString& text) {
            const QColor chosen = QColorDialog::getColor(QColor(text), owner, QStringLiteral("颜色"));
            // A cancelled colour dialog returns an invalid colour, so the old text is kept; a
            // chosen one becomes #rrggbb.
            return chosen.isValid() ? chosen.name() : text;
        });
        // commitData() is a non-const signal while createEditor() is const, hence the cast.
        line->onCommit([self = const_cast<PropertyDelegate*>(this)](QWidget* w) { emit self->commitData(w); });
        return line;
    }
    case PropertyKind::Expression: {
        // Group conditions are lone expressions; texts and barcode data hold [..] parts.
        const QString key = index.data(PropertyModel::KeyRole).toString();
        const bool lone = key == QLatin1String("condition") || key == QLatin1String("imageField")
            || key == QLatin1String("printWhen") || key == QLatin1String("styleWhen");
        // The lambda reads m_datasets when the button is pressed, so an editor already open sees
        // what setDatasets() has put there since.
        auto* line = new ButtonLine(parent, [this, lone](QWidget* owner, const QString& text) {
            ExpressionEditor editor(lone ? ExpressionEditor::Mode::Expression : ExpressionEditor::Mode::Text, m_datasets,
                m_functions, owner->window());
            editor.setText(text);
            return editor.exec() == QDialog::Accepted ? editor.text() : text;
        });
        line->onCommit([self = const_cast<PropertyDelegate*>(this)](QWidget* w) { emit self->commitData(w); });
        return line;
    }
    case PropertyKind::Text:
        if (index.data(PropertyModel::KeyRole).toString() == QLatin1String("font.family"))
            return new FontFamilyBox(parent);
        if (index.data(PropertyModel::KeyRole).toString() == QLatin1String("image")) {
            // An embedded image is chosen as a file; the model embeds it and names it.
            auto* model = qobject_cast<PropertyModel*>(const_cast<QAbstractItemModel*>(index.model()));
            // No onCommit() here: embedImageFile() has already changed the document. The returned
            // text is the value the model now holds, so the view's later commit finds it equal and
            // setData() adds no further undo step.
            return new ButtonLine(parent, [model](QWidget* owner, const QString& text) {
                const QString path = QFileDialog::getOpenFileName(owner->window(), QStringLiteral("选择图片"), QString(),
                    QStringLiteral("图片 (*.png *.jpg *.jpeg)"));
                if (path.isEmpty() || !model)
                    return text;
                if (!model->embedImageFile(path)) {
                    QMessageBox::warning(owner->window(), QStringLiteral("插入图片"), model->lastError());
                    return text;
                }
                return model->data(model->indexOfKey("image"), Qt::EditRole).toString();
            });
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

void PropertyDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant value = index.data(Qt::EditRole);
    // The casts are tried in order and the first match wins, so FontFamilyBox gets its own
    // setFamily() before the general combo box branch is reached. ButtonLine needs dynamic_cast
    // because it has no Q_OBJECT.
    if (auto* family = qobject_cast<FontFamilyBox*>(editor))
        family->setFamily(value.toString());
    else if (auto* box = qobject_cast<QDoubleSpinBox*>(editor))
        box->setValue(value.toDouble());
    else if (auto* box = qobject_cast<QSpinBox*>(editor))
        box->setValue(value.toInt());
    else if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentIndex(box->findData(value.toString()));
    else if (auto* line = dynamic_cast<ButtonLine*>(editor))
        line->line()->setText(value.toString());
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void PropertyDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* family = qobject_cast<FontFamilyBox*>(editor)) {
        // An empty family is not written, so a box left blank keeps the fonts as they are.
        if (!family->family().isEmpty())
            model->setData(index, family->family());
    } else if (auto* box = qobject_cast<QDoubleSpinBox*>(editor))
        model->setData(index, box->value());
    else if (auto* box = qobject_cast<QSpinBox*>(editor))
        model->setData(index, box->value());
    else if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // Index -1 means no choice, which setEditorData() leaves when findData() does not find the
        // value, as for a selection with differing values; nothing is written then.
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentData());
    } else if (auto* line = dynamic_cast<ButtonLine*>(editor))
        model->setData(index, line->line()->text());
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace tarnvel::designer
