#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

// Shared helpers that every feature uses (the parse helpers live in value_parsing.h).
class ReusableMethods {
public:
    // Replaces the signed-in user's store list by the stores of the session's
    // entity among the given {"entityID", "storeID"} links.
    static QCoro::Task<void> getAllStoresWithSameEntity(QJsonArray storeList, QWidget *context);

    // The store-list request of start-up, supplied by the root at start.
    using StoreDetailsService =
        std::function<QCoro::Task<std::optional<QJsonArray>>(QStringList storeIDs, QWidget *context)>;
    static void setStoreDetailsService(StoreDetailsService service);
    static StoreDetailsService storeDetailsService();
};
