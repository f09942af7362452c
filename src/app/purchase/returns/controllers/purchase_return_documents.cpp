/*
 * Builds the two ordered JSON documents a purchase return is sent as, one to submit it and one to
 * keep it as a draft. The submit path drops empty rows and adjusts a copy of each remaining row
 * before turning it into JSON, while the draft path turns the rows into JSON as they stand. Both
 * only read the model, so the form keeps what was typed whatever happens to the request.
 */
#include "purchase/returns/controllers/purchase_return_documents.h"

#include "core/calculations/universal_date_formatter.h"
#include "purchase/returns/models/purchase_return_model.h"

namespace PurchaseReturnDocuments {

QString serverDate(const QString &text)
{
    // A cell of nothing but blanks also leaves here as an empty string, without reaching the
    // formatter.
    if (text.trimmed().isEmpty())
        return QString();
    UniversalDateFormatOptions options;
    options.sourceLocation = QStringLiteral("purchase return");
    return UniversalDateFormatter::format(text, QStringLiteral("yyyy-MM-dd"), options);
}

namespace {

QString zeroWhenEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("0") : text;
}

PurchaseRequest::OrderedJson sentRow(const PurchaseReturnGridRowModel &row)
{
    // The changes go into a copy because the model's row still backs the grid; cells not named
    // below are sent as typed.
    PurchaseReturnGridRowModel sent = row;
    sent.expDateInput = serverDate(row.expDateInput);
    sent.pDateInput = serverDate(row.pDateInput);
    sent.freeQuantityInput = zeroWhenEmpty(row.freeQuantityInput);
    sent.pDiscInput = zeroWhenEmpty(row.pDiscInput);
    return sent.toJson();
}

} // namespace

PurchaseRequest::OrderedJson returnDocument(const PurchaseReturnModel &model, const QString &draftID)
{
    QList<PurchaseRequest::OrderedJson> rows;
    for (const PurchaseReturnGridRowModel &row : model.rows)
        if (!row.isEmpty())
            rows.append(sentRow(row));
    // The total is split evenly and the halves are not rounded: 90.50 goes out as 45.25 twice, and
    // 0.25 as 0.125 twice. loadHistoricalRecord() adds the two back together.
    const double gst = model.totalGst.toDouble();
    PurchaseRequest::OrderedJson document;
    document.add("gst", model.gstinInput)
        .add("supplierID", model.supplierID)
        .add("returnNo", model.returnNoInput)
        .add("returnSKU", rows)
        .add("returnDate", serverDate(model.returnDateInput))
        .add("valueOfGoods", model.valueOfGoods.toDouble())
        .add("discount", model.totalDiscount.toDouble())
        .add("sgst", gst / 2)
        .add("cgst", gst / 2)
        .add("totalReturnValue", model.totalReturnValue.toDouble())
        .add("isExpiryReturn", model.isExpiryReturn)
        .add("aux", model.isAux)
        .add("draftID", draftID);
    return document;
}

PurchaseRequest::OrderedJson draftDocument(const PurchaseReturnModel &model, const QString &draftID)
{
    QList<PurchaseRequest::OrderedJson> rows;
    for (const PurchaseReturnGridRowModel &row : model.rows) {
        // While the return is auxiliary the GST shown is empty: the draft keeps the real one.
        PurchaseRequest::OrderedJson json = row.toJson();
        // When a draft is loaded, an auxiliary row whose hiddenGst is empty takes its gstInput
        // instead.
        json.add("hiddenGst", row.hiddenGst);
        rows.append(json);
    }
    PurchaseRequest::OrderedJson document;
    // The ID is empty until the draft has been saved once; savePurchaseReturnDraftMongo() then
    // takes over the ID from the reply.
    document.add("draftID", draftID)
        .add("draftType", model.isExpiryReturn ? QStringLiteral("expiryReturn") : QStringLiteral("purchaseReturn"))
        .add("supplierName", model.supplierNameInput)
        .add("supplierID", model.supplierID)
        .add("gstIN", model.gstinInput)
        .add("address", model.addressInput)
        .add("returnNo", model.returnNoInput)
        .add("returnDate", model.returnDateInput)
        .add("itemCount", static_cast<int>(model.rows.size()))
        .add("returnAmount", model.totalReturnValue.toDouble())
        .add("valueOfGoods", model.valueOfGoods.toDouble())
        .add("totalDiscount", model.totalDiscount.toDouble())
        .add("totalGst", model.totalGst.toDouble())
        .add("gridData", rows)
        .add("isAux", model.isAux)
        .add("originalSupplierGst", model.originalSupplierGst);
    return document;
}

} // namespace PurchaseReturnDocuments
