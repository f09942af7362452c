#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <memory>
#include <vector>

class QHttpServerResponder;

// A loopback HTTP server that answers each path with a reply the test sets,
// and records what it was sent.
struct ScriptedReply {
    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json";
};

struct RecordedRequest {
    QString path;        // decoded
    QString encodedPath; // as sent, percent-encoded
    QString query;       // as sent, percent-encoded
    QByteArray method;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
};

class ScriptedServer : public QAbstractHttpServer {
public:
    ScriptedServer();
    ~ScriptedServer() override;
    quint16 port() const { return m_port; }
    QString baseUrl() const;
    void setReply(const QString &path, const ScriptedReply &reply) { m_replies.insert(path, reply); }
    void setDefaultReply(const ScriptedReply &reply) { m_default = reply; }
    // Requests to the path are recorded and never answered (the connection stays open).
    void setSilent(const QString &path) { m_silent.insert(path); }
    // Requests to the path wait until release(path), which answers them with the path's
    // reply as it is then; so a test decides the order replies arrive in.
    void hold(const QString &path) { m_held.insert(path); }
    // Answers the oldest waiting request of the path; false when none was waiting.
    bool release(const QString &path);
    // Answers the latest waiting request of the path, so a later request can overtake.
    bool releaseNewest(const QString &path);
    int heldCount(const QString &path) const;
    const QList<RecordedRequest> &requests() const { return m_requests; }
    int countFor(const QString &path) const;
    void clearRequests() { m_requests.clear(); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    quint16 m_port = 0;
    QHash<QString, ScriptedReply> m_replies;
    QSet<QString> m_silent;
    QSet<QString> m_held;
    struct Waiting {
        QString path;
        QPointer<QTcpSocket> socket;
        std::unique_ptr<QHttpServerResponder> responder;
    };
    std::vector<Waiting> m_waiting;
    ScriptedReply m_default;
    QList<RecordedRequest> m_requests;
};
