/*
 * Keeps the session's working purchase list and the lists derived from it. The derived lists hold
 * positions, not items, so a change to the working list goes through itemsChanged(), which
 * rebuilds them before listeners are told. Stored entries coming back from the server are merged
 * by SKU without losing newer edits. The rows behind the cards are held separately and are
 * replaced without notifying anyone.
 */
#include "purchase/models/purchase_view_model.h"

#include "core/logging/logger.h"
#include "core/state/shared_states.h"
#include "core/utils/json_values.h"

#include <QJsonArray>

#include <algorithm>
#include <functional>

PurchaseViewModel &PurchaseViewModel::session()
{
    return *SharedStates::get<PurchaseViewModel>();
}

void PurchaseViewModel::setAllPurchaseItems(QList<PurchaseOrderModel> items)
{
    m_allPurchaseItems = std::move(items);
    itemsChanged();
}

void PurchaseViewModel::appendItem(PurchaseOrderModel item)
{
    m_allPurchaseItems.append(std::move(item));
    itemsChanged();
}

void PurchaseViewModel::removeItems(QList<int> indexes)
{
    // Highest position first, so a removal does not shift the ones still to come: {1, 3, 3}
    // becomes 3, then 1.
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    // A position given twice would otherwise also remove the item that moved into its place.
    // unique() only drops neighbours, so it needs the sort before it.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (int index : indexes)
        if (index >= 0 && index < m_allPurchaseItems.size())
            m_allPurchaseItems.removeAt(index);
    itemsChanged();
}

void PurchaseViewModel::itemsChanged()
{
    // Rebuild before notifying: listeners would otherwise read positions that belong to the old
    // list.
    rebuildDerived();
    notifyListeners();
}

void PurchaseViewModel::setFilters(const QString &supplierFilterText, const QString &skuSearchText)
{
    m_supplierFilterText = supplierFilterText;
    m_skuSearchText = skuSearchText;
    itemsChanged();
}

void PurchaseViewModel::rebuildDerived()
{
    m_purchaseOrderList1.clear();
    m_buyLaterList.clear();
    m_supplierGroups.clear();
    m_totalInPurchaseOrder = 0;
    const QString search = m_skuSearchText.toLower();
    // The supplier filter needs the exact name, case included; the SKU search accepts any part of
    // the medicine name in any case.
    const auto passes = [&](const PurchaseOrderModel &item) {
        if (!m_supplierFilterText.isEmpty() && item.supplierNameInput != m_supplierFilterText)
            return false;
        return search.isEmpty() || item.medicineNameInput.toLower().contains(search);
    };
    // Supplier name to its place in m_supplierGroups. The hash has no order of its own, so the
    // groups stay in the list, in order of first appearance.
    QHash<QString, int> groupOf;
    for (int i = 0; i < m_allPurchaseItems.size(); ++i) {
        const PurchaseOrderModel &item = m_allPurchaseItems.at(i);
        if (item.status == QLatin1String("BuyNow")) {
            if (passes(item))
                m_purchaseOrderList1.append(i);
        } else if (item.status == QLatin1String("BuyLater")) {
            if (passes(item))
                m_buyLaterList.append(i);
        } else if (item.status == QLatin1String("MovedToPurchaseOrder")) {
            ++m_totalInPurchaseOrder;
            const QString name =
                item.supplierNameInput.isEmpty() ? QStringLiteral("Unknown Supplier") : item.supplierNameInput;
            auto found = groupOf.constFind(name);
            if (found == groupOf.constEnd()) {
                found = groupOf.insert(name, int(m_supplierGroups.size()));
                m_supplierGroups.append({name, {}});
            }
            m_supplierGroups[*found].second.append(i);
        }
    }
}

// Gives the first item with the SKU. The pointer leads into the list itself, so it must not be
// used after items are added, removed or replaced.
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
        // An edit counts as newer only while a save is under way and a text differs from what was
        // sent. If "5" was sent and the input now reads "7", the reply must not put back the
        // stored value.
        const bool editedMeanwhile = item->saveUnderWay
            && (item->buyingQuantityInput != item->sentBuyingQuantity || item->supplierNameInput != item->sentSupplierName);
        item->saveUnderWay = false;
        if (editedMeanwhile) {
            // The newer edit stays dirty and goes with the next run.
            itemsChanged();
            return true;
        }
        // Only these three fields are taken over; the rest of the item, such as its status and
        // selection, stays as it is on the screen.
        item->buyingQuantityInput = stored->buyingQuantityInput;
        item->supplierNameInput = stored->supplierNameInput;
        item->supplierID = stored->supplierID;
        item->isDirty = false;
    } else {
        m_allPurchaseItems.append(*stored);
    }
    itemsChanged();
    return true;
}

void PurchaseViewModel::takePurchaseListReply(const QJsonObject &reply)
{
    QList<QJsonObject> rows;
    for (const QJsonValue &entry : reply.value(QLatin1String("purchase_list")).toArray())
        if (entry.isObject())
            rows.append(entry.toObject());
    m_purchaseListData = std::move(rows);
    const QJsonValue drafts = reply.value(QLatin1String("draft_sku_ids"));
    // A missing or null value gives an empty array below and so clears the IDs; a value of another
    // kind leaves the earlier IDs in place.
    if (drafts.isArray() || drafts.isUndefined() || drafts.isNull()) {
        QStringList ids;
        for (const QJsonValue &id : drafts.toArray())
            if (const QString text = jsonText(id); !text.isEmpty())
                ids.append(text);
        m_draftSkuIds = std::move(ids);
    }
}

void PurchaseViewModel::setTopOutStandingList(QList<QJsonObject> rows)
{
    // Copied before the sort, which reorders rows itself.
    m_topOutStandingListDataWithoutSorting = rows;
    // Stable, so suppliers of the same name keep the service's order. The comparison heeds case,
    // and a row without a name sorts first.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QLatin1String("supplierName")).toString() < b.value(QLatin1String("supplierName")).toString();
    });
    m_topOutStandingListData = std::move(rows);
}
