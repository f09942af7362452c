/*
 * Supplies one fixed style table in which the text styles use strong colours and a mix of given
 * and inherited sizes and weights.
 */
#include "printing/styling/sample_style_config.h"

const StyleConfig &sampleStyleConfig()
{
    using StyleConfigEntry::text;
    // Empty optionals: a style built with them takes its size or weight from the surrounding text
    // when font or textStyle resolves it.
    const std::optional<double> inheritSize;
    const std::optional<int> inheritWeight;
    // Filled on the first call only; later calls return the same table. The first two entries hold
    // a colour and a bare weight, so asking PrintStyling::_styler for them would fail its text
    // style check.
    static const StyleConfig config{
        {QStringLiteral("textColor"), QColor::fromRgb(0x000000u)},
        {QStringLiteral("textFontWeight"), StyleWeight{700}},
        {QStringLiteral("storeNameStyling"), text(0x4CAF50, 18, 700)},
        {QStringLiteral("storeAddressStyling"), text(0xF44336, inheritSize, inheritWeight)},
        {QStringLiteral("billTopSectionHeaderStyling"), text(0xFFEB3B, 15, 700)},
        {QStringLiteral("billTopSectionContentStyling"), text(0x448AFF, 13, 700, true)},
        {QStringLiteral("billGridSectionRowHeaderStyling"), text(0xD610C6, 16, 700)},
        {QStringLiteral("billGridSectionRowStyling"), text(0xFF9800, 14, 700, true)},
        {QStringLiteral("billTypeTextStyling"), text(0x795548, 20, 700)},
        {QStringLiteral("termAndConditionStyling"), text(0x448AFF, inheritSize, 700)},
        {QStringLiteral("premiumSavingsMessageStyling"), text(0x2AD7EE, 20, 700)},
        {QStringLiteral("gstDetailsStyling"), text(0x2326EB, 18, inheritWeight)},
        {QStringLiteral("paymentSectionHeaderStyling"), text(0x32E904, 17, inheritWeight)},
        {QStringLiteral("paymentSectionContentStyling"), text(0xDDEC03, 17, 400)},
        {QStringLiteral("bottomSignatureHeaderStyling"), text(0x9C27B0, 16, 700)},
    };
    return config;
}
