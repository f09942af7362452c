#pragma once

#include <QString>

// One entry of a screen-switching list: the screen key and the text shown.
struct DropdownOption {
    QString value;
    QString label;

    bool operator==(const DropdownOption &other) const = default;
};
