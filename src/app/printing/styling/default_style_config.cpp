/*
 * Supplies the default palette and the default style table. Each is built on the first call and
 * then shared by constant reference, and building the table reads its base text colour from the
 * palette.
 */
#include "printing/styling/default_style_config.h"

const QHash<QString, QColor> &defaultStyleConfigPalette()
{
    // QColor::fromRgb() ignores the alpha bits, so these six-digit values give opaque colours.
    static const QHash<QString, QColor> palette{
        {QStringLiteral("gray_midpoint"), QColor::fromRgb(0x7F7F7Fu)},
        {QStringLiteral("black"), QColor::fromRgb(0x000000u)},
        {QStringLiteral("red"), QColor::fromRgb(0xFF0000u)},
    };
    return palette;
}

const StyleConfig &defaultStyleConfig()
{
    using StyleConfigEntry::text;
    constexpr QRgb black = 0x000000;
    // Empty optionals mean that an entry names no size or weight of its own: storeAddressStyling
    // sets size 15 but no weight.
    const std::optional<double> inheritSize;
    const std::optional<int> inheritWeight;
    // A palette name that does not exist would not fail here: value() would return an invalid
    // QColor, so the names must match exactly.
    static const StyleConfig config{
        {QStringLiteral("textColor"), defaultStyleConfigPalette().value(QStringLiteral("gray_midpoint"))},
        {QStringLiteral("textFontWeight"), StyleWeight{400}},
        {QStringLiteral("storeNameStyling"), text(black, 20, 700)},
        {QStringLiteral("storeAddressStyling"), text(black, 15, inheritWeight)},
        {QStringLiteral("billTopSectionHeaderStyling"), text(black, 18, 400)},
        {QStringLiteral("billTopSectionContentStyling"), text(black, 17, 400)},
        {QStringLiteral("billGridSectionRowHeaderStyling"), text(black, 14, 700)},
        {QStringLiteral("billGridSectionRowStyling"), text(black, inheritSize, 400)},
        {QStringLiteral("billTypeTextStyling"), text(black, 20, 700)},
        {QStringLiteral("termAndConditionStyling"), text(black, inheritSize, 400)},
        {QStringLiteral("premiumSavingsMessageStyling"), text(black, 20, 700)},
        {QStringLiteral("gstDetailsStyling"), text(black, 15, inheritWeight)},
        {QStringLiteral("paymentSectionHeaderStyling"), text(black, 15, inheritWeight)},
        {QStringLiteral("paymentSectionContentStyling"), text(black, 15, 400)},
        {QStringLiteral("bottomSignatureHeaderStyling"), text(black, inheritSize, 700)},
    };
    return config;
}
