#pragma once

#include "auth.h"
#include "database.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A failure that the client caused or may see: answered with its status and a JSON body.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const QString &message) : std::runtime_error(message.toStdString()), m_status(status), m_message(message) {}
    int status() const { return m_status; }
    QString message() const { return m_message; }

private:
    int m_status;
    QString m_message;
};

class BadRequest : public ApiError {
public:
    explicit BadRequest(const QString &message) : ApiError(400, message) {}
};

class NotFound : public ApiError {
public:
    explicit NotFound(const QString &message) : ApiError(404, message) {}
};

// Refused for want of a session or of the right store: {"errorCode": "BR403", "message": ...}.
class Forbidden : public ApiError {
public:
    explicit Forbidden(const QString &message) : ApiError(403, message) {}
};

// What a handler answers.
struct ApiReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;

    static ApiReply json(const QJsonObject &object, int status = 200);
    static ApiReply json(const QJsonArray &array, int status = 200);
    static ApiReply json(const QJsonValue &value, int status = 200);
    static ApiReply error(int status, const QString &message);      // {"error": message}
    static ApiReply forbidden(const QString &message);              // BR403 body
    ApiReply &withHeader(const QByteArray &name, const QByteArray &value);
};

enum class Access {
    Public,          // no session needed
    Session,         // a signed-in user, whatever the "storeID" header says
    SessionAndStore, // a signed-in user and a "storeID" header naming one of that user's stores
};

enum class Methods { Get = 1, Post = 2, GetOrPost = 3 };

class BackendServer;

// One request as a handler sees it. The body is read as form fields
// (application/x-www-form-urlencoded) or as JSON text (any other content type).
class ApiRequest {
public:
    ApiRequest(const QHttpServerRequest &http, BackendServer &server);

    const QHttpServerRequest &http() const { return m_http; }
    Database &db() const;
    SessionAuth &auth() const;

    QByteArray header(const QByteArray &name) const; // first value, name without regard to case
    QString queryValue(const QString &name) const;
    QString path() const;

    bool isFormBody() const;
    // The body as an object: form fields become text members. Throws BadRequest when the
    // body is not a JSON object. An empty body gives an empty object.
    QJsonObject bodyObject() const;
    // The body as any JSON value. Throws BadRequest when it is not JSON.
    QJsonValue bodyJson() const;

    // Session checks; a handler with Access::Public may call them for parts that need a session.
    const SessionRecord &requireSession();
    const QString &requireStore(); // also requires the session
    const std::optional<SessionRecord> &session() const { return m_session; }
    QString storeID() const { return m_storeID; }
    QString sessionToken() const { return m_token; } // the first token offered, valid or not

    // The signed-in user's document (requires the session).
    const StoredDocument &user();

private:
    const QHttpServerRequest &m_http;
    BackendServer &m_server;
    std::optional<SessionRecord> m_session;
    std::optional<StoredDocument> m_user;
    QString m_storeID;
    QString m_token;
    mutable std::optional<QJsonValue> m_bodyJson;
};

using Handler = std::function<ApiReply(ApiRequest &)>;

// Loopback HTTP server of the stand-in REST service. Paths are registered by
// name, trailing "/" included; anything else is answered 404.
class BackendServer {
public:
    explicit BackendServer(Database &db);
    ~BackendServer();

    void addRoute(const QString &path, Methods methods, Access access, Handler handler);
    bool hasRoute(const QString &path) const { return m_routes.contains(path); }
    QStringList routes() const { return m_routes.keys(); }

    // Returns the port listened on, 0 on failure. port 0 picks a free one.
    quint16 listen(const QHostAddress &address, quint16 port);

    Database &db() { return m_db; }
    SessionAuth &auth() { return m_auth; }

    // Runs one request through the checks and its handler (also used by tests).
    ApiReply handle(const QHttpServerRequest &request);

private:
    struct Route {
        Methods methods;
        Access access;
        Handler handler;
    };
    ApiReply dispatch(const Route &route, const QHttpServerRequest &request);

    Database &m_db;
    SessionAuth m_auth;
    std::unique_ptr<QHttpServer> m_http;
    QMap<QString, Route> m_routes;
};

// Reading request fields. Each throws BadRequest with a clear text.
QString requireText(const QJsonObject &body, const QString &key, bool allowEmpty = false);
QString optionalText(const QJsonObject &body, const QString &key, const QString &fallback = {});
QJsonArray requireArray(const QJsonObject &body, const QString &key);
// A value the client may send as text or as a number, as text.
std::optional<QString> textOf(const QJsonValue &value);
