#include "core/network/custom_http_client.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/timer_manager.h"
#include "core/network/api_constants.h"
#include "core/network/post_http_overrides.h"
#include "core/session/session_utils.h"
#include "core/views/flash_bar.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

namespace {

const QString kTag = QStringLiteral("SERVICES   | ");
const QString kMask = QStringLiteral("********");

// Passwords, one-time codes and cookies never reach the log.
bool isSecretKey(const QString &key)
{
    const QString k = key.toLower();
    return k.contains(QLatin1String("password")) || k.contains(QLatin1String("otp"))
        || k.contains(QLatin1String("cookie")) || k == QLatin1String("pin");
}

QJsonValue maskJson(const QJsonValue &v)
{
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            it.value() = isSecretKey(it.key()) ? QJsonValue(kMask) : maskJson(it.value());
        return o;
    }
    if (v.isArray()) {
        QJsonArray a = v.toArray();
        for (auto it = a.begin(); it != a.end(); ++it)
            *it = maskJson(*it);
        return a;
    }
    return v;
}

QString maskJsonText(const QString &text)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error == QJsonParseError::NoError) {
        const QJsonValue masked = maskJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
        return QString::fromUtf8(masked.isObject() ? QJsonDocument(masked.toObject()).toJson(QJsonDocument::Compact)
                                                   : QJsonDocument(masked.toArray()).toJson(QJsonDocument::Compact));
    }
    // Not JSON: still hide anything that looks like a secret field.
    static const QRegularExpression re(QStringLiteral("(\"[^\"]*(?:password|otp|cookie)[^\"]*\"\\s*:\\s*)\"[^\"]*\""),
                                       QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(re, QStringLiteral("\\1\"") + kMask + QStringLiteral("\""));
    return out;
}

QString mapText(const QMap<QString, QString> &map)
{
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << it.key() + QStringLiteral(": ") + it.value();
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

QByteArray formEncode(const FormFields &fields)
{
    QByteArray out;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return out;
}

QNetworkRequest makeRequest(const QString &uri, const HeaderMap &headers)
{
    QNetworkRequest request{QUrl(uri)};
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    return request;
}

// A reply with an HTTP status is a reply; anything else is a transport failure.
HttpResponse toResponse(QNetworkReply *reply)
{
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

} // namespace

QNetworkAccessManager *CustomHttpClient::network()
{
    return PostHttpOverrides::createHttpClient();
}

QString CustomHttpClient::maskBodyForLog(const RequestBody &body)
{
    if (const auto *text = std::get_if<QString>(&body))
        return maskJsonText(*text);
    FormFields masked = std::get<FormFields>(body);
    for (auto it = masked.begin(); it != masked.end(); ++it)
        if (isSecretKey(it.key()))
            it.value() = kMask;
    return mapText(masked);
}

QString CustomHttpClient::maskHeadersForLog(const QMap<QString, QString> &headers)
{
    QMap<QString, QString> masked = headers;
    for (auto it = masked.begin(); it != masked.end(); ++it)
        if (isSecretKey(it.key()))
            it.value() = kMask;
    return mapText(masked);
}

QCoro::Task<std::optional<HttpResponse>> CustomHttpClient::get(const QString &uri, QWidget *context, bool isPng,
                                                               bool showSnackBarOnError)
{
    QPointer<QWidget> ctx(context ? context : GlobalKeyService::currentContext());
    if (!ctx)
        co_return std::nullopt;
    TimerManager::shared().justDispose();
    Logger::writeLog(kTag + QStringLiteral(" GET | ") + uri + QStringLiteral(" | aux: false"));
    HeaderMap headers = ApiConstants::prodDBHeaders();
    if (isPng) {
        if (!headers.contains(QStringLiteral("test")))
            headers.insert(QStringLiteral("test"), QStringLiteral("aux"));
        if (!headers.contains(QStringLiteral("type")))
            headers.insert(QStringLiteral("type"), QStringLiteral("image/png"));
    }
    QNetworkReply *reply = network()->get(makeRequest(uri, headers));
    co_await qCoro(reply).waitForFinished();
    HttpResponse response = toResponse(reply);
    _handleResponse(response, ctx, showSnackBarOnError);
    co_return response;
}

QCoro::Task<HttpResponse> CustomHttpClient::post(const QString &uri, RequestBody body, QWidget *context, bool isAux,
                                                 bool showSnackBarOnError)
{
    QPointer<QWidget> ctx(context ? context : GlobalKeyService::currentContext());
    if (!ctx)
        ctx = GlobalKeyService::navigator();
    TimerManager::shared().justDispose();
    Logger::writeLog(kTag + QStringLiteral(" POST | ") + uri + QStringLiteral(" | aux: ")
                     + (isAux ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" | Body : \n")
                     + maskBodyForLog(body));
    QNetworkRequest request = makeRequest(uri, isAux ? ApiConstants::auxHeaderCopy() : ApiConstants::prodDBHeaders());
    QByteArray payload;
    if (const auto *text = std::get_if<QString>(&body)) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain; charset=utf-8"));
        payload = text->toUtf8();
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
        payload = formEncode(std::get<FormFields>(body));
    }
    QNetworkReply *reply = network()->post(request, payload);
    co_await qCoro(reply).waitForFinished();
    HttpResponse response = toResponse(reply);
    _handleResponse(response, ctx, showSnackBarOnError);
    co_return response;
}

void CustomHttpClient::handleGetUIComponentService(QWidget *context)
{
    SessionUtils::forceLogout(context, QStringLiteral("Server Error.Please try login again!"));
}

const HttpResponse &CustomHttpClient::_handleResponse(const HttpResponse &response, const QPointer<QWidget> &context,
                                                      bool showSnackBarOnError)
{
    const QString url = response.url.toString();
    if (response.statusCode == 200) {
        Logger::writeLog(kTag + QStringLiteral(" | ") + url + QStringLiteral(" | Status: 200 | Size: ")
                         + QString::number(response.body.size()) + QStringLiteral(" bytes"));
        return response;
    }
    if (!GlobalKeyService::isMounted(context)) {
        Logger::writeLog(kTag + QStringLiteral(" | Context unmounted, skipping UI updates for error at ") + url);
        return response;
    }
    const QString text = response.bodyText();
    const std::optional<QJsonDocument> decoded = response.json();
    if (!decoded)
        Logger::writeLog(kTag + QStringLiteral(" | Non-JSON Error Body: ") + trimMessage(text));
    const bool isObject = decoded && decoded->isObject();
    const QJsonObject object = isObject ? decoded->object() : QJsonObject();

    if (url.contains(QLatin1String("getUIComponentsControls"))) {
        handleGetUIComponentService(context);
        return response;
    }
    if (response.statusCode == 403 || (isObject && object.value(QLatin1String("errorCode")).toString() == QLatin1String("BR403"))) {
        Logger::writeLog(QStringLiteral("SERVICES   |  Handling 403 status code"));
        if (!url.contains(QLatin1String("logout"))) {
            QString message;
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
            const QJsonValue pick = !error.isUndefined() ? error : message;
            if (pick.isString())
                shown = pick.toString();
            else if (!pick.isUndefined() && !pick.isNull())
                shown = pick.toVariant().toString(); // numbers and flags as their text
        } else {
            shown = text;
        }
        if (shown != QLatin1String("Image not found") && shown != QLatin1String("Request not found"))
            showWarningFlashBar(context, shown);
    }
    return response;
}

std::optional<QJsonDocument> jsonIfOk(const HttpResponse &response)
{
    if (response.statusCode != 200)
        return std::nullopt;
    return response.json();
}
