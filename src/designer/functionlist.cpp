/*
 * Builds the tree of functions and variables that can be put into an expression. A fixed table of
 * built-in entries is joined with the registry's functions into one vector, and the tree is a view
 * of it: each function row stores the index of its entry, and entryOf leads back from a row to the
 * entry. Activating a row emits the text to insert, and moving to another row emits its
 * declaration and description. The vector has to be complete before the rows are made, because
 * they refer to it by position.
 */
#include "designer/functionlist.h"

#include "engine/expressions/functions.h"

#include <QHeaderView>

namespace tarnvel::designer {

namespace {

// Holds a function row's index in m_entries. Category rows leave it unset, which is how entryOf
// tells the two apart.
constexpr int EntryRole = Qt::UserRole + 1;

// The engine's own functions, with declarations in the notation templates are written in.
std::vector<FunctionEntry> builtinEntries()
{
    // The list groups by comparing these strings, so a registered function whose category is
    // spelled the same lands in the same group.
    const QString aggregate = QStringLiteral("聚合函数");
    const QString text = QStringLiteral("字符串函数");
    const QString convert = QStringLiteral("格式与转换");
    const QString math = QStringLiteral("数学函数");
    const QString date = QStringLiteral("日期时间");
    const QString logic = QStringLiteral("逻辑函数");
    const QString variables = QStringLiteral("系统变量");
    // Each row gives category, name, declaration, description and inserted text, in the order of
    // FunctionEntry's fields. The inserted text leaves gaps for the arguments the author must
    // supply: Copy(, 1, 10) lacks only its string. Names declared without parameters, such as Date
    // or Page#, are inserted without parentheses.
    return {
        { aggregate, QStringLiteral("SUM"), QStringLiteral("function SUM(Expr: Variant; Band: String = ''): Variant"),
            QStringLiteral("合计：页脚中为本页，分组页脚中为本组，其他位置为整个报表"), QStringLiteral("SUM()") },
        { aggregate, QStringLiteral("COUNT"), QStringLiteral("function COUNT(Band: String = ''): Integer"),
            QStringLiteral("记录数"), QStringLiteral("COUNT()") },
        { aggregate, QStringLiteral("AVG"), QStringLiteral("function AVG(Expr: Variant; Band: String = ''): Variant"),
            QStringLiteral("平均值"), QStringLiteral("AVG()") },
        { aggregate, QStringLiteral("MIN"), QStringLiteral("function MIN(Expr: Variant; Band: String = ''): Variant"),
            QStringLiteral("最小值"), QStringLiteral("MIN()") },
        { aggregate, QStringLiteral("MAX"), QStringLiteral("function MAX(Expr: Variant; Band: String = ''): Variant"),
            QStringLiteral("最大值"), QStringLiteral("MAX()") },
        { text, QStringLiteral("Copy"), QStringLiteral("function Copy(S: String; Index, Count: Integer): String"),
            QStringLiteral("从第 Index 个字符起取 Count 个字符"), QStringLiteral("Copy(, 1, 10)") },
        { text, QStringLiteral("Length"), QStringLiteral("function Length(S: String): Integer"),
            QStringLiteral("字符个数"), QStringLiteral("Length()") },
        { text, QStringLiteral("Trim"), QStringLiteral("function Trim(S: String): String"),
            QStringLiteral("去掉首尾空格"), QStringLiteral("Trim()") },
        { text, QStringLiteral("UpperCase"), QStringLiteral("function UpperCase(S: String): String"),
            QStringLiteral("转换为大写字母"), QStringLiteral("UpperCase()") },
        { text, QStringLiteral("LowerCase"), QStringLiteral("function LowerCase(S: String): String"),
            QStringLiteral("转换为小写字母"), QStringLiteral("LowerCase()") },
        { convert, QStringLiteral("FormatFloat"), QStringLiteral("function FormatFloat(Fmt: String; Value: Extended): String"),
            QStringLiteral("按格式显示数值，如 '#,##0.00'"), QStringLiteral("FormatFloat('#,##0.00', )") },
        { convert, QStringLiteral("FormatDateTime"), QStringLiteral("function FormatDateTime(Fmt: String; Value: TDateTime): String"),
            QStringLiteral("按格式显示日期时间，如 'yyyy-mm-dd'"), QStringLiteral("FormatDateTime('yyyy-mm-dd', )") },
        { convert, QStringLiteral("IntToStr"), QStringLiteral("function IntToStr(Value: Integer): String"),
            QStringLiteral("整数转换为文本"), QStringLiteral("IntToStr()") },
        { convert, QStringLiteral("FloatToStr"), QStringLiteral("function FloatToStr(Value: Extended): String"),
            QStringLiteral("数值转换为文本"), QStringLiteral("FloatToStr()") },
        { math, QStringLiteral("Round"), QStringLiteral("function Round(Value: Extended; Decimals: Integer = 0): Extended"),
            QStringLiteral("四舍五入到指定小数位"), QStringLiteral("Round()") },
        { math, QStringLiteral("Abs"), QStringLiteral("function Abs(Value: Extended): Extended"),
            QStringLiteral("绝对值"), QStringLiteral("Abs()") },
        { date, QStringLiteral("Date"), QStringLiteral("function Date: TDateTime"), QStringLiteral("当前日期"),
            QStringLiteral("Date") },
        { date, QStringLiteral("Time"), QStringLiteral("function Time: TDateTime"), QStringLiteral("当前时间"),
            QStringLiteral("Time") },
        { date, QStringLiteral("Now"), QStringLiteral("function Now: TDateTime"), QStringLiteral("当前日期和时间"),
            QStringLiteral("Now") },
        { logic, QStringLiteral("IIF"), QStringLiteral("function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant"),
            QStringLiteral("条件成立取第二个参数，否则取第三个"), QStringLiteral("IIF(, , )") },
        { variables, QStringLiteral("Page#"), QStringLiteral("Page#: Integer"), QStringLiteral("当前页码"),
            QStringLiteral("Page#") },
        { variables, QStringLiteral("TotalPages#"), QStringLiteral("TotalPages#: Integer"), QStringLiteral("总页数"),
            QStringLiteral("TotalPages#") },
        { variables, QStringLiteral("Line#"), QStringLiteral("Line#: Integer"), QStringLiteral("数据带中的行号"),
            QStringLiteral("Line#") },
    };
}

} // namespace

std::vector<FunctionEntry> functionEntries(const engine::FunctionRegistry& functions)
{
    std::vector<FunctionEntry> out = builtinEntries();
    // Registered functions follow the built-in ones in registry order. Their inserted text is
    // always the name with empty parentheses, whatever parameters the declaration lists.
    for (const engine::UserFunction& f : functions.functions()) {
        const QString name = QString::fromStdString(f.name);
        out.push_back({ QString::fromStdString(f.category), name, QString::fromStdString(f.declaration),
            QString::fromStdString(f.description), name + QStringLiteral("()") });
    }
    return out;
}

FunctionList::FunctionList(const engine::FunctionRegistry& functions, QWidget* parent)
    : QTreeWidget(parent)
    , m_entries(functionEntries(functions))
{
    setObjectName(QStringLiteral("functionList"));
    setHeaderHidden(true);
    setColumnCount(1);
    // A plain list searched from the start keeps the categories in order of first appearance, so
    // the built-in groups come first. The top-level rows are created in that same order.
    std::vector<std::pair<QString, QTreeWidgetItem*>> categories;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const FunctionEntry& entry = m_entries[i];
        QTreeWidgetItem* category = nullptr;
        for (const auto& [name, item] : categories)
            if (name == entry.category)
                category = item;
        if (!category) {
            // An empty category is only shown as 其他; the key stored below stays empty, so later
            // entries without a category find this row again.
            category = new QTreeWidgetItem(this, { entry.category.isEmpty() ? QStringLiteral("其他") : entry.category });
            // Without the selectable flag a heading can be opened and closed but not selected like
            // a function.
            category->setFlags(Qt::ItemIsEnabled);
            categories.emplace_back(entry.category, category);
        }
        auto* item = new QTreeWidgetItem(category, { entry.name });
        item->setData(0, EntryRole, static_cast<int>(i));
        item->setToolTip(0, entry.declaration + QLatin1Char('\n') + entry.description);
    }
    expandAll();
    // A heading can be activated too; entryOf returns null for it and nothing is inserted.
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (const FunctionEntry* entry = entryOf(item))
            emit functionActivated(entry->insertText);
    });
    // Only the new current item is taken from the signal. It is null when the tree loses its
    // current item; then, as for a heading, two empty strings go out so that a listener can clear
    // what it shows.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        const FunctionEntry* entry = entryOf(item);
        emit currentFunctionChanged(entry ? entry->declaration : QString(), entry ? entry->description : QString());
    });
}

// The pointer leads into m_entries, which is filled in the constructor and not changed afterwards,
// so it stays good as long as the list lives.
const FunctionEntry* FunctionList::entryOf(const QTreeWidgetItem* item) const
{
    // The validity test matters because toInt() on an unset value gives 0, which would turn each
    // heading into entry 0, SUM.
    if (!item || !item->data(0, EntryRole).isValid())
        return nullptr;
    const int index = item->data(0, EntryRole).toInt();
    return index >= 0 && index < static_cast<int>(m_entries.size()) ? &m_entries[static_cast<std::size_t>(index)] : nullptr;
}

const FunctionEntry* FunctionList::currentEntry() const
{
    return entryOf(currentItem());
}

// Looks through the two levels of the tree and returns the first match, or null. Case is ignored,
// so "sum" finds SUM. If two categories hold the same name, the one higher in the tree wins.
QTreeWidgetItem* FunctionList::functionItem(const QString& name) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = topLevelItem(i);
        for (int j = 0; j < category->childCount(); ++j)
            if (category->child(j)->text(0).compare(name, Qt::CaseInsensitive) == 0)
                return category->child(j);
    }
    return nullptr;
}

} // namespace tarnvel::designer
