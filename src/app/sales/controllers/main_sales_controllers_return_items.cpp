// Returning items of a past sale: the return dialog's quantities become the
// row's batch rows, priced again from the past sale's MRP and discount.
#include "sales/controllers/main_sales_controllers.h"

#include "core/logging/logger.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"

namespace {

const QString kTag = QStringLiteral("SALES      | ");

// Whether the dialog's entry brings something back: packs, or loose units of
// an item sold loose.
bool isTaken(const ReturnMedicineModel &entry, bool sellsLoose)
{
    const qint64 packs = CommonSalesController::convertToInt(entry.returnBulkController);
    // For an item not sold loose, the loose text is ignored: 0 packs and 5 loose is not taken
    // here, while the same entry for an item sold loose passes the check below.
    if (!sellsLoose)
        return packs >= 1;
    return packs > 0 || CommonSalesController::convertToInt(entry.returnLooseController) >= 1;
}

} // namespace

void MainSalesControllers::setLoading(SalesTabBase &tab, bool value)
{
    // Listeners are told on each call, even when the value does not change.
    tab.isLoading = value;
    notifyListeners();
}

QCoro::Task<void> MainSalesControllers::onPressReturn(std::shared_ptr<SalesTabModel> tab,
                                                      std::shared_ptr<SalesGridData> row)
{
    if (!tab || !row)
        co_return;
    Logger::writeLog(kTag + QStringLiteral(" inside return function for medicine: ") + row->itemName);
    const bool sellsLoose = row->selectedItem.sellLoose;

    // The selection is finished before the row is touched, so the early exit below leaves it as it
    // was. The pointers refer to elements of row->returnMedicines, so that list must not change
    // until the loop further down has copied from them.
    QList<const ReturnMedicineModel *> taken;
    for (const ReturnMedicineModel &entry : row->returnMedicines)
        if (isTaken(entry, sellsLoose))
            taken.append(&entry);
    if (taken.isEmpty()) {
        // Emptying the batch rows would leave a return row with nothing to show.
        Logger::writeLog(kTag + QStringLiteral(" nothing to return for medicine: ") + row->itemName
                         + QStringLiteral(", the row stays as it was"));
        co_return;
    }

    row->isReturnRow = true;
    // The batch rows are rebuilt, not added to, so pressing Return twice does not double the
    // quantities.
    row->multipleBatches.clear();
    for (const ReturnMedicineModel *entry : taken) {
        const SalesMultipleBatchGridData &past = *entry->pastBatch;
        Logger::writeLog(kTag + QStringLiteral(" adding return item to grid data: ") + past.batchNo);
        // A new object, not the past batch itself, so the return quantities never overwrite those
        // of the past sale.
        auto batchRow = std::make_shared<SalesMultipleBatchGridData>();
        batchRow->batchInventory = past.batchInventory;
        batchRow->batchNo = past.batchNo;
        batchRow->expiry = past.expiry;
        batchRow->originalExpiryDate = past.originalExpiryDate;
        batchRow->mrp = past.mrp;
        batchRow->discount = past.discount;
        batchRow->gst = past.gst;
        // The rate is worked out again from MRP and discount.
        batchRow->quantityBulk = entry->returnBulkController;
        // Writing 0 drops any loose text that isTaken ignored, which keeps it out of the total
        // below.
        batchRow->quantityLoose = sellsLoose ? entry->returnLooseController : QStringLiteral("0");
        row->multipleBatches.append(batchRow);
    }

    // One batch lets the row show that batch's own values. With several, the fields that may
    // differ show "*" and the quantities become sums.
    if (row->multipleBatches.size() == 1) {
        const SalesMultipleBatchGridData &only = *row->multipleBatches.first();
        row->expiry = only.expiry;
        row->originalExpiryDate = only.originalExpiryDate;
        row->batchNo = only.batchNo;
        row->mrp = only.mrp;
        row->discount = only.discount;
        row->quantityBulk = only.quantityBulk;
        row->quantityLoose = sellsLoose ? only.quantityLoose : QStringLiteral("0");
        row->hasMultipleBatches = false;
    } else {
        const QString many = QStringLiteral("*");
        row->expiry = many;
        row->batchNo = many;
        row->mrp = many;
        row->discount = many;
        row->hasMultipleBatches = true;
        // Packs and loose are added separately with no carrying over: batches of 2 packs and 3
        // loose, and 1 pack and 4 loose, give 3 and 7.
        qint64 packs = 0;
        qint64 loose = 0;
        for (const auto &batchRow : row->multipleBatches) {
            packs += CommonSalesController::convertToInt(batchRow->quantityBulk);
            loose += CommonSalesController::convertToInt(batchRow->quantityLoose);
        }
        row->quantityBulk = QString::number(packs);
        row->quantityLoose = QString::number(loose);
    }
    // Comes last, when the batch rows and the row's own fields agree with each other.
    CommonSalesController::completeCalculationController(*tab);
}
