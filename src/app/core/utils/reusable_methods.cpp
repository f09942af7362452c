#include "core/utils/reusable_methods.h"

#include "core/logging/logger.h"
#include "core/root/app_states.h"
#include "core/session/session_context.h"
#include "startup/controllers/splash_screen_controller.h"
#include "startup/services/login_services.h"

#include <QJsonObject>

QCoro::Task<void> ReusableMethods::getAllStoresWithSameEntity(QJsonArray storeList, QWidget *context)
{
    if (storeList.isEmpty())
        co_return;
    try {
        QStringList ids;
        for (const QJsonValue &entry : storeList) {
            const QJsonObject link = entry.toObject();
            if (link.value(QStringLiteral("entityID")).toVariant().toString() == SessionContext::currentEntityID)
                ids << link.value(QStringLiteral("storeID")).toVariant().toString();
        }
        const auto stores = co_await LoginServices::getStoreDetailsService(ids, context);
        if (!stores)
            co_return;
        QList<EntityStore> list;
        for (const QJsonValue &store : *stores)
            list << EntityStore::fromStoreRecord(store.toObject());
        AppStates::get<SplashScreenController>()->userData.entityStores = list;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in getAllStoresWithSameEntity: ") + QString::fromUtf8(e.what()));
    }
}
