/*
 * Keeps a row of exclusive radio buttons whose button group ids equal their positions in the item
 * list, so the checked id serves directly as the item index.
 */
#include "app/radiorow.h"

#include <QHBoxLayout>
#include <QRadioButton>

namespace tarnvel::app {

RadioRow::RadioRow(const QString& objectName, const QStringList& items, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // Without an explicit id the group would assign negative ones, and itemIndex() would no
        // longer match the list.
        m_group.addButton(button, i);
        layout->addWidget(button);
    }
    setItemIndex(0);
    connect(&m_group, &QButtonGroup::idClicked, this, &RadioRow::changed);
}

int RadioRow::itemIndex() const
{
    // Gives -1 when nothing is checked, as with an empty item list.
    return m_group.checkedId();
}

void RadioRow::setItemIndex(int index)
{
    // With three items, both -1 and 3 become 0. The lookup below still finds no button if the row
    // is empty.
    if (index < 0 || index >= count())
        index = 0;
    if (auto* button = m_group.button(index))
        button->setChecked(true);
}

int RadioRow::count() const
{
    return static_cast<int>(m_group.buttons().size());
}

} // namespace tarnvel::app
