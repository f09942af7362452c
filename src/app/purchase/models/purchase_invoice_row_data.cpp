#include "purchase/models/purchase_invoice_row_data.h"

#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/utils/json_values.h"
#include "core/utils/value_parsing.h"

#include <QJsonValue>

namespace {

QString textAt(const QJsonObject &map, const char *key)
{
    return jsonText(map.value(QLatin1String(key)));
}

bool flagAt(const QJsonObject &map, const char *key)
{
    const QJsonValue value = map.value(QLatin1String(key));
    return !value.isUndefined() && parseBool(value);
}

QString expiryCell(const QString &expiry)
{
    return expiry.isEmpty() ? QString() : UniversalDateFormatter::format(expiry, QStringLiteral("dd/MM/yy"));
}

PurchaseInvoiceRowData rowFromJson(const QJsonObject &map, bool isAux, QHash<QString, QString> *expiryCells)
{
    PurchaseInvoiceRowData row;
    row.itemSearchText = textAt(map, "skuName");
    row.batch = textAt(map, "batchNo");
    row.mrp = textAt(map, "MRP");
    const QString expiry = textAt(map, "expiry");
    if (!expiryCells) {
        row.expiry = expiryCell(expiry);
    } else if (const auto known = expiryCells->constFind(expiry); known != expiryCells->cend()) {
        row.expiry = *known;
    } else {
        row.expiry = expiryCell(expiry);
        expiryCells->insert(expiry, row.expiry);
    }
    row.quantity = textAt(map, "purchasedQuantity");
    row.free = textAt(map, "freeQuantity");
    row.pRate = textAt(map, "purchasedPrice");
    row.disc1 = textAt(map, "purchaseDiscountPercent");
    row.disc2 = textAt(map, "purchaseDiscountPercent2");
    row.skuGst = textAt(map, "gst");
    if (!isAux)
        row.gst = row.skuGst;
    row.hsn = textAt(map, "hsn");
    row.skuHsn = row.hsn;
    row.regLooseDiscount = textAt(map, "regLD");
    row.regBulkDiscount = textAt(map, "regBD");
    row.preLooseDiscount = textAt(map, "preLD");
    row.preBulkDiscount = textAt(map, "preBD");

    row.skuID = textAt(map, "skuID");
    row.pack = textAt(map, "pack");
    row.packagingType = textAt(map, "packagingType");
    row.gstPackFlag = textAt(map, "gstPackFlag");
    row.inventoryID = textAt(map, "inventoryID");
    row.oldBatchNo = textAt(map, "oldBatchNo");
    row.billProduct = textAt(map, "bill_product");
    row.lastMargin = NumberText::toDouble(map.value(QLatin1String("lastMargin")));

    row.sellLoose = flagAt(map, "sellLoose");
    row.isRowEdited = flagAt(map, "isRowEdited");
    row.isNewRowAdded = flagAt(map, "isNewRowAdded");
    row.forcedInsertion = flagAt(map, "forcedInsertion");
    return row;
}

} // namespace

PurchaseInvoiceRowData PurchaseInvoiceRowData::fromJson(const QJsonObject &map, bool isAux)
{
    return rowFromJson(map, isAux, nullptr);
}

PurchaseInvoiceRowData PurchaseInvoiceRowData::fromJson(const QJsonObject &map, bool isAux,
                                                        QHash<QString, QString> &expiryCells)
{
    return rowFromJson(map, isAux, &expiryCells);
}

void PurchaseInvoiceRowData::clearRowErasingSkuName()
{
    itemSearchText.clear();
    hsn.clear();
    packagingType.clear();
    pack.clear();
    skuID.clear();
    skuHsn.clear();
    skuGst.clear();
    sellLoose = false;
    isLastMarginLoading = false;
    lastMargin.reset();
}

bool PurchaseInvoiceRowData::sameData(const PurchaseInvoiceRowData &o) const
{
    return itemSearchText == o.itemSearchText && batch == o.batch && mrp == o.mrp && expiry == o.expiry
           && quantity == o.quantity && free == o.free && pRate == o.pRate && disc1 == o.disc1 && disc2 == o.disc2
           && gst == o.gst && hsn == o.hsn && regLooseDiscount == o.regLooseDiscount
           && regBulkDiscount == o.regBulkDiscount && preLooseDiscount == o.preLooseDiscount
           && preBulkDiscount == o.preBulkDiscount && skuID == o.skuID && pack == o.pack
           && packagingType == o.packagingType && sellLoose == o.sellLoose && skuHsn == o.skuHsn
           && skuGst == o.skuGst && gstPackFlag == o.gstPackFlag && inventoryID == o.inventoryID
           && oldBatchNo == o.oldBatchNo && billProduct == o.billProduct && lastMargin == o.lastMargin
           && isLastMarginLoading == o.isLastMarginLoading && isRowEdited == o.isRowEdited
           && isNewRowAdded == o.isNewRowAdded && forcedInsertion == o.forcedInsertion && amount == o.amount
           && margin == o.margin && effectivePurchasePrice == o.effectivePurchasePrice
           && regBulkPrice == o.regBulkPrice && regLoosePrice == o.regLoosePrice && preBulkPrice == o.preBulkPrice
           && preLoosePrice == o.preLoosePrice;
}
