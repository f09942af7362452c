#pragma once

#include <QJsonValue>
#include <QString>

// Reading JSON values that servers send either as numbers or as text.
// Text: a string as it is, a number in its shortest form ("5", "12.5"), else empty.
QString jsonText(const QJsonValue &value);
// A number, or numeric text; anything else is 0.
double jsonNumber(const QJsonValue &value);
// A count sent as 2, 2.0 or "2" is 2; anything else is 0.
int jsonCount(const QJsonValue &value);
