#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

// A text look: colour, size in logical pixels and weight; everything else is
// the application font's default.
struct TextStyle {
    QColor color = Qt::black;
    double size = 0; // 0: the application font's own size
    int weight = 400; // 400 regular, 700 bold
    bool italic = false;

    bool isBold() const { return weight >= 700; }
    QFont font() const;
    // "color: #rrggbb; font-size: Npx; font-weight: N;" for style sheets.
    QString css() const;
    // Sets the widget's font and text colour.
    void applyTo(QWidget *widget) const;
};

// The default font at a size in logical pixels (at least 1), bold or not: the
// home screens' cards draw their texts with it.
QFont pixelFont(double size, bool bold);

// A raised or outlined button look.
struct ButtonStyle {
    QColor background;
    double radius = 5;
    QColor borderColor = Qt::transparent;
    double borderWidth = 0;
};

// Colours the shared controls agree on.
namespace AppColors {
inline constexpr QRgb focus = 0xFF00F0FF;       // keyboard focus on a button
inline constexpr QRgb teal = 0xFF34A0A4;        // standard action buttons
inline constexpr QRgb green = 0xFF769B64;       // older raised buttons
inline constexpr QRgb darkGreen = 0xFF548235;   // register button, add-row text
inline constexpr QRgb pageGreen = 0xFFE2F0D9;   // page and dialog background
inline constexpr QRgb paleGreen = 0xFFC5E0B4;   // module icons not in front
inline constexpr QRgb brown = 0xFF503D33;       // tool tile frame and icons, tab text
inline constexpr QRgb lightBrown = 0xFFA67B5B;  // labels, selected tab
inline constexpr QRgb grey = 0xFF7F7F7F;        // disabled, delete icon, lines
inline constexpr QRgb hintGrey = 0xFFBFBFBF;    // field hints
inline constexpr QRgb cursorGrey = 0xFF3E3E3E;  // text cursor
inline constexpr QRgb addRowGrey = 0xFFEDEDED;  // add-row button background
inline constexpr QRgb red = 0xFFF44336;         // warning dialogs and error markers
inline constexpr QRgb darkRed = 0xFFC62828;     // validation messages
inline constexpr QRgb orange = 0xFFFF9800;      // selected tab indicator
} // namespace AppColors

class Styles {
public:
    // The application font is "Calibri"; Carlito (metric compatible) stands
    // in where Calibri is not installed. Call once at start, before any widget.
    static void installFonts();
    static QString fontFamily() { return QStringLiteral("Calibri"); }

    // Created at first use and kept for the life of the application.
    static const ButtonStyle &buttonStyle();
    static const TextStyle &buttonTextStyle();
    static const ButtonStyle &newButtonStyle();
    static const ButtonStyle &addRowButtonStyle();
    static const TextStyle &addRowButtonTextStyle();
    static QColor buttonLoadingColor() { return Qt::white; }
    static QColor loadingColor() { return Qt::black; }
    // Bold black at Responsive::f(4) as it was at first use; never recomputed.
    static const TextStyle &headingStyleResponsive();

    // Size (width + height) × 0.006.
    static TextStyle getBodyStyle(double width, double height, const QColor &color = Qt::black, bool isBold = false);
    static TextStyle getHeadingStyle(double width, double height, const QColor &color = Qt::black, bool isBold = true);
    static TextStyle getBodyStyleResponsive(double size, const QColor &color = Qt::black, bool isBold = false);
    // Always bold.
    static TextStyle getHeadingStyleResponsive(double size, const QColor &color = Qt::black);

    // "#rrggbb" or "rgba(r, g, b, a)" for style sheets.
    static QString cssColor(const QColor &color);
};
