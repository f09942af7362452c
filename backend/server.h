#pragma once

#include "auth.h"
#include "backend_limits.h"
#include "database.h"
#include "http_server.h"
#include "multipart_body.h"
#include "rate_limits.h"

#include <QFuture>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A failure that the client caused or may see: answered with its status and a JSON body.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const QString &message, const QString &errorCode = {})
        : std::runtime_error(message.toStdString()), m_status(status), m_message(message), m_errorCode(errorCode)
    {
    }
    int status() const { return m_status; }
    QString message() const { return m_message; }
    QString errorCode() const { return m_errorCode; }

private:
    int m_status;
    QString m_message;
    QString m_errorCode;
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

// The user's role map sets the key a route names to 0. Answered 400 with "errorCode":
// "BR_ROLE", which the app shows as a warning; 403 or BR403 would sign the user out.
class RoleRefused : public ApiError {
public:
    explicit RoleRefused(const QString &action)
        : ApiError(400, QStringLiteral("Your role does not allow you to %1. Please ask the store owner for access.").arg(action),
                   QStringLiteral("BR_ROLE"))
    {
    }
};

// A write tied to a control key of the role map ("purchase", "purchase_edit", ...); action
// names it in the refusal ("close a purchase draft"). A write that two screens make (a
// customer is registered at the counter and on the customer screen) names the other screen's
// keys in orKeys: any of them set to 1 allows it.
struct RoleRule {
    QString key;
    QString action;
    QStringList orKeys = {};
};

// What a handler answers.
struct ApiReply : HttpReply {
    static ApiReply json(const QJsonObject &object, int status = 200);
    static ApiReply json(const QJsonArray &array, int status = 200);
    static ApiReply json(const QJsonValue &value, int status = 200);
    // {"error": message}, with "errorCode" when one is given.
    static ApiReply error(int status, const QString &message, const QString &errorCode = {});
    static ApiReply forbidden(const QString &message);              // BR403 body
    // 429 "Too many attempts, try again in N minutes" as "error" and "message", with Retry-After.
    static ApiReply tooManyAttempts(qint64 waitMs);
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
// (application/x-www-form-urlencoded), as multipart/form-data, or as JSON text
// (any other content type).
class ApiRequest {
public:
    ApiRequest(HttpRequest http, BackendServer &server);

    const HttpRequest &http() const { return m_http; }
    Database &db() const;
    SessionAuth &auth() const;
    // Work that touches no database (password hashing) runs on these threads; its
    // continuation comes back to context(), the database's thread.
    QThreadPool *workers() const;
    QObject *context() const;
    // The server's counts of codes sent and failed sign-ins.
    RateLimiter &limits() const;
    // The address the request came from ("127.0.0.1"); empty when unknown.
    QString clientAddress() const { return m_http.peer; }

    QByteArray method() const { return m_http.method; } // "GET", "POST", ...
    const HttpHeaders &headers() const { return m_http.headers; }
    QByteArray header(const QByteArray &name) const; // first value, name without regard to case
    QString queryValue(const QString &name) const;
    QString path() const;

    bool isFormBody() const;
    bool isMultipartBody() const;
    // The parts of a multipart/form-data body. Throws BadRequest when it is not one or is malformed.
    const QList<MultipartPart> &multipartParts() const;
    std::optional<MultipartPart> multipartPart(const QString &name) const; // the first of that name
    // The body as an object: form fields, and the parts of a multipart body that carry
    // no file, become text members. Throws BadRequest when the
    // body is not a JSON object. An empty body gives an empty object.
    QJsonObject bodyObject() const;
    // The same, refusing form and multipart bodies, so numbers and flags keep their kind.
    QJsonObject jsonBodyObject() const;
    // The body as any JSON value. Throws BadRequest when it is not JSON.
    QJsonValue bodyJson() const;

    // Session checks; a handler with Access::Public may call them for parts that need a session.
    const SessionRecord &requireSession();
    const QString &requireStore(); // also requires the session
    // Throws RoleRefused unless one of the user's roles sets rule.key to 1.
    void requireRole(const RoleRule &rule);
    const std::optional<SessionRecord> &session() const { return m_session; }
    QString storeID() const { return m_storeID; }
    QString sessionToken() const { return m_token; } // the first token offered, valid or not

    // The signed-in user's document (requires the session).
    const StoredDocument &user();

private:
    HttpRequest m_http;
    BackendServer &m_server;
    std::optional<SessionRecord> m_session;
    std::optional<StoredDocument> m_user;
    QString m_storeID;
    QString m_token;
    mutable std::optional<QJsonValue> m_bodyJson;
    mutable std::optional<QList<MultipartPart>> m_parts;
};

using Handler = std::function<ApiReply(ApiRequest &)>;
// A handler whose reply comes later, from a continuation on the database's thread.
using AsyncHandler = std::function<QFuture<ApiReply>(std::shared_ptr<ApiRequest>)>;
// A handler of a path that carries a value as its last segment; it gets the segment checked.
using SegmentHandler = std::function<ApiReply(ApiRequest &, const QString &segment)>;

struct ServerOptions {
    qint64 sessionBodyBytes = BackendLimits::kDefaultSessionBodyBytes; // file uploads
    qint64 jsonBodyBytes = BackendLimits::kDefaultJsonBodyBytes;       // any other body once signed in
    qint64 heldBodyBytes = BackendLimits::kDefaultHeldBodyBytes;       // all bodies held at once
    int idleTimeoutMs = BackendLimits::kDefaultIdleTimeoutMs;
    int maxConnections = 0; // 0: from the open-file limit
    RateLimitSettings rateLimits;
};

// Loopback HTTP server of the stand-in REST service. Paths are registered by
// name, trailing "/" included; anything else is answered 404. The database is
// used from the thread that created the server only.
class BackendServer : public QObject, public HttpService {
public:
    explicit BackendServer(Database &db, const ServerOptions &options = ServerOptions());
    ~BackendServer() override;

    // A route with a role rule is refused to users whose role map sets its key to 0; such
    // a route needs Access::SessionAndStore.
    void addRoute(const QString &path, Methods methods, Access access, Handler handler,
                  std::optional<RoleRule> role = std::nullopt);
    void addAsyncRoute(const QString &path, Methods methods, Access access, AsyncHandler handler,
                       std::optional<RoleRule> role = std::nullopt);
    // A path that carries a value after a fixed prefix ("/pincode/" + six digits). The segment
    // must match the pattern whole, else the request is answered 404 before the handler runs.
    // Exact paths are looked up first.
    void addSegmentRoute(const QString &prefix, const QRegularExpression &segment, Methods methods, Access access,
                         SegmentHandler handler);
    // Ties a registered route to a role rule after its subsystem registered it. Throws
    // std::logic_error for a path not registered or one that does not need the store.
    void setRoleRule(const QString &path, RoleRule role);
    bool hasRoute(const QString &path) const { return m_routes.contains(path); }
    QStringList routes() const { return m_routes.keys(); }
    std::optional<RoleRule> roleOf(const QString &path) const;

    // One entry of the route table as registered: exact paths by path, segment routes by
    // their prefix (segment set).
    struct RouteEntry {
        QString path;
        Methods methods;
        Access access;
        std::optional<RoleRule> role;
        bool segment = false;
    };
    QList<RouteEntry> routeTable() const;

    // Returns the port listened on, 0 on failure. port 0 picks a free one.
    quint16 listen(const QHostAddress &address, quint16 port);

    Database &db() { return m_db; }
    SessionAuth &auth() { return m_auth; }
    QThreadPool *workers() { return &m_workers; }
    RateLimiter &limits() { return m_limits; }

    qint64 bodyLimit(const HttpRequest &head) override;
    void serve(HttpRequest request, std::function<void(HttpReply)> respond) override;

private:
    struct Route {
        Methods methods;
        Access access;
        Handler handler;
        AsyncHandler asyncHandler;
        std::optional<RoleRule> role;
    };
    struct SegmentRoute {
        QString prefix;
        QRegularExpression segment;
        Methods methods;
        Access access;
        SegmentHandler handler;
    };
    void insertRoute(const QString &path, Route route);
    // The route of a path, exact or by prefix; nothing when none takes it.
    std::optional<Route> routeFor(const QString &path) const;
    static ApiReply guarded(const QString &path, const std::function<ApiReply()> &run);

    Database &m_db;
    SessionAuth m_auth;
    ServerOptions m_options;
    RateLimiter m_limits;
    QMap<QString, Route> m_routes;
    QList<SegmentRoute> m_segmentRoutes;
    QThreadPool m_workers;
    std::unique_ptr<HttpServer> m_http;
};

// Reading request fields. Each throws BadRequest with a clear text.
QString requireText(const QJsonObject &body, const QString &key, bool allowEmpty = false);
QString optionalText(const QJsonObject &body, const QString &key, const QString &fallback = {});
QJsonArray requireArray(const QJsonObject &body, const QString &key);
// A JSON number that is finite.
bool isNumber(const QJsonValue &value);
// Fields of a list entry described by `where` ("line 2"): absent or null
// passes; anything else must be a number, or true/false.
void checkNumber(const QJsonObject &object, const char *key, const QString &where);
void checkFlag(const QJsonObject &object, const char *key, const QString &where);
// A text of at most maxLength characters.
void checkText(const QJsonObject &object, const char *key, const QString &where, int maxLength);
// A list entry that must be an object.
QJsonObject objectEntry(const QJsonValue &value, const QString &where);
// A value the client may send as text or as a number, as text.
std::optional<QString> textOf(const QJsonValue &value);
