#pragma once

#include <QValidator>

namespace tarnvel::app {

// Turns what is typed or pasted into upper case as it is entered.
class UpperCaseValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

} // namespace tarnvel::app
