/*
 * Builds the record that describes a failed MongoDB connection and gives it back to the caller.
 * The first function gathers the session's identifying values; the second wraps them in a record
 * with a fixed source and reason and calls the delivery hook. The overload that takes a record is
 * not called by either, so a caller that wants the alert logged passes the returned map to it.
 */
#include "core/utils/ui_alerts.h"

#include "core/logging/logger.h"
#include "core/session/session_context.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"
#include "core/utils/json_values.h"

#include <QJsonDocument>
#include <QJsonObject>

QVariantMap UIAlerts::registerUIAlertForMongoConnectionError(QWidget *context)
{
    Q_UNUSED(context)
    const UserData &user = SharedStates::get<SignedInUserState>()->userData;
    const QVariantMap data{{QStringLiteral("storeID"), SessionContext::currentStoreID},
                           {QStringLiteral("phoneNumber"), user.phoneNumber},
                           {QStringLiteral("userID"), user.userID},
                           {QStringLiteral("isOfflineBuild"), kIsOfflineBuild},
                           {QStringLiteral("uuid"), SessionContext::machineUUID}};
    return registerUIAlertToCloud(data, {}, QStringLiteral("MongoDB connection failed; unable to update migration status"));
}

QVariantMap UIAlerts::registerUIAlertToCloud(const QVariantMap &alertData, const QVariantMap &stackInfo,
                                             const QString &error)
{
    // Only the alert data, the error and the stack trace vary with the arguments. The stack
    // information goes in as JSON text, not as a nested map.
    const QVariantMap record{
        {QStringLiteral("alertSource"), QStringLiteral("Entity Setup Screen")},
        {QStringLiteral("alertData"), alertData},
        {QStringLiteral("alertReason"), QStringLiteral("MongoDB connection failed")},
        {QStringLiteral("alertError"), error},
        {QStringLiteral("stackTrace"),
         compactJson(QJsonObject::fromVariantMap(stackInfo))}};
    addUIAlertService();
    return record;
}

void UIAlerts::addUIAlertService() {}

QCoro::Task<void> UIAlerts::addUIAlertService(QVariantMap record)
{
    Logger::writeLog(QStringLiteral("ALERTS     | UI alert: ") + compactJson(QJsonObject::fromVariantMap(record)));
    co_return;
}
