/*
 * Sends HTTP requests from tests and hands back the whole answer as plain data. The form, text,
 * JSON and multipart helpers each build a body and pass it to send(), which begins the request
 * with start(), runs the event loop until the reply finishes and copies it into an HttpResult.
 * startMultipart() stops after start(), for tests that act while a request is under way. Sessions
 * travel in explicit headers: sessionHeaders() signs in and makes the headers for later calls.
 */
#pragma once

#include <QTest>

// Plain HTTP calls against a running stand-in backend, for its own tests.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QUrl>

#include <memory>

inline const QString kDemoPhone = QStringLiteral("9876543210");   // owner of the demo business, two stores
inline const QString kCashierPhone = QStringLiteral("9876543211"); // cashier of the first store only
inline const QString kOtherPhone = QStringLiteral("9123456780");   // owner of the second business
inline const QString kDemoPassword = QStringLiteral("demo@123");
inline const QString kDemoStore = QStringLiteral("STR-0001");
inline const QString kDemoSecondStore = QStringLiteral("STR-0002");
inline const QString kOtherStore = QStringLiteral("STR-0101");

// A copy of the reply's data, so it stays usable after the reply is deleted. The status is 0 when
// no HTTP answer arrived, for instance on a refused connection; error then tells the cause.
struct HttpResult {
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    // The first match wins, and names are compared without case as HTTP requires. A missing header
    // and one with an empty value both give an empty array.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
    // Parsed anew at each call. A body that is not JSON gives a null document, so object() is
    // empty and isJsonObject() false rather than an error.
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    QJsonObject object() const { return json().object(); }
    bool isJsonObject() const { return json().isObject(); }
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// A refusal for want of a session or of the right store: 403 with "errorCode" "BR403" and a message.
inline void verifyRefused(const HttpResult &r)
{
    // On failure the QTest macros return from this function only; the calling test runs on unless
    // it checks for the failure itself.
    QCOMPARE(r.status, 403);
    QVERIFY2(r.isJsonObject(), r.body.constData());
    QCOMPARE(r.object().value("errorCode").toString(), QStringLiteral("BR403"));
    QVERIFY(!r.object().value("message").toString().trimmed().isEmpty());
}

class BackendTestClient {
public:
    explicit BackendTestClient(const QString &baseUrl, bool useCookieJar = false)
        : m_base(baseUrl), m_useJar(useCookieJar), m_nam(std::make_unique<QNetworkAccessManager>())
    {
        // Keeps a proxy from the system or application settings from getting between the test and
        // the backend.
        m_nam->setProxy(QNetworkProxy::NoProxy);
    }

    HttpResult get(const QString &path, const Headers &headers = {})
    {
        // The empty content type makes start() leave that header out.
        return send("GET", path, {}, {}, headers);
    }

    // Form fields encoded as a browser does: every reserved character, "+" included, percent-encoded.
    HttpResult postForm(const QString &path, const QList<QPair<QString, QString>> &fields, const Headers &headers = {})
    {
        // The fields a = "1+1" and b = "x y" become a=1%2B1&b=x%20y. The body is empty only before
        // the first field, since each field adds at least its "=".
        QByteArray body;
        for (const auto &f : fields) {
            if (!body.isEmpty())
                body += '&';
            body += QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second);
        }
        return send("POST", path, body, "application/x-www-form-urlencoded; charset=utf-8", headers);
    }

    // JSON text sent the way the app sends it: as plain text.
    HttpResult postText(const QString &path, const QByteArray &body, const Headers &headers = {})
    {
        return send("POST", path, body, "text/plain; charset=utf-8", headers);
    }

    HttpResult postJson(const QString &path, const QJsonObject &body, const Headers &headers = {})
    {
        return postText(path, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
    }

    // One file part of an upload; set contentType only where the generic binary type will not do.
    struct UploadFile {
        QByteArray field;
        QByteArray fileName;
        QByteArray bytes;
        QByteArray contentType = "application/octet-stream";
    };
    // multipart/form-data: the fields, then the files.
    HttpResult postMultipart(const QString &path, const QList<QPair<QByteArray, QByteArray>> &fields,
                             const QList<UploadFile> &files, const Headers &headers = {})
    {
        const auto [body, contentType] = multipart(fields, files);
        return send("POST", path, body, contentType, headers);
    }
    // The same, not waited for: the reply finishes as the event loop runs. The caller deletes it.
    QNetworkReply *startMultipart(const QString &path, const QList<UploadFile> &files, const Headers &headers = {})
    {
        const auto [body, contentType] = multipart({}, files);
        return start("POST", path, body, contentType, headers);
    }

    // Returns the body and the matching Content-Type, which must be sent together because the
    // header names the boundary. Each part is a delimiter line, its headers, a blank line and the
    // raw bytes. Names and contents go in unescaped, so names must not hold quotes or line breaks,
    // and no content may hold the delimiter.
    static QPair<QByteArray, QByteArray> multipart(const QList<QPair<QByteArray, QByteArray>> &fields,
                                                   const QList<UploadFile> &files)
    {
        const QByteArray boundary = "----brivana-test-boundary-7f3a";
        QByteArray body;
        for (const auto &field : fields)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field.first + "\"\r\n\r\n"
                    + field.second + "\r\n";
        for (const UploadFile &file : files)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + file.field + "\"; filename=\""
                    + file.fileName + "\"\r\nContent-Type: " + file.contentType + "\r\n\r\n" + file.bytes + "\r\n";
        // Two more dashes after the boundary mark the end of the whole body.
        body += "--" + boundary + "--\r\n";
        return {body, "multipart/form-data; boundary=" + boundary};
    }

    // Returns without waiting for the answer. The reply is a child of the network manager, so it
    // does not outlive this client even if nobody deletes it.
    QNetworkReply *start(const QByteArray &verb, const QString &path, const QByteArray &body,
                         const QByteArray &contentType, const Headers &headers)
    {
        // Joined as they are: signIn() passes a path without a leading slash, so the base URL has
        // to end in one.
        QNetworkRequest request(QUrl(m_base + path));
        // Manual loading keeps stored cookies off the request and manual saving keeps the answer's
        // cookies out of the jar. Requests of different users can then share one client, each with
        // just the "cookie" header it was given.
        if (!m_useJar) {
            request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
            request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        }
        if (!contentType.isEmpty())
            request.setRawHeader("Content-Type", contentType);
        // Applied after the content type, so a Content-Type among the caller's headers replaces
        // the one above.
        for (const auto &h : headers)
            request.setRawHeader(h.first, h.second);
        return m_nam->sendCustomRequest(request, verb, body);
    }

    HttpResult send(const QByteArray &verb, const QString &path, const QByteArray &body, const QByteArray &contentType,
                    const Headers &headers)
    {
        QNetworkReply *reply = start(verb, path, body, contentType, headers);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // A finished reply does not emit its signal again, and waiting for it would use up the
        // full 20 seconds.
        if (!reply->isFinished())
            finished.wait(20000);
        HttpResult result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        result.headers = reply->rawHeaderPairs();
        result.error = reply->error();
        reply->deleteLater();
        return result;
    }

    // Signs in; returns the reply. The cookie text is the reply's "cookie".
    HttpResult signIn(const QString &phone, const QString &password, const Headers &headers = {})
    {
        // The "+" of the country code reaches the server as %2B, because postForm() encodes it; a
        // bare plus in a form body is read as a space.
        return postForm(QStringLiteral("loginUserBrivanaWebVersion/"),
                        {{QStringLiteral("phoneNumber"), QStringLiteral("+91") + phone},
                         {QStringLiteral("password"), password}},
                        headers);
    }

    // The header pair of a signed-in session on a store, as the app sends them after sign-in.
    Headers sessionHeaders(const QString &phone, const QString &store)
    {
        // Signs in anew at each call, always with the demo password, so it suits only accounts
        // that have it. The result is not checked: a refused sign-in with no "cookie" in its body
        // gives an empty cookie header.
        const HttpResult r = signIn(phone, kDemoPassword);
        return {{"cookie", r.object().value(QStringLiteral("cookie")).toString().toUtf8()}, {"storeID", store.toUtf8()}};
    }

    QNetworkAccessManager *network() { return m_nam.get(); }

private:
    QString m_base;
    bool m_useJar;
    std::unique_ptr<QNetworkAccessManager> m_nam;
};
