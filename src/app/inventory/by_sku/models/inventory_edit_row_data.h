#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace InventoryBySku {

// One editable batch of the edit-by-SKU grid. The editable values are plain texts that
// the grid's editors are bound to; toJson turns the row back into the batch record that
// "editInventory/" and "changeInventoryStatus/" carry.
struct InventoryEditRowData {
    // Editable texts.
    QString purchaseDate;
    QString supplierName;
    QString batchNo;
    QString expDate;
    QString mrp;
    QString quantity; // whole packs
    QString tablets;  // loose units
    QString effectivePurchasePrice;
    QString margin;
    QString regLD;
    QString regBD;
    QString preLD;
    QString preBD;
    QString regLooseSPrice;
    QString regBulkSPrice;
    QString preLooseSPrice;
    QString preBulkSPrice;

    // Plain values.
    QString inventoryID; // empty until the server stored the batch
    QString skuID;
    QString medicineName;
    QString skuName;
    QString supplierID;
    QString pack;
    QString packagingType;
    QString category;
    int aux = 0;
    int main = 1;
    int inventoryStatus = 1;
    int originalInventoryStatus = 1;
    qint64 originalQuantity = 0;
    qint64 originalTablets = 0;
    bool checkBox = false;
    bool isNewRow = false;
    bool saved = false;
    bool sellLoose = false;
    bool returned = false;
    bool editorVisibility = false;
    bool supplierEditorVisibility = false;
    bool purchaseDateEditorVisibility = false;

    // The 39 keys of the batch record, in the order the record is written.
    static const QStringList &jsonKeys();

    // A row from one batch record; absent or null values take the defaults above ("0"
    // for the figures), an integer that is not one its default, a truth value true only
    // for the JSON literal true.
    static InventoryEditRowData fromJson(const QJsonObject &record);
    // The record as ordered pairs: figures as numbers (0 for a text that is none),
    // discounts and prices as the texts typed.
    QList<QPair<QString, QJsonValue>> toJsonFields() const;
    QJsonObject toJson() const;
    // The record written as JSON text with its keys in order.
    QByteArray toJsonText() const;
};

} // namespace InventoryBySku
