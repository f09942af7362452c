/*
 * Serves HTTP/1.0 and 1.1 over TCP on Qt's event loop, turning the bytes of each connection into
 * requests for an HttpService and its replies back into bytes. The server accepts sockets up to a
 * connection limit and makes room by closing idle ones. Each connection is a state machine: head,
 * then a sized or chunked body, then serving, then either the next head or a lingering close. One
 * loop drives it, run again whenever bytes arrive, unsent output shrinks or a reply is done. All
 * connections draw on one shared budget for request bodies, so every path that ends a request must
 * give its share back.
 */
#include "http_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>

namespace {

// Read in slices, so one connection neither starves the others nor buffers without bound.
constexpr qint64 kReadSlice = 64 * 1024;
// Once this much is waiting unread, Qt stops reading from the socket, and TCP flow control then
// slows the sender.
constexpr qint64 kSocketReadBuffer = 256 * 1024;
constexpr int kMaxChunkLine = 1024;
// A client that pipelines requests but does not read the replies gets no more served
// until it has read most of them.
constexpr qint64 kMaxUnsentReplyBytes = 1024 * 1024;
// Descriptors the process needs besides its connections: the database and its log files,
// standard streams, the event dispatcher, the signal pipe, sockets already accepted in a burst.
constexpr int kReservedFiles = 64;

// These are the characters HTTP allows in a method or a header name. Spaces, colons and control
// characters are left out, which is what lets parseHead() reject malformed names with one test.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Used for the request target, where a tab is refused too. The cast to unsigned matters: with a
// signed char, bytes from 0x80 up would be negative and pass for control characters.
bool hasControlChars(const QByteArray &text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// A header value may hold tabs but no other control character.
bool isFieldValue(const QByteArray &text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\t') || u == 0x7f;
    });
}

// Digits only; a value too big for 64 bits counts as the largest, which no limit admits.
std::optional<qint64> parseLength(const QByteArray &text)
{
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        // Tested before multiplying, so the next step cannot overflow: the largest value let
        // through is 922337203685477579, and ten times that plus 9 still fits in 64 bits.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return std::numeric_limits<qint64>::max();
        value = value * 10 + (c - '0');
    }
    return value;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// A header that a handler sets travels on one line whatever it holds.
QByteArray oneLine(QByteArray text)
{
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}

QString tooLargeMessage(qint64 limit)
{
    return QStringLiteral("The request body is too large: at most %1 bytes are accepted here.").arg(limit);
}

const QString kTooManyHeld =
    QStringLiteral("The server is receiving too many large requests at once. Please try again shortly.");

} // namespace

// Names match without regard to case and the first match wins. A missing header and one with an
// empty value both come back empty.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

HttpReply HttpReply::jsonError(int status, const QString &message)
{
    HttpReply reply;
    reply.status = status;
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("error"), message}}).toJson(QJsonDocument::Compact);
    return reply;
}

// ---------------------------------------------------------------------------

HttpServer::HttpServer(HttpService &service, const HttpLimits &limits, QObject *parent)
    : QObject(parent), m_service(service), m_limits(limits),
      m_maxConnections(limits.maxConnections > 0 ? limits.maxConnections : connectionsForFileLimit()),
      m_listener(new QTcpServer(this))
{
    connect(m_listener, &QTcpServer::newConnection, this, &HttpServer::acceptPending);
    connect(m_listener, &QTcpServer::acceptError, this, &HttpServer::onAcceptError);
}

HttpServer::~HttpServer()
{
    // Connections are children of this object and hold a reference to m_held, so they are deleted
    // here, while that member still exists, and not later by QObject's destructor. The list is
    // copied and cleared first, so nothing can alter it during the deletion.
    m_listener->close();
    const QList<HttpConnection *> connections = m_connections;
    m_connections.clear();
    qDeleteAll(connections);
}

// Derives the connection limit from the process's soft limit on open files: 1024 descriptors give
// 960 connections, 70 give the floor of 8, and 65536 give the ceiling of 4096. An unknown or
// unlimited value also gives 4096.
int HttpServer::connectionsForFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 4096;
    const auto soft = static_cast<long long>(limit.rlim_cur);
    return static_cast<int>(std::clamp<long long>(soft - kReservedFiles, 8, 4096));
}

quint16 HttpServer::listen(const QHostAddress &address, quint16 port)
{
    if (!m_listener->listen(address, port))
        return 0;
    return m_listener->serverPort();
}

void HttpServer::acceptPending()
{
    // The loop drains every socket already queued, even after accepting has been paused, so the
    // count can pass the limit by the size of such a burst.
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        // Over the limit an idle client gives way to the new one; when every connection is
        // busy, accepting waits until one ends.
        if (m_connections.size() >= m_maxConnections && !evictOldestIdle())
            m_listener->pauseAccepting();
        auto *connection = new HttpConnection(socket, m_service, m_limits, m_held, this);
        // Connected before control returns to the event loop. The constructor defers its first
        // process() call for this reason, so a connection cannot close before the server is
        // listening for it.
        connect(connection, &HttpConnection::closed, this, &HttpServer::onConnectionClosed);
        m_connections.append(connection);
    }
}

// Out of descriptors: the listener has paused itself. Free one and try again shortly.
void HttpServer::onAcceptError()
{
    // Closing an idle connection releases its descriptor at once. The retry below runs whether or
    // not one was found, since descriptors may also be freed elsewhere.
    evictOldestIdle();
    QTimer::singleShot(100, this, [this] {
        if (m_listener->isListening())
            m_listener->resumeAccepting();
    });
}

void HttpServer::onConnectionClosed(HttpConnection *connection)
{
    m_connections.removeOne(connection);
    // The signal is emitted from inside the connection's own methods, so deleting it directly
    // would destroy an object whose code is still running.
    connection->deleteLater();
    if (m_listener->isListening() && m_connections.size() < m_maxConnections)
        m_listener->resumeAccepting();
}

// Closes the idle connection that has gone longest without activity and tells whether there was
// one. closeNow() signals synchronously, so on return the connection is already off m_connections
// and its place is free.
bool HttpServer::evictOldestIdle()
{
    HttpConnection *oldest = nullptr;
    // The search ends before anything is closed, because closing removes an entry from the list
    // being walked.
    for (HttpConnection *c : std::as_const(m_connections))
        if (c->isIdle() && (!oldest || c->msSinceActivity() > oldest->msSinceActivity()))
            oldest = c;
    if (!oldest)
        return false;
    oldest->closeNow();
    return true;
}

// ---------------------------------------------------------------------------

HttpConnection::HttpConnection(QTcpSocket *socket, HttpService &service, const HttpLimits &limits, HeldBodies &held,
                               QObject *parent)
    : QObject(parent), m_socket(socket), m_service(service), m_limits(limits), m_held(held),
      m_idleTimer(new QTimer(this))
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kSocketReadBuffer);
    // Turns off Nagle's algorithm, so small replies go out without waiting for earlier data to be
    // acknowledged.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_lastActivity.start();
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(m_limits.idleTimeoutMs);
    connect(m_idleTimer, &QTimer::timeout, this, &HttpConnection::onIdleTimeout);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::finishClose);
    // Errors that leave the socket connected are ignored here. The others may arrive along with
    // the disconnected signal, which finishClose() tolerates.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            finishClose();
    });
    // Progress in sending drives two waiting states: a lingering connection shuts its sending side
    // once the last byte is out, and one held back by unsent replies resumes with the next
    // request.
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        m_lastActivity.restart();
        m_lastSent.start();
        if (m_state == State::Lingering && m_socket->bytesToWrite() == 0)
            ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
        else if (m_state == State::Head && m_socket->bytesToWrite() < kMaxUnsentReplyBytes)
            process();
    });
    m_idleTimer->start();
    // Bytes that came in before readyRead was connected would not be announced, so a first run is
    // queued for them.
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpConnection::process);
}

// Marks the close as signalled and disconnects the socket before aborting it, so the abort cannot
// call back into a half-destroyed object or emit closed().
HttpConnection::~HttpConnection()
{
    releaseBody();
    m_closeSignalled = true;
    m_socket->disconnect(this);
    m_socket->abort();
}

// Idle means that no request is with the service and no output is waiting. A connection in the
// middle of receiving a head or body therefore counts as idle too and can be evicted.
bool HttpConnection::isIdle() const
{
    return m_state != State::Serving && m_state != State::Closed && m_socket->bytesToWrite() == 0;
}

void HttpConnection::closeNow()
{
    // The abort may already run finishClose() through the disconnected signal; the call after it
    // covers the case where it does not.
    m_socket->abort();
    finishClose();
}

void HttpConnection::finishClose()
{
    // Several paths lead here, often more than one for the same close. The flag lets closed() go
    // out once, so the server removes and schedules deletion once.
    if (m_closeSignalled)
        return;
    m_closeSignalled = true;
    m_state = State::Closed;
    m_idleTimer->stop();
    releaseBody();
    emit closed(this);
}

void HttpConnection::onReadyRead()
{
    m_lastActivity.restart();
    if (m_state == State::Lingering) {
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    // While a request is being served, what follows it waits in the socket.
    if (m_state == State::Serving || m_state == State::Closed)
        return;
    process();
}

// Advances the state machine until a step needs more input or a reply is pending. Each turn reads
// a slice and gives it to the step for the current state, whose result says whether another turn
// is worthwhile.
void HttpConnection::process()
{
    // A service that answers at once, or a signal from writing, can lead back here from inside the
    // loop. The outer run carries on with whatever changed, so the nested call just returns.
    if (m_processing)
        return;
    m_processing = true;
    for (;;) {
        if (m_state == State::Serving || m_state == State::Lingering || m_state == State::Closed)
            break;
        if (m_state == State::Head && m_socket->bytesToWrite() >= kMaxUnsentReplyBytes)
            break;
        // Room is counted from what is already buffered, and it covers a head of the largest size
        // plus its ending, so a permitted head can always be completed. With the slice at 65536
        // and 1000 bytes waiting, at most 64536 more are read.
        const qint64 room = std::max<qint64>(kReadSlice, m_limits.maxHeadBytes + 4) - m_in.size();
        const bool wasEmpty = m_in.isEmpty();
        if (room > 0 && m_socket->bytesAvailable() > 0)
            m_in += m_socket->read(room);
        if (m_state == State::Head && wasEmpty && !m_in.isEmpty())
            m_idleTimer->start(); // a new request has as long to arrive as an idle connection lasts
        bool progressed = false;
        switch (m_state) {
        case State::Head: progressed = parseHead(); break;
        case State::Body: progressed = readBody(); break;
        case State::ChunkSize:
        case State::ChunkData:
        case State::ChunkEnd:
        case State::Trailers: progressed = readChunked(); break;
        default: break;
        }
        if (!progressed)
            break;
    }
    m_processing = false;
}

// Reserves part of the budget shared by all connections, or changes nothing and returns false. A
// limit of 0 or less means no limit. m_holding records this connection's share so that
// releaseBody() can return exactly that.
bool HttpConnection::holdBody(qint64 bytes)
{
    // Written as a subtraction so that a huge size cannot overflow a sum. With a limit of 100 and
    // 70 held, 30 is accepted and 31 is refused.
    if (m_limits.maxHeldBodyBytes > 0 && bytes > m_limits.maxHeldBodyBytes - m_held.bytes)
        return false;
    m_held.bytes += bytes;
    m_holding += bytes;
    return true;
}

void HttpConnection::releaseBody()
{
    // May be called any number of times for one request: after the first call the share is 0, so a
    // reply followed by a close does not return it twice.
    if (m_holding == 0)
        return;
    m_held.bytes -= m_holding;
    m_holding = 0;
}

// The time allowed for a body grows with the bytes received, which demands a minimum average rate.
// With an idle timeout of 30000 ms and 1000 bytes a second, 10000 bytes allow 40000 ms; after
// 25000 ms, 15000 are left. The wait is also capped at the idle timeout, so a fast start does not
// buy a long silence.
void HttpConnection::armBodyTimer()
{
    const qint64 allowed =
        m_limits.idleTimeoutMs + m_request.body.size() * 1000 / std::max<qint64>(1, m_limits.minBodyBytesPerSecond);
    const qint64 left = allowed - m_bodyClock.elapsed();
    m_idleTimer->start(static_cast<int>(std::clamp<qint64>(left, 0, m_limits.idleTimeoutMs)));
}

// Takes one line off the input without its line ending. False means either that the line is still
// incomplete or that it was too long and has been refused; in both cases process() stops, and the
// state tells them apart.
bool HttpConnection::takeLine(QByteArray &line, int maxLength)
{
    const qsizetype end = m_in.indexOf('\n');
    if (end < 0) {
        if (m_in.size() > maxLength)
            refuse(400, QStringLiteral("A line of the request is too long."));
        return false;
    }
    if (end > maxLength) {
        refuse(400, QStringLiteral("A line of the request is too long."));
        return false;
    }
    line = m_in.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    m_in.remove(0, end + 1);
    return true;
}

bool HttpConnection::parseHead()
{
    // Empty lines before a request are tolerated, as after a body some clients send one.
    while (m_in.startsWith("\r\n") || m_in.startsWith('\n'))
        m_in.remove(0, m_in.startsWith('\n') ? 1 : 2);

    // The head ends at an empty line, with or without carriage returns. In "GET /
    // HTTP/1.1\r\n\r\n" the first newline is at 15, so end is 16, endLength is 2, and 18 bytes are
    // removed in all.
    qsizetype end = -1;
    int endLength = 0;
    for (qsizetype at = m_in.indexOf('\n'); at >= 0; at = m_in.indexOf('\n', at + 1)) {
        if (at + 1 < m_in.size() && m_in.at(at + 1) == '\n') {
            end = at + 1;
            endLength = 1;
            break;
        }
        if (at + 2 < m_in.size() && m_in.at(at + 1) == '\r' && m_in.at(at + 2) == '\n') {
            end = at + 1;
            endLength = 2;
            break;
        }
        if (at > m_limits.maxHeadBytes)
            break;
    }
    // An unfinished head is refused as soon as the buffer exceeds the limit, without waiting for
    // an ending. Below that, returning false waits for more bytes, and the next call searches
    // again from the start.
    if (end < 0 || end > m_limits.maxHeadBytes) {
        if (m_in.size() > m_limits.maxHeadBytes)
            refuse(431, QStringLiteral("The request head is too large."));
        return false;
    }
    const QByteArray head = m_in.left(end);
    m_in.remove(0, end + endLength);

    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // The head keeps the newline of its last line, so the split leaves an empty entry at the end.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) {
        refuse(400, QStringLiteral("The request line is missing."));
        return false;
    }

    // Exactly two single spaces are required: a doubled space produces an empty fourth part and is
    // refused.
    const QList<QByteArray> parts = lines.first().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || parts[0].size() > 32 || parts[1].isEmpty() ||
        hasControlChars(parts[1])) {
        refuse(400, QStringLiteral("The request line is malformed."));
        return false;
    }
    HttpRequest request;
    request.method = parts[0];
    request.target = parts[1];
    request.version = parts[2];
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") {
        refuse(400, QStringLiteral("Only HTTP/1.0 and HTTP/1.1 are spoken here."));
        return false;
    }
    if (request.target.startsWith('/')) {
        // Split by hand at the first question mark, so "/a?b=1?c" has the path "/a" and the query
        // "b=1?c".
        const qsizetype q = request.target.indexOf('?');
        request.url.setPath(QString::fromLatin1(q < 0 ? request.target : request.target.left(q)), QUrl::TolerantMode);
        if (q >= 0)
            request.url.setQuery(QString::fromLatin1(request.target.mid(q + 1)), QUrl::TolerantMode);
    } else if (request.target.startsWith("http://")) {
        request.url = QUrl::fromEncoded(request.target, QUrl::TolerantMode);
    } else {
        request.url.setPath(QString::fromLatin1(request.target), QUrl::TolerantMode);
    }
    if (!request.url.isValid()) {
        refuse(400, QStringLiteral("The request target is malformed."));
        return false;
    }

    if (lines.size() - 1 > m_limits.maxHeaderCount) {
        refuse(431, QStringLiteral("The request has too many header fields."));
        return false;
    }
    std::optional<qint64> length;
    bool hasTransferEncoding = false;
    // HTTP/1.0 closes after a reply unless the client asks for keep-alive; HTTP/1.1 stays open
    // unless it asks to close. The Connection header below can change this default.
    bool close = request.version == "HTTP/1.0";
    bool expectContinue = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or starting with one, leaves the name empty and fails the token
        // test. So does a space before the colon, or a continuation line that starts with a blank.
        const QByteArray name = colon > 0 ? line.left(colon) : QByteArray();
        const QByteArray value = colon > 0 ? line.mid(colon + 1).trimmed() : QByteArray();
        if (!isToken(name) || !isFieldValue(value)) {
            refuse(400, QStringLiteral("A header field is malformed."));
            return false;
        }
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            // Repeated lengths are accepted when they agree, within one header or across several:
            // "5, 5" means 5, while "5, 6" is refused. An empty value is refused too.
            for (const QByteArray &item : value.split(',')) {
                const auto parsed = parseLength(item.trimmed());
                if (!parsed || (length && *length != *parsed)) {
                    refuse(400, QStringLiteral("The Content-Length header is not valid."));
                    return false;
                }
                length = parsed;
            }
        } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            if (hasTransferEncoding || value.toLower() != "chunked" || request.version != "HTTP/1.1") {
                refuse(400, QStringLiteral("Only the chunked transfer coding is understood."));
                return false;
            }
            hasTransferEncoding = true;
        } else if (name.compare("connection", Qt::CaseInsensitive) == 0) {
            for (const QByteArray &item : value.split(',')) {
                const QByteArray token = item.trimmed().toLower();
                if (token == "close")
                    close = true;
                else if (token == "keep-alive" && request.version == "HTTP/1.0")
                    close = false;
            }
        } else if (name.compare("expect", Qt::CaseInsensitive) == 0) {
            expectContinue = value.toLower() == "100-continue";
        }
    }
    // With both present there would be two answers to where the body ends and the next request
    // begins.
    if (hasTransferEncoding && length) {
        refuse(400, QStringLiteral("A request may not carry both Content-Length and Transfer-Encoding."));
        return false;
    }
    request.declaredLength = length.value_or(0);
    request.chunked = hasTransferEncoding;
    m_closeAfterReply = close;

    // The service sets the limit per request, so it is asked once the head is complete and before
    // any body is taken. readChunked() uses the stored value later, since a chunked body declares
    // no total.
    m_bodyLimit = m_service.bodyLimit(request);
    if (!request.chunked && request.declaredLength > m_bodyLimit) {
        // Stored before refusing because writeReply() looks at the method in m_request: a HEAD
        // request must get its error without a body.
        m_request = std::move(request);
        refuse(413, tooLargeMessage(m_bodyLimit));
        return false;
    }
    // The whole declared length is reserved before the first byte is taken, so a body that has
    // been started cannot run out of budget halfway.
    if (!request.chunked && request.declaredLength > 0 && !holdBody(request.declaredLength)) {
        m_request = std::move(request);
        refuse(413, kTooManyHeld);
        return false;
    }
    m_request = std::move(request);
    const bool hasBody = m_request.chunked || m_request.declaredLength > 0;
    // Sent after the size checks, so a client that waits for this go-ahead does not send a body
    // that would be refused.
    if (hasBody && expectContinue && m_request.version == "HTTP/1.1")
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    if (hasBody) {
        m_bodyClock.start();
        armBodyTimer();
    }
    if (m_request.chunked) {
        m_state = State::ChunkSize;
    } else if (m_request.declaredLength > 0) {
        // Memory is set aside for at most 256 KiB ahead of time. A large declared length therefore
        // costs memory only as its bytes really arrive.
        m_request.body.reserve(static_cast<qsizetype>(std::min<qint64>(m_request.declaredLength, kSocketReadBuffer)));
        m_state = State::Body;
    } else {
        startServing();
    }
    return true;
}

bool HttpConnection::readBody()
{
    // Takes no more than the body still needs. With 100 bytes declared, 60 present and 50
    // buffered, 40 are taken and 10 stay in m_in as the start of the next request.
    const qint64 need = m_request.declaredLength - m_request.body.size();
    const qint64 take = std::min<qint64>(need, m_in.size());
    if (take > 0) {
        m_request.body.append(m_in.constData(), static_cast<qsizetype>(take));
        m_in.remove(0, static_cast<qsizetype>(take));
        armBodyTimer();
    }
    if (m_request.body.size() == m_request.declaredLength) {
        startServing();
        return true;
    }
    return take > 0;
}

// Runs one step of the chunked coding: size line, data, line ending, and again until a chunk of
// size 0 leads to the trailers. Unlike a sized body, the budget is reserved chunk by chunk, as the
// total is not known beforehand.
bool HttpConnection::readChunked()
{
    QByteArray line;
    switch (m_state) {
    case State::ChunkSize: {
        if (!takeLine(line, kMaxChunkLine))
            return false;
        // Anything after a semicolon is a chunk extension and is ignored: "1A;x=y" announces 26
        // bytes.
        const qsizetype semicolon = line.indexOf(';');
        const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
        bool ok = false;
        // Fifteen hex digits stay below 2 to the power of 60, so adding the size to the body's
        // length cannot overflow. Longer texts leave ok false and are refused. The digit test also
        // rejects forms the conversion would accept, such as "0x10" or "+5".
        const qint64 size = digits.size() <= 15 ? digits.toLongLong(&ok, 16) : 0;
        if (!ok || size < 0 || !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
            refuse(400, QStringLiteral("A chunk size is malformed."));
            return false;
        }
        if (size == 0) {
            m_trailerBytes = 0;
            m_state = State::Trailers;
            return true;
        }
        if (m_request.body.size() + size > m_bodyLimit) {
            refuse(413, tooLargeMessage(m_bodyLimit));
            return false;
        }
        if (!holdBody(size)) {
            refuse(413, kTooManyHeld);
            return false;
        }
        m_chunkLeft = size;
        m_state = State::ChunkData;
        armBodyTimer();
        return true;
    }
    case State::ChunkData: {
        const qint64 take = std::min<qint64>(m_chunkLeft, m_in.size());
        if (take > 0) {
            m_request.body.append(m_in.constData(), static_cast<qsizetype>(take));
            m_in.remove(0, static_cast<qsizetype>(take));
            m_chunkLeft -= take;
            armBodyTimer();
        }
        if (m_chunkLeft == 0) {
            m_state = State::ChunkEnd;
            return true;
        }
        return take > 0;
    }
    case State::ChunkEnd:
        // Just a line ending may stand here, so two bytes are enough; anything longer means the
        // data did not match its announced size.
        if (!takeLine(line, 2))
            return false;
        if (!line.isEmpty()) {
            refuse(400, QStringLiteral("A chunk does not end where its size says."));
            return false;
        }
        m_state = State::ChunkSize;
        return true;
    case State::Trailers:
        if (!takeLine(line, m_limits.maxHeadBytes))
            return false;
        // Trailer lines are counted against the head's size limit and then dropped, without being
        // added to the request's headers. The 2 stands for the line ending, so empty content still
        // counts.
        m_trailerBytes += static_cast<int>(line.size()) + 2;
        if (m_trailerBytes > m_limits.maxHeadBytes) {
            refuse(431, QStringLiteral("The request trailer is too large."));
            return false;
        }
        if (line.isEmpty())
            startServing();
        return true;
    default:
        return false;
    }
}

// Hands the finished request to the service. The idle timer stops, since the time spent on an
// answer is not the client's, and the budget for the body stays reserved until writeReply().
void HttpConnection::startServing()
{
    m_state = State::Serving;
    m_idleTimer->stop();
    HttpRequest request = std::move(m_request);
    request.peer = m_socket->peerAddress().toString();
    m_request = HttpRequest();
    m_request.method = request.method; // kept for the reply: HEAD answers carry no body
    m_request.version = request.version;
    // The reply may come at once or much later. The guarded pointer and the state test drop it if
    // the connection has been deleted or closed by then.
    QPointer<HttpConnection> self(this);
    m_service.serve(std::move(request), [self](HttpReply reply) {
        if (self && self->m_state == State::Serving)
            self->writeReply(reply);
    });
}

void HttpConnection::writeReply(const HttpReply &reply)
{
    // The request has been answered: its body is no longer held.
    releaseBody();
    QByteArray out;
    out.reserve(reply.body.size() + 256);
    out += "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + oneLine(reply.contentType) + "\r\n";
    // The length describes the full body even for HEAD, where the body itself is left out below.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    // Headers whose name is not a valid token are skipped, as they could not be written as a
    // well-formed line.
    for (const auto &h : reply.headers)
        if (isToken(h.first))
            out += h.first + ": " + oneLine(h.second) + "\r\n";
    // Only departures from the version's default need stating: an HTTP/1.0 client expects a close
    // and must be told that the connection stays open.
    if (m_closeAfterReply)
        out += "Connection: close\r\n";
    else if (m_request.version == "HTTP/1.0")
        out += "Connection: keep-alive\r\n";
    out += "\r\n";
    if (m_request.method != "HEAD")
        out += reply.body;
    m_socket->write(out);
    m_lastActivity.restart();

    if (m_closeAfterReply) {
        beginLinger();
        return;
    }
    m_request = HttpRequest();
    m_state = State::Head;
    // The duration is passed explicitly because armBodyTimer() may have left a shorter interval in
    // the timer, which a plain start() would reuse.
    m_idleTimer->start(m_limits.idleTimeoutMs);
    // Pipelined requests already received are not announced again by the socket.
    if (!m_processing)
        QTimer::singleShot(0, this, &HttpConnection::process);
}

// Answers with an error and gives up the connection. After a malformed or oversized request the
// start of the next one cannot be found reliably, so closing is forced whatever the client asked
// for. Parsing steps must return false after calling this.
void HttpConnection::refuse(int status, const QString &message)
{
    m_closeAfterReply = true;
    m_state = State::Serving;
    m_idleTimer->stop();
    writeReply(HttpReply::jsonError(status, message));
}

// After the last reply the sending side is shut so the client reads the reply to its end;
// whatever the client still sends is dropped until it closes or the linger time ends.
void HttpConnection::beginLinger()
{
    m_state = State::Lingering;
    m_in.clear();
    m_request = HttpRequest();
    // Whatever flush() cannot send now is finished by the bytesWritten handler, which then does
    // the shutdown instead of the lines below.
    m_socket->flush();
    if (m_socket->bytesToWrite() == 0)
        ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
    // Closing a socket with unread input can make TCP reset the connection and lose the reply on
    // its way, so input is discarded here and in onReadyRead().
    m_socket->skip(m_socket->bytesAvailable());
    m_idleTimer->start(m_limits.lingerMs);
}

// One timer serves several states: it bounds the wait for a request, the arrival of a body and the
// lingering after a reply, and the state decides what its end means.
void HttpConnection::onIdleTimeout()
{
    // A client still reading a long reply is not idle.
    if (m_state != State::Lingering && m_socket->bytesToWrite() > 0 && m_lastSent.isValid() &&
        m_lastSent.elapsed() < m_limits.idleTimeoutMs) {
        // Waits for the rest of the period since the last progress in sending: with a timeout of
        // 30000 ms and bytes sent 12000 ms ago, 18000 remain.
        m_idleTimer->start(static_cast<int>(m_limits.idleTimeoutMs - m_lastSent.elapsed()));
        return;
    }
    switch (m_state) {
    case State::Serving:
    case State::Closed:
        return;
    case State::Lingering:
        closeNow();
        return;
    case State::Head:
        // Nothing of a request has arrived, so there is nothing to answer and the connection ends
        // without a 408. The lingering state makes a second timeout force the close if the client
        // does not complete it.
        if (m_in.isEmpty() && m_socket->bytesAvailable() == 0) {
            m_state = State::Lingering;
            m_socket->disconnectFromHost();
            m_idleTimer->start(m_limits.lingerMs);
            return;
        }
        [[fallthrough]];
    default:
        refuse(408, QStringLiteral("The request took too long to arrive."));
    }
}
