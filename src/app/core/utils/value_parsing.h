#pragma once

#include <QJsonValue>
#include <QVariant>

// Tolerant conversions of JSON values; they never fail.
bool parseBool(const QVariant &value);
double parseDouble(const QVariant &value);
long long parseInt(const QVariant &value);
bool parseBool(const QJsonValue &value);
double parseDouble(const QJsonValue &value);
long long parseInt(const QJsonValue &value);
