/*
 * Strips the country code only when exactly ten digits follow it; blanks are trimmed for the
 * match, not from an unmatched result.
 */
#include "core/utils/phone_numbers.h"

#include <QRegularExpression>

QString PhoneNumbers::tenDigitMobileNumber(const QString &number)
{
    static const QRegularExpression withCountryCode(QStringLiteral("^\\+91(\\d{10})$"));
    const QRegularExpressionMatch match = withCountryCode.match(number.trimmed());
    return match.hasMatch() ? match.captured(1) : number;
}
