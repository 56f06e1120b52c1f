#pragma once

#include <QLineEdit>

namespace tarnvel::app {

// The masked password box: shows a nine-digit placeholder at start, takes upper-case input of
// at most ten characters, and reports when the focus enters and leaves it.
class PasswordEdit : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int MaxLength = 10;
    static inline const QString Placeholder = QStringLiteral("123456789");

    explicit PasswordEdit(QWidget* parent = nullptr);

signals:
    void entered();
    void left();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace tarnvel::app
