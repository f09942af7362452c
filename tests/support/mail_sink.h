#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// One message the sink accepted, as Python's mail parser read it back.
struct ReceivedMail {
    struct Attachment {
        QString filename;
        QString contentType;
        QByteArray data; // decoded
    };
    QString emlPath;
    QString fromName;
    QString fromAddress;
    QString to;
    QString subject;
    QString body;
    QString envelopeFrom;
    QStringList envelopeTo;
    QString authUser; // the account it logged in with
    QList<Attachment> attachments;
};

// Our SMTP sink (scripts/mail_sink.py) on a free loopback port, with its own
// mail folder and a self-signed certificate made at start.
class MailSink {
public:
    struct Options {
        QString user = QStringLiteral("reports@brivana.test");
        QString password = QStringLiteral("sink-pass-7Q");
        bool offerStartTls = true;
        QString certNames = QStringLiteral("localhost,127.0.0.1");
        QStringList excludedAuth; // mechanisms not offered, e.g. "PLAIN"
    };

    MailSink();
    ~MailSink();

    bool start(const Options &options);
    bool start() { return start(Options{}); }
    void stop();

    quint16 port() const { return m_port; }
    // The sink's certificate: the one authority a client must trust.
    QString caFile() const;
    QString mailDir() const;
    // What the sink printed (accepted and refused logins, stored files).
    QByteArray output();
    QList<ReceivedMail> messages() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
    quint16 m_port = 0;
};
