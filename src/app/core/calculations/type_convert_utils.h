#pragma once

#include <QString>
#include <QVariant>

// Half of a percentage as text ending in "%" (the central and state halves of
// a GST rate): 18 and "18%" give "9.0%", 5 gives "2.5%", "" and "null" give
// "0.0%", a text that is not a number gives "0%".
QString divideBy2(const QVariant &value);
