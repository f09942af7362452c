/*
 * Turns a grid row into the ordered JSON of a return document and builds a row back from such
 * JSON. Both directions work on the cell texts, so no number is parsed or rounded on the way.
 * Loading goes through one helper that puts a default in place of a missing or null key.
 */
#include "purchase/returns/models/purchase_return_grid_row_model.h"

#include "core/utils/json_values.h"


// Assigning a fresh row also clears the flags and the hidden GST, not just the cells.
void PurchaseReturnGridRowModel::reset()
{
    *this = PurchaseReturnGridRowModel();
}

PurchaseRequest::OrderedJson PurchaseReturnGridRowModel::toJson() const
{
    PurchaseRequest::OrderedJson json;
    json.add("skuID", skuID)
        .add("skuName", skuNameInput)
        .add("pack", packInput)
        .add("packagingType", packagingType)
        .add("batch", batchInput)
        .add("hsn", hsnInput)
        .add("expDate", expDateInput)
        .add("mrp", mrpInput)
        .add("quantity", quantityInput)
        .add("freeQuantity", freeQuantityInput)
        .add("pRate", pRateInput)
        .add("pDate", pDateInput)
        .add("pDisc", pDiscInput)
        .add("gst", gstInput)
        .add("invoiceNo", invoiceNoInput)
        .add("amount", amountInput)
        .add("isManualReturn", isManualReturn)
        .add("aux", aux);
    return json;
}

namespace {

// Only a missing or null key takes the fallback; a key that holds an empty text does not.
QString textOr(const QJsonObject &json, const char *key, const QString &fallback)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isNull() || value.isUndefined())
        return fallback;
    return jsonText(value);
}

} // namespace

PurchaseReturnGridRowModel PurchaseReturnGridRowModel::fromJson(const QJsonObject &json)
{
    const QJsonValue auxValue = json.value(QStringLiteral("aux"));
    // Accepts true or the number 1. A text such as "1" or "true" counts as not auxiliary.
    const bool isAux = (auxValue.isBool() && auxValue.toBool()) || (auxValue.isDouble() && auxValue.toDouble() == 1);
    PurchaseReturnGridRowModel row(textOr(json, "skuID", QString()), isAux);
    // Fallback for the quantities, amount, discount, rate and GST; a missing MRP stays empty
    // instead.
    const QString zero = QStringLiteral("0");
    row.packInput = textOr(json, "pack", QString());
    row.skuNameInput = textOr(json, "skuName", QString());
    row.hsnInput = textOr(json, "hsn", QString());
    row.gstInput = textOr(json, "gst", zero);
    row.batchInput = textOr(json, "batch", QString());
    row.expDateInput = textOr(json, "expDate", QString());
    row.quantityInput = textOr(json, "quantity", zero);
    row.freeQuantityInput = textOr(json, "freeQuantity", zero);
    row.invoiceNoInput = textOr(json, "invoiceNo", QString());
    row.amountInput = textOr(json, "amount", zero);
    row.pDiscInput = textOr(json, "pDisc", zero);
    row.pRateInput = textOr(json, "pRate", zero);
    row.pDateInput = textOr(json, "pDate", QString());
    row.mrpInput = textOr(json, "mrp", QString());
    row.packagingType = textOr(json, "packagingType", QString());
    row.hiddenGst = textOr(json, "hiddenGst", QString());
    return row;
}
