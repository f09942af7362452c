/*
 * Registers the built-in font files with Qt on first use and builds hint-free QFont objects from a
 * FontSpec.
 */
#include "printing/layout/print_fonts.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace {

// Gives an empty name when either file fails, since addApplicationFont then returns -1. The name
// is read from the regular face alone; font() picks bold through the weight.
QString registerFamily()
{
    const int regular = QFontDatabase::addApplicationFont(QStringLiteral(":/printing/fonts/NotoSans-Regular.ttf"));
    const int bold = QFontDatabase::addApplicationFont(QStringLiteral(":/printing/fonts/NotoSans-Bold.ttf"));
    if (regular < 0 || bold < 0)
        return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(regular);
    return families.isEmpty() ? QString() : families.first();
}

} // namespace

QString PrintFonts::family()
{
    // Registered once per process. A failure is kept as well, so every later call throws again.
    static const QString family = registerFamily();
    if (family.isEmpty())
        throw std::runtime_error("The bill fonts could not be loaded");
    return family;
}

QFont PrintFonts::font(const FontSpec &fontSpec)
{
    QFont font(family());
    font.setPointSizeF(fontSpec.size);
    font.setWeight(fontSpec.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(fontSpec.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: "Round Off" must read back as typed, not with an "ﬀ".
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}
