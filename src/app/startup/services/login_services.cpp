/*
 * Sends the sign-in, sign-out, password, entity and store requests to the REST service and decodes
 * their JSON replies. Failures are mostly logged and returned as an empty optional, so callers
 * test the result instead of catching. Two calls differ: the sign-in always gives an object, with
 * an "error" key when it failed, and fetchUIControlData throws. The calls build on one another in
 * nothing; what they share is the pair of decoding helpers and the sign-in time limit. The role
 * control is not returned but stored in StoreDetails.
 */
#include "startup/services/login_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/session/store_details.h"
#include "core/utils/json_values.h"
#include "core/views/flash_bar.h"

#include <QJsonDocument>
#include <QUrl>
#include <QPointer>
#include <stdexcept>

namespace {
// Returns a reference to the one limit in use, so the setter below can write through it and each
// sign-in reads the current value.
std::chrono::milliseconds &signInTimeout()
{
    static std::chrono::milliseconds timeout = LoginServices::kSignInTimeout;
    return timeout;
}
// Any JSON value, a bare text or number included (QJsonDocument holds only objects and arrays).
std::optional<QJsonValue> decodedValue(const HttpResponse &reply)
{
    QJsonParseError err{};
    // Inside brackets a bare value parses as well: the body true becomes [true], and its first
    // element is the result.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + reply.bodyText().toUtf8() + "]", &err);
    // The size test rejects what the brackets alone would let through: an empty body gives a list
    // of 0 elements, and "1,2" gives one of 2.
    if (err.error != QJsonParseError::NoError || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first();
}

// The status is tested first, so a JSON error body sent with another status does not pass for a
// result.
std::optional<QJsonValue> decodedValueIfOk(const HttpResponse &reply)
{
    if (reply.statusCode != 200)
        return std::nullopt;
    return decodedValue(reply);
}
} // namespace

// Holds for every later sign-in of the process, until it is set again.
void LoginServices::setSignInTimeoutForTesting(std::chrono::milliseconds timeout)
{
    signInTimeout() = timeout;
}

// The text is static, so the returned reference stays valid for callers that keep it.
const QString &LoginServices::noAnswerMessage()
{
    static const QString text = QStringLiteral("The server did not answer. Please check the connection and try again.");
    return text;
}

// Callers recognise a failure by the "error" key. The status code is not looked at: a JSON object
// sent with a status other than 200 is returned as it came.
QCoro::Task<QJsonObject> LoginServices::loginUserBrivanaWebVersion(QString phone, QString password, QWidget *context)
{
    try {
        // Built before the await: GCC 12 miscompiles braced lists inside co_await.
        FormFields fields;
        // The phone number is expected without the country code: 9876543210 is sent as
        // +919876543210.
        fields.insert(QStringLiteral("phoneNumber"), QStringLiteral("+91") + phone);
        fields.insert(QStringLiteral("password"), password);
        const HttpResponse reply =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("loginUserBrivanaWebVersion/"), fields,
                                            context, false, true, signInTimeout());
        const auto doc = reply.json();
        if (!doc || !doc->isObject())
            throw std::runtime_error("reply is not a JSON object");
        co_return doc->object();
    } catch (const HttpTransportError &e) {
        Logger::writeLog(QStringLiteral("Error in loginUserBrivanaWebVersion: ") + QString::fromUtf8(e.what()));
        // Only a request that ran out of time gets the message about the connection; other
        // transport errors give the general text.
        co_return QJsonObject{
            {QStringLiteral("error"), e.timedOut() ? noAnswerMessage() : QStringLiteral("Error Occured")}};
    } catch (const std::exception &e) {
        // The exception thrown above for a reply that is not an object also ends here, so the
        // caller sees the general text and the log has the reason.
        Logger::writeLog(QStringLiteral("Error in loginUserBrivanaWebVersion: ") + QString::fromUtf8(e.what()));
        co_return QJsonObject{{QStringLiteral("error"), QStringLiteral("Error Occured")}};
    }
}

QCoro::Task<std::optional<QJsonObject>> LoginServices::logoutService(QWidget *context, std::chrono::milliseconds timeout)
{
    Logger::writeLog(QStringLiteral("LOG: inside the logoutService"));
    try {
        const FormFields empty;
        const HttpResponse reply = co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("logoutSession/"),
                                                                   empty, context, false, true, timeout);
        const auto doc = jsonIfOk(reply);
        if (!doc)
            co_return std::nullopt;
        // Keeps two outcomes apart: JSON of another kind still counts as an answer and gives an
        // empty object, while nothing means that the call failed.
        co_return doc->isObject() ? doc->object() : QJsonObject{};
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in logout: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QJsonArray>> LoginServices::getStoreDetailsService(QStringList storeIDs, QWidget *context)
{
    // A list holding one empty text, which is what splitting an empty string gives, also ends here
    // without a request.
    if (storeIDs.isEmpty() || storeIDs.first().isEmpty())
        co_return std::nullopt;
    try {
        const QJsonObject body{{QStringLiteral("storeList"), QJsonArray::fromStringList(storeIDs)}};
        const HttpResponse reply =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("getStoreList/"), compactJson(body), context);
        const auto doc = jsonIfOk(reply);
        // A reply that is not a list gives the same empty result as a failed call, but without a
        // log line from here.
        if (!doc || !doc->isArray())
            co_return std::nullopt;
        co_return doc->array();
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in getting store information: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

// Unlike getStoreDetailsService it has no guard on the IDs: an empty list is sent too. The cloud
// flag travels in the body beside the list.
QCoro::Task<std::optional<QJsonArray>> LoginServices::getEntityDetailsService(QStringList entityIDs, QWidget *context,
                                                                             bool cloud)
{
    try {
        const QJsonObject body{{QStringLiteral("entityList"), QJsonArray::fromStringList(entityIDs)},
                               {QStringLiteral("cloud"), cloud}};
        const HttpResponse reply = co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("getEntityList/"),
                                                                   compactJson(body), context);
        const auto doc = jsonIfOk(reply);
        if (!doc || !doc->isArray())
            co_return std::nullopt;
        co_return doc->array();
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in getting entity information: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QJsonValue>> LoginServices::verifyEmailAndSendOtp(QString email, QWidget *context)
{
    try {
        FormFields fields;
        fields.insert(QStringLiteral("email"), email);
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("verifyEmailAndSendOtp/"), fields, context);
        // The reply may be any JSON value, a bare text included, so callers have to check its type
        // themselves.
        co_return decodedValueIfOk(reply);
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in getting logging information: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

// The texts are taken by value: they live in the coroutine and outlast the caller's own strings
// while the request is out.
QCoro::Task<std::optional<QJsonValue>> LoginServices::changePasswordService(QString email, QString password,
                                                                           QString otp, QWidget *context)
{
    try {
        // The wrapper masks "password" and "otp" in its request line; nothing else is logged here.
        FormFields fields;
        fields.insert(QStringLiteral("email"), email);
        fields.insert(QStringLiteral("password"), password);
        fields.insert(QStringLiteral("otp"), otp);
        const HttpResponse reply =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("changePassword/"), fields, context);
        co_return decodedValueIfOk(reply);
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in getting logging information: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QJsonValue>> LoginServices::getRetailEntityStoreDataService(QString entityID, QString storeID,
                                                                                     QWidget *context)
{
    // Both IDs are needed; with either one empty no request is made.
    if (entityID.isEmpty() || storeID.isEmpty())
        co_return std::nullopt;
    try {
        // The IDs are encoded because they become part of the query: "A&B" turns into "A%26B",
        // where a plain "&" would start a new parameter.
        const QString uri = ApiConstants::URL() + QStringLiteral("getRetailEntityStoreData/?entityID=")
                            + QString::fromLatin1(QUrl::toPercentEncoding(entityID)) + QStringLiteral("&storeID=")
                            + QString::fromLatin1(QUrl::toPercentEncoding(storeID));
        const auto reply = co_await CustomHttpClient::get(uri, context);
        // No reply at all is a case of its own, apart from a reply with a bad status, and must be
        // ruled out before the dereference below.
        if (!reply)
            co_return std::nullopt;
        co_return decodedValueIfOk(*reply);
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in getting merged retail entity/store information: ")
                         + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QJsonObject>> LoginServices::getStoreDetails(QWidget *context)
{
    // The warning is shown on the caller's screen, or the navigator's page when it has none.
    QPointer<QWidget> ctx(context);
    try {
        const auto reply = co_await CustomHttpClient::get(ApiConstants::URL() + QStringLiteral("getStoreDetails/"),
                                                          context, false, false);
        if (!reply) {
            Logger::writeLog(QStringLiteral("Error in getStoreDetails: no page to send from"));
            co_return std::nullopt;
        }
        // The content decides here, not the status: any JSON object counts as the store unless its
        // "message" is the not-found text. A store without a "message" passes, since the missing
        // key reads as an empty text. A body that does not decode is treated as not found.
        const auto decoded = decodedValue(*reply);
        if (decoded && decoded->isObject()
            && decoded->toObject().value(QStringLiteral("message")).toString()
                   != QLatin1String("Store Details Not found")) {
            const QJsonObject store = decoded->toObject();
            Logger::writeLog(QStringLiteral("Fetched store details: ") + compactJson(store));
            co_return store;
        }
        Logger::writeLog(QStringLiteral("Store details not found"));
        showWarningFlashBar(ctx, QStringLiteral("Store details not found"));
        co_return std::nullopt;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in getStoreDetails: ") + QString::fromUtf8(e.what()));
        showWarningFlashBar(ctx, QStringLiteral("ERROR: Fetch store details failed"));
        co_return std::nullopt;
    }
}

// Catches nothing, so callers must be ready for an exception from the request as well as for the
// ones thrown here.
QCoro::Task<void> LoginServices::fetchUIControlData(QWidget *context)
{
    const QString uri = ApiConstants::URL() + QStringLiteral("getUIComponentsControls/");
    Logger::writeLog(uri);
    const auto reply = co_await CustomHttpClient::get(uri, context);
    if (!reply || reply->statusCode != 200) {
        Logger::writeLog(QStringLiteral("STARTUP    |  Failed to load UI component controls."));
        throw std::runtime_error("Failed to load data");
    }
    const auto doc = reply->json();
    if (!doc || !doc->isObject())
        throw std::runtime_error("Failed to load data");
    const QJsonObject object = doc->object();
    Logger::writeLog(QStringLiteral("STARTUP    | ") + QStringLiteral(" The response from ui component controls is ")
                     + compactJson(object));
    const QJsonValue control = object.value(QStringLiteral("role_control"));
    // A reply without an object under "role_control" is no error: the control stored earlier then
    // stays in force.
    if (control.isObject()) {
        QMap<QString, QJsonValue> map;
        const QJsonObject c = control.toObject();
        for (auto it = c.begin(); it != c.end(); ++it)
            map.insert(it.key(), it.value());
        // Assigned as a whole, so entries missing from the new reply do not linger from the old
        // one.
        StoreDetails::uiComponentRoleControl = map;
        Logger::writeLog(QStringLiteral("STARTUP    | ") + QStringLiteral(" Role based control is ") + compactJson(c));
    }
}
