/*
 * Sends one mail through libcurl's SMTP client without blocking the calling thread.
 * SmtpMailer::send checks and encodes all input into a Job on the caller's side, startTransfer
 * runs it on the global thread pool, and the coroutine waits on the future for the Outcome. The
 * blocking transfer records the exchange in a Transcript through a trace callback. Back in send,
 * login data is cut from the server's words before they are logged, returned or thrown as
 * SmtpDeliveryError.
 */
#include "core/network/smtp_mailer.h"

#include "core/logging/logger.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QMimeDatabase>
#include <QPromise>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {

const QString kDefaultHost = QStringLiteral("smtp.gmail.com");

// The path is in the file system's encoding, for libcurl to open; the name has passed headerText
// and is what the recipient sees.
struct Attachment {
    QByteArray path;
    QByteArray name;
    QByteArray type;
};

// Everything the transfer needs, copied so the worker thread shares nothing.
struct Job {
    QByteArray url;
    QByteArray user;
    QByteArray password;
    QByteArray caFile;
    QByteArray mailFrom;
    QByteArray recipient;
    QList<QByteArray> headers;
    QByteArray body;
    QList<Attachment> attachments;
    long timeoutMs = 0;
};

// Either accepted with a report, or not accepted with at least one problem. The transcript stays
// empty when the transfer could not start or ended in an exception.
struct Outcome {
    bool accepted = false;
    QString report;
    QList<SmtpProblem> problems;
    QStringList transcript;
};

// libcurl's trace of the exchange, less anything of the login: a client line
// is kept only when it is a command that carries no credentials, so neither
// "AUTH ..." nor the bare Base64 answers that follow it get through.
struct Transcript {
    QStringList lines;
    QString lastReply;
    // Set with the first withheld line, so a login of several lines leaves a single note.
    bool withheld = false;
};

bool isCommandWithoutCredentials(const QString &line)
{
    static const QStringList safe{QStringLiteral("EHLO"), QStringLiteral("HELO"), QStringLiteral("STARTTLS"),
                                  QStringLiteral("MAIL"), QStringLiteral("RCPT"), QStringLiteral("DATA"),
                                  QStringLiteral("QUIT"), QStringLiteral("RSET"), QStringLiteral("NOOP")};
    // The first word decides: "MAIL FROM:<a@b>" gives MAIL and is kept, "AUTH PLAIN ..." gives
    // AUTH and is not.
    const QString verb = line.section(QLatin1Char(' '), 0, 0).toUpper();
    return safe.contains(verb);
}

// Called by libcurl during the transfer and its cleanup. The data has no terminating zero, so its
// length comes from size alone, and one call may bring several lines.
int onTrace(CURL *, curl_infotype type, char *data, size_t size, void *userp)
{
    // Message content and raw TLS bytes arrive under other types, so neither gets into the
    // transcript.
    if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return 0;
    auto *transcript = static_cast<Transcript *>(userp);
    const QString text = QString::fromUtf8(data, qsizetype(size));
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (type == CURLINFO_TEXT) {
            transcript->lines << QStringLiteral("* ") + line;
        } else if (type == CURLINFO_HEADER_IN) {
            transcript->lines << QStringLiteral("< ") + line;
            // Overwritten by each reply line, so after the mail is handed over it holds the
            // server's final answer.
            transcript->lastReply = line;
        } else if (isCommandWithoutCredentials(line)) {
            transcript->lines << QStringLiteral("> ") + line;
        } else if (!transcript->withheld) {
            transcript->lines << QStringLiteral("> (login exchange withheld)");
            transcript->withheld = true;
        }
    }
    return 0;
}

// A server may echo what it could not take: the password and its Base64
// forms are cut from every line that leaves the transfer.
QString scrubbed(QString text, const QList<QByteArray> &secrets)
{
    for (const QByteArray &secret : secrets)
        text.replace(QString::fromUtf8(secret), QStringLiteral("***"));
    return text;
}

// The forms a login can take on the wire. The PLAIN mechanism sends NUL user NUL password as
// Base64, optionally with an identity in front: user "ab" and password "xyz" give "\0ab\0xyz" and
// "ab\0ab\0xyz" before encoding.
QList<QByteArray> secretFormsOf(const QByteArray &user, const QByteArray &password)
{
    // Too short to cut without garbling the rest of the line.
    if (password.size() < 3)
        return {};
    QByteArray plain;
    plain.append('\0').append(user).append('\0').append(password);
    QByteArray plainWithAuthzid = user;
    plainWithAuthzid.append(plain);
    // The bare password goes last: cut earlier, it could break up a Base64 form that happens to
    // contain it, and the rest of that form would no longer match.
    return {plain.toBase64(), plainWithAuthzid.toBase64(), password.toBase64(), password};
}

// Runs on a worker thread: blocks until the server answered, refused, or the time-out ran out.
Outcome transfer(const Job &job)
{
    Outcome outcome;
    Transcript transcript;
    CURL *curl = curl_easy_init();
    if (!curl) {
        outcome.problems << SmtpProblem{QString::number(int(CURLE_FAILED_INIT)), QStringLiteral("Cannot start the transfer")};
        return outcome;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    // libcurl copies string options but keeps only pointers to the lists and the MIME tree, so
    // these must live until curl_easy_perform has returned.
    curl_slist *recipients = curl_slist_append(nullptr, job.recipient.constData());
    curl_slist *headers = nullptr;
    for (const QByteArray &header : job.headers)
        headers = curl_slist_append(headers, header.constData());

    curl_mime *mime = curl_mime_init(curl);
    curl_mimepart *text = curl_mime_addpart(mime);
    CURLcode setup = CURLE_OK;
    // Keeps the first failure. Later options are still set, but curl_easy_perform is then skipped
    // and the failure is reported like one of the transfer.
    const auto check = [&setup](CURLcode result) {
        if (setup == CURLE_OK)
            setup = result;
    };
    check(curl_mime_data(text, job.body.constData(), size_t(job.body.size())));
    check(curl_mime_type(text, "text/plain; charset=utf-8"));
    check(curl_mime_encoder(text, "quoted-printable"));
    for (const Attachment &attachment : job.attachments) {
        curl_mimepart *part = curl_mime_addpart(mime);
        // Only the path is stored here; the content is read during the transfer, so the file must
        // still be there then.
        check(curl_mime_filedata(part, attachment.path.constData()));
        // Must follow curl_mime_filedata, which sets the part's name to the base name of the path.
        check(curl_mime_filename(part, attachment.name.constData()));
        check(curl_mime_type(part, attachment.type.constData()));
        check(curl_mime_encoder(part, "base64"));
    }

    check(curl_easy_setopt(curl, CURLOPT_URL, job.url.constData()));
    check(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp"));
    // TLS before anything else is said, or no mail at all.
    check(curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL)));
    check(curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2)));
    check(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L));
    check(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L));
    // Without a file of its own, libcurl keeps its default certificate store.
    if (!job.caFile.isEmpty())
        check(curl_easy_setopt(curl, CURLOPT_CAINFO, job.caFile.constData()));
    check(curl_easy_setopt(curl, CURLOPT_USERNAME, job.user.constData()));
    check(curl_easy_setopt(curl, CURLOPT_PASSWORD, job.password.constData()));
    check(curl_easy_setopt(curl, CURLOPT_MAIL_FROM, job.mailFrom.constData()));
    check(curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients));
    // With a MIME body libcurl takes the mail's own headers from this option, for SMTP too.
    check(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers));
    check(curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime));
    check(curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, job.timeoutMs));
    // Otherwise libcurl's own default limit for connecting would apply beside the caller's
    // time-out.
    check(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, job.timeoutMs));
    // Signals cannot reach a worker thread's resolver safely.
    check(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
    check(curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText));
    check(curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, onTrace));
    check(curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transcript));
    // libcurl calls the trace function only while verbose is on.
    check(curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L));

    const CURLcode result = setup != CURLE_OK ? setup : curl_easy_perform(curl);
    long responseCode = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &responseCode);
    // Taken before the cleanup, whose QUIT brings one more reply that would replace the answer to
    // the message.
    const QString lastReply = transcript.lastReply;
    // Cleaning up says QUIT, still traced into the transcript.
    curl_mime_free(mime);
    curl_slist_free_all(recipients);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    outcome.transcript = transcript.lines;
    if (result == CURLE_OK) {
        outcome.accepted = true;
        outcome.report = lastReply;
        return outcome;
    }
    // The buffer starts zeroed, so an empty first character means libcurl left no detail and the
    // general text for the code serves.
    const QString detail = errorText[0] ? QString::fromUtf8(errorText).trimmed()
                                        : QString::fromUtf8(curl_easy_strerror(result));
    outcome.problems << SmtpProblem{QString::number(int(result)), detail};
    // A refusal by the server adds a second problem in its own words: reply "550 No such user"
    // with code 550 becomes code "550", message "No such user". Without any reply the code is 0
    // and nothing is added.
    if (responseCode >= 400) {
        QString said = lastReply;
        if (said.startsWith(QString::number(responseCode)))
            said = said.mid(3).trimmed();
        outcome.problems << SmtpProblem{QString::number(responseCode), said};
    }
    return outcome;
}

void initialiseCurlOnce()
{
    // Concurrent first sends wait here until the one global initialisation is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QFuture<Outcome> startTransfer(Job job)
{
    initialiseCurlOnce();
    // A QPromise can only be moved; holding it by shared pointer keeps the lambda copyable, as a
    // std::function requires.
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, job = std::move(job)]() mutable {
        Outcome outcome;
        try {
            outcome = transfer(job);
        } catch (const std::exception &error) {
            // Nothing may escape a pool thread; the caller learns it as a problem.
            outcome.problems << SmtpProblem{QStringLiteral("internal"), QString::fromUtf8(error.what())};
        }
        job.password.fill('\0');
        // The result goes in before finish(), which lets the waiting coroutine go on.
        promise->addResult(outcome);
        promise->finish();
    });
    return future;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// A header value as it may go on the wire: line breaks are refused (they would
// start new headers), text beyond ASCII is sent as an encoded word.
QByteArray headerText(const QString &text)
{
    if (hasLineBreak(text))
        throw std::invalid_argument("A mail header may not contain a line break");
    // "Offer" goes out unchanged, while "é" becomes "=?UTF-8?B?w6k=?=".
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 128; });
    if (ascii)
        return text.toLatin1();
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// Trims, then refuses angle brackets because send adds its own: " a@b " gives "a@b", "Ann <a@b>"
// throws. The argument what only names the address in the error.
QByteArray address(const QString &text, const char *what)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || hasLineBreak(trimmed) || trimmed.contains(QLatin1Char('<'))
        || trimmed.contains(QLatin1Char('>')) || !trimmed.contains(QLatin1Char('@')))
        throw std::invalid_argument(std::string("Not a usable ") + what + " address");
    return trimmed.toUtf8();
}

// An encoded word stays bare, since mail readers do not decode it inside quotes. Plain text is
// quoted, so commas or dots in a name cannot upset the header.
QByteArray displayName(const QString &name)
{
    const QByteArray encoded = headerText(name);
    if (encoded.startsWith("=?"))
        return encoded;
    QByteArray quoted = encoded;
    // Backslashes first; the other way round, those added before quotes would be doubled.
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

QString smtpUrl(const SmtpServerSettings &server)
{
    QUrl url;
    url.setScheme(QStringLiteral("smtp"));
    url.setHost(server.host.trimmed());
    url.setPort(server.port);
    if (!url.isValid() || url.host().isEmpty())
        throw std::invalid_argument("Not a usable mail server");
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

SmtpServerSettings SmtpServerSettings::fromEnvironment()
{
    SmtpServerSettings settings;
    // The fallback given here covers only an unset variable; one set to blanks is caught by the
    // next check.
    settings.host = qEnvironmentVariable("BRIVANA_SMTP_HOST", kDefaultHost).trimmed();
    if (settings.host.isEmpty())
        settings.host = kDefaultHost;
    bool ok = false;
    const int port = qEnvironmentVariable("BRIVANA_SMTP_PORT").trimmed().toInt(&ok);
    // Unset, "abc", "0" or "70000" all leave the port the settings were constructed with.
    if (ok && port > 0 && port < 65536)
        settings.port = port;
    settings.caFile = qEnvironmentVariable("BRIVANA_SMTP_CA_FILE").trimmed();
    return settings;
}

namespace {
std::string describe(const QList<SmtpProblem> &problems)
{
    QStringList parts;
    for (const SmtpProblem &problem : problems)
        parts << problem.code + QStringLiteral(": ") + problem.message;
    return (QStringLiteral("Message not sent: ") + parts.join(QStringLiteral("; "))).toStdString();
}
} // namespace

// The base class is initialised before the member, so describe reads the list before it is moved
// away.
SmtpDeliveryError::SmtpDeliveryError(QList<SmtpProblem> problems)
    : std::runtime_error(describe(problems)), m_problems(std::move(problems))
{
}

// Parameters are taken by value because the coroutine outlives the call expression. Unusable input
// throws std::invalid_argument before anything is sent, and the caller meets it when awaiting the
// task.
QCoro::Task<QString> SmtpMailer::send(SmtpServerSettings server, QString user, QString password, MailMessage message)
{
    if (user.trimmed().isEmpty() || password.isEmpty())
        throw std::invalid_argument("No mail account: the sender or its password is empty");
    Job job;
    job.url = smtpUrl(server).toUtf8();
    job.user = user.trimmed().toUtf8();
    job.password = password.toUtf8();
    job.caFile = QFile::encodeName(server.caFile);
    // At least 1 ms, because libcurl reads 0 as no limit at all.
    job.timeoutMs = long(std::max<qint64>(1, server.timeout.count()));
    const QByteArray from = address(message.fromAddress, "sender");
    const QByteArray to = address(message.to, "recipient");
    job.mailFrom = '<' + from + '>';
    job.recipient = '<' + to + '>';
    job.headers << "From: " + displayName(message.fromName) + " <" + from + '>' << "To: <" + to + '>'
                << "Subject: " + headerText(message.subject)
                << "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1();
    job.body = message.body.toUtf8();

    const QMimeDatabase types;
    for (const QString &path : message.attachments) {
        const QFileInfo file(path);
        if (!file.isFile() || !file.isReadable())
            throw std::invalid_argument(("Cannot read the attachment " + path).toStdString());
        // Judged by the file name alone, so no content is read on the calling thread.
        const QMimeType type = types.mimeTypeForFile(file, QMimeDatabase::MatchExtension);
        const QString typeName = type.isValid() && !type.isDefault() ? type.name()
                                                                      : QStringLiteral("application/octet-stream");
        job.attachments << Attachment{QFile::encodeName(file.absoluteFilePath()), headerText(file.fileName()),
                                      typeName.toLatin1()};
        Logger::writeLog(QStringLiteral("Added attachment: ") + path);
    }
    // Must come before the job is moved into the transfer, which takes user and password with it.
    const QList<QByteArray> secrets = secretFormsOf(job.user, job.password);
    const int attachmentCount = int(message.attachments.size());

    const QFuture<Outcome> running = startTransfer(std::move(job));
    const Outcome outcome = co_await running;

    if (outcome.accepted) {
        const QString report = scrubbed(outcome.report, secrets);
        Logger::writeLog(QStringLiteral("Message sent with ") + QString::number(attachmentCount)
                         + QStringLiteral(" attachments: ") + report);
        co_return report;
    }
    QList<SmtpProblem> problems;
    for (const SmtpProblem &problem : outcome.problems)
        problems << SmtpProblem{problem.code, scrubbed(problem.message, secrets)};
    Logger::writeLog(QStringLiteral("Message not sent."));
    for (const SmtpProblem &problem : problems)
        Logger::writeLog(QStringLiteral("Problem: ") + problem.code + QStringLiteral(": ") + problem.message);
    // The exchange is logged only for a failed mail, each line scrubbed first.
    for (const QString &line : outcome.transcript)
        Logger::writeLog(QStringLiteral("SMTP ") + scrubbed(line, secrets));
    throw SmtpDeliveryError(problems);
}
