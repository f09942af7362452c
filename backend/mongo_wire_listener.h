#pragma once

// A small MongoDB server of our own for the app's local status store: the wire protocol
// (OP_MSG, and the legacy OP_QUERY hello that drivers send first), hello, ping, buildInfo,
// update with upsert and "$set", and find with equality filters. Documents are kept as
// canonical extended JSON in the service's SQLite file, table mongo_documents.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

class Database;
class QTcpServer;
class QTcpSocket;

class MongoWireListener : public QObject {
    Q_OBJECT
public:
    // The sizes the listener announces and holds to.
    static constexpr int kMaxMessageBytes = 48000000;
    static constexpr int kMaxDocumentBytes = 16 * 1024 * 1024;
    static constexpr int kMaxConnections = 64;

    explicit MongoWireListener(Database &db, QObject *parent = nullptr);
    ~MongoWireListener() override;

    // Creates the table when missing and listens. Returns the port, 0 on failure (see
    // errorString()). Port 0 picks a free one.
    quint16 listen(const QHostAddress &address, quint16 port);
    void close();
    QString errorString() const { return m_error; }

    // One whole message, header included, from the connection with that id: the reply to
    // send, an empty array when none is due, nothing when the connection must be closed.
    std::optional<QByteArray> handleMessage(const QByteArray &message, int connectionId);

    // A command as canonical extended JSON, its name the first key of the document as sent;
    // the reply the same way. Sequences of an OP_MSG are already arrays in the command.
    QJsonObject runCommand(const QString &name, const QJsonObject &command, int connectionId);

private:
    struct Peer {
        QByteArray buffer;
        int id = 0;
    };

    void accept();
    void readFrom(QTcpSocket *socket);
    QJsonObject hello(const QString &name, int connectionId) const;
    QJsonObject update(const QJsonObject &command);
    QJsonObject find(const QJsonObject &command);

    Database &m_db;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, Peer> m_peers;
    QString m_error;
    qint32 m_nextRequestId = 1;
    int m_nextConnectionId = 1;
};
