#pragma once

#include <QString>
#include <optional>

// Checks of form fields shared by the sales, supplier and store set-up screens;
// each gives the message to show, or nothing when the value passes.
class FormValidators {
public:
    // A GSTIN: two digits, five letters (the sixth character one of
    // P C H F A T G), four digits, a letter, a digit 1-9 or a letter, a letter,
    // and a digit or a letter. Blanks around it are ignored and letters may be
    // in either case. An empty text passes unless required.
    static std::optional<QString> validateGSTIN(const QString &text, bool required);
};
