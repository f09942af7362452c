#pragma once

#include <QJsonValue>
#include <QVariant>

// Tolerant conversions of JSON values; they never fail. Numbers are read by
// NumberText: what is not a finite number reads as 0.
bool parseBool(const QVariant &value);
double parseDouble(const QVariant &value);
// Whole numbers and whole-number texts as they are, real numbers cut towards
// zero; a text with a fraction is 0.
long long parseInt(const QVariant &value);
bool parseBool(const QJsonValue &value);
double parseDouble(const QJsonValue &value);
long long parseInt(const QJsonValue &value);
