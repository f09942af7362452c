#pragma once

#include <QJsonObject>
#include <QString>

namespace InventoryAdd {

// One suggestion of a row's item search; all empty in an empty record.
struct InventoryItemSearchModel {
    QString skuID;
    QString medicineName;
    QString pack;
    QString gst;
    QString category;
    QString packagingType;
    bool sellLoose = false;

    // The name of the entry that opens the create-new-SKU dialog.
    static QString createNewSkuName() { return QStringLiteral("+ Create New Sku"); }
    static InventoryItemSearchModel createNewSkuEntry();
    bool isCreateNewSku() const { return medicineName == createNewSkuName() && skuID.isEmpty(); }

    // From one hit of "searchProductForSales/"; "hsn" is not kept.
    static InventoryItemSearchModel setItemsSearchDateToModel(const QJsonObject &hit);

    bool operator==(const InventoryItemSearchModel &) const = default;
};

} // namespace InventoryAdd
