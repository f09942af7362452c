/*
 * Condenses a draft's JSON into the few texts and totals of a list entry, then hands four of them
 * on as a dropdown row.
 */
#include "purchase/models/purchase_draft_model.h"

#include "core/utils/json_values.h"
#include "widgets/drafts/draft_row_info.h"

#include <QJsonArray>
#include <QJsonValue>

PurchaseDraftModel PurchaseDraftModel::fromJson(const QJsonObject &json)
{
    PurchaseDraftModel model;
    model.draftID = jsonText(json.value(QStringLiteral("draftID")));
    // The presence of the key decides, not its content: an empty "supplier_name" is kept and
    // "supplierName" is not consulted.
    model.supplierName = json.contains(QStringLiteral("supplier_name"))
                             ? jsonText(json.value(QStringLiteral("supplier_name")))
                             : jsonText(json.value(QStringLiteral("supplierName")));
    model.invoiceNo = jsonText(json.value(QStringLiteral("invoiceNo")));
    model.invoiceDate = jsonText(json.value(QStringLiteral("invoiceDate")));
    model.draftType = jsonText(json.value(QStringLiteral("draftType")));
    const QJsonArray lines = json.value(QStringLiteral("line_items")).toArray();
    model.itemCount = int(lines.size());
    for (const QJsonValue &entry : lines) {
        const QJsonObject line = entry.toObject();
        const double price = jsonNumber(line.value(QStringLiteral("effectivePurchasedPrice")));
        // Free units are valued at the effective price too: a price of 10 with 5 purchased and 1
        // free adds 60, not 50.
        const double quantity = jsonNumber(line.value(QStringLiteral("purchasedQuantity")))
                                + jsonNumber(line.value(QStringLiteral("freeQuantity")));
        model.totalValue += price * quantity;
    }
    return model;
}

DraftRowInfo draftRowInfo(const PurchaseDraftModel &draft)
{
    // The values are matched by position, so their order must follow the member order of
    // DraftRowInfo.
    return {draft.supplierName, draft.itemCount, draft.totalValue, draft.invoiceDate};
}
