/*
 * Provides the dialog for typing a report text or a lone expression, with fields and functions to
 * pick from beside the edit box. Picks go through insert(), which changes the edit box; each text
 * change runs recheck(), which refreshes m_check, the status line, the error mark and the OK
 * button. The mode decides both which check applies and whether an insertion may need brackets.
 */
#include "designer/expressioneditor.h"

#include "designer/functionlist.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace tarnvel::designer {

ExpressionEditor::ExpressionEditor(Mode mode, const std::vector<DesignerDataset>& datasets,
    const engine::FunctionRegistry& functions, QWidget* parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_registry(functions)
{
    setObjectName(QStringLiteral("expressionEditor"));
    setWindowTitle(mode == Mode::Text ? QStringLiteral("文本编辑器") : QStringLiteral("表达式编辑器"));
    resize(760, 480);

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("expressionText"));
    m_edit->setTabChangesFocus(true);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("expressionStatus"));
    m_status->setWordWrap(true);

    m_fields = new DataTree(this);
    m_fields->setDragEnabled(false);
    m_fields->setDatasets(datasets);
    m_functions = new FunctionList(functions, this);
    m_declaration = new QLabel(this);
    m_declaration->setObjectName(QStringLiteral("functionDeclaration"));
    m_declaration->setWordWrap(true);
    m_declaration->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* functionPane = new QWidget(this);
    auto* functionLayout = new QVBoxLayout(functionPane);
    functionLayout->setContentsMargins(0, 0, 0, 0);
    functionLayout->addWidget(m_functions, 1);
    functionLayout->addWidget(m_declaration);

    auto* tabs = new QTabWidget(this);
    tabs->addTab(m_fields, QStringLiteral("数据字段"));
    tabs->addTab(functionPane, QStringLiteral("函数"));

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_edit, 1);
    leftLayout->addWidget(m_status);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(tabs);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    connect(m_edit, &QPlainTextEdit::textChanged, this, &ExpressionEditor::recheck);
    connect(m_fields, &DataTree::fieldActivated, this, &ExpressionEditor::insertField);
    connect(m_functions, &FunctionList::functionActivated, this, &ExpressionEditor::insertFunction);
    connect(m_functions, &FunctionList::currentFunctionChanged, this,
        [this](const QString& declaration, const QString& description) {
            m_declaration->setText(declaration.isEmpty() ? QString() : declaration + QLatin1Char('\n') + description);
        });
    // The new edit box is empty and has sent no textChanged, so the status and the OK button need
    // this first run.
    recheck();
}

QString ExpressionEditor::text() const
{
    return m_edit->toPlainText();
}

void ExpressionEditor::setText(const QString& text)
{
    m_edit->setPlainText(text);
    // setPlainText() leaves the cursor at the start; without this move the next insertion would
    // land before the text.
    m_edit->moveCursor(QTextCursor::End);
}

void ExpressionEditor::insertField(const FieldDrag& field)
{
    // The two-argument arg() fills both places at once, so a %2 inside a dataset name is not
    // replaced.
    insert(QStringLiteral("%1.\"%2\"").arg(field.dataset, field.field));
}

void ExpressionEditor::insertFunction(const QString& insertText)
{
    insert(insertText);
    // A call goes in with its parentheses: the cursor waits between them for the arguments.
    const int open = insertText.indexOf(QLatin1Char('('));
    if (open < 0 || !insertText.endsWith(QLatin1Char(')')))
        return;
    QTextCursor cursor = m_edit->textCursor();
    const QString text = m_edit->toPlainText();
    // The search runs back from the cursor, which insert() may have left behind an added bracket.
    // For f() put into an empty text, the box holds [f()] with the cursor at 5; the match starts
    // at 1 and open is 1, so the cursor goes to 3, between the parentheses.
    const int end = text.lastIndexOf(insertText, cursor.position());
    if (end < 0)
        return;
    cursor.setPosition(end + open + 1);
    m_edit->setTextCursor(cursor);
}

void ExpressionEditor::insert(const QString& expression)
{
    QTextCursor cursor = m_edit->textCursor();
    // In a text, an insertion outside brackets starts an expression part of its own.
    bool inside = m_mode == Mode::Expression;
    if (!inside) {
        const QString before = m_edit->toPlainText().left(cursor.position());
        // The nearest bracket before the cursor decides. After "a [b" the last [ is at 2 and ]
        // gives -1, so the cursor is inside; after "[a] " 0 is not above 2, and with no bracket at
        // all both are -1, so brackets are added.
        inside = before.lastIndexOf(QLatin1Char('[')) > before.lastIndexOf(QLatin1Char(']'));
    }
    cursor.insertText(inside ? expression : QLatin1Char('[') + expression + QLatin1Char(']'));
    m_edit->setTextCursor(cursor);
    m_edit->setFocus();
}

void ExpressionEditor::recheck()
{
    const QString text = m_edit->toPlainText();
    m_check = m_mode == Mode::Text ? checkReportText(text, m_registry) : checkExpression(text, m_registry);
    QList<QTextEdit::ExtraSelection> marks;
    // A text that does not parse would fail the printout: it cannot be taken over.
    m_ok->setEnabled(m_check.ok);
    if (m_check.ok) {
        m_status->setText(QStringLiteral("语法正确"));
        m_status->setStyleSheet(QStringLiteral("color: #2e7d32;"));
    } else {
        // The character where the parser stopped, or the end when it ran out of text.
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(m_edit->document());
        const int at = std::clamp(m_check.position, 0, static_cast<int>(text.size()));
        // Past the last character there is nothing to underline, so the mark steps back one: for
        // "[1+" with at 3 it covers the + at 2. In an empty text it stays at 0 and selects
        // nothing.
        mark.cursor.setPosition(at < text.size() ? at : std::max(0, at - 1));
        mark.cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        mark.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        mark.format.setUnderlineColor(Qt::red);
        mark.format.setBackground(QColor(255, 205, 205));
        marks.append(mark);
        const QTextBlock block = m_edit->document()->findBlock(at);
        m_status->setText(QStringLiteral("第 %1 行第 %2 个字符处有错误：%3")
                              .arg(block.blockNumber() + 1)
                              .arg(at - block.position() + 1)
                              .arg(m_check.message));
        m_status->setStyleSheet(QStringLiteral("color: #c62828;"));
    }
    // Without a fault the list is empty, which removes the mark of the previous check.
    m_edit->setExtraSelections(marks);
}

} // namespace tarnvel::designer
