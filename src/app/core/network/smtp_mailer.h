#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <stdexcept>

// The submission server the error reports go through. The connection is
// always upgraded to TLS before login, with the server's certificate and
// host name checked; there is no unencrypted fallback.
struct SmtpServerSettings {
    static constexpr int kDefaultPort = 587;
    static constexpr std::chrono::milliseconds kDefaultTimeout{60000};

    QString host;
    int port = kDefaultPort;
    // Certificates of the authorities to trust; empty: the system's own.
    QString caFile;
    // Bound on the whole exchange, connecting included.
    std::chrono::milliseconds timeout = kDefaultTimeout;

    // BRIVANA_SMTP_HOST (default smtp.gmail.com), BRIVANA_SMTP_PORT (587),
    // BRIVANA_SMTP_CA_FILE (the system's authorities).
    static SmtpServerSettings fromEnvironment();
};

// One plain-text message with files attached, each under its own file name.
struct MailMessage {
    QString fromName;
    QString fromAddress;
    QString to;
    QString subject;
    QString body;
    QStringList attachments; // full paths, in order
};

struct SmtpProblem {
    QString code;
    QString message;
};

// The server did not take the message; each problem names a code and what it means.
class SmtpDeliveryError : public std::runtime_error {
public:
    explicit SmtpDeliveryError(QList<SmtpProblem> problems);
    const QList<SmtpProblem> &problems() const { return m_problems; }

private:
    QList<SmtpProblem> m_problems;
};

class SmtpMailer {
public:
    // Logs in as user and sends the message; the transfer runs off the UI
    // thread and the result comes back on it. Returns the server's report of
    // the accepted message. Throws SmtpDeliveryError when the server refused
    // it or could not be reached securely (logged as "Message not sent." and
    // one "Problem: " line each), std::invalid_argument for a message that
    // cannot be sent as given. The password reaches no log line.
    static QCoro::Task<QString> send(SmtpServerSettings server, QString user, QString password, MailMessage message);
};
