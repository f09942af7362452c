#pragma once

#include "core/calculations/date_column.h"
#include "core/calculations/money.h"
#include "core/models/inventory_status.h"
#include "inventory/add/models/inventory_item_search_model.h"
#include "inventory/add/models/inventory_supplier_search_model.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace InventoryAdd {

// One row of the add-inventory grid: the texts of its cells as typed, the SKU and
// supplier chosen, and the four selling prices worked out from the MRP and the
// discounts. The cells' editors and focus live in the grid, never here.
struct InventoryRowData {
    bool isAux = false;
    QString itemName;
    QString purchaseDate; // dd-MMM-yy
    QString batch;
    QString supplier;
    InventorySupplierSearchModel selectedSupplier;
    QString mfgDate; // MM/yy
    bool sellLoose = false;
    QString pack;
    QString packagingType;
    QString skuID; // empty: an empty row
    QString billProduct;
    InventoryItemSearchModel selectedItem;
    QString expiry; // MM/yy
    QString quantityBulk;
    QString quantityLoose;
    QString effectivePurchasePrice;
    QString margin;
    QString mrp;
    QString status = QStringLiteral("Sellable");
    QStringList statusOptions = InventoryStatus::INVENTORY_STATUS_LIST;
    Money regLoosePrice;
    Money regBulkPrice;
    Money preLoosePrice;
    Money preBulkPrice;
    QString regLooseDiscount;
    QString regBulkDiscount;
    QString preLooseDiscount;
    QString preBulkDiscount;
    // Names the row within its page while a reply or a dialog is awaited; set by
    // AddInventoryModel, 0 for a row no page holds.
    quint64 rowKey = 0;

    // The date columns of a batch of rows read by fromJson, each distinct text
    // rewritten once.
    struct DateMemo {
        DateColumn expiry{QStringLiteral("MM/yy"), QStringLiteral("AddInventory -> fromJson -> expiryDate")};
        DateColumn purchaseDate{QStringLiteral("dd-MMM-yy"), QStringLiteral("AddInventory -> fromJson -> purchaseDate")};
        DateColumn mfgDate{QStringLiteral("MM/yy"), QStringLiteral("AddInventory -> fromJson -> mfgDate")};
    };
    // A row from a stored draft row or an imported row map; its prices are worked
    // out again from its texts. A memo shared over a batch saves reading its
    // repeated dates again.
    static InventoryRowData fromJson(const QJsonObject &map, DateMemo *dates = nullptr);
    // The status text of a code; "Sellable" for a code outside the table.
    static QString statusText(qint64 code);

    // The item text was edited: the SKU chosen before is forgotten, the text kept.
    void clearRowErasingSkuName();
    // The item cell's text typed (not chosen from the suggestions): a row that had a
    // SKU forgets it, so a renamed row cannot book its stock to the old SKU.
    void onItemTextEdited(const QString &text);

    // margin from the MRP and the effective price (two decimals); a negative
    // effective price changes nothing.
    void calculateMargin();
    // Effective price from the MRP and the margin (two decimals); a negative margin,
    // or no MRP to work from, changes nothing.
    void calculateEffp();
    // Margin, effective price and the four selling prices from the texts.
    void calculatePrices();

    bool hasSku() const { return !skuID.trimmed().isEmpty(); }
};

} // namespace InventoryAdd
