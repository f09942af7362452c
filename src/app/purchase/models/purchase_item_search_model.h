#pragma once

#include <QJsonObject>
#include <QString>

// One result of the purchase item search. The result named kCreateNewSku
// stands for the create-new-SKU action.
struct PurchaseItemSearchModel {
    static inline const QString kCreateNewSku = QStringLiteral("+ Create New Sku");

    QString skuID;
    QString medicineName;
    QString pack;
    QString gst;
    QString hsn;
    QString packagingType;
    // "true" when the SKU already carries both its GST and its HSN.
    QString gstPackFlag = QStringLiteral("false");
    bool sellLoose = false;

    static PurchaseItemSearchModel setItemsSearchDateToModel(const QJsonObject &map);

    bool operator==(const PurchaseItemSearchModel &) const = default;
};
