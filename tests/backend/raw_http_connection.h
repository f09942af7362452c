#pragma once

// One TCP connection to the stand-in backend that writes bytes exactly as given and
// reads replies as they come, for tests of connection handling.

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <optional>

struct RawReply {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    bool isJsonObject() const { return QJsonDocument::fromJson(body).isObject(); }
};

class RawHttpConnection {
public:
    bool connectTo(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return m_socket.waitForConnected(10000);
    }

    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    bool waitSent() { return m_socket.bytesToWrite() == 0 || m_socket.waitForBytesWritten(10000); }

    // A complete reply already received, without waiting.
    std::optional<RawReply> takeReply()
    {
        m_buffer += m_socket.readAll();
        const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return std::nullopt;
        const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
        RawReply reply;
        const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
        reply.status = statusLine.value(1).toInt();
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            reply.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            if (reply.headers.last().first.compare("content-length", Qt::CaseInsensitive) == 0)
                length = reply.headers.last().second.toLongLong();
        }
        if (m_buffer.size() < headEnd + 4 + length)
            return std::nullopt;
        reply.body = m_buffer.mid(headEnd + 4, length);
        m_buffer.remove(0, headEnd + 4 + length);
        return reply;
    }

    // Waits for the next reply; nothing when the connection closed or time ran out first.
    std::optional<RawReply> nextReply(int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            if (auto reply = takeReply())
                return reply;
            if (deadline.hasExpired() || m_socket.state() != QAbstractSocket::ConnectedState)
                return takeReply();
            m_socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        }
    }

    // Sends and waits for the reply.
    std::optional<RawReply> exchange(const QByteArray &bytes)
    {
        send(bytes);
        return nextReply();
    }

    // True once the server has closed the connection (what it sent before is kept).
    bool waitForClose(int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (m_socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            m_socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
            m_buffer += m_socket.readAll();
        }
        m_buffer += m_socket.readAll();
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }

    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QByteArray pending() const { return m_buffer; }
    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// A request head as a client writes it; body appended when given.
inline QByteArray rawRequest(const QByteArray &method, const QByteArray &path, const QList<QByteArray> &headers = {},
                             const QByteArray &body = {})
{
    QByteArray out = method + " /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const QByteArray &h : headers)
        out += h + "\r\n";
    if (!body.isEmpty())
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return out + "\r\n" + body;
}
