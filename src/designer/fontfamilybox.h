#pragma once

#include <QComboBox>
#include <QStringList>

#include <functional>

namespace tarnvel::designer {

// Font families as an author picks them: those that write Chinese first, then the others, each
// part in alphabetical order, no name twice.
QStringList orderedFontFamilies(const QStringList& families, const std::function<bool(const QString&)>& writesChinese);

// The installed font families in that order, each shown in its own face. The family a template
// names stays choosable when it is not installed here (it is marked so), since the printing PC
// may have it.
class FontFamilyBox : public QComboBox {
    Q_OBJECT
public:
    explicit FontFamilyBox(QWidget* parent = nullptr);

    void setFamily(const QString& family);
    QString family() const;
};

} // namespace tarnvel::designer
