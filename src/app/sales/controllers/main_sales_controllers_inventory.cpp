/*
 * Loads the stock of the SKUs in a sales tab onto its grid rows, and removes rows from that grid.
 * One request covers the distinct SKUs; the reply is matched to them by position, and each entry
 * goes to the row-level step for the rows that still belong to the tab. That step turns the batch
 * records into two lists, the full one and the one offered for sale, and gives back what a past
 * sale had taken. Tab and rows are held weakly during the request, so either may disappear
 * meanwhile.
 */
#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/utils/value_parsing.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");
const QString kDummyBatch = QStringLiteral("Dummy001");

// A value that cannot be read as a whole number counts as 0, so the past quantities can be added
// without a further check.
qint64 wholeAt(const QJsonObject &line, const char *key)
{
    return NumberText::toWhole(line.value(QLatin1String(key))).value_or(0);
}

} // namespace

QCoro::Task<void> MainSalesControllers::loadInventoryForAllItemsInBatch(std::shared_ptr<SalesTabModel> tab,
                                                                        QWidget *context)
{
    if (!tab)
        co_return;
    try {
        QStringList skuIDs;
        QHash<QString, QList<std::weak_ptr<SalesGridData>>> rowsBySku;
        for (const std::shared_ptr<SalesGridData> &row : tab->itemsList) {
            if (row->skuID.isEmpty() || row->selectedItem.skuID.isEmpty())
                continue;
            // Each SKU is requested once even if several rows show it: rows A, B, A give the list
            // A, B with two rows stored under A. The list keeps first-seen order because the reply
            // is matched to it by index.
            if (!rowsBySku.contains(row->skuID))
                skuIDs.append(row->skuID);
            rowsBySku[row->skuID].append(row);
        }
        if (skuIDs.isEmpty()) {
            Logger::writeLog(kSalesTag + QStringLiteral(" No items to load inventory for"));
            co_return;
        }
        const std::weak_ptr<SalesTabModel> weakTab = tab;
        // The coroutine gives up its own share before it suspends, so a pending request does not
        // keep a closed tab alive. From here on the tab is reached through the weak pointer only.
        tab.reset();
        const QJsonArray reply = co_await SalesServices::getInventoryForMultipleProductsService(skuIDs, context);
        const std::shared_ptr<SalesTabModel> liveTab = weakTab.lock();
        if (reply.isEmpty() || !liveTab) {
            Logger::writeLog(kSalesTag + QStringLiteral(" No inventory data received"));
            co_return;
        }
        qsizetype loaded = 0;
        // Entry i answers SKU i. The second bound covers a reply shorter than the request: the
        // SKUs past its end keep the data their rows already had.
        for (qsizetype i = 0; i < skuIDs.size() && i < reply.size(); ++i) {
            const QJsonArray entry = reply.at(i).toArray();
            if (entry.isEmpty())
                continue;
            // An entry of the wrong shape ends the whole load through the catch below, while SKUs
            // handled before it keep what they received.
            if (!entry.first().isObject())
                throw std::runtime_error("the record of SKU " + skuIDs.at(i).toStdString() + " is no object");
            for (const std::weak_ptr<SalesGridData> &weakRow : rowsBySku.value(skuIDs.at(i))) {
                const std::shared_ptr<SalesGridData> row = weakRow.lock();
                // A row deleted while the request ran is left alone.
                if (row && liveTab->itemsList.contains(row))
                    _processInventoryDataForRow(*row, entry.first().toObject());
            }
            ++loaded;
        }
        Logger::writeLog(kSalesTag + QStringLiteral(" Batch inventory loading completed for ")
                         + QString::number(loaded));
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" Error in batch inventory loading: ")
                         + QString::fromUtf8(error.what()));
    }
}

void MainSalesControllers::_processInventoryDataForRow(SalesGridData &row, const QJsonObject &skuRecord)
{
    try {
        const QJsonValue batches = skuRecord.value(QLatin1String("batches"));
        // A missing or null list is accepted and means no batches; any other type that is not an
        // array is treated as a broken record.
        if (!batches.isUndefined() && !batches.isNull() && !batches.isArray())
            throw std::runtime_error("\"batches\" is no list");
        QList<SalesInventoryItemData> all;
        QList<SalesInventoryItemData> offered;
        for (const QJsonValue &value : batches.toArray()) {
            if (!value.isObject() || value.toObject().isEmpty())
                continue;
            const std::optional<SalesInventoryItemData> batch =
                CommonSalesController::setFetchedInventoryDataToInventoryModel(value.toObject());
            if (!batch) {
                Logger::writeLog(kSalesTag + QStringLiteral(" Error processing batch for SKU ") + row.skuID
                                 + QStringLiteral(": the batch record cannot be read"));
                continue;
            }
            all.append(*batch);
            // A batch is offered when it has a real batch number and at least one sellable pack or
            // loose unit. With 0 packs and 4 loose units it is offered; with 0 and 0 it stays in
            // the full list only.
            if (!batch->batchNo.isEmpty() && batch->batchNo != kDummyBatch
                && (batch->sellableBulk >= 1 || batch->sellableLoose >= 1))
                offered.append(*batch);
        }

        qsizetype pastLines = 0;
        if (row.pastSaleBatches) {
            for (const QJsonValue &value : *row.pastSaleBatches) {
                const QJsonObject line = value.toObject();
                const QString inventoryID = NumberText::textOf(line.value(QLatin1String("inventoryID")));
                const qint64 bulk = wholeAt(line, "quantityBulk");
                const qint64 loose = wholeAt(line, "quantityLoose");
                ++pastLines;
                auto found = std::find_if(offered.begin(), offered.end(), [&](const SalesInventoryItemData &batch) {
                    return batch.inventoryID == inventoryID;
                });
                // Stock already reduced by the past sale gets its quantity back: a batch with 3
                // sellable packs, of which the sale took 2, is offered with 5, so the sold amount
                // can still be entered.
                if (found != offered.end()) {
                    found->availableBulk += bulk;
                    found->sellableBulk += bulk;
                    found->availableLoose += loose;
                    found->sellableLoose += loose;
                    continue;
                }
                // Sold out or no longer offered: the sale keeps what it took.
                SalesInventoryItemData batch;
                batch.inventoryID = inventoryID;
                batch.batchNo = NumberText::textOf(line.value(QLatin1String("batchNo")));
                batch.expiry = NumberText::textOf(line.value(QLatin1String("expiryDate")));
                batch.originalExpiryDate = NumberText::textOf(line.value(QLatin1String("originalExpiryDate")));
                batch.mrp = CommonSalesController::convertToDouble(line.value(QLatin1String("mrp")));
                batch.availableBulk = batch.sellableBulk = bulk;
                batch.availableLoose = batch.sellableLoose = loose;
                offered.append(batch);
                all.append(batch);
            }
        }

        // The row is first written here, after all parsing, so a record that throws above leaves
        // its earlier batches in place.
        row.allBatches = std::move(all);
        row.sellableBatches = offered;
        row.selectedItem.sellLoose = parseBool(skuRecord.value(QLatin1String("sellLoose")));
        row.selectedItem.hsn = NumberText::textOf(skuRecord.value(QLatin1String("hsn")));
        row.selectedItem.gst = NumberText::textOf(skuRecord.value(QLatin1String("gst")));
        Logger::writeLog(kSalesTag + QStringLiteral(" loaded ") + QString::number(row.sellableBatches.size())
                         + QStringLiteral(" batches and ") + QString::number(pastLines)
                         + QStringLiteral(" previously sold lines for skuID ") + row.skuID);
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" Error processing inventory for row: ")
                         + QString::fromUtf8(error.what()));
        // Passed on after logging, which also stops the caller's loop over the remaining rows and
        // SKUs.
        throw;
    }
}

void MainSalesControllers::deleteRow(SalesTabModel &tab, int position)
{
    // Positions count from 1, so position 1 removes index 0; anything outside 1 to the list size
    // is ignored.
    if (position < 1 || position > tab.itemsList.size())
        return;
    const std::shared_ptr<SalesGridData> row = tab.itemsList.takeAt(position - 1);
    row->dispose();
    tab.showCashMngmt = true;
    tab.showAlternateOnly = false;
    // Runs after the removal so that duplicates are judged on the rows that remain.
    CommonSalesController::evaluateDuplicateSkus(tab.itemsList);
}
