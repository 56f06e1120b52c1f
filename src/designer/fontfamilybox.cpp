/*
 * Fills an editable combo box with the installed font families, those that write Chinese first.
 * Each item keeps the bare family name as data beside its label, since the two differ for a family
 * that is not installed. setFamily and family translate between label and name.
 */
#include "designer/fontfamilybox.h"

#include <QFontDatabase>

#include <algorithm>

namespace tarnvel::designer {

namespace {

constexpr int FamilyRole = Qt::UserRole;

} // namespace

QStringList orderedFontFamilies(const QStringList& families, const std::function<bool(const QString&)>& writesChinese)
{
    QStringList chinese;
    QStringList others;
    for (const QString& family : families) {
        if (family.isEmpty() || chinese.contains(family) || others.contains(family))
            continue;
        (writesChinese(family) ? chinese : others).append(family);
    }
    const auto byName = [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; };
    std::sort(chinese.begin(), chinese.end(), byName);
    std::sort(others.begin(), others.end(), byName);
    return chinese + others;
}

FontFamilyBox::FontFamilyBox(QWidget* parent)
    : QComboBox(parent)
{
    setObjectName(QStringLiteral("fontFamilyBox"));
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    const QStringList families = orderedFontFamilies(QFontDatabase::families(), [](const QString& family) {
        return QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese);
    });
    for (const QString& family : families) {
        addItem(family, family);
        setItemData(count() - 1, QFont(family), Qt::FontRole);
    }
}

void FontFamilyBox::setFamily(const QString& family)
{
    // Searching by the stored name also finds a marked entry that an earlier call inserted, so it
    // is not added twice.
    int index = findData(family, FamilyRole);
    if (index < 0 && !family.isEmpty()) {
        insertItem(0, family + QStringLiteral("（本机未安装）"), family);
        index = 0;
    }
    // Selecting an item copies its label into the edit field, so the bare name has to be written
    // after it. An empty family ends at index -1 with an empty field.
    setCurrentIndex(index);
    setEditText(family);
}

QString FontFamilyBox::family() const
{
    // A name typed in counts as it is; one picked from the list by the family it stands for.
    const QString typed = currentText().trimmed();
    // A marked label is found here and gives its bare name.
    const int index = findText(typed);
    if (index >= 0)
        return itemData(index, FamilyRole).toString();
    return typed;
}

} // namespace tarnvel::designer
