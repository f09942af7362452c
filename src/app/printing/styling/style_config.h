#pragma once

#include "printing/styling/print_text_style.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <variant>

// A bare weight entry of a style table (not a text style).
struct StyleWeight {
    int value = 400;
    bool operator==(const StyleWeight &) const = default;
};

// A style table entry: a colour, a weight or a text style.
using StyleValue = std::variant<QColor, StyleWeight, PrintTextStyle>;
// Style key -> value.
using StyleConfig = QHash<QString, StyleValue>;

// Shorthands for writing the tables.
namespace StyleConfigEntry {
inline PrintTextStyle text(QRgb rgb, std::optional<double> size, std::optional<int> weight, bool italic = false)
{
    return PrintTextStyle{QColor(rgb), size, weight, italic};
}
} // namespace StyleConfigEntry
