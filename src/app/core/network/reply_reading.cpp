#include "core/network/reply_reading.h"

#include "core/network/log_masking.h"

#include <QNetworkReply>
#include <QCoroTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {
const char *const kTimedOutProperty = "brivanaTimedOut";

// What a reply brought so far, drained as it arrives and a step at a time: reading a large
// body in one go copies all of it at once and stalls the UI thread.
class BodyBuffer : public QObject {
public:
    explicit BodyBuffer(QNetworkReply *reply) : QObject(reply), m_reply(reply)
    {
        // The next step is a timer, not a posted call: the event loop runs timers only
        // when no posted call waits, so a chain of posted steps would hold back every
        // other timer of the UI (spinners, clocks) until the whole body is read.
        m_next.setSingleShot(true);
        m_next.setInterval(0);
        connect(&m_next, &QTimer::timeout, this, [this] {
            m_scheduled = false;
            readSoon();
        });
    }
    QByteArray data;

    // Reads up to one step straight into the buffer's room; true when more is waiting.
    bool readStep()
    {
        constexpr qint64 kStep = qint64(1) << 20;
        const qint64 available = std::min(m_reply->bytesAvailable(), kStep);
        if (available > 0) {
            const qsizetype at = data.size();
            if (data.capacity() < at + available)
                data.reserve(std::max<qsizetype>(at + available, 2 * data.capacity()));
            data.resize(at + qsizetype(available));
            const qint64 got = m_reply->read(data.data() + at, available);
            data.resize(at + qsizetype(std::max<qint64>(got, 0)));
        }
        return m_reply->bytesAvailable() > 0;
    }

    // A step now, and the rest on later turns of the event loop.
    void readSoon()
    {
        if (m_scheduled || !readStep())
            return;
        m_scheduled = true;
        m_next.start();
    }

private:
    QNetworkReply *m_reply;
    QTimer m_next;
    bool m_scheduled = false;
};

BodyBuffer *bodyBufferOf(QNetworkReply *reply)
{
    for (QObject *child : reply->children())
        if (auto *buffer = dynamic_cast<BodyBuffer *>(child))
            return buffer;
    return nullptr;
}

// A declared length larger than this is not trusted for reserving memory ahead.
constexpr qint64 kMaxReserve = qint64(1) << 30;
} // namespace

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

void ReplyReading::collectBody(QNetworkReply *reply)
{
    auto *buffer = new BodyBuffer(reply);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, buffer, [reply, buffer] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        bool ok = false;
        const qint64 size = length.toLongLong(&ok);
        if (ok && size > buffer->data.size() && size <= kMaxReserve)
            buffer->data.reserve(size);
    });
    QObject::connect(reply, &QIODevice::readyRead, buffer, &BodyBuffer::readSoon);
}

QCoro::Task<void> ReplyReading::drain(QNetworkReply *reply)
{
    BodyBuffer *buffer = bodyBufferOf(reply);
    if (!buffer)
        co_return;
    const QPointer<BodyBuffer> alive(buffer);
    while (alive && buffer->readStep())
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Only when the network layer itself went away meanwhile.
    if (!alive)
        throw HttpTransportError("the connection was closed while its reply was read");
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
    if (BodyBuffer *buffer = bodyBufferOf(reply)) {
        buffer->data.append(reply->readAll());
        r.body = std::move(buffer->data);
        buffer->data = QByteArray();
    } else {
        r.body = reply->readAll();
    }
    r.headers = reply->rawHeaderPairs();
    r.url = reply->request().url();
    reply->deleteLater();
    return r;
}
