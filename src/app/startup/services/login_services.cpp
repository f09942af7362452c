#include "startup/services/login_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/session/store_details.h"
#include "core/utils/json_values.h"

#include <QJsonDocument>
#include <stdexcept>

namespace {
std::chrono::milliseconds &signInTimeout()
{
    static std::chrono::milliseconds timeout = LoginServices::kSignInTimeout;
    return timeout;
}
} // namespace

void LoginServices::setSignInTimeoutForTesting(std::chrono::milliseconds timeout)
{
    signInTimeout() = timeout;
}

const QString &LoginServices::noAnswerMessage()
{
    static const QString text = QStringLiteral("The server did not answer. Please check the connection and try again.");
    return text;
}

QCoro::Task<QJsonObject> LoginServices::loginUserBrivanaWebVersion(QString phone, QString password, QWidget *context)
{
    try {
        // Built before the await: GCC 12 miscompiles braced lists inside co_await.
        FormFields fields;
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
        co_return QJsonObject{
            {QStringLiteral("error"), e.timedOut() ? noAnswerMessage() : QStringLiteral("Error Occured")}};
    } catch (const std::exception &e) {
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
        co_return doc->isObject() ? doc->object() : QJsonObject{};
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in logout: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QJsonArray>> LoginServices::getStoreDetailsService(QStringList storeIDs, QWidget *context)
{
    if (storeIDs.isEmpty() || storeIDs.first().isEmpty())
        co_return std::nullopt;
    try {
        const QJsonObject body{{QStringLiteral("storeList"), QJsonArray::fromStringList(storeIDs)}};
        const HttpResponse reply =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("getStoreList/"), compactJson(body), context);
        const auto doc = jsonIfOk(reply);
        if (!doc || !doc->isArray())
            co_return std::nullopt;
        co_return doc->array();
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in getting store information: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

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
    if (control.isObject()) {
        QMap<QString, QJsonValue> map;
        const QJsonObject c = control.toObject();
        for (auto it = c.begin(); it != c.end(); ++it)
            map.insert(it.key(), it.value());
        StoreDetails::uiComponentRoleControl = map;
        Logger::writeLog(QStringLiteral("STARTUP    | ") + QStringLiteral(" Role based control is ") + compactJson(c));
    }
}
