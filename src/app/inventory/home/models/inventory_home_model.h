#pragma once

#include "inventory/home/models/inventory_model.h"
#include "inventory/models/inventory_item.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace InventoryHome {

// A home card or a month of the by-expiry strip, with the batches it opens.
struct InventoryExpiry {
    QString month;
    QString totalValue = QStringLiteral("0");
    QString totalSkus = QStringLiteral("0"); // count of distinct SKUs
    QList<InventoryModel> inventoryList;

    // All four defaults.
    bool isEmpty() const;
    bool operator==(const InventoryExpiry &) const = default;

    // The entry of a summary: its month, value, SKU count and its batch records as sorted
    // rows. Throws std::runtime_error when a batch record cannot be read.
    static InventoryExpiry fromSummary(const InventoryItem &summary);
};

// Card slots of the home, in the order the cards' entries are built.
enum class HomeSlot { Current = 0, Expired = 1, SlowMoving = 2, CurrentMonth = 3 };
inline constexpr int kHomeSlotCount = 4;

// The data behind the inventory home.
struct InventoryHomeModel {
    QList<InventoryExpiry> inventoryExpiryList; // months of the by-expiry strip
    QList<InventoryExpiry> inventoryData;       // the four card entries, once a load has finished
    std::array<std::optional<InventoryItem>, kHomeSlotCount> summaryItems;
    double totalInventoryValue = 0;
    double expiredInventoryValue = 0;
    double expiringThisMonthValue = 0;
    double slowMovingInventoryValue = 0;
    int pendingRequests = 0;

    void clear();
    // The card entry at a position of inventoryData; the empty entry when there is none yet.
    InventoryExpiry cardEntry(qsizetype position) const;
};

// One batch record of a reply as the row map InventoryModel::fromJson reads. Throws
// std::runtime_error when "inventoryStatus" is missing or not a whole number, or
// "quantity" or "tablets" is not one.
QJsonObject setResponseDataToInventoryModel(const QJsonObject &record);
// The name of an inventory status code: 0 "Banned" .. 8 "Writeoff", otherwise "Unknown".
QString inventoryStatusName(qint64 code);
// The batch records as rows, earliest expiry first, rows without expiry last; rows of
// equal expiry keep their order.
QList<InventoryModel> rowsOf(const QJsonArray &records);
void sortByExpiry(QList<InventoryModel> &rows);

// The one-entry summary a value card is built from: month, value and its batch records.
InventoryItem cardSummary(const QString &month, const QString &totalValue, const QJsonArray &details);

} // namespace InventoryHome
