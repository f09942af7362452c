#pragma once

#include "core/network/http_response.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class QWidget;

// The one request-and-decode step of the purchase REST functions.
namespace PurchaseRequest {

enum class Accept {
    OkOnly,   // only a 200 reply is decoded; other statuses give nothing
    AnyStatus // the body is decoded whatever the status
};

// POSTs the body (JSON text or form fields) and decodes the reply. Sending
// or decoding failures are logged as failureLog followed by the error and
// give nothing, as does a reply the wrapper could not make.
QCoro::Task<std::optional<QJsonValue>> post(QString uri, RequestBody body, QWidget *context, Accept accept,
                                             QString failureLog);
QCoro::Task<std::optional<QJsonValue>> get(QString uri, QWidget *context, Accept accept, QString failureLog);

// A JSON object's text on one line with its keys in the given order (the
// server and its logs read some bodies in that order).
using OrderedFields = QList<QPair<QString, QJsonValue>>;
QString orderedJson(const OrderedFields &fields);

// A JSON object written with its keys in the order they were added; nested
// objects and lists of them keep their own order.
class OrderedJson {
public:
    OrderedJson &add(const QString &key, const QJsonValue &value);
    OrderedJson &add(const QString &key, const OrderedJson &object);
    OrderedJson &add(const QString &key, const QList<OrderedJson> &objects);
    QString text() const;
    // The same object as a (sorted) JSON map, for reading values back.
    QJsonObject toObject() const;

private:
    QList<QPair<QString, QByteArray>> m_fields;
};

// The decoded value of a reply's body; nothing when it is not JSON.
std::optional<QJsonValue> decode(const HttpResponse &response);

} // namespace PurchaseRequest
