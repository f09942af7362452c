#include "purchase/models/purchase_view_model.h"

#include "core/logging/logger.h"
#include "core/state/shared_states.h"

#include <algorithm>

PurchaseViewModel &PurchaseViewModel::session()
{
    return *SharedStates::get<PurchaseViewModel>();
}

void PurchaseViewModel::setAllPurchaseItems(QList<PurchaseOrderModel> items)
{
    m_allPurchaseItems = std::move(items);
    notifyListeners();
}

PurchaseOrderModel *PurchaseViewModel::itemOf(const QString &skuID)
{
    for (PurchaseOrderModel &item : m_allPurchaseItems)
        if (item.skuID == skuID)
            return &item;
    return nullptr;
}

bool PurchaseViewModel::mergeStoredEntry(const QJsonObject &entry)
{
    QString error;
    const std::optional<PurchaseOrderModel> stored = PurchaseOrderModel::fromJson(entry, &error);
    if (!stored) {
        Logger::writeLog(QStringLiteral("PURCHASE   | purchase list entry skipped: ") + error);
        return false;
    }
    // Without a SKU it would be taken for a row still being typed on the screen.
    if (stored->skuID.isEmpty()) {
        Logger::writeLog(QStringLiteral("PURCHASE   | purchase list entry skipped: no \"skuID\""));
        return false;
    }
    if (PurchaseOrderModel *item = itemOf(stored->skuID)) {
        item->buyingQuantityInput = stored->buyingQuantityInput;
        item->supplierNameInput = stored->supplierNameInput;
        item->supplierID = stored->supplierID;
        item->isDirty = false;
    } else {
        m_allPurchaseItems.append(*stored);
    }
    notifyListeners();
    return true;
}

void PurchaseViewModel::setTopOutStandingList(QList<QJsonObject> rows)
{
    m_topOutStandingListDataWithoutSorting = rows;
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QLatin1String("supplierName")).toString() < b.value(QLatin1String("supplierName")).toString();
    });
    m_topOutStandingListData = std::move(rows);
}
