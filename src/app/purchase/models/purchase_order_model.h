#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// One item of the purchase list: a SKU to buy, how many and from whom. The
// four texts named ...Input are what the item's row shows and edits.
struct PurchaseOrderModel {
    QString skuID;
    QString pack;
    QString hsn;
    QString gst;
    QString status = QStringLiteral("BuyNow");
    double effectivePurchasePrice = 0.0;
    // Changes the automatic saving has not sent yet.
    bool isDirty = true;
    QString medicineNameInput;
    QString buyingQuantityInput;
    QString currentQuantityInput;
    QString supplierNameInput;
    QString supplierID;
    QString supplierGST;
    bool isSelected = false;
    bool isFromServer = false;
    // Where the pointer rests; they only colour an icon and are never sent.
    bool isDeleteHovered = false;
    bool isLaterDeleteHovered = false;
    bool isLaterMoveHovered = false;
    bool isReturnHovered = false;
    // The texts a save run sent; while it is under way, an edit that differs from
    // them is kept when the reply arrives.
    bool saveUnderWay = false;
    QString sentBuyingQuantity;
    QString sentSupplierName;
    QString createdBy;
    QString createdTime;
    QString updatedBy;
    QString updatedTime;

    // A row of the purchase list as the server sends it; read from the server, so
    // clean. Nothing when a key that holds text has a value of another kind (the
    // reason in error).
    static std::optional<PurchaseOrderModel> fromJson(const QJsonObject &row, QString *error = nullptr);

    // Edits of the two inputs the automatic saving watches: they make the item dirty.
    void setBuyingQuantityText(const QString &text);
    void setSupplierNameText(const QString &text);
};
