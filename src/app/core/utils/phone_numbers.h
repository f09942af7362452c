#pragma once

#include <QString>

namespace PhoneNumbers {

// A stored "+91" and ten digits as the ten digits a clerk types; any other number as stored.
QString tenDigitMobileNumber(const QString &number);

} // namespace PhoneNumbers
