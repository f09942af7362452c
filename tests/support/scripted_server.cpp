#include "support/scripted_server.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

ScriptedServer::ScriptedServer()
{
    m_port = listen(QHostAddress::LocalHost, 0);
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
    if (m_silent.contains(rec.path))
        return true;
    const ScriptedReply reply = m_replies.value(rec.path, m_default);
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(reply.body, reply.contentType, static_cast<QHttpServerResponder::StatusCode>(reply.status));
    return true;
}

void ScriptedServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Q_UNUSED(request)
    Q_UNUSED(socket)
}
