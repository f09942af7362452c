#pragma once

#include <QFont>
#include <QString>

// A face of the printed bill's font: bold or regular, maybe slanted, a size
// in points.
struct FontSpec {
    double size = 10;
    bool bold = false;
    bool italic = false;

    static FontSpec regular(double size) { return {size, false, false}; }
    static FontSpec boldFace(double size) { return {size, true, false}; }

    bool operator==(const FontSpec &) const = default;
};

// Noto Sans regular and bold, built into the resources so that printing never
// needs the network or the system's fonts; every PDF embeds them.
class PrintFonts {
public:
    // The family registered from the resources; throws std::runtime_error
    // when the built-in faces cannot be registered (a broken build).
    static QString family();
    // The face of fontSpec for painting, not hinted, so that widths measured on
    // one device hold on another.
    static QFont font(const FontSpec &fontSpec);
};
