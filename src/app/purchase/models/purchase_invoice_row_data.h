#pragma once

#include "widgets/focus_handle.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>

class PurchaseInvoiceProvider;

// One line of the purchase invoice entry grid. Typed numbers stay the texts
// of their cells and are read only when used; the computed numbers are
// written by the invoice calculation alone. The focus handles are bound by
// the grid to a visible cell's editor; a row owns no widget.
struct PurchaseInvoiceRowData {
    // Cell texts, in grid order.
    QString itemSearchText; // Item Name cell: the item's name, also its search text
    QString batch;
    QString mrp;
    QString expiry; // "dd/MM/yy"
    QString quantity;
    QString free;
    QString pRate;
    QString disc1;
    QString disc2; // applied after disc1
    QString gst;   // empty in aux mode
    QString hsn;
    QString regLooseDiscount;
    QString regBulkDiscount;
    QString preLooseDiscount;
    QString preBulkDiscount;

    // Identity and flags. An empty skuID means no item is chosen.
    QString skuID;
    QString pack;
    QString packagingType;
    bool sellLoose = false;
    // The HSN sent with the row; follows every change of the HSN cell.
    QString skuHsn;
    // The SKU's GST, kept so the GST cell comes back when aux mode ends.
    QString skuGst;
    QString gstPackFlag;
    QString inventoryID;
    QString oldBatchNo;
    QString billProduct;
    std::optional<double> lastMargin;
    bool isLastMarginLoading = false;
    bool isRowEdited = false;
    bool isNewRowAdded = false;
    bool forcedInsertion = false;

    // Computed numbers. amount: with GST, or without it in aux mode.
    double amount = 0.0;
    double margin = 0.0;
    double effectivePurchasePrice = 0.0;
    double regBulkPrice = 0.0;
    double regLoosePrice = 0.0;
    double preBulkPrice = 0.0;
    double preLoosePrice = 0.0;

    FocusHandle itemSearchTextFocus;
    FocusHandle batchFocus;
    FocusHandle expiryFocus;
    FocusHandle mrpFocus;
    FocusHandle quantityFocus;
    FocusHandle freeFocus;
    FocusHandle pRateFocus;
    FocusHandle disc1Focus;
    FocusHandle disc2Focus;
    FocusHandle gstFocus;
    FocusHandle hsnFocus;
    FocusHandle regBulkDiscountFocus;
    FocusHandle regLooseDiscountFocus;
    FocusHandle preBulkDiscountFocus;
    FocusHandle preLooseDiscountFocus;
    FocusHandle deleteButtonFocus;

    // A row from one saved, imported or draft line. Only the provider's aux
    // flag is read: in aux mode the GST cell stays empty while skuGst keeps
    // the SKU's GST. A null provider counts as not aux.
    static PurchaseInvoiceRowData fromJson(const QJsonObject &map, const PurchaseInvoiceProvider *provider);
    static PurchaseInvoiceRowData fromJson(const QJsonObject &map, bool isAux);
    // The same, for a load of many lines: expiryCells keeps each raw expiry
    // already turned into its cell text, as lines often share a date.
    static PurchaseInvoiceRowData fromJson(const QJsonObject &map, bool isAux, QHash<QString, QString> &expiryCells);

    // Forgets the item: name, HSN, pack, SKU, GST kept beside the cell, loose
    // flag and last margin. The typed numbers, batch, expiry and GST cell stay.
    void clearRowErasingSkuName();

    // The typed and identifying data, without the focus handles.
    bool sameData(const PurchaseInvoiceRowData &other) const;
};
