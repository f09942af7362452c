#pragma once

#include "core/network/http_response.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <chrono>

class QNetworkAccessManager;

// Every JSON request to the REST service goes through here: shared headers,
// a log line, and one response policy that alone decides forced logout and
// the generic failure messages.
class CustomHttpClient {
public:
    // No time-out unless the caller sets one: a request still running when it
    // passes, or whose transfer stalls that long (QNetworkRequest's transfer
    // time-out), is aborted and throws HttpTransportError with timedOut() set.
    using Timeout = std::chrono::milliseconds;

    // context may be null: the navigator's current page is used; with none, nothing
    // is sent and the result is nothing. Throws HttpTransportError on transport failure.
    static QCoro::Task<std::optional<HttpResponse>> get(QString uri, QWidget *context, bool isPng = false,
                                                        bool showSnackBarOnError = true, Timeout timeout = Timeout{0});
    // body: JSON text or form fields. Throws HttpTransportError on transport failure.
    static QCoro::Task<HttpResponse> post(QString uri, RequestBody body, QWidget *context, bool isAux = false,
                                          bool showSnackBarOnError = true, Timeout timeout = Timeout{0});

    // A body made ready on any thread: the bytes sent, their content type and the text
    // the request log shows (maskBodyForLog's). A body of megabytes is prepared off
    // the UI thread and posted with postPrepared: same request, same log line.
    struct PreparedBody {
        QByteArray payload;
        QString contentType;
        QString logText;
    };
    static PreparedBody prepareBody(const RequestBody &body);
    static QCoro::Task<HttpResponse> postPrepared(QString uri, PreparedBody body, QWidget *context, bool isAux = false,
                                                  bool showSnackBarOnError = true, Timeout timeout = Timeout{0});

    // An auxiliary POST to a service that is not ours: none of the shared headers
    // (cookie, user, terminal, machine, store) go out, only the body. Log line and
    // response policy as for post().
    static QCoro::Task<HttpResponse> postWithoutSessionHeaders(QString uri, RequestBody body, QWidget *context,
                                                               bool showSnackBarOnError = true,
                                                               Timeout timeout = Timeout{0});

    // The response policy; returns the same reply. sentInSession: the session
    // generation the request went out in; a refusal of a session that has
    // ended since forces no logout of the one that followed.
    static const HttpResponse &_handleResponse(const HttpResponse &response, const QPointer<QWidget> &context,
                                               bool showSnackBarOnError,
                                               std::optional<quint64> sentInSession = std::nullopt);
    static void handleGetUIComponentService(QWidget *context);
    // A request body as the logs show it: secrets and customers' personal data
    // masked, attached files by their size (LogMasking::body).
    static QString maskBodyForLog(const RequestBody &body);

    static QNetworkAccessManager *network();
};

// Decodes the JSON of a 200 reply; nothing otherwise (service function convention).
std::optional<QJsonDocument> jsonIfOk(const HttpResponse &response);
