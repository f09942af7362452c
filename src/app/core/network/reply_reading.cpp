#include "core/network/reply_reading.h"

#include "core/network/log_masking.h"

#include <QNetworkReply>
#include <QTimer>

namespace {
const char *const kTimedOutProperty = "brivanaTimedOut";
}

QNetworkRequest ReplyReading::makeRequest(const QString &uri, const HeaderMap &headers)
{
    QNetworkRequest request{QUrl(uri)};
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    return request;
}

void ReplyReading::armTimeout(QNetworkReply *reply, std::chrono::milliseconds timeout)
{
    if (timeout.count() <= 0)
        return;
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        if (reply->isFinished())
            return;
        reply->setProperty(kTimedOutProperty, true);
        reply->abort();
    });
    timer->start(timeout);
}

HttpResponse ReplyReading::take(QNetworkReply *reply, std::chrono::milliseconds timeout)
{
    const bool stalled = reply->error() == QNetworkReply::OperationCanceledError && reply->request().transferTimeout() > 0;
    if (reply->property(kTimedOutProperty).toBool() || stalled) {
        const QString url = LogMasking::url(reply->request().url().toString());
        reply->deleteLater();
        throw HttpTransportError(QStringLiteral("no reply within %1 ms from %2").arg(timeout.count()).arg(url).toStdString(),
                                 true);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const QString why = reply->errorString();
        reply->deleteLater();
        throw HttpTransportError(why.toStdString());
    }
    HttpResponse r;
    r.statusCode = status.toInt();
    r.body = reply->readAll();
    r.headers = reply->rawHeaderPairs();
    r.url = reply->request().url();
    reply->deleteLater();
    return r;
}
