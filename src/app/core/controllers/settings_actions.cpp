/*
 * Downloads an installer to disk and lets it replace the target only after a chain of checks; it
 * also holds the time bounds of the settings actions and composes the error-report text. The
 * reply's readyRead signal drives takeChunk, which feeds each chunk to a QSaveFile and a SHA-256
 * hash together. A shared Transfer carries the first failure from the signal handlers to the
 * coroutine, which throws it as UpdateFailure once the reply has finished. Committing the file is
 * the last step, so an earlier failure leaves an existing target untouched.
 */
#include "core/controllers/settings_actions.h"

#include "core/network/custom_http_client.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <memory>

#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#endif

namespace {

// One value for the whole process, built on first use. current() returns a copy, so an action
// keeps the bounds it has read.
SettingsActionTimings &timings()
{
    static SettingsActionTimings value;
    return value;
}

// What a download has taken so far; shared by the chunk handler and the coroutine.
struct Transfer {
    // Only names the target. The file is opened by the first chunk of a 200 reply, so a refused
    // request writes nothing to disk.
    explicit Transfer(const QString &target) : file(target) {}
    QSaveFile file;
    QCryptographicHash hash{QCryptographicHash::Sha256};
    qint64 written = 0;
    QString failure; // set when the transfer was stopped on our side
    std::function<void()> onChunk;
};

// The reason is stored before abort(), because aborting finishes the reply and may run handlers at
// once; takeChunk then sees the failure and returns. The first reason wins over later ones.
void stopWith(QNetworkReply *reply, Transfer &transfer, const QString &why)
{
    if (transfer.failure.isEmpty())
        transfer.failure = why;
    reply->abort();
}

// Appends what arrived to the file; a body that is not the installer (a
// status other than 200) is read and dropped.
void takeChunk(QNetworkReply *reply, Transfer &transfer)
{
    if (!transfer.failure.isEmpty())
        return;
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty() || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    if (!transfer.file.isOpen() && !transfer.file.open(QIODevice::WriteOnly)) {
        stopWith(reply, transfer, QStringLiteral("Cannot write the installer: ") + transfer.file.errorString());
        return;
    }
    // A short write counts as a failure, since the file would otherwise miss bytes in the middle.
    if (transfer.file.write(chunk) != chunk.size()) {
        stopWith(reply, transfer, QStringLiteral("Cannot write the installer: ") + transfer.file.errorString());
        return;
    }
    // Hash and count advance only after a complete write, so both describe exactly the bytes in
    // the file.
    transfer.hash.addData(chunk);
    transfer.written += chunk.size();
    if (transfer.onChunk)
        transfer.onChunk();
}

} // namespace

SettingsActionTimings SettingsActionTimings::current()
{
    return timings();
}

void SettingsActionTimings::setForTesting(const SettingsActionTimings &value)
{
    timings() = value;
}

void SettingsActionTimings::resetForTesting()
{
    timings() = SettingsActionTimings{};
}

QString errorReportBody(const QString &userID, const QString &posID, const QString &storeID, const QStringList &folders)
{
    // Folders "ui" and "db" end the text with "ui, db"; an empty list ends it right after the
    // colon.
    return QStringLiteral("UI Error logs are reported by user ") + userID + QStringLiteral(" from pos ") + posID
        + QStringLiteral(" for store ") + storeID + QStringLiteral("\n\n")
        + QStringLiteral("This zip file contains the latest logs from: ") + folders.join(QStringLiteral(", "));
}

QString InstallerDownload::installerPath()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("update_installer.exe"));
}

bool InstallerDownload::isAllowedSource(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return true;
    if (scheme != QStringLiteral("http"))
        return false;
    // Only the stand-in on this machine may serve an installer unencrypted.
    const QString host = url.host();
    return host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

QCoro::Task<qint64> InstallerDownload::fetch(QString url, QString expectedSha256, QString target,
                                             std::function<void()> onChunk)
{
    // Strict mode makes malformed text an invalid address instead of letting QUrl repair it into
    // something the caller did not write.
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    // Separates unusable text from a refused source: an ftp address gets this message, while plain
    // http to a remote host passes here and meets the next check.
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")))
        throw UpdateFailure("Not a download address");
    if (!isAllowedSource(address))
        throw UpdateFailure(("Refusing an unencrypted download from " + address.host()).toStdString());

    // A plain request: the installer's host is not ours, so no session headers.
    QNetworkRequest request(address);
    // With this policy Qt holds each redirect until redirectAllowed() is emitted, so the handler
    // below judges every hop before it is requested.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Limits the time without progress, not the total time; a slow download that keeps receiving
    // bytes goes on.
    request.setTransferTimeout(int(SettingsActionTimings::current().downloadStallTimeout.count()));
#if QT_CONFIG(ssl)
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
#endif
    // Shared ownership keeps the file and hash alive for the signal handlers even if the coroutine
    // frame goes first.
    auto transfer = std::make_shared<Transfer>(target);
    transfer->onChunk = std::move(onChunk);

    QNetworkReply *reply = CustomHttpClient::network()->get(request);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, transfer](const QUrl &next) {
        if (isAllowedSource(next))
            Q_EMIT reply->redirectAllowed();
        else
            stopWith(reply, *transfer, QStringLiteral("Refusing a redirect to ") + next.toDisplayString());
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer] { takeChunk(reply, *transfer); });
    co_await qCoro(reply).waitForFinished();
    // Picks up bytes still buffered when the reply finished; it does nothing if the transfer was
    // stopped.
    takeChunk(reply, *transfer);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const QUrl finalUrl = reply->url();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    bool peerVerified = false;
#if QT_CONFIG(ssl)
    // Qt refuses a peer it cannot verify unless told to ignore it, which we never do.
    peerVerified = !reply->sslConfiguration().peerCertificate().isNull();
#endif
    // Everything needed has been copied out above. Disconnecting drops the handlers and their hold
    // on the transfer, so no late signal can touch the file during the checks.
    reply->disconnect();
    reply->deleteLater();

    // Always throws, so each check below can rely on the earlier ones having passed. The partial
    // file is discarded first.
    const auto fail = [&transfer](const QString &why) {
        transfer->file.cancelWriting();
        throw UpdateFailure(why.toStdString());
    };
    // Our own reason goes first, because abort() also leaves a general cancellation error on the
    // reply.
    if (!transfer->failure.isEmpty())
        fail(transfer->failure);
    // Zero means that no HTTP status arrived at all, for example when the connection could not be
    // made.
    if (status == 0)
        fail(QStringLiteral("Download failed: ") + errorText);
    if (status != 200)
        fail(QString::fromLatin1(kNotDownloaded));
    // Said first when the connection broke off early, as it tells how much came.
    bool lengthKnown = false;
    const qint64 length = announced.toLongLong(&lengthKnown);
    // With 1000 bytes announced and 400 written, the message reads "400 of 1000 bytes". Without a
    // usable length header this check is skipped.
    if (announced.isValid() && lengthKnown && length != transfer->written)
        fail(QStringLiteral("Incomplete download: %1 of %2 bytes").arg(transfer->written).arg(length));
    if (error != QNetworkReply::NoError)
        fail(QStringLiteral("Download broke off: ") + errorText);
    if (!isAllowedSource(finalUrl))
        fail(QStringLiteral("Refusing an unencrypted download from ") + finalUrl.host());
    // Plain http from this machine has no certificate, so only https addresses are held to this.
    if (finalUrl.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0 && !peerVerified)
        fail(QStringLiteral("The server's certificate was not verified"));
    if (transfer->written == 0)
        fail(QStringLiteral("The download was empty"));
    const QString digest = QString::fromLatin1(transfer->hash.result().toHex());
    if (!expectedSha256.isEmpty() && digest.compare(expectedSha256.trimmed(), Qt::CaseInsensitive) != 0)
        fail(QStringLiteral("The installer's SHA-256 does not match the published one"));
    // commit() puts the finished temporary file in the target's place and reports any delayed
    // write error; until then the target is unchanged.
    if (!transfer->file.commit())
        throw UpdateFailure(("Cannot write the installer: " + transfer->file.errorString()).toStdString());
    co_return transfer->written;
}
