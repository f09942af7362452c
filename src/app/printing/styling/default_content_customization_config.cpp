/*
 * Supplies the fallback content switches, with the premium savings message turned off.
 */
#include "printing/styling/default_content_customization_config.h"

const ContentCustomizationConfig &defaultContentCustomizationConfig()
{
    static const ContentCustomizationConfig config{
        {QStringLiteral("displayPremiumSavingsMessage"), false},
    };
    return config;
}
