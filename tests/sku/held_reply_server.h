/*
 * Runs an HTTP server on the loopback interface for tests that decide when a reply goes out. An
 * incoming request is recorded, then passed to the answer function: a returned reply is written at
 * once, while an empty result parks the request with its responder. A parked request stays open
 * until release() is called with a predicate that matches it.
 */
#pragma once

#include "support/scripted_server.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrlQuery>
#include <functional>
#include <list>
#include <optional>

// A loopback server whose replies a test works out from each request, and
// which can hold a reply back until the test releases it: for replies that
// arrive late or out of order.
class HeldReplyServer : public QAbstractHttpServer {
public:
    // Nothing: the request is held until release().
    using Answer = std::function<std::optional<ScriptedReply>(const RecordedRequest &)>;

    explicit HeldReplyServer(Answer answer) : m_answer(std::move(answer))
    {
        // Port 0 lets the system pick a free port, and listen() returns the one it got, which
        // baseUrl() then builds on.
        m_port = listen(QHostAddress::LocalHost, 0);
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    const QList<RecordedRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    int heldCount() const { return int(m_held.size()); }

    static QString queryValue(const RecordedRequest &request, const QString &key)
    {
        return QUrlQuery(request.query).queryItemValue(key, QUrl::FullyDecoded);
    }

    // Answers the held requests that match, in the order they came.
    void release(const std::function<bool(const RecordedRequest &)> &which, const Answer &answer)
    {
        for (auto it = m_held.begin(); it != m_held.end();) {
            if (!which(it->request)) {
                ++it;
                continue;
            }
            // An answer that is empty here does not hold the request again: a default
            // ScriptedReply goes out and the entry is dropped.
            const ScriptedReply reply = answer(it->request).value_or(ScriptedReply{});
            it->responder.write(reply.body, reply.contentType,
                                static_cast<QHttpServerResponder::StatusCode>(reply.status));
            it = m_held.erase(it);
        }
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        RecordedRequest rec;
        rec.path = request.url().path();
        rec.query = request.url().query(QUrl::FullyEncoded);
        // Whatever is not GET is recorded as POST, so a test cannot tell PUT or DELETE from it.
        rec.method = request.method() == QHttpServerRequest::Method::Get ? QByteArray("GET") : QByteArray("POST");
        rec.headers = request.headers();
        rec.body = request.body();
        // Recorded before m_answer runs, so requests() already counts this request while its
        // answer is worked out.
        m_requests.append(rec);
        QHttpServerResponder responder = makeResponder(request, socket);
        const std::optional<ScriptedReply> reply = m_answer(rec);
        if (!reply) {
            m_held.push_back(Held{rec, std::move(responder)});
            return true;
        }
        responder.write(reply->body, reply->contentType, static_cast<QHttpServerResponder::StatusCode>(reply->status));
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    struct Held {
        RecordedRequest request;
        QHttpServerResponder responder;
    };
    Answer m_answer;
    quint16 m_port = 0;
    QList<RecordedRequest> m_requests;
    // A list, so release() can erase entries from the middle without moving the others.
    std::list<Held> m_held;
};
