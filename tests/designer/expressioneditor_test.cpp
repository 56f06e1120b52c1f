#include "designer/expressioncheck.h"
#include "designer/expressioneditor.h"
#include "designer/functionlist.h"
#include "engine/expressions/functions.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>

namespace tarnvel::designer {
namespace {

    engine::FunctionRegistry registry()
    {
        engine::FunctionRegistry functions;
        EXPECT_TRUE(engine::registerReportFunctions(functions).ok());
        return functions;
    }

    // Catches an error position counted in UTF-8 bytes instead of characters (Chinese text before
    // the error), counted within the expression instead of the whole text, or a fault reported
    // where there is none.
    TEST(ExpressionCheckTest, MarksTheCharacterWhereTheParserStopped)
    {
        const engine::FunctionRegistry functions = registry();
        struct Case {
            const char* text;
            bool ok;
            int position; // index into the QString, -1 when ok
        };
        const Case cases[] = {
            { "合计：[SUM(B.\"金额\")] 元", true, -1 },
            { "大写：[SUMTOSTR(A.\"总金额\")]", true, -1 },
            { "[[不是表达式]", true, -1 },
            { "第[Page#]页 共[TotalPages#]页", true, -1 },
            { "单号：[A.\"单据号\"", false, 3 },     // "[" without "]": at the bracket
            { "金额：[1 +* 2]", false, 7 },          // the "*" where an operand was due
            { "金额：[1 + 2] 数量：[B.\"数量\" 3]", false, 22 }, // second part, at "3"
            { "[IIF(1, 2)]", false, 10 },             // too few arguments: after the closing ")"
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            const ExpressionCheck check = checkReportText(QString::fromUtf8(c.text), functions);
            EXPECT_EQ(check.ok, c.ok) << check.message.toStdString();
            EXPECT_EQ(check.position, c.position);
        }
        const ExpressionCheck condition = checkExpression(QStringLiteral("B.\"货号\" +"), functions);
        EXPECT_FALSE(condition.ok);
        EXPECT_EQ(condition.position, 8); // ran out of text: at its end
        EXPECT_TRUE(checkExpression(QStringLiteral("B.\"货号\""), functions).ok);
    }

    // Catches a check that runs only on OK instead of on every change, an error mark left after
    // the text was mended, and insertions that land outside brackets as plain text.
    TEST(ExpressionEditorTest, LiveCheckMarksTheErrorAndInsertionsAreBracketed)
    {
        const engine::FunctionRegistry functions = registry();
        const std::vector<DesignerDataset> datasets {
            { "A", { { "单据号", FieldKind::Text, 20 }, { "总金额", FieldKind::Number, 0 } } },
        };
        ExpressionEditor editor(ExpressionEditor::Mode::Text, datasets, functions);
        editor.setText(QStringLiteral("金额：[1 +"));
        EXPECT_FALSE(editor.check().ok);
        EXPECT_EQ(editor.check().position, 3);
        QTest::keyClicks(editor.editor(), QStringLiteral(" 2]"));
        EXPECT_TRUE(editor.check().ok) << editor.check().message.toStdString();
        EXPECT_TRUE(editor.editor()->extraSelections().isEmpty());

        editor.editor()->insertPlainText(QStringLiteral("[A.\"单据号\" +* 1]"));
        ASSERT_FALSE(editor.check().ok);
        ASSERT_EQ(editor.editor()->extraSelections().size(), 1);
        const QTextCursor mark = editor.editor()->extraSelections().front().cursor;
        EXPECT_EQ(editor.text().mid(mark.selectionStart(), 1), QStringLiteral("*"));

        editor.setText(QStringLiteral("单号："));
        editor.editor()->moveCursor(QTextCursor::End);
        editor.dataTree()->setCurrentItem(editor.dataTree()->fieldItem(QStringLiteral("A"), QStringLiteral("单据号")));
        emit editor.dataTree()->itemActivated(editor.dataTree()->currentItem(), 0);
        EXPECT_EQ(editor.text(), QStringLiteral("单号：[A.\"单据号\"]"));
        // Inside brackets a function goes in as it is.
        editor.setText(QStringLiteral("[]"));
        QTextCursor cursor = editor.editor()->textCursor();
        cursor.setPosition(1);
        editor.editor()->setTextCursor(cursor);
        editor.insertFunction(QStringLiteral("SUMTOSTR()"));
        EXPECT_EQ(editor.text(), QStringLiteral("[SUMTOSTR()]"));
        // The cursor stands inside the call's parentheses, so typing fills in its argument.
        QTest::keyClicks(editor.editor(), QStringLiteral("1"));
        EXPECT_EQ(editor.text(), QStringLiteral("[SUMTOSTR(1)]"));
        // Outside brackets the call gets brackets of its own, the cursor still inside it.
        editor.setText(QStringLiteral("合计："));
        editor.editor()->moveCursor(QTextCursor::End);
        editor.insertFunction(QStringLiteral("SUMTOSTR()"));
        QTest::keyClicks(editor.editor(), QStringLiteral("2"));
        EXPECT_EQ(editor.text(), QStringLiteral("合计：[SUMTOSTR(2)]"));
    }

    // Catches the registered functions missing from the list or filed under the wrong category,
    // and the declaration and description not reaching the operator.
    TEST(ExpressionEditorTest, RegisteredFunctionsAppearUnderTheirCategory)
    {
        const engine::FunctionRegistry functions = registry();
        FunctionList list(functions);
        QTreeWidgetItem* item = list.functionItem(QStringLiteral("SUMTOSTR"));
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->parent(), nullptr);
        EXPECT_EQ(item->parent()->text(0), QStringLiteral("自定义函数"));
        QString declaration;
        QString description;
        QObject::connect(&list, &FunctionList::currentFunctionChanged, [&](const QString& d, const QString& text) {
            declaration = d;
            description = text;
        });
        list.setCurrentItem(item);
        EXPECT_EQ(declaration, QStringLiteral("function SumToStr(curr:Currency):String"));
        EXPECT_EQ(description, QStringLiteral("将小写金额转换为大写金额"));
        // Every built-in the parser knows is offered, and each offered insertion parses.
        for (const char* name : { "SUM", "COUNT", "IIF", "FormatFloat", "Copy", "Page#", "TotalPages#", "Line#" })
            EXPECT_NE(list.functionItem(QString::fromLatin1(name)), nullptr) << name;
        for (const FunctionEntry& entry : list.entries()) {
            SCOPED_TRACE(entry.name.toStdString());
            const QString filled = QString(entry.insertText).replace(QStringLiteral("()"), QStringLiteral("(1)"))
                                       .replace(QStringLiteral(", )"), QStringLiteral(", 1)"))
                                       .replace(QStringLiteral("(, "), QStringLiteral("(1, "))
                                       .replace(QStringLiteral(", ,"), QStringLiteral(", 1,"));
            if (entry.name == QLatin1String("COUNT"))
                continue; // takes no argument or a band name
            EXPECT_TRUE(checkExpression(filled, functions).ok) << filled.toStdString();
        }
    }

} // namespace
} // namespace tarnvel::designer
