#include "core/utils/reusable_methods.h"

#include "core/logging/logger.h"
#include "core/session/session_context.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"

#include <QJsonObject>

namespace {
ReusableMethods::StoreDetailsService &registeredStoreDetailsService()
{
    static ReusableMethods::StoreDetailsService service;
    return service;
}
} // namespace

void ReusableMethods::setStoreDetailsService(StoreDetailsService service)
{
    registeredStoreDetailsService() = std::move(service);
}

ReusableMethods::StoreDetailsService ReusableMethods::storeDetailsService()
{
    return registeredStoreDetailsService();
}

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
        const StoreDetailsService service = storeDetailsService();
        if (!service) {
            Logger::writeLog(QStringLiteral("Error in getAllStoresWithSameEntity: no store list service"));
            co_return;
        }
        const auto stores = co_await service(ids, context);
        if (!stores)
            co_return;
        QList<EntityStore> list;
        for (const QJsonValue &store : *stores)
            list << EntityStore::fromStoreRecord(store.toObject());
        SharedStates::get<SignedInUserState>()->userData.entityStores = list;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in getAllStoresWithSameEntity: ") + QString::fromUtf8(e.what()));
    }
}
