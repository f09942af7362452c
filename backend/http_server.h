#pragma once

// A small HTTP/1.1 server over QTcpServer: keep-alive and pipelined requests,
// bodies bounded before they are buffered, each and all held at once, bodies that
// trickle and idle connections closed, a bounded number of connections. What a request means is left to an HttpService.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QTcpServer;
class QTcpSocket;
class QTimer;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request. The body is empty until the whole of it has arrived.
struct HttpRequest {
    QByteArray method; // as sent, e.g. "GET"
    QByteArray target; // the request target as sent
    QUrl url;
    QByteArray version; // "HTTP/1.1" or "HTTP/1.0"
    HttpHeaders headers;
    QByteArray body;
    qint64 declaredLength = 0; // Content-Length, 0 when absent
    bool chunked = false;
    QString peer; // the client's address, for limits kept per client

    QByteArray header(const QByteArray &name) const; // first value, name without regard to case
};

struct HttpReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    HttpHeaders headers;

    // {"error": message}
    static HttpReply jsonError(int status, const QString &message);
};

class HttpService {
public:
    virtual ~HttpService() = default;
    // The most body bytes this request may carry, decided from its head alone.
    virtual qint64 bodyLimit(const HttpRequest &head) = 0;
    // Answers a complete request. respond is called exactly once, now or later, on this
    // thread; after the connection has gone it does nothing.
    virtual void serve(HttpRequest request, std::function<void(HttpReply)> respond) = 0;
};

struct HttpLimits {
    int idleTimeoutMs = 30000;    // a connection without a request in progress is closed after this long
    int maxHeadBytes = 64 * 1024; // request line and header fields together
    int maxHeaderCount = 100;
    int maxConnections = 0;       // 0: derived from the open-file limit
    int lingerMs = 2000;          // reading and dropping a refused body before closing
    // Bodies of all connections held at once, counted by what their heads declare; 0: no cap.
    qint64 maxHeldBodyBytes = 0;
    // A body has the idle time-out and a second for each this many bytes to arrive, however
    // steadily it trickles.
    qint64 minBodyBytesPerSecond = 32 * 1024;
};

// The body bytes the connections of one server hold or have been promised.
struct HeldBodies {
    qint64 bytes = 0;
};

class HttpConnection;

class HttpServer : public QObject {
    Q_OBJECT
public:
    HttpServer(HttpService &service, const HttpLimits &limits, QObject *parent = nullptr);
    ~HttpServer() override;

    // Returns the port listened on, 0 on failure. port 0 picks a free one.
    quint16 listen(const QHostAddress &address, quint16 port);
    int connectionCount() const { return static_cast<int>(m_connections.size()); }
    int maxConnections() const { return m_maxConnections; }
    qint64 heldBodyBytes() const { return m_held.bytes; }

    // The open-file limit less what the process needs besides its connections.
    static int connectionsForFileLimit();

private:
    void acceptPending();
    void onAcceptError();
    void onConnectionClosed(HttpConnection *connection);
    bool evictOldestIdle();

    HttpService &m_service;
    HttpLimits m_limits;
    int m_maxConnections;
    QTcpServer *m_listener;
    QList<HttpConnection *> m_connections;
    HeldBodies m_held;
};

class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, HttpService &service, const HttpLimits &limits, HeldBodies &held,
                   QObject *parent);
    ~HttpConnection() override;

    // Idle: no request being served or answered; such a connection may be closed at once.
    bool isIdle() const;
    qint64 msSinceActivity() const { return m_lastActivity.elapsed(); }
    void closeNow();

signals:
    void closed(HttpConnection *self);

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Serving, Lingering, Closed };

    void onReadyRead();
    void process();
    bool parseHead();
    bool readBody();
    bool readChunked();
    void startServing();
    void writeReply(const HttpReply &reply);
    void refuse(int status, const QString &message); // answers and closes
    void beginLinger();
    void onIdleTimeout();
    void finishClose();
    bool takeLine(QByteArray &line, int maxLength);
    // Counts bytes more against the held bodies' cap; false when they would pass it.
    bool holdBody(qint64 bytes);
    void releaseBody();
    // The idle timer set to what is left of the time the body has to arrive.
    void armBodyTimer();

    QTcpSocket *m_socket;
    HttpService &m_service;
    HttpLimits m_limits;
    HeldBodies &m_held;
    qint64 m_holding = 0; // of m_held, this connection's
    QElapsedTimer m_bodyClock; // since the body's head ended
    QTimer *m_idleTimer;
    QElapsedTimer m_lastActivity; // bytes in either direction
    QElapsedTimer m_lastSent;     // reply bytes taken by the client
    State m_state = State::Head;
    QByteArray m_in;
    HttpRequest m_request;
    qint64 m_bodyLimit = 0;
    qint64 m_chunkLeft = 0;
    int m_trailerBytes = 0;
    bool m_closeAfterReply = false;
    bool m_processing = false;
    bool m_closeSignalled = false;
};
