#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>
#include <stdexcept>
#include <variant>

// One reply of the REST service as the wrapper hands it to a service function.
struct HttpResponse {
    int statusCode = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QUrl url; // the request's full address

    QString bodyText() const;          // decoded in the charset the content type names (UTF-8 default)
    QByteArray header(const QByteArray &name) const;
    std::optional<QJsonDocument> json() const; // nothing when the body is not JSON
};

// Form fields of a POST; a JSON body is sent as text instead.
using FormFields = QMap<QString, QString>;
using RequestBody = std::variant<QString, FormFields>;

// A failure to connect, a broken connection, a rejected certificate, or no
// reply within the time-out the caller set.
class HttpTransportError : public std::runtime_error {
public:
    explicit HttpTransportError(const std::string &what, bool timedOut = false)
        : std::runtime_error(what), m_timedOut(timedOut)
    {
    }
    bool timedOut() const { return m_timedOut; }

private:
    bool m_timedOut = false;
};
