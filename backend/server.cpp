#include "server.h"

#include <QHttpServerResponder>
#include <QUrlQuery>
#include <cstdio>

namespace {

bool verbose()
{
    static const bool on = qEnvironmentVariableIsSet("BRIVANA_BACKEND_VERBOSE");
    return on;
}

QHttpServerResponse toResponse(const ApiReply &reply)
{
    QHttpServerResponse response(reply.contentType, reply.body,
                                 static_cast<QHttpServerResponse::StatusCode>(reply.status));
    for (const auto &header : reply.headers)
        response.addHeader(header.first, header.second);
    return response;
}

const char *methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

// application/x-www-form-urlencoded: "+" is a space, a literal plus arrives as %2B.
QJsonObject parseForm(const QByteArray &body)
{
    QJsonObject fields;
    const QList<QByteArray> pairs = body.split('&');
    for (const QByteArray &pair : pairs) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        QByteArray key = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        key.replace('+', ' ');
        value.replace('+', ' ');
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(key));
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

ApiReply ApiReply::error(int status, const QString &message)
{
    return json(QJsonObject{{QStringLiteral("error"), message}}, status);
}

ApiReply ApiReply::forbidden(const QString &message)
{
    return json(QJsonObject{{QStringLiteral("errorCode"), QStringLiteral("BR403")},
                            {QStringLiteral("message"), message}},
                403);
}

ApiReply &ApiReply::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

ApiRequest::ApiRequest(const QHttpServerRequest &http, BackendServer &server) : m_http(http), m_server(server)
{
    const QStringList tokens = SessionAuth::tokensFromHeaders(http.headers());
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

QByteArray ApiRequest::header(const QByteArray &name) const
{
    const auto headers = m_http.headers();
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QString ApiRequest::queryValue(const QString &name) const
{
    return m_http.query().queryItemValue(name, QUrl::FullyDecoded);
}

QString ApiRequest::path() const
{
    return m_http.url().path();
}

bool ApiRequest::isFormBody() const
{
    return header("content-type").trimmed().toLower().startsWith("application/x-www-form-urlencoded");
}

QJsonValue ApiRequest::bodyJson() const
{
    if (m_bodyJson)
        return *m_bodyJson;
    const QByteArray body = m_http.body();
    const QByteArray trimmed = body.trimmed();
    // JSON text is recognised even under a form content type.
    const bool looksLikeJson = trimmed.startsWith('{') || trimmed.startsWith('[');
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

const SessionRecord &ApiRequest::requireSession()
{
    if (m_session)
        return *m_session;
    const QStringList tokens = SessionAuth::tokensFromHeaders(m_http.headers());
    for (const QString &token : tokens) {
        if (auto record = auth().resolve(token)) {
            if (!db().get(Kind::Users, record->userID))
                break;
            m_session = record;
            m_token = token;
            return *m_session;
        }
    }
    throw Forbidden(QStringLiteral("Your session has expired or you are not logged in. Please log in again."));
}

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

const StoredDocument &ApiRequest::user()
{
    if (m_user)
        return *m_user;
    const SessionRecord &session = requireSession();
    auto user = db().get(Kind::Users, session.userID);
    if (!user)
        throw Forbidden(QStringLiteral("Your session has expired or you are not logged in. Please log in again."));
    m_user = std::move(user);
    return *m_user;
}

BackendServer::BackendServer(Database &db) : m_db(db), m_auth(db), m_http(std::make_unique<QHttpServer>())
{
    m_http->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        toResponse(handle(request)).write(std::move(responder));
    });
}

BackendServer::~BackendServer() = default;

void BackendServer::addRoute(const QString &path, Methods methods, Access access, Handler handler)
{
    Q_ASSERT(path.startsWith(QLatin1Char('/')));
    Q_ASSERT(!m_routes.contains(path));
    m_routes.insert(path, Route{methods, access, std::move(handler)});
    m_http->route(path, [this](const QHttpServerRequest &request) { return toResponse(handle(request)); });
}

quint16 BackendServer::listen(const QHostAddress &address, quint16 port)
{
    return m_http->listen(address, port);
}

ApiReply BackendServer::handle(const QHttpServerRequest &request)
{
    const QString path = request.url().path();
    const auto it = m_routes.constFind(path);
    ApiReply reply = it == m_routes.constEnd() ? ApiReply::error(404, QStringLiteral("Request not found"))
                                               : dispatch(*it, request);
    if (verbose())
        std::fprintf(stderr, "%s %s -> %d\n", methodName(request.method()), qPrintable(path), reply.status);
    return reply;
}

ApiReply BackendServer::dispatch(const Route &route, const QHttpServerRequest &request)
{
    const auto method = request.method();
    const bool allowed = (method == QHttpServerRequest::Method::Get && (int(route.methods) & int(Methods::Get))) ||
                         (method == QHttpServerRequest::Method::Post && (int(route.methods) & int(Methods::Post)));
    if (!allowed) {
        QByteArray allow = route.methods == Methods::Get ? "GET" : route.methods == Methods::Post ? "POST" : "GET, POST";
        return ApiReply::error(405, QStringLiteral("Method not allowed")).withHeader("Allow", allow);
    }
    try {
        ApiRequest apiRequest(request, *this);
        if (route.access == Access::Session)
            apiRequest.requireSession();
        else if (route.access == Access::SessionAndStore)
            apiRequest.requireStore();
        return route.handler(apiRequest);
    } catch (const Forbidden &e) {
        return ApiReply::forbidden(e.message());
    } catch (const ApiError &e) {
        return ApiReply::error(e.status(), e.message());
    } catch (const DbError &e) {
        std::fprintf(stderr, "storage error on %s: %s\n", qPrintable(request.url().path()), e.what());
        return ApiReply::error(500, QStringLiteral("The server could not complete the request."));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error on %s: %s\n", qPrintable(request.url().path()), e.what());
        return ApiReply::error(500, QStringLiteral("The server could not complete the request."));
    } catch (...) {
        std::fprintf(stderr, "unknown error on %s\n", qPrintable(request.url().path()));
        return ApiReply::error(500, QStringLiteral("The server could not complete the request."));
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

QString requireText(const QJsonObject &body, const QString &key, bool allowEmpty)
{
    const auto text = textOf(body.value(key));
    if (!text)
        throw BadRequest(QStringLiteral("The field \"%1\" is required.").arg(key));
    if (!allowEmpty && text->trimmed().isEmpty())
        throw BadRequest(QStringLiteral("The field \"%1\" must not be empty.").arg(key));
    return *text;
}

QString optionalText(const QJsonObject &body, const QString &key, const QString &fallback)
{
    if (!body.contains(key) || body.value(key).isNull())
        return fallback;
    const auto text = textOf(body.value(key));
    if (!text)
        throw BadRequest(QStringLiteral("The field \"%1\" must be a text.").arg(key));
    return *text;
}

QJsonArray requireArray(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (!value.isArray())
        throw BadRequest(QStringLiteral("The field \"%1\" must be a list.").arg(key));
    return value.toArray();
}
