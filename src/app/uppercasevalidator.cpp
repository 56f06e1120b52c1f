#include "app/uppercasevalidator.h"

namespace tarnvel::app {

QValidator::State UpperCaseValidator::validate(QString& input, int& /*pos*/) const
{
    // Upper-casing may change the length (German sharp s); the caret stays where it was,
    // clamped by the line edit.
    input = input.toUpper();
    return Acceptable;
}

void UpperCaseValidator::fixup(QString& input) const
{
    input = input.toUpper();
}

} // namespace tarnvel::app
