#pragma once

#include "widgets/styles.h"

#include <QColor>
#include <QFont>
#include <optional>

// A bill text look. Size and weight may be left to the surrounding text.
struct PrintTextStyle {
    QColor color = Qt::black;
    std::optional<double> size; // logical pixels; none: the surrounding text's size
    std::optional<int> weight;  // 400 or 700; none: the surrounding text's weight
    bool italic = false;

    // The surrounding font with this look's own size, weight and slant applied.
    QFont font(const QFont &surrounding) const;
    // As a shared control's look; what is inherited takes the given values.
    TextStyle textStyle(double surroundingSize = 0, int surroundingWeight = 400) const;

    bool operator==(const PrintTextStyle &) const = default;
};
