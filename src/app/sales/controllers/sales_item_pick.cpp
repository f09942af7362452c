/*
 * Puts a chosen item, batch or list of alternates into a bill row. An item pick runs from
 * onSelectItemController through onActualProductSearch to setInventoryReplyToRow, which subtracts
 * the units other rows of the bill already take and then lays the first offered batch on the row.
 * While a request for a row runs, only weak pointers and a number from RowPickCounter are kept;
 * landing() turns them back into row and tab, or drops the reply if one of the three is out of
 * date. Alternates are asked for after the pick and share its number, so a newer pick outdates
 * both.
 */
#include "core/cloud/google_cloud_services.h"
#include "core/logging/logger.h"
#include "core/utils/rounding.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/controllers/row_pick_counter.h"
#include "sales/model/alternative_medicine_data.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_base.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/model/smart_batching_system.h"
#include "sales/services/sales_services.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");
// A batch with this number stays in the row's full batch list but is left out of the sellable one,
// whatever stock it shows.
const QString kDummyBatch = QStringLiteral("Dummy001");

// The small sale takes precedence when a tab holds one; the result is null when the tab holds
// neither kind.
std::shared_ptr<SalesTabBase> baseOf(const SalesTab &tab)
{
    if (tab.small)
        return tab.small;
    return tab.sales;
}

// Units in one pack for the stock arithmetic; a pack text whose size rounds
// below one counts one unit, as the batch allocation counts it.
qint64 packUnits(const QString &pack)
{
    // The floor of one also lets callers divide by the result without a check.
    return std::max<qint64>(1, CommonSalesController::getPackIntValue(pack));
}

// Where a reply for a row lands after its request: the row and its tab, when
// the row is still one of the tab's rows and the pick is the row's latest.
struct PickTarget {
    // Strong pointers, taken only after the wait, so row and tab stay alive while the reply is
    // written into them.
    std::shared_ptr<SalesGridData> row;
    std::shared_ptr<SalesTabBase> tab;
};

// Checks the tab, then the row, then the pick number, and logs the first that fails. A live
// pointer is not enough for the row: something else may still hold a row that was taken off the
// bill, so it must also be found in the tab's list.
std::optional<PickTarget> landing(const std::weak_ptr<SalesGridData> &weakRow,
                                  const std::weak_ptr<SalesTabBase> &weakTab, quint64 pick, const QString &what)
{
    PickTarget target{weakRow.lock(), weakTab.lock()};
    QString reason;
    if (!target.tab)
        reason = QStringLiteral("the tab was closed");
    else if (!target.row || !target.tab->itemsList.contains(target.row))
        reason = QStringLiteral("the row was removed");
    else if (!RowPickCounter::isLatest(target.row, pick))
        reason = QStringLiteral("the row has a later pick");
    if (reason.isEmpty())
        return target;
    Logger::writeLog(kSalesTag + QStringLiteral(" dropped the reply of ") + what + QStringLiteral(": ") + reason);
    return std::nullopt;
}

// The alternates of a reply, or nothing when one of them cannot be read.
std::optional<QList<AlternativeMedicineData>> readAlternates(const QJsonArray &entries)
{
    QList<AlternativeMedicineData> alternates;
    alternates.reserve(entries.size());
    for (const QJsonValue &entry : entries) {
        const auto alternate = entry.isObject() ? AlternativeMedicineData::fromJson(entry.toObject()) : std::nullopt;
        if (!alternate)
            return std::nullopt;
        alternates.append(*alternate);
    }
    // An empty reply gives an empty list, not nothing: the callers store it, and the row's earlier
    // alternates go.
    return alternates;
}

} // namespace

// Compares addresses, not contents, so two rows with the same item are told apart. Returns null
// for a row that is in no open tab.
std::shared_ptr<SalesTabBase> CommonSalesController::tabOfRow(const SalesGridData *row)
{
    for (const SalesTab &tab : SalesModel::session().salesViewModel()) {
        const SalesTabBase *base = tab.base();
        if (base && std::any_of(base->itemsList.cbegin(), base->itemsList.cend(),
                                [row](const std::shared_ptr<SalesGridData> &r) { return r.get() == row; }))
            return baseOf(tab);
    }
    return nullptr;
}

std::shared_ptr<SalesTabBase> CommonSalesController::currentTab()
{
    const QList<SalesTab> &tabs = SalesModel::session().salesViewModel();
    const int index = SalesModel::session().currentSalesTabIndex;
    // The index is kept apart from the list and may not fit it, for instance when no tab is open.
    if (index < 0 || index >= tabs.size())
        return nullptr;
    return baseOf(tabs.at(index));
}

// Takes one of three ways. A salt pick only fills the row's alternates and returns an empty
// selection; a sale row gets its inventory; a return row gets its inventory and then, unless it
// comes from a draft, the check of what the customer bought before.
QCoro::Task<SalesItemSelection> CommonSalesController::onSelectItemController(std::shared_ptr<SalesGridData> row,
                                                                               SalesItemSearchModel item,
                                                                               QWidget *context, bool isDraft,
                                                                               bool skipBatchSelection, QString userID)
{
    // The screen may go while a request runs; a gone one is not touched again.
    const QPointer<QWidget> screen(context);
    Logger::writeLog(kSalesTag + QStringLiteral(" user selected ") + item.medicineName
                     + QStringLiteral(" from search list"));
    SalesItemSelection selection;
    if (!row)
        co_return selection;
    if (item.isSaltSearch) {
        Logger::writeLog(kSalesTag + QStringLiteral(" selected salt search"));
        std::shared_ptr<SalesTabBase> tab = tabOfRow(row.get());
        if (!tab)
            tab = currentTab();
        const std::weak_ptr<SalesGridData> weakRow = row;
        const std::weak_ptr<SalesTabBase> weakTab = tab;
        // Raising the number also outdates an inventory request still running for the row, so its
        // late reply cannot overwrite this salt pick.
        const quint64 pick = RowPickCounter::next(row);
        row.reset();
        tab.reset();
        const std::optional<QJsonArray> reply =
            co_await SalesServices::getMedicineDetailsUsingSaltCompositionService(item.medicineName, item.skuID,
                                                                                 screen.data());
        const auto target = landing(weakRow, weakTab, pick, QStringLiteral("the salt ") + item.medicineName);
        if (!target)
            co_return selection;
        // A failed request clears the alternates, since those shown belong to an earlier choice; a
        // reply that cannot be read, below, leaves them alone.
        if (!reply) {
            target->row->alternativeMedicines.clear();
            co_return selection;
        }
        const auto alternates = readAlternates(*reply);
        if (!alternates) {
            Logger::writeLog(kSalesTag + QStringLiteral(" could not read the alternates of the salt ")
                             + item.medicineName + QStringLiteral("; the row is left as it was"));
            co_return selection;
        }
        target->row->alternativeMedicines = *alternates;
        // In a salt pick the item's medicineName is the name of the salt.
        target->row->selectedItem.salt = item.medicineName;
        co_return selection;
    }
    if (!row->isReturnRow) {
        Logger::writeLog(kSalesTag + QStringLiteral(" fetching inventory for selected product"));
        selection.inventoryReply = co_await onActualProductSearch(std::move(row), item, screen.data(), skipBatchSelection);
        co_return selection;
    }
    Logger::writeLog(kSalesTag + QStringLiteral(" select item for return row"));
    // Taken before the move two lines down, after which row is empty.
    const std::weak_ptr<SalesGridData> returnRow = row;
    selection.inventoryReply = co_await onActualProductSearch(std::move(row), item, screen.data(), skipBatchSelection);
    // A stored draft keeps its return rows as they were saved.
    if (!isDraft) {
        if (std::shared_ptr<SalesGridData> live = returnRow.lock())
            selection.boughtBefore = co_await MainSalesControllers::onSelectingReturnRowItem(std::move(live), userID, screen.data());
    }
    co_return selection;
}

// Returns the reply only if it landed and was written into the row. A failed, outdated or
// unreadable one gives nothing, and the row keeps what it had.
QCoro::Task<std::optional<QJsonArray>> CommonSalesController::onActualProductSearch(std::shared_ptr<SalesGridData> row,
                                                                                     SalesItemSearchModel item,
                                                                                     QWidget *context,
                                                                                     bool skipBatchSelection)
{
    if (!row)
        co_return std::nullopt;
    std::shared_ptr<SalesTabBase> tab = tabOfRow(row.get());
    // A row found in no tab is matched with the tab being shown; landing() then accepts the reply
    // only if the row has joined that tab by the time it arrives.
    if (!tab)
        tab = currentTab();
    const std::weak_ptr<SalesGridData> weakRow = row;
    const std::weak_ptr<SalesTabBase> weakTab = tab;
    const quint64 pick = RowPickCounter::next(row);
    // Nothing of the bill is kept alive by a request that is still running.
    row.reset();
    tab.reset();
    const std::optional<QJsonArray> reply = co_await SalesServices::getInventoryForProductService(item.skuID, context);
    const auto target = landing(weakRow, weakTab, pick, QStringLiteral("the inventory of skuID ") + item.skuID);
    if (!target || !reply)
        co_return std::nullopt;
    if (!setInventoryReplyToRow(*target->tab, *target->row, item, *reply, skipBatchSelection))
        co_return std::nullopt;
    co_return reply;
}

// Adds up, per inventory ID, the loose units that the bill's other rows take of this SKU. A row
// with pack size 10, 2 packs and 3 loose counts 3 + 2 * 10 = 23, and several rows on one batch are
// summed. The row being filled is left out, as its own batches are about to be chosen anew.
QHash<QString, qint64> CommonSalesController::usedUnitsOfOtherRows(const SalesTabBase &tab, const SalesGridData &row,
                                                                   const QString &skuID)
{
    QHash<QString, qint64> used;
    for (const std::shared_ptr<SalesGridData> &other : tab.itemsList) {
        if (other.get() == &row || other->skuID != skuID)
            continue;
        const qint64 pack = packUnits(other->pack);
        for (const std::shared_ptr<SalesMultipleBatchGridData> &batch : other->multipleBatches) {
            const QString &inventoryID = batch->batchInventory.inventoryID;
            // Without an inventory ID the units cannot be matched to a stock record of the reply.
            if (inventoryID.isEmpty())
                continue;
            used[inventoryID] += convertToInt(batch->quantityLoose) + convertToInt(batch->quantityBulk) * pack;
        }
    }
    return used;
}

// Works in two phases: first the whole reply is read into local lists, where any unreadable part
// refuses it, then the row is written in one go. The item is a copy because its pack and HSN are
// replaced by those of the SKU record.
bool CommonSalesController::setInventoryReplyToRow(SalesTabBase &tab, SalesGridData &row, SalesItemSearchModel item,
                                                   const QJsonArray &reply, bool skipBatchSelection)
{
    auto refuse = [&item](const QString &why) {
        Logger::writeLog(kSalesTag + QStringLiteral(" could not read the inventory of skuID ") + item.skuID
                         + QStringLiteral(": ") + why + QStringLiteral("; the row is left as it was"));
        return false;
    };
    if (reply.isEmpty() || !reply.first().isObject())
        return refuse(QStringLiteral("no SKU record"));
    const QJsonObject sku = reply.first().toObject();
    const std::optional<SalesItemSearchModel> selected = setFetchedDataToSelectedItemModel(sku);
    if (!selected)
        return refuse(QStringLiteral("the SKU record"));

    // The row changes only once the whole reply has been read.
    const QHash<QString, qint64> used = usedUnitsOfOtherRows(tab, row, item.skuID);
    const qint64 pack = packUnits(item.pack);
    QList<SalesInventoryItemData> all;
    QList<SalesInventoryItemData> offered;
    const QJsonArray batches = sku.value(QLatin1String("batches")).toArray();
    all.reserve(batches.size());
    offered.reserve(batches.size());
    for (qsizetype i = 0; i < batches.size(); ++i) {
        const QJsonValue value = batches.at(i);
        // Null and empty entries are passed over; any other entry that is not an object refuses
        // the whole reply.
        if (value.isNull() || (value.isObject() && value.toObject().isEmpty()))
            continue;
        if (!value.isObject())
            return refuse(QStringLiteral("batch record ") + QString::number(i));
        // Stock is reduced in a copy of the record, so the reply handed back to the caller keeps
        // the server's figures.
        QJsonObject record = value.toObject();
        const QJsonValue inventoryID = record.value(QLatin1String("inventoryID"));
        if (inventoryID.isString() && used.contains(inventoryID.toString())) {
            const QJsonValue looseDetails = record.value(QLatin1String("looseInventoryDetails"));
            // Stock is compared in loose units. With packs of 10, 5 packs and 4 loose are 54; if
            // other rows take 23, 31 remain and are written back as 3 packs and 1 loose.
            const qint64 stock =
                convertToInt(looseDetails.toObject().value(QLatin1String("sellableInventory")))
                + convertToInt(record.value(QLatin1String("sellableInventory"))) * pack;
            const qint64 remaining = stock - used.value(inventoryID.toString());
            // A batch used up by other rows goes into neither list, so it cannot be chosen here.
            if (remaining < 1)
                continue;
            record.insert(QStringLiteral("sellableInventory"), QString::number(remaining / pack));
            // A record without loose details gets only the whole packs; the remainder is not
            // written anywhere.
            if (looseDetails.isObject()) {
                QJsonObject loose = looseDetails.toObject();
                loose.insert(QStringLiteral("sellableInventory"), QString::number(remaining % pack));
                record.insert(QStringLiteral("looseInventoryDetails"), loose);
            }
        }
        const std::optional<SalesInventoryItemData> batch = setFetchedInventoryDataToInventoryModel(record);
        if (!batch)
            return refuse(QStringLiteral("batch record ") + QString::number(i));
        all.append(*batch);
        if (batch->batchNo != kDummyBatch && (batch->sellableBulk > 0 || batch->sellableLoose > 0))
            offered.append(*batch);
    }

    // Nothing can refuse from here on. The sellable list is copied, not moved, because its first
    // batch is still needed below.
    row.selectedItem = *selected;
    row.allBatches = std::move(all);
    row.sellableBatches = offered;
    if (!offered.isEmpty())
        row.batchNo = offered.first().batchNo;
    const QJsonValue skuPack = sku.value(QLatin1String("pack"));
    item.pack = skuPack.isString() ? skuPack.toString() : QStringLiteral("1 unit");
    // The HSN printed and stored is the SKU record's, however the item was
    // picked: an alternate or a salt entry carries none of its own.
    item.hsn = selected->hsn;
    setProductLevelDataToGrid(item, row);
    // onSelectBatch wipes the row's quantities and batch rows, so a caller that wants to keep them
    // has to set skipBatchSelection.
    if (!offered.isEmpty() && !skipBatchSelection)
        onSelectBatch(row, offered.first(), false);
    return true;
}

// Writes product details only; batches, quantities and prices are left alone. Pack and HSN are
// taken as they stand in the item, so setInventoryReplyToRow puts the SKU record's values there
// first.
void CommonSalesController::setProductLevelDataToGrid(const SalesItemSearchModel &item, SalesGridData &row)
{
    row.itemName = item.medicineName;
    row.skuID = item.skuID;
    row.pack = item.pack;
    row.packController = item.pack;
    row.gst = item.gst;
    row.selectedItem.hsn = item.hsn;
}

// Has two modes. A user's choice is handed to SmartBatchingSystem, and the result says whether it
// was allocated; an automatic choice resets the row to this single batch and returns no value, as
// there is nothing to decide.
std::optional<bool> CommonSalesController::onSelectBatch(SalesGridData &row, const SalesInventoryItemData &batch,
                                                         bool fromUserAction)
{
    Logger::writeLog(QStringLiteral("------------------------------") + kSalesTag + QStringLiteral(" user selected batch: ")
                     + batch.batchNo + QStringLiteral(" for skuID: ") + row.skuID
                     + QStringLiteral(".---------------------------------------------"));
    if (fromUserAction) {
        // The row's own tab decides and is recomputed, whichever tab is shown.
        std::shared_ptr<SalesTabBase> tab = tabOfRow(&row);
        if (!tab) {
            Logger::writeLog(kSalesTag + QStringLiteral(" no tab for the batch choice of skuID ") + row.skuID);
            return false;
        }
        const bool allocated = SmartBatchingSystem::instance().handleSingleBatchChange(*tab, row, batch.inventoryID);
        // The row's own display is refreshed only if the allocation succeeded.
        if (allocated)
            updateParentRowDisplay(row);
        return allocated;
    }
    const SalesInventoryItemData chosen = batch; // the row's lists may hold the caller's reference
    clearAllBatchLevelDetails(row);
    row.expiry = chosen.expiry;
    row.originalExpiryDate = chosen.originalExpiryDate;
    row.batchNo = chosen.batchNo;
    row.mrp = Rounding::toFixed(chosen.mrp, 2);
    const qint64 packs = convertToInt(row.quantityBulk);
    row.discount = Rounding::toFixed(packs != 0 ? chosen.regularBulkDiscount : chosen.regularLooseDiscount, 2);
    // The single batch row mirrors the texts of its parent. Its batchInventory carries the
    // inventory ID by which usedUnitsOfOtherRows counts this stock for other rows and a draft
    // finds the batch again.
    auto batchRow = std::make_shared<SalesMultipleBatchGridData>();
    batchRow->expiry = row.expiry;
    batchRow->originalExpiryDate = row.originalExpiryDate;
    batchRow->batchNo = row.batchNo;
    batchRow->mrp = row.mrp;
    batchRow->discount = row.discount;
    batchRow->batchInventory = chosen;
    row.multipleBatches.append(std::move(batchRow));
    return std::nullopt;
}

// Clears what depends on the batch, including quantities and the row amount. The product's name,
// SKU, pack and GST stay, as do the lists of batches to choose from.
void CommonSalesController::clearAllBatchLevelDetails(SalesGridData &row)
{
    for (QString *text : {&row.batchNo, &row.expiry, &row.quantityBulk, &row.quantityLoose, &row.mrp, &row.sellRate,
                          &row.discount})
        text->clear();
    row.originalExpiryDate.clear();
    row.rowAmount = Money();
    row.multipleBatches.clear();
    row.hasMultipleBatches = false;
    row.isManualBatching = false;
}

// Reads the first batch of the first SKU record: its regularBulk price if it has any price
// details, otherwise its MRP. Steps missing on the way read as empty JSON values, so a reply
// without batches does not fail here.
double CommonSalesController::getPrice(const QJsonArray &inventoryReply)
{
    const QJsonObject batch = inventoryReply.first().toObject().value(QLatin1String("batches")).toArray().first().toObject();
    const QJsonValue prices = batch.value(QLatin1String("priceDetails"));
    if (prices.isObject() && !prices.toObject().isEmpty())
        return convertToDouble(prices.toObject().value(QLatin1String("regularBulk")));
    return convertToDouble(batch.value(QLatin1String("mrp")));
}

// Both rates go out as 0 when there is no inventory reply or its first batch is missing or empty.
// Otherwise the purchase rate comes from the SKU record and the selling rate from the first batch.
QCoro::Task<std::optional<QJsonArray>> CommonSalesController::getAlternateMedicine(std::optional<QJsonArray> inventoryReply,
                                                                                    QString skuID, QWidget *context)
{
    double sellRate = 0.0;
    double purchaseRate = 0.0;
    if (inventoryReply) {
        const QJsonObject sku = inventoryReply->first().toObject();
        if (!sku.value(QLatin1String("batches")).toArray().first().toObject().isEmpty()) {
            purchaseRate = convertToDouble(sku.value(QLatin1String("pRate")));
            sellRate = getPrice(*inventoryReply);
        }
    }
    co_return co_await SalesServices::getAlternateDetailsService(skuID, sellRate, purchaseRate, context);
}

// Meant to follow an item pick: the SKU it asks for is the one in selectedItem, which
// setInventoryReplyToRow fills.
QCoro::Task<void> CommonSalesController::getAlternateOnSelectItem(std::shared_ptr<SalesGridData> row,
                                                                  std::optional<QJsonArray> inventoryReply,
                                                                  QWidget *context)
{
    if (!row)
        co_return;
    std::shared_ptr<SalesTabBase> tab = tabOfRow(row.get());
    if (!tab)
        tab = currentTab();
    const std::weak_ptr<SalesGridData> weakRow = row;
    const std::weak_ptr<SalesTabBase> weakTab = tab;
    // Alternates belong to the pick they were asked for.
    const quint64 pick = RowPickCounter::current(row);
    const QString skuID = row->selectedItem.skuID;
    row.reset();
    tab.reset();
    const std::optional<QJsonArray> reply = co_await getAlternateMedicine(std::move(inventoryReply), skuID, context);
    const auto target = landing(weakRow, weakTab, pick, QStringLiteral("the alternates of skuID ") + skuID);
    if (!target)
        co_return;
    // After a failed request the old alternates are removed rather than left beside an item they
    // may not belong to.
    if (!reply) {
        target->row->alternativeMedicines.clear();
        co_return;
    }
    const auto alternates = readAlternates(*reply);
    if (!alternates) {
        Logger::writeLog(kSalesTag + QStringLiteral(" could not read the alternates of skuID ") + skuID
                         + QStringLiteral("; the row is left as it was"));
        co_return;
    }
    target->row->alternativeMedicines = *alternates;
}

// Returns the first media link, or an empty text when there is no reply, no link or an error.
// Exceptions derived from std::exception are logged and end here, so a missing picture does not
// break the caller's flow.
QCoro::Task<QString> CommonSalesController::getSkuImage(QString skuID, QWidget *context)
{
    try {
        const std::optional<QJsonValue> reply = co_await GoogleCloudServices::fetchFromGoogleCloud(
            skuID, QStringLiteral("product_sku_images"), context, true);
        if (reply) {
            const QJsonArray links = reply->toObject().value(QLatin1String("mediaLink")).toArray();
            if (!links.isEmpty())
                co_return links.first().toString();
        }
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" error while fetching the picture of skuID ") + skuID
                         + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
    co_return QString();
}
