#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <functional>

// The stock summary of one SKU (or one month of expiry): totals as the service
// writes them, as texts, and the batch records behind them.
struct InventoryItem {
    QString month;
    QString totalValue;
    QString totalQuantity; // packs
    QString totalTablets;  // loose units; empty when the reply has none
    QJsonArray inventoryDetails;

    // From a "result" record: "month" must be a text and "inventoryDetails" a list; the
    // totals are the texts of their values, empty when absent or null. Throws
    // std::runtime_error naming what is wrong otherwise.
    static InventoryItem fromResult(const QJsonObject &result);

    bool operator==(const InventoryItem &) const = default;
};

// What the inventory editing screen calls after it changed the SKU's stock: the updated
// summary and two counts its opener may ignore.
using InventoryChangeCallback = std::function<void(const InventoryItem &, int, int)>;

Q_DECLARE_METATYPE(InventoryItem)
Q_DECLARE_METATYPE(InventoryChangeCallback)
