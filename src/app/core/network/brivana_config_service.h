#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QString>
#include <chrono>
#include <optional>

class QWidget;

// A named configuration document of the REST service ("dropdown_values",
// "mailDetails", "whatsapp_order_message", ...): the decoded reply of a 200,
// nothing for any other status or failure (the response policy has spoken).
// A time-out, when given, bounds the request; passing it counts as a failure.
QCoro::Task<std::optional<QJsonValue>> getBrivanaConfigService(QString key, QWidget *context,
                                                               std::chrono::milliseconds timeout = {});
// The same document as the JSON text of the reply, for a reader that needs
// what decoding loses (the order of an object's members); nothing unless the
// reply is 200 and JSON.
QCoro::Task<std::optional<QByteArray>> getBrivanaConfigText(QString key, QWidget *context,
                                                            std::chrono::milliseconds timeout = {});
