/*
 * Sends the GET and POST requests and judges their replies in one place. A request picks the page
 * that will carry messages, logs its masked address, goes out, is awaited, and its reply passes
 * through _handleResponse before it is returned, whatever the status. The POST variants differ in
 * their headers and in who prepared the body, then share postWith. The session generation is noted
 * before sending, so a late refusal can be told from one that concerns the present session.
 */
#include "core/network/custom_http_client.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/timer_manager.h"
#include "core/network/api_constants.h"
#include "core/network/log_masking.h"
#include "core/network/post_http_overrides.h"
#include "core/network/reply_reading.h"
#include "core/session/session_utils.h"
#include "core/views/flash_bar.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

const QString kTag = QStringLiteral("SERVICES   | ");
// Pairs go out in the map's key order with both sides percent-encoded, so a separator inside a
// value can't split it: {"a b": "1&2"} becomes a%20b=1%262. A space is sent as %20, not "+".
QByteArray formEncode(const FormFields &fields)
{
    QByteArray out;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // Even a pair with empty key and value adds "=", so out is empty only before the first
        // pair.
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return out;
}

// A stalled transfer ends after the time-out too; the overall timer still
// bounds a server that trickles.
void setTransferTimeout(QNetworkRequest &request, CustomHttpClient::Timeout timeout)
{
    if (timeout.count() > 0)
        request.setTransferTimeout(int(timeout.count()));
}

} // namespace

QNetworkAccessManager *CustomHttpClient::network()
{
    return PostHttpOverrides::createHttpClient();
}

// uri is taken by value because the coroutine outlives the call: a reference could dangle after
// the first co_await.
QCoro::Task<std::optional<HttpResponse>> CustomHttpClient::get(QString uri, QWidget *context, bool isPng,
                                                               bool showSnackBarOnError, Timeout timeout)
{
    // The page may be destroyed while the reply is awaited; the QPointer then turns null, where a
    // plain pointer would dangle.
    QPointer<QWidget> ctx(context ? context : GlobalKeyService::currentContext());
    if (!ctx)
        co_return std::nullopt;
    TimerManager::shared().justDispose();
    Logger::writeLog(kTag + QStringLiteral(" GET | ") + LogMasking::url(uri) + QStringLiteral(" | aux: false"));
    HeaderMap headers = ApiConstants::prodDBHeaders();
    // Filled in only where the shared headers lack the name, so a value set there wins.
    if (isPng) {
        if (!headers.contains(QStringLiteral("test")))
            headers.insert(QStringLiteral("test"), QStringLiteral("aux"));
        if (!headers.contains(QStringLiteral("type")))
            headers.insert(QStringLiteral("type"), QStringLiteral("image/png"));
    }
    QNetworkRequest request = ReplyReading::makeRequest(uri, headers);
    setTransferTimeout(request, timeout);
    // Must be read before the wait. Read afterwards, it would match the current generation every
    // time, and a late refusal would end the session that followed.
    const quint64 session = SessionUtils::sessionGeneration();
    QNetworkReply *reply = network()->get(request);
    // Collecting and the timer are set up before the first co_await, while the event loop has had
    // no chance to deliver anything for this reply.
    ReplyReading::collectBody(reply);
    ReplyReading::armTimeout(reply, timeout);
    co_await qCoro(reply).waitForFinished();
    co_await ReplyReading::drain(reply);
    HttpResponse response = ReplyReading::take(reply, timeout);
    _handleResponse(response, ctx, showSnackBarOnError, session);
    co_return response;
}

namespace {
// One POST with the given headers; isAux only labels the log line.
QCoro::Task<HttpResponse> postWith(QString uri, CustomHttpClient::PreparedBody body, QWidget *context,
                                   HeaderMap headers, bool isAux, bool showSnackBarOnError,
                                   CustomHttpClient::Timeout timeout)
{
    QPointer<QWidget> ctx(context ? context : GlobalKeyService::currentContext());
    // Unlike get(), a POST without a page is still sent; the navigator then stands in as the place
    // for messages.
    if (!ctx)
        ctx = GlobalKeyService::navigator();
    TimerManager::shared().justDispose();
    Logger::writeLog(kTag + QStringLiteral(" POST | ") + LogMasking::url(uri) + QStringLiteral(" | aux: ")
                     + (isAux ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" | Body : \n")
                     + body.logText);
    // The coroutine frame keeps its parameters until the request ends, so a large log text is
    // dropped as soon as it is written.
    body.logText = QString();
    QNetworkRequest request = ReplyReading::makeRequest(uri, headers);
    // Set after makeRequest so that the body's own type replaces one that came with the headers.
    request.setHeader(QNetworkRequest::ContentTypeHeader, body.contentType);
    setTransferTimeout(request, timeout);
    const quint64 session = SessionUtils::sessionGeneration();
    QNetworkReply *reply = CustomHttpClient::network()->post(request, body.payload);
    // Releases this frame's hold on the bytes during the wait; the network manager keeps its own
    // shared reference for sending.
    body.payload = QByteArray();
    ReplyReading::collectBody(reply);
    ReplyReading::armTimeout(reply, timeout);
    co_await qCoro(reply).waitForFinished();
    co_await ReplyReading::drain(reply);
    HttpResponse response = ReplyReading::take(reply, timeout);
    CustomHttpClient::_handleResponse(response, ctx, showSnackBarOnError, session);
    co_return response;
}
} // namespace

CustomHttpClient::PreparedBody CustomHttpClient::prepareBody(const RequestBody &body)
{
    PreparedBody prepared;
    // Masked here, so postWith can log the text as it stands and the parsing this takes happens on
    // the preparing thread.
    prepared.logText = maskBodyForLog(body);
    if (const auto *text = std::get_if<QString>(&body)) {
        // A text body is not inspected: JSON goes out as text/plain too.
        prepared.contentType = QStringLiteral("text/plain; charset=utf-8");
        prepared.payload = text->toUtf8();
    } else {
        prepared.contentType = QStringLiteral("application/x-www-form-urlencoded; charset=utf-8");
        prepared.payload = formEncode(std::get<FormFields>(body));
    }
    return prepared;
}

// Not a coroutine itself: headers and body are built at once and postWith's task is handed back,
// so nothing refers to this call's parameters later.
QCoro::Task<HttpResponse> CustomHttpClient::post(QString uri, RequestBody body, QWidget *context, bool isAux,
                                                 bool showSnackBarOnError, Timeout timeout)
{
    HeaderMap headers = isAux ? ApiConstants::auxHeaderCopy() : ApiConstants::prodDBHeaders();
    return postWith(std::move(uri), prepareBody(body), context, std::move(headers), isAux, showSnackBarOnError,
                    timeout);
}

// The body is moved through, so no extra copy here keeps a large payload alive after postWith lets
// go of it.
QCoro::Task<HttpResponse> CustomHttpClient::postPrepared(QString uri, PreparedBody body, QWidget *context, bool isAux,
                                                         bool showSnackBarOnError, Timeout timeout)
{
    HeaderMap headers = isAux ? ApiConstants::auxHeaderCopy() : ApiConstants::prodDBHeaders();
    return postWith(std::move(uri), std::move(body), context, std::move(headers), isAux, showSnackBarOnError,
                    timeout);
}

// The empty map takes the place of both header sets; the true only makes the log line read "aux:
// true".
QCoro::Task<HttpResponse> CustomHttpClient::postWithoutSessionHeaders(QString uri, RequestBody body, QWidget *context,
                                                                      bool showSnackBarOnError, Timeout timeout)
{
    return postWith(std::move(uri), prepareBody(body), context, HeaderMap(), true, showSnackBarOnError, timeout);
}

void CustomHttpClient::handleGetUIComponentService(QWidget *context)
{
    SessionUtils::forceLogout(context, QStringLiteral("Server Error.Please try login again!"));
}

// The checks run in order and the first match returns: 200, page gone, getUIComponentsControls,
// refusal, 500, then the rest. showSnackBarOnError silences the warning bars only, not a forced
// logout. Without sentInSession the reply counts as one of the current session.
const HttpResponse &CustomHttpClient::_handleResponse(const HttpResponse &response, const QPointer<QWidget> &context,
                                                      bool showSnackBarOnError, std::optional<quint64> sentInSession)
{
    const QString url = response.url.toString();
    if (response.statusCode == 200) {
        Logger::writeLog(kTag + QStringLiteral(" | ") + LogMasking::url(url) + QStringLiteral(" | Status: 200 | Size: ")
                         + QString::number(response.body.size()) + QStringLiteral(" bytes"));
        return response;
    }
    // Comes before the refusal checks, so a 403 for a page that is gone forces no logout either.
    if (!GlobalKeyService::isMounted(context)) {
        Logger::writeLog(kTag + QStringLiteral(" | Context unmounted, skipping UI updates for error at ") + LogMasking::url(url));
        return response;
    }
    const QString text = response.bodyText();
    const std::optional<QJsonDocument> decoded = response.json();
    if (!decoded)
        Logger::writeLog(kTag + QStringLiteral(" | Non-JSON Error Body: ") + trimMessage(text));
    // For a list or non-JSON body the object stays empty, so the lookups below find nothing rather
    // than fail.
    const bool isObject = decoded && decoded->isObject();
    const QJsonObject object = isObject ? decoded->object() : QJsonObject();

    // A request of a session that has ended since (a sign-out, another sign-in)
    // is refused by the server as a matter of course; ending whatever came
    // next for it would replace a sign-in screen being typed in, or the new
    // session itself.
    const bool endedSession = sentInSession && *sentInSession != SessionUtils::sessionGeneration();
    // The explicit return type matters: with a deduced one the lambda would return a copy, and
    // _handleResponse would hand out a reference to a dead temporary.
    const auto keepNextSession = [&]() -> const HttpResponse & {
        Logger::writeLog(kTag + QStringLiteral(" | Status ") + QString::number(response.statusCode)
                         + QStringLiteral(" for a request of an ended session: no logout at ") + LogMasking::url(url));
        return response;
    };
    // Decided by address before status: a 500 from this one logs out instead of showing the
    // general failure message.
    if (url.contains(QLatin1String("getUIComponentsControls"))) {
        if (endedSession)
            return keepNextSession();
        handleGetUIComponentService(context);
        return response;
    }
    // The body can mark a refusal under another status: a 400 with {"errorCode":"BR403"} is
    // handled like a 403.
    if (response.statusCode == 403 || (isObject && object.value(QLatin1String("errorCode")).toString() == QLatin1String("BR403"))) {
        Logger::writeLog(QStringLiteral("SERVICES   |  Handling 403 status code"));
        if (endedSession)
            return keepNextSession();
        if (!url.contains(QLatin1String("logout"))) {
            QString message;
            // {"message":"Expired"} gives "Expired"; JSON without that member is shown whole in
            // compact form. Going through QVariant lets a numeric message appear as text.
            if (isObject && object.contains(QLatin1String("message")))
                message = object.value(QLatin1String("message")).toVariant().toString();
            else if (decoded)
                message = QString::fromUtf8(decoded->toJson(QJsonDocument::Compact));
            else
                message = trimMessage(text); // not JSON: the body's own text
            SessionUtils::forceLogout(context, message);
        }
        return response;
    }
    // The reply's own text is not shown for a 500, only a fixed sentence; a failed
    // getDocumentFromGCPStorage stays silent.
    if (response.statusCode == 500) {
        if (!url.contains(QLatin1String("getDocumentFromGCPStorage"))) {
            Logger::writeLog(QStringLiteral("SERVICES   |  Handling 500 status code"));
            if (showSnackBarOnError)
                showWarningFlashBar(context,
                                    QStringLiteral("Your request failed unexpectedly. Please try again else contact brivana support."));
        }
        return response;
    }
    Logger::writeLog(kTag + QStringLiteral(" Handling ") + QString::number(response.statusCode));
    if (showSnackBarOnError) {
        QString shown;
        if (isObject) {
            const QJsonValue error = object.value(QLatin1String("error"));
            const QJsonValue message = object.value(QLatin1String("message"));
            // "message" counts only when "error" is absent: {"error":"A","message":"B"} shows A.
            const QJsonValue pick = !error.isUndefined() ? error : message;
            if (pick.isString())
                shown = pick.toString();
            else if (!pick.isUndefined() && !pick.isNull())
                shown = pick.toVariant().toString(); // numbers and flags as their text
        } else {
            shown = text;
        }
        // These two texts are compared whole and by case; a reply with either one raises no
        // warning.
        if (shown != QLatin1String("Image not found") && shown != QLatin1String("Request not found"))
            showWarningFlashBar(context, shown);
    }
    return response;
}

// A 200 whose body is not JSON gives the same empty result as a failed status; a caller that must
// tell them apart reads statusCode.
std::optional<QJsonDocument> jsonIfOk(const HttpResponse &response)
{
    if (response.statusCode != 200)
        return std::nullopt;
    return response.json();
}

QString CustomHttpClient::maskBodyForLog(const RequestBody &body)
{
    return LogMasking::body(body);
}
