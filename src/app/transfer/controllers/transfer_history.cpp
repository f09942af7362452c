// The history operations of the transfer order's state: the day shown, its page, and a past
// transfer loaded read-only into the grid.
#include "transfer/controllers/transfer_inventory_provider.h"

#include "core/calculations/number_text.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/json_values.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>

using Transfer::BatchInventory;
using Transfer::HistoryEntry;
using Transfer::Product;
using Transfer::SelectedBatch;
using Transfer::TransferOrderItem;

namespace {

QString lineText(const QJsonObject &line, const char *key)
{
    const QJsonValue value = line.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

} // namespace

QString TransferInventoryProvider::historyDayText(const QDateTime &date)
{
    const QDate day = date.toLocalTime().date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

void TransferInventoryProvider::changeDate(const QDateTime &date, QWidget *context)
{
    historyDate = date;
    historyEntries = {};
    selectedHistoryEntry.reset();
    historyPage = 1;
    notifyListeners();
    fireAndForget(fetchHistory(context), QStringLiteral("transfer history of another day"));
}

void TransferInventoryProvider::onPageChanged(int page)
{
    historyPage = page;
    notifyListeners();
}

int TransferInventoryProvider::shownHistoryPage() const { return historyEntries.isEmpty() ? 1 : historyPage; }

std::pair<qsizetype, qsizetype> TransferInventoryProvider::historyPageRange() const
{
    const qsizetype count = historyEntries.size();
    const qsizetype start = qsizetype(shownHistoryPage() - 1) * kHistoryPageSize;
    const qsizetype end = std::min<qsizetype>(start + kHistoryPageSize, count);
    // A page past the list's end shows nothing, never a reversed range.
    return {std::max<qsizetype>(0, start), std::max<qsizetype>(std::max<qsizetype>(0, start), end)};
}

void TransferInventoryProvider::loadHistoryIntoGrid(const HistoryEntry &entry)
{
    isViewMode = true;
    selectedHistoryEntry = entry;
    selectedStore = entry.storeData;
    storeSearchText = entry.storeData.storeName;
    storeAddress = entry.storeData.address();
    storeError.reset();

    // The panel's product goes with the rows it belonged to.
    selectedItemIndex.reset();
    orderItems.clear();

    // One row per SKU, in the order of each SKU's first line.
    QStringList order;
    QHash<QString, QList<QJsonObject>> groups;
    for (const QJsonValue &value : entry.inventoryList) {
        const QJsonObject line = value.toObject();
        const QString skuID = lineText(line, "skuID");
        if (!groups.contains(skuID))
            order.append(skuID);
        groups[skuID].append(line);
    }
    for (const QString &skuID : std::as_const(order)) {
        const QList<QJsonObject> &lines = groups[skuID];
        const QJsonObject &first = lines.first();
        Product product;
        product.skuID = skuID;
        product.productName = lineText(first, "productName");
        product.pack = lineText(first, "pack");

        QList<SelectedBatch> batches;
        double packs = 0;
        double loose = 0;
        for (const QJsonObject &line : lines) {
            // Counts may come as numbers or as text; absent counts 0.
            const QJsonValue taken = line.value(QLatin1String("quantity"));
            const QJsonValue takenLoose = line.value(QLatin1String("tablet"));
            batches.append(SelectedBatch{BatchInventory::fromTransferLine(line), jsonCount(taken), jsonCount(takenLoose)});
            packs += jsonNumber(taken);
            loose += jsonNumber(takenLoose);
        }
        TransferOrderItem row(lines.size() > 1, product, batches);
        row.itemName = product.productName;
        row.bulkQuantity = NumberText::textOf(packs);
        row.looseQuantity = NumberText::textOf(loose);
        if (lines.size() == 1)
            row.batch = lineText(first, "batchNo");
        orderItems.append(row);
    }
    // In view mode the grid holds only the loaded rows: no empty row to type into.
    updateTotal();
    notifyListeners();
}
