/*
 * Collects the new working list in a local list and hands it to the model in one call at the end,
 * so an early return leaves the model untouched. A set of SKU texts, seeded from the kept local
 * rows, decides which loaded rows get in.
 */
#include "purchase/list/models/purchase_function.h"

#include "core/calculations/number_text.h"
#include "purchase/models/purchase_order_model.h"
#include "purchase/models/purchase_view_model.h"

#include <QSet>

namespace PurchaseFunction {

bool processAllPurchaseItems(PurchaseViewModel &model, const QList<QJsonObject> &rows, bool keepAddedRows,
                             QString *error)
{
    QList<PurchaseOrderModel> items;
    QSet<QString> seen;
    if (keepAddedRows) {
        for (const PurchaseOrderModel &item : model.allPurchaseItems())
            if (!item.isFromServer) {
                items.append(item);
                seen.insert(item.skuID);
            }
    }
    for (const QJsonObject &row : rows) {
        const QJsonValue sku = row.value(QLatin1String("skuID"));
        const QString skuID = sku.isUndefined() || sku.isNull() ? QString() : NumberText::textOf(sku);
        // Tested before fromJson, so a malformed row with a blank or already listed SKU is skipped
        // and cannot fail the rebuild.
        if (skuID.isEmpty() || seen.contains(skuID))
            continue;
        QString reason;
        std::optional<PurchaseOrderModel> item = PurchaseOrderModel::fromJson(row, &reason);
        if (!item) {
            if (error)
                *error = QStringLiteral("row of SKU %1: %2").arg(skuID, reason);
            return false;
        }
        seen.insert(skuID);
        items.append(std::move(*item));
    }
    model.setAllPurchaseItems(std::move(items));
    return true;
}

} // namespace PurchaseFunction
