/*
 * Turns HTTP requests into JSON replies by matching the path against a route table, checking
 * session, store and role, and then running the route's handler. bodyLimit() sees the head of a
 * request first and sets how large its body may be; serve() later gets the whole request and wraps
 * it in an ApiRequest, which parses the body, session, store and user when first asked and keeps
 * them for that request. Handlers and checks report failure by throwing, and guarded() turns this
 * into a status, both for direct replies and for futures that finish later. The field helpers at
 * the end throw BadRequest for the same path.
 */
#include "server.h"

#include "roles.h"

#include <QException>
#include <QFutureWatcher>
#include <QThread>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

bool verbose()
{
    // Read once, on the first call: setting the variable later has no effect until a restart.
    // Being set is enough, even to an empty value.
    static const bool on = qEnvironmentVariableIsSet("BRIVANA_BACKEND_VERBOSE");
    return on;
}

// application/x-www-form-urlencoded: "+" is a space, a literal plus arrives as %2B.
QJsonObject parseForm(const QByteArray &body)
{
    // Pairs are split on "&" and "=" while still encoded, so an encoded %26 or %3D stays part of
    // its value. The plus signs must be replaced before percent-decoding: "a%2Bb+c" becomes "a%2Bb
    // c" and then "a+b c"; the other order would turn the real plus into a space too.
    QJsonObject fields;
    const QList<QByteArray> pairs = body.split('&');
    for (const QByteArray &pair : pairs) {
        if (pair.isEmpty())
            continue;
        // Only the first "=" separates, so "k=a=b" gives "a=b" for "k"; a pair without one gives
        // an empty text.
        const int eq = pair.indexOf('=');
        QByteArray key = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        key.replace('+', ' ');
        value.replace('+', ' ');
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(key));
        // The first of several equal names wins: "a=1&a=2" keeps "1". bodyJson() treats multipart
        // fields the same way.
        if (name.isEmpty() || fields.contains(name))
            continue;
        fields.insert(name, QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return fields;
}

} // namespace

ApiReply ApiReply::json(const QJsonObject &object, int status)
{
    ApiReply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

ApiReply ApiReply::json(const QJsonArray &array, int status)
{
    ApiReply reply;
    reply.status = status;
    reply.body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    return reply;
}

// Sends objects and lists to their own overloads. The rest goes through a one-element list,
// because QJsonDocument is built from an object or a list: 5 is written as "[5]", and mid(1, 1)
// leaves "5".
ApiReply ApiReply::json(const QJsonValue &value, int status)
{
    if (value.isObject())
        return json(value.toObject(), status);
    if (value.isArray())
        return json(value.toArray(), status);
    // A bare text or number: written as JSON text of a one-element list, without the brackets.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    ApiReply reply;
    reply.status = status;
    reply.body = text.mid(1, text.size() - 2);
    return reply;
}

ApiReply ApiReply::error(int status, const QString &message, const QString &errorCode)
{
    QJsonObject body{{QStringLiteral("error"), message}};
    if (!errorCode.isEmpty())
        body.insert(QStringLiteral("errorCode"), errorCode);
    return json(body, status);
}

// The text goes under "message" here, while error() puts it under "error". That is why a Forbidden
// is answered through this method and not through error().
ApiReply ApiReply::forbidden(const QString &message)
{
    return json(QJsonObject{{QStringLiteral("errorCode"), QStringLiteral("BR403")},
                            {QStringLiteral("message"), message}},
                403);
}

ApiReply ApiReply::tooManyAttempts(qint64 waitMs)
{
    const QString text = RateLimiter::tooManyText(waitMs);
    ApiReply reply = json(QJsonObject{{QStringLiteral("error"), text}, {QStringLiteral("message"), text}}, 429);
    // Retry-After counts whole seconds, so the wait is rounded up: 1500 ms gives 2499 / 1000 = 2,
    // and 1 ms gives 1 and not 0.
    return reply.withHeader("Retry-After", QByteArray::number((waitMs + 999) / 1000));
}

// Appends without looking for an earlier header of that name, so a second call adds a second one.
// It returns the same reply to allow chaining.
ApiReply &ApiReply::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

// The tokens are read from m_http, as the http parameter has been moved from by then. m_token is
// only what the client offered until requireSession() replaces it with the token that resolved.
// The request holds the server by reference, so it must not be used after the server is gone.
ApiRequest::ApiRequest(HttpRequest http, BackendServer &server) : m_http(std::move(http)), m_server(server)
{
    const QStringList tokens = SessionAuth::tokensFromHeaders(m_http.headers);
    if (!tokens.isEmpty())
        m_token = tokens.first();
}

Database &ApiRequest::db() const
{
    return m_server.db();
}

SessionAuth &ApiRequest::auth() const
{
    return m_server.auth();
}

QThreadPool *ApiRequest::workers() const
{
    return m_server.workers();
}

QObject *ApiRequest::context() const
{
    return &m_server;
}

RateLimiter &ApiRequest::limits() const
{
    return m_server.limits();
}

QByteArray ApiRequest::header(const QByteArray &name) const
{
    return m_http.header(name);
}

// An absent name and an empty value both give an empty text. QUrlQuery leaves "+" as a plus,
// unlike parseForm().
QString ApiRequest::queryValue(const QString &name) const
{
    return QUrlQuery(m_http.url).queryItemValue(name, QUrl::FullyDecoded);
}

QString ApiRequest::path() const
{
    return m_http.url.path();
}

// Compares just the start of the header, so parameters such as "; charset=UTF-8" do not matter.
bool ApiRequest::isFormBody() const
{
    return header("content-type").trimmed().toLower().startsWith("application/x-www-form-urlencoded");
}

bool ApiRequest::isMultipartBody() const
{
    return header("content-type").trimmed().toLower().startsWith("multipart/form-data");
}

// Parses on the first call and keeps the list, so the reference stays good as long as the request
// does. A failed parse stores nothing, and the next call throws again.
const QList<MultipartPart> &ApiRequest::multipartParts() const
{
    if (!m_parts) {
        if (!isMultipartBody())
            throw BadRequest(QStringLiteral("The request body must be multipart/form-data."));
        try {
            m_parts = MultipartBody::parse(header("content-type"), m_http.body);
        } catch (const MultipartError &e) {
            throw BadRequest(QStringLiteral("The multipart body cannot be read: %1.").arg(QString::fromUtf8(e.what())));
        }
    }
    return *m_parts;
}

std::optional<MultipartPart> ApiRequest::multipartPart(const QString &name) const
{
    for (const MultipartPart &part : multipartParts()) {
        if (part.name == name)
            return part;
    }
    return std::nullopt;
}

// Picks the reading by content type, multipart first, then form, then JSON, and keeps the result
// for later calls. Values from form and multipart bodies are all texts, so "5" does not arrive as
// a number; callers that need the kind use jsonBodyObject().
QJsonValue ApiRequest::bodyJson() const
{
    if (m_bodyJson)
        return *m_bodyJson;
    if (isMultipartBody()) {
        QJsonObject fields;
        for (const MultipartPart &part : multipartParts()) {
            // File parts are left out here; handlers get them from multipartPart().
            if (part.fileName.isEmpty() && !fields.contains(part.name))
                fields.insert(part.name, QString::fromUtf8(part.data));
        }
        m_bodyJson = fields;
        return *m_bodyJson;
    }
    const QByteArray &body = m_http.body;
    const QByteArray trimmed = body.trimmed();
    // JSON text is recognised even under a form content type.
    const bool looksLikeJson = trimmed.startsWith('{') || trimmed.startsWith('[');
    // A form body starting with "{" or "[" goes to the JSON parser and is refused with 400 if it
    // is not valid JSON; it does not fall back to form fields.
    if (isFormBody() && !looksLikeJson) {
        m_bodyJson = parseForm(body);
    } else if (trimmed.isEmpty()) {
        m_bodyJson = QJsonObject();
    } else {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            throw BadRequest(QStringLiteral("The request body is not valid JSON."));
        m_bodyJson = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    return *m_bodyJson;
}

QJsonObject ApiRequest::bodyObject() const
{
    const QJsonValue value = bodyJson();
    if (!value.isObject())
        throw BadRequest(QStringLiteral("The request body must be a JSON object."));
    return value.toObject();
}

// Goes by the declared content type alone: JSON text sent under a form type is refused here,
// though bodyObject() would read it.
QJsonObject ApiRequest::jsonBodyObject() const
{
    if (isFormBody() || isMultipartBody())
        throw BadRequest(QStringLiteral("The request body must be JSON text."));
    return bodyObject();
}

// Tries the offered tokens in order and keeps the first that resolves to a session whose user
// still exists. Later calls return the kept record without looking again.
const SessionRecord &ApiRequest::requireSession()
{
    if (m_session)
        return *m_session;
    const QStringList tokens = SessionAuth::tokensFromHeaders(m_http.headers);
    for (const QString &token : tokens) {
        if (auto record = auth().resolve(token)) {
            // A live session of a deleted user ends the search: the remaining tokens are not tried
            // and the request is refused.
            if (!db().get(Kind::Users, record->userID))
                break;
            m_session = record;
            m_token = token;
            return *m_session;
        }
    }
    throw Forbidden(QStringLiteral("Your session has expired or you are not logged in. Please log in again."));
}

// The session comes first because the store is checked against its user. m_storeID is set only
// after that check, so a non-empty value means a store linked to this user.
const QString &ApiRequest::requireStore()
{
    const SessionRecord &session = requireSession();
    if (!m_storeID.isEmpty())
        return m_storeID;
    const QString store = QString::fromUtf8(header("storeID")).trimmed();
    if (store.isEmpty())
        throw Forbidden(QStringLiteral("No store was named in the request. Please log in again."));
    if (!db().userHasStore(session.userID, store))
        throw Forbidden(QStringLiteral("This store is not linked to your account. Please log in again."));
    m_storeID = store;
    return m_storeID;
}

// Passes when rule.key or one of rule.orKeys is allowed in the controls computed from the user's
// roles. A key that is missing, true or the text "1" does not allow.
void ApiRequest::requireRole(const RoleRule &rule)
{
    const QJsonObject controls = roleControlsFor(db(), rolesOfUser(user()));
    // Only the number 1 allows, as the app reads the map.
    const auto allows = [&controls](const QString &key) {
        const QJsonValue value = controls.value(key);
        return value.isDouble() && value.toDouble() == 1;
    };
    if (!allows(rule.key) && std::none_of(rule.orKeys.cbegin(), rule.orKeys.cend(), allows))
        throw RoleRefused(rule.action);
}

const StoredDocument &ApiRequest::user()
{
    if (m_user)
        return *m_user;
    const SessionRecord &session = requireSession();
    // requireSession() may have found the user on an earlier call, so the document is checked
    // again here before it is kept.
    auto user = db().get(Kind::Users, session.userID);
    if (!user)
        throw Forbidden(QStringLiteral("Your session has expired or you are not logged in. Please log in again."));
    m_user = std::move(user);
    return *m_user;
}

BackendServer::BackendServer(Database &db, const ServerOptions &options)
    : m_db(db), m_auth(db), m_options(options), m_limits(options.rateLimits)
{
    // Password checks are the only heavy work; a few threads keep them from queueing
    // behind each other without starving the rest of the machine.
    m_workers.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    HttpLimits limits;
    limits.idleTimeoutMs = options.idleTimeoutMs;
    limits.maxConnections = options.maxConnections;
    limits.maxHeldBodyBytes = options.heldBodyBytes;
    // Made last, since it is handed *this as its service and calls back into members that must be
    // set up by then.
    m_http = std::make_unique<HttpServer>(*this, limits);
}

BackendServer::~BackendServer()
{
    // No continuation may reach a server that is gone: connections first, then the work in flight.
    m_http.reset();
    // clear() drops the jobs no thread has started, so waitForDone() waits only for the running
    // ones and not for the whole queue.
    m_workers.clear();
    m_workers.waitForDone();
}

// Keeps the rules of the exact-path table: a path starts with "/", is registered once, and carries
// a role rule only if it needs a store. Q_ASSERT checks them in builds that have assertions on.
void BackendServer::insertRoute(const QString &path, Route route)
{
    Q_ASSERT(path.startsWith(QLatin1Char('/')));
    Q_ASSERT(!m_routes.contains(path));
    Q_ASSERT(!route.role || route.access == Access::SessionAndStore);
    m_routes.insert(path, std::move(route));
}

// Fills handler and leaves asyncHandler empty; addAsyncRoute() does the reverse. serve() tells the
// two kinds apart by which one is set.
void BackendServer::addRoute(const QString &path, Methods methods, Access access, Handler handler,
                             std::optional<RoleRule> role)
{
    insertRoute(path, Route{methods, access, std::move(handler), {}, std::move(role)});
}

void BackendServer::addAsyncRoute(const QString &path, Methods methods, Access access, AsyncHandler handler,
                                  std::optional<RoleRule> role)
{
    insertRoute(path, Route{methods, access, {}, std::move(handler), std::move(role)});
}

// The closing "/" of the prefix keeps "/pincode/" from taking a path like "/pincodes". Order of
// registration counts, as routeFor() stops at the first prefix that fits.
void BackendServer::addSegmentRoute(const QString &prefix, const QRegularExpression &segment, Methods methods,
                                    Access access, SegmentHandler handler)
{
    Q_ASSERT(prefix.startsWith(QLatin1Char('/')) && prefix.endsWith(QLatin1Char('/')));
    Q_ASSERT(segment.isValid());
    m_segmentRoutes.append(SegmentRoute{prefix, segment, methods, access, std::move(handler)});
}

// Returns a copy of the route, with a segment route wrapped to look like a plain one, so serve()
// and bodyLimit() need not know the difference.
std::optional<BackendServer::Route> BackendServer::routeFor(const QString &path) const
{
    if (const auto it = m_routes.constFind(path); it != m_routes.constEnd())
        return *it;
    for (const SegmentRoute &route : m_segmentRoutes) {
        if (!path.startsWith(route.prefix))
            continue;
        const QString segment = path.mid(route.prefix.size());
        const QRegularExpressionMatch match = route.segment.match(segment);
        // match() also finds a pattern inside a longer text: six digits would match within
        // "1234567". Start 0 and full length are required, so that path gets no route. The search
        // ends here, and later prefixes are not tried.
        if (!match.hasMatch() || match.capturedStart() != 0 || match.capturedLength() != segment.size())
            return std::nullopt;
        SegmentHandler handler = route.handler;
        // The lambda holds its own copies of handler and segment, as it runs after this function
        // has returned.
        return Route{route.methods, route.access,
                     [handler, segment](ApiRequest &request) { return handler(request, segment); }, {}, std::nullopt};
    }
    return std::nullopt;
}

// Changes the entry in place and replaces a rule set before. Only exact paths are searched, so the
// prefix of a segment route throws as not registered.
void BackendServer::setRoleRule(const QString &path, RoleRule role)
{
    const auto it = m_routes.find(path);
    if (it == m_routes.end())
        throw std::logic_error("a role rule for a path not registered: " + path.toStdString());
    if (it->access != Access::SessionAndStore)
        throw std::logic_error("a role rule needs a route of the store: " + path.toStdString());
    it->role = std::move(role);
}

// Exact paths come sorted, as QMap iterates by key; segment routes follow in the order they were
// registered.
QList<BackendServer::RouteEntry> BackendServer::routeTable() const
{
    QList<RouteEntry> table;
    for (auto it = m_routes.constBegin(); it != m_routes.constEnd(); ++it)
        table.append(RouteEntry{it.key(), it->methods, it->access, it->role, false});
    for (const SegmentRoute &route : m_segmentRoutes)
        table.append(RouteEntry{route.prefix, route.methods, route.access, std::nullopt, true});
    return table;
}

// Gives nothing both for a path without a rule and for one that is not registered; hasRoute()
// tells them apart.
std::optional<RoleRule> BackendServer::roleOf(const QString &path) const
{
    const auto it = m_routes.constFind(path);
    return it == m_routes.constEnd() ? std::nullopt : it->role;
}

quint16 BackendServer::listen(const QHostAddress &address, quint16 port)
{
    return m_http->listen(address, port);
}

// Signed-in clients upload large files on the upload paths and send documents elsewhere;
// anyone else gets the small public bound. Decided before a byte of the body is read.
qint64 BackendServer::bodyLimit(const HttpRequest &head)
{
    const std::optional<Route> route = routeFor(head.url.path());
    // Unknown paths get the small bound too, since serve() will answer them 404 anyway.
    if (!route || route->access == Access::Public)
        return BackendLimits::kPublicBodyBytes;
    const QStringList tokens = SessionAuth::tokensFromHeaders(head.headers);
    // One token that resolves is enough for the larger bound; store and role are checked later, in
    // serve(). The max() keeps a small configured limit from giving signed-in users less than the
    // public bound.
    for (const QString &token : tokens)
        if (m_auth.resolve(token))
            return std::max(BackendLimits::isUploadPath(head.url.path()) ? m_options.sessionBodyBytes
                                                                          : m_options.jsonBodyBytes,
                            BackendLimits::kPublicBodyBytes);
    return BackendLimits::kPublicBodyBytes;
}

// Runs route lookup, method check, access checks and handler in that order, and calls respond
// through finish. Path and method are copied first because http is moved into the request further
// down.
void BackendServer::serve(HttpRequest http, std::function<void(HttpReply)> respond)
{
    const QString path = http.url.path();
    auto finish = [respond = std::move(respond), path, method = http.method](const ApiReply &reply) {
        if (verbose())
            std::fprintf(stderr, "%s %s -> %d\n", method.constData(), qPrintable(path), reply.status);
        respond(reply);
    };
    const std::optional<Route> found = routeFor(path);
    if (!found) {
        finish(ApiReply::error(404, QStringLiteral("Request not found")));
        return;
    }
    const Route &route = *found;
    // Methods is a bit set: GetOrPost is 3 = 1 | 2 and accepts both, while Post is 2 and 2 & 1 = 0
    // refuses GET. Other methods, such as HEAD, get 405.
    const bool allowed = (http.method == "GET" && (int(route.methods) & int(Methods::Get))) ||
                         (http.method == "POST" && (int(route.methods) & int(Methods::Post)));
    if (!allowed) {
        QByteArray allow = route.methods == Methods::Get ? "GET" : route.methods == Methods::Post ? "POST" : "GET, POST";
        finish(ApiReply::error(405, QStringLiteral("Method not allowed")).withHeader("Allow", allow));
        return;
    }

    // Shared, so that an async handler can keep the request alive after serve() has returned.
    auto request = std::make_shared<ApiRequest>(std::move(http), *this);
    std::optional<QFuture<ApiReply>> pending;
    // The access checks run inside guarded() because they refuse by throwing. The handler comes
    // after them and can rely on the session and store its route asks for.
    const ApiReply reply = guarded(path, [&] {
        if (route.access == Access::Session)
            request->requireSession();
        else if (route.access == Access::SessionAndStore)
            request->requireStore();
        if (route.role)
            request->requireRole(*route.role);
        if (route.handler)
            return route.handler(*request);
        pending = route.asyncHandler(request);
        // A placeholder that is dropped, since pending is now set. If asyncHandler throws instead,
        // pending stays empty and the error reply from guarded() is sent at once.
        return ApiReply();
    });
    if (!pending) {
        finish(reply);
        return;
    }
    // Connected before setFuture(), so that a future already finished is not missed. The server is
    // the watcher's parent and cleans up those still waiting when it goes.
    auto *watcher = new QFutureWatcher<ApiReply>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, finish, path] {
        // Deferred, because the watcher is still emitting the signal that runs this lambda.
        watcher->deleteLater();
        QFuture<ApiReply> future = watcher->future();
        finish(guarded(path, [&] {
            future.waitForFinished(); // rethrows what the work or its continuation threw
            // A cancelled future finishes without a result, and result() must not be called on it.
            // The throw turns this into a 500, so the client still gets an answer.
            if (future.resultCount() == 0)
                throw std::runtime_error("the reply was abandoned");
            return future.result();
        }));
    });
    watcher->setFuture(*pending);
}

namespace {

// Rethrows the stored exception to sort it by type. Forbidden must be caught before its base
// ApiError, or the reply would lose its BR403 body. Branches that only log fall through to the 500
// at the end, which keeps the details on stderr and out of the reply.
ApiReply replyForException(const std::exception_ptr &error, const QString &path)
{
    try {
        std::rethrow_exception(error);
    } catch (const QUnhandledException &e) {
        // What work on another thread threw, as QtConcurrent hands it on.
        if (e.exception())
            return replyForException(e.exception(), path);
        std::fprintf(stderr, "unknown error on %s\n", qPrintable(path));
    } catch (const Forbidden &e) {
        return ApiReply::forbidden(e.message());
    } catch (const ApiError &e) {
        return ApiReply::error(e.status(), e.message(), e.errorCode());
    } catch (const DbBusy &e) {
        // Another program holds the file's write lock; nothing of this request was applied.
        std::fprintf(stderr, "storage busy on %s: %s\n", qPrintable(path), e.what());
        ApiReply reply = ApiReply::error(
            503, QStringLiteral("The store's data is busy with another program's write. Nothing was saved; please try "
                                "again."));
        reply.withHeader("Retry-After", "1");
        return reply;
    } catch (const DbError &e) {
        std::fprintf(stderr, "storage error on %s: %s\n", qPrintable(path), e.what());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error on %s: %s\n", qPrintable(path), e.what());
    } catch (...) {
        std::fprintf(stderr, "unknown error on %s\n", qPrintable(path));
    }
    return ApiReply::error(500, QStringLiteral("The server could not complete the request."));
}

} // namespace

// The one place that turns what a handler throws into a status.
ApiReply BackendServer::guarded(const QString &path, const std::function<ApiReply()> &run)
{
    try {
        return run();
    } catch (...) {
        return replyForException(std::current_exception(), path);
    }
}

std::optional<QString> textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    return std::nullopt;
}

// A field that is absent, null or of another kind counts as missing, even with allowEmpty.
// Trimming serves the test only: the text is returned with its spaces.
QString requireText(const QJsonObject &body, const QString &key, bool allowEmpty)
{
    const auto text = textOf(body.value(key));
    if (!text)
        throw BadRequest(QStringLiteral("The field \"%1\" is required.").arg(key));
    if (!allowEmpty && text->trimmed().isEmpty())
        throw BadRequest(QStringLiteral("The field \"%1\" must not be empty.").arg(key));
    return *text;
}

// The fallback stands in for an absent or null field only; an empty text is returned as sent, and
// a flag, list or object is refused.
QString optionalText(const QJsonObject &body, const QString &key, const QString &fallback)
{
    if (!body.contains(key) || body.value(key).isNull())
        return fallback;
    const auto text = textOf(body.value(key));
    if (!text)
        throw BadRequest(QStringLiteral("The field \"%1\" must be a text.").arg(key));
    return *text;
}

// An absent field is refused like one of the wrong kind, while an empty list passes, so callers
// must handle zero entries.
QJsonArray requireArray(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (!value.isArray())
        throw BadRequest(QStringLiteral("The field \"%1\" must be a list.").arg(key));
    return value.toArray();
}

bool isNumber(const QJsonValue &value)
{
    return value.isDouble() && std::isfinite(value.toDouble());
}

// Passing does not mean the key is there: the caller still has to handle absent and null. A number
// sent as text, "5", is refused.
void checkNumber(const QJsonObject &object, const char *key, const QString &where)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isUndefined() && !value.isNull() && !isNumber(value))
        throw BadRequest(QStringLiteral("\"%1\" of %2 must be a number.").arg(QLatin1String(key), where));
}

// The numbers 0 and 1 are refused; only JSON true and false count.
void checkFlag(const QJsonObject &object, const char *key, const QString &where)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isUndefined() && !value.isNull() && !value.isBool())
        throw BadRequest(QStringLiteral("\"%1\" of %2 must be true or false.").arg(QLatin1String(key), where));
}

// Takes no numbers, unlike textOf(). The limit is inclusive and counts UTF-16 units, so most emoji
// use up two.
void checkText(const QJsonObject &object, const char *key, const QString &where, int maxLength)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return;
    if (!value.isString())
        throw BadRequest(QStringLiteral("\"%1\" of %2 must be a text.").arg(QLatin1String(key), where));
    if (value.toString().size() > maxLength)
        throw BadRequest(QStringLiteral("\"%1\" of %2 is too long.").arg(QLatin1String(key), where));
}

QJsonObject objectEntry(const QJsonValue &value, const QString &where)
{
    if (!value.isObject())
        throw BadRequest(QStringLiteral("%1 must be an object.").arg(where));
    return value.toObject();
}
