#pragma once

#include <QButtonGroup>
#include <QStringList>
#include <QWidget>

namespace tarnvel::app {

// A row of radio buttons with an item index, as the status bar's two choice groups use it.
class RadioRow : public QWidget {
    Q_OBJECT

public:
    RadioRow(const QString& objectName, const QStringList& items, QWidget* parent = nullptr);

    int itemIndex() const;
    // An index outside the items selects item 0.
    void setItemIndex(int index);
    int count() const;

signals:
    void changed(int index);

private:
    QButtonGroup m_group;
};

} // namespace tarnvel::app
