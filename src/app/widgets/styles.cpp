/*
 * Turns the shared text and button looks into what Qt takes: a QFont, a style-sheet fragment, or a
 * font and palette set straight on a widget. Font sizes are rounded to whole pixels and never fall
 * below 1, while a TextStyle size of 0 keeps the application font's own size. The fixed looks are
 * function-local statics returned by reference; body and heading looks are built anew for each
 * call.
 */
#include "widgets/styles.h"

#include "widgets/responsive.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

QFont TextStyle::font() const
{
    QFont f = QApplication::font();
    f.setFamily(Styles::fontFamily());
    if (size > 0)
        f.setPixelSize(qMax(1, qRound(size)));
    // Only two weights reach the font: 600 becomes Normal here, while css() writes 600 unchanged.
    f.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    f.setItalic(italic);
    return f;
}

QFont pixelFont(double size, bool bold)
{
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setBold(bold);
    return font;
}

QString TextStyle::css() const
{
    QString out = QStringLiteral("color: %1; font-weight: %2;").arg(Styles::cssColor(color)).arg(weight);
    if (size > 0)
        out += QStringLiteral(" font-size: %1px;").arg(qMax(1, qRound(size)));
    if (italic)
        out += QStringLiteral(" font-style: italic;");
    return out;
}

void TextStyle::applyTo(QWidget *widget) const
{
    if (!widget)
        return;
    widget->setFont(font());
    // Changing a copy of the widget's own palette leaves its other colour roles as they were.
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

void Styles::installFonts()
{
    QFont::insertSubstitution(fontFamily(), QStringLiteral("Carlito"));
    // Starting from the current application font changes the family and keeps its size.
    QFont f = QApplication::font();
    f.setFamily(fontFamily());
    QApplication::setFont(f);
}

const ButtonStyle &Styles::buttonStyle()
{
    static const ButtonStyle s{QColor(AppColors::green), 5};
    return s;
}

const TextStyle &Styles::buttonTextStyle()
{
    // Size 0 skips the pixel size, so the button text follows the application font's size.
    static const TextStyle s{Qt::white, 0, 700};
    return s;
}

const ButtonStyle &Styles::newButtonStyle()
{
    static const ButtonStyle s{QColor(AppColors::teal), 5};
    return s;
}

const ButtonStyle &Styles::addRowButtonStyle()
{
    static const ButtonStyle s{QColor(AppColors::addRowGrey), 5, QColor(AppColors::grey), 1};
    return s;
}

const TextStyle &Styles::addRowButtonTextStyle()
{
    static const TextStyle s{QColor(AppColors::darkGreen), 15, 400};
    return s;
}

const TextStyle &Styles::headingStyleResponsive()
{
    static const TextStyle s{Qt::black, Responsive::f(4), 700};
    return s;
}

TextStyle Styles::getBodyStyle(double width, double height, const QColor &color, bool isBold)
{
    // A 1920 by 1080 area gives 3000 × 0.006 = 18 pixels.
    return TextStyle{color, (width + height) * 0.006, isBold ? 700 : 400};
}

TextStyle Styles::getHeadingStyle(double width, double height, const QColor &color, bool isBold)
{
    return getBodyStyle(width, height, color, isBold);
}

TextStyle Styles::getBodyStyleResponsive(double size, const QColor &color, bool isBold)
{
    return TextStyle{color, size, isBold ? 700 : 400};
}

TextStyle Styles::getHeadingStyleResponsive(double size, const QColor &color)
{
    return TextStyle{color, size, 700};
}

QString Styles::cssColor(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    // Alpha is written on the 0 to 255 scale: half-transparent black becomes "rgba(0, 0, 0, 128)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}
