/*
 * Resolves a look with optional size and weight against its surroundings, either as a QFont or as
 * a shared control's TextStyle.
 */
#include "printing/styling/print_text_style.h"

QFont PrintTextStyle::font(const QFont &surrounding) const
{
    QFont f = surrounding;
    // Qt needs a pixel size above 0, so 0.4 becomes 1, while zero or less keeps the surrounding
    // size.
    if (size && *size > 0)
        f.setPixelSize(qMax(1, qRound(*size)));
    if (weight)
        f.setWeight(*weight >= 700 ? QFont::Bold : QFont::Normal);
    // Set even when false, so an italic surrounding font turns upright.
    f.setItalic(italic);
    return f;
}

TextStyle PrintTextStyle::textStyle(double surroundingSize, int surroundingWeight) const
{
    TextStyle out;
    out.color = color;
    out.size = size.value_or(surroundingSize);
    out.weight = weight.value_or(surroundingWeight);
    out.italic = italic;
    return out;
}
