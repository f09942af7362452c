#pragma once

#include "transfer/models/transfer_records.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <optional>
#include <stdexcept>

class QWidget;

// The REST requests of stock transfer.
class InventoryTransferServices {
public:
    // The decoded reply of a 200 for the signed-in store's entity; nothing without an entity
    // (no request), for another status, or on a failure (logged).
    static QCoro::Task<std::optional<QJsonValue>> getInventoryTransferableStoresService(QWidget *context);
    // Posts {"target_storeID", "inventoryList"}; the decoded reply of a 200, or of a refusal
    // that says why ({"success": false, "error"}); nothing for another status or a failure
    // (both logged).
    static QCoro::Task<std::optional<QJsonValue>> submitInventoryTransferOrderService(QWidget *context,
                                                                                      QString targetStoreID,
                                                                                      QJsonArray inventoryList);

    // The order's JSON text: "target_storeID", then "inventoryList" with each line's keys in
    // the service's order.
    static QString orderBody(const QString &targetStoreID, const QJsonArray &inventoryList);

    // A history reply that cannot be used, with the reason.
    class HistoryError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    struct History {
        QList<Transfer::HistoryEntry> entries;
        // Why each skipped entry could not be read.
        QStringList skipped;
    };
    // The day's transfers, date as "yyyy-MM-dd". An entry lacking a required key is skipped
    // and logged, the others still come back. Throws HistoryError for another status or a
    // reply without a "history" list; transport failures pass on.
    static QCoro::Task<History> getInventoryTransferHistoryService(QString date, QWidget *context);

    // The entries of a decoded history reply; throws HistoryError when it holds no list.
    static History readHistory(const QJsonValue &reply);
};
