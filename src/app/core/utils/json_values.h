#pragma once

#include <QJsonValue>
#include <QString>

class QJsonArray;
class QJsonObject;

// Reading JSON values that servers send either as numbers or as text; the
// numbers are read and written by NumberText.
// Text: a string as it is, a number in its shortest form ("5", "12.5"), else empty.
QString jsonText(const QJsonValue &value);
// A number, or numeric text; anything else (and "nan") is 0.
double jsonNumber(const QJsonValue &value);
// A count sent as 2, 2.0 or "2" is 2, fractions cut towards zero; anything
// else is 0.
int jsonCount(const QJsonValue &value);

// The JSON text of an object or array on one line, as request bodies and log
// lines carry it.
QString compactJson(const QJsonObject &object);
QString compactJson(const QJsonArray &array);
