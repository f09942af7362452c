#pragma once

#include "purchase/services/purchase_request.h"

#include <QJsonObject>
#include <QString>

// One row of the return grid. The typed values are kept as the texts of their
// cells and read as numbers only when amounts are worked out.
struct PurchaseReturnGridRowModel {
    QString skuID; // empty: an empty row, left out of amounts and of the document
    bool isManualReturn = false;
    bool aux = false;
    QString hiddenGst; // the row's GST put aside while the return is auxiliary
    QString packagingType;

    QString packInput;
    QString skuNameInput;
    QString hsnInput;
    QString gstInput;
    QString batchInput;
    QString expDateInput;
    QString quantityInput;
    QString freeQuantityInput;
    QString invoiceNoInput;
    QString amountInput;
    QString pDiscInput;
    QString pRateInput;
    QString pDateInput;
    QString mrpInput;

    PurchaseReturnGridRowModel() = default;
    explicit PurchaseReturnGridRowModel(QString sku, bool isAux = false) : skuID(std::move(sku)), aux(isAux) {}

    bool isEmpty() const { return skuID.isEmpty(); }
    void reset();

    // Keys "skuID" ... "aux" in the grid's fixed order; the texts unchanged.
    PurchaseRequest::OrderedJson toJson() const;
    // Missing or null keys give the defaults of a loaded row ("0" for the
    // numbers an amount reads). The manual-return mark is not read.
    static PurchaseReturnGridRowModel fromJson(const QJsonObject &json);
};
