/*
 * Runs two loads as coroutines that fetch JSON and copy it into state held elsewhere: the mail
 * settings and a signed-in user's record. Neither returns a result, so callers see only the
 * changed state, and failures are logged here. The widget and the record's owner are held through
 * QPointer, since either may be destroyed while a reply is awaited.
 */
#include "core/controllers/settings_controller.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/brivana_config_service.h"
#include "core/network/custom_http_client.h"
#include "core/network/json_body.h"
#include "core/session/log_mail_settings.h"
#include "core/session/signed_in_user_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>
#include <stdexcept>

QCoro::Task<void> SettingsController::getMailDetails(QWidget *context)
{
    const QPointer<QWidget> screen(context);
    const std::optional<QJsonValue> document =
        co_await getBrivanaConfigService(QStringLiteral("mailDetails"), screen.data());
    if (!document)
        co_return;
    QString badKey;
    // Only the key's name is logged: the document holds the SMTP password.
    if (!LogMailSettings::fillFrom(*document, &badKey))
        Logger::writeLog(QStringLiteral("Error in mail details: \"") + badKey + QStringLiteral("\" is missing or not text"));
}

QCoro::Task<void> SettingsController::fetchUserDataBasedOnUserID(QWidget *context, QPointer<SignedInUserState> owner)
{
    const QPointer<QWidget> screen(context);
    // Remembered before the wait so the reply can be matched to its user. Without an owner the
    // request still goes out, but its reply is dropped below.
    const QString requestedFor = owner ? owner->userData.userID : QString();
    try {
        const std::optional<HttpResponse> reply = co_await CustomHttpClient::get(
            ApiConstants::URL() + QStringLiteral("getUserDataBasedOnUserID/"), screen.data());
        if (!reply)
            co_return;
        if (reply->statusCode != 200) {
            Logger::writeLog(QStringLiteral("Error: ") + QString::number(reply->statusCode));
            co_return;
        }
        QString error;
        const std::optional<QJsonValue> decoded = decodeJsonBody(*reply, &error);
        if (!decoded)
            throw std::runtime_error(error.toStdString());
        // A body that is a list or bare value converts to an empty object and so fails the
        // "result" test next.
        const QJsonObject body = decoded->toObject();
        if (!body.value(QStringLiteral("result")).isObject())
            throw std::runtime_error("the reply has no \"result\" object");
        if (!body.value(QStringLiteral("roles")).isArray())
            throw std::runtime_error("the reply has no \"roles\" list");
        // A reply for a user who has since signed out does not overwrite the next one.
        if (!owner || owner->userData.userID != requestedFor)
            co_return;
        // Filled apart and then taken over whole, so a bad reply leaves the record as it was.
        UserData filled = owner->userData;
        UserData::fromJson(filled, body.value(QStringLiteral("result")).toObject());
        QStringList roles;
        // Roles that are not text are converted, so a number 3 becomes "3".
        for (const QJsonValue &role : body.value(QStringLiteral("roles")).toArray())
            roles.append(role.isString() ? role.toString() : role.toVariant().toString());
        filled.roles = roles;
        // There is no suspension between the owner check and this assignment, so the owner still
        // exists and holds the same user.
        owner->userData = filled;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error fetching data in setting: ") + QString::fromUtf8(e.what()));
    }
}
