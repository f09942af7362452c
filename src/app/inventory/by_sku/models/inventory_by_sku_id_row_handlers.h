#pragma once

#include "inventory/by_sku/models/inventory_edit_row_data.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

namespace InventoryBySku {

// What the grid's cells call while the user types: margin and effective price from
// each other, the sale prices from the MRP and discounts, loose units folded into packs,
// a new row's status from its expiry and the supplier typed or picked. Each changes the
// row in place.
class InventoryBySkuIDRowHandlers {
public:
    static double calculateMargin(const QString &mrpText, const QString &effectivePurchasePriceText);
    static double calculateEffectivePurchasePrice(const QString &mrpText, const QString &marginText);
    static void handleMRPChange(InventoryEditRowData &row, const QString &newMrpText);
    static void handleMarginChange(InventoryEditRowData &row, const QString &newMarginText);
    static void handleEffectivePurchasePriceChange(InventoryEditRowData &row, const QString &newPriceText);
    static void handleRegularBulkDiscountChange(InventoryEditRowData &row, const QString &discountText);
    static void handlePremiumBulkDiscountChange(InventoryEditRowData &row, const QString &discountText);
    static void handleRegularLooseDiscountChange(InventoryEditRowData &row, const QString &discountText);
    static void handlePremiumLooseDiscountChange(InventoryEditRowData &row, const QString &discountText);
    static void handleLooseQuantityChange(InventoryEditRowData &row, const QString &newLooseText);
    // The number before the first blank of a pack text; 1 when there is none.
    static qint64 parsePack(const QString &packText);
    // Today or earlier; false for an empty or unreadable date.
    static bool isDateExpired(const QString &dateText);
    static void handleDateEntry(const QString &value, const QString &fieldName, InventoryEditRowData &row);
    // The supplier cell's text changed; suppliers are the store's supplier maps.
    static void handleSupplierTextChange(const QList<QJsonObject> &suppliers, InventoryEditRowData &row,
                                         bool selectedFromList, const QString &text);
    // A supplier was picked from the suggestions; setSelectedFromList is told true at
    // once and false 100 ms later, unless context (the cell) is gone by then.
    static void handleSupplierSelection(const QList<QJsonObject> &suppliers, InventoryEditRowData &row,
                                        const QString &supplierName,
                                        const std::function<void(bool)> &setSelectedFromList,
                                        QObject *context = nullptr);
};

} // namespace InventoryBySku
