/*
 * Answers requests on a loopback port with replies kept per path, and lets a test hold a request
 * back and answer it later. A request is first recorded, then left unanswered if its path is
 * silent, parked with its responder if its path is held, or else answered at once. Parked requests
 * stay in arrival order, which release and releaseNewest walk from opposite ends. A reply is
 * looked up when it is written, so setReply still counts up to that moment.
 */
#include "support/scripted_server.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

ScriptedServer::ScriptedServer()
{
    // Port 0 lets the system pick a free port, so servers running side by side do not collide.
    m_port = listen(QHostAddress::LocalHost, 0);
}

ScriptedServer::~ScriptedServer() = default;

bool ScriptedServer::release(const QString &path)
{
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        // A null socket means the connection is gone, so the entry is passed over and the next one
        // is tried.
        if (it->path != path || !it->socket)
            continue;
        const ScriptedReply reply = m_replies.value(path, m_default);
        it->responder->write(reply.body, reply.contentType, static_cast<QHttpServerResponder::StatusCode>(reply.status));
        m_waiting.erase(it);
        return true;
    }
    return false;
}

bool ScriptedServer::releaseNewest(const QString &path)
{
    for (auto it = m_waiting.end(); it != m_waiting.begin();) {
        // Step back before reading, as end() itself holds no entry.
        --it;
        if (it->path != path || !it->socket)
            continue;
        const ScriptedReply reply = m_replies.value(path, m_default);
        it->responder->write(reply.body, reply.contentType, static_cast<QHttpServerResponder::StatusCode>(reply.status));
        m_waiting.erase(it);
        return true;
    }
    return false;
}

int ScriptedServer::heldCount(const QString &path) const
{
    int n = 0;
    for (const auto &w : m_waiting)
        n += w.path == path && w.socket ? 1 : 0;
    return n;
}

QString ScriptedServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

int ScriptedServer::countFor(const QString &path) const
{
    int n = 0;
    for (const auto &r : m_requests)
        n += r.path == path ? 1 : 0;
    return n;
}

bool ScriptedServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest rec;
    rec.path = request.url().path();
    rec.encodedPath = request.url().path(QUrl::FullyEncoded);
    rec.query = request.url().query(QUrl::FullyEncoded);
    rec.method = request.method() == QHttpServerRequest::Method::Get ? QByteArray("GET") : QByteArray("POST");
    rec.headers = request.headers();
    rec.body = request.body();
    m_requests.append(rec);
    // Silent is checked before held, so a path set to both is never parked.
    if (m_silent.contains(rec.path))
        return true;
    if (m_held.contains(rec.path)) {
        m_waiting.push_back({rec.path, socket, std::make_unique<QHttpServerResponder>(makeResponder(request, socket))});
        return true;
    }
    const ScriptedReply reply = m_replies.value(rec.path, m_default);
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(reply.body, reply.contentType, static_cast<QHttpServerResponder::StatusCode>(reply.status));
    return true;
}

void ScriptedServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // handleRequest returns true on every path, which tells the base class that the request was
    // taken.
    Q_UNUSED(request)
    Q_UNUSED(socket)
}
