#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>

struct HttpResponse;

// Any JSON text as one value, a bare text, number or flag included (QJsonDocument
// holds only objects and lists); nothing when it is not JSON, with the reason in error.
std::optional<QJsonValue> decodeJsonValue(const QByteArray &text, QString *error = nullptr);
// The body of a reply read in its charset, then decoded as above.
std::optional<QJsonValue> decodeJsonBody(const HttpResponse &response, QString *error = nullptr);
