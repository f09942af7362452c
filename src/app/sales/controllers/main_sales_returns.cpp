// Return rows: the batches a customer bought of an item and may still return.
#include "sales/controllers/main_sales_controllers.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/utils/value_parsing.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_grid_data.h"
#include "sales/services/sales_services.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

// An entry that names another SKU is not a line of this item (a stored bill
// lists all its items).
bool isOfSku(const QJsonObject &entry, const QString &skuID)
{
    // An entry without a skuID, or with a null one, passes as a match, so bill lines that name no
    // SKU still count for this item.
    const QJsonValue sku = entry.value(QLatin1String("skuID"));
    return sku.isUndefined() || sku.isNull() || NumberText::textOf(sku) == skuID;
}

qint64 count(const QJsonObject &record, const char *key)
{
    return CommonSalesController::convertToInt(record.value(QLatin1String(key)));
}

void addTo(QJsonObject &record, const char *key, qint64 amount)
{
    record.insert(QLatin1String(key), count(record, key) + amount);
}

} // namespace

// Builds one record per batch in two passes. Sales create the records and add up what was bought,
// then returns add up what came back in separate counters. Sales must come first, because the
// second pass only updates batches it finds. When pastReturns holds no value, both returned
// counters stay 0. Two bills with 10 and 5 of a batch and one return of 3 give quantity 15 and
// quantityReturned 3.
ReturnTally MainSalesControllers::tallyPastSales(const QJsonArray &pastSales, const std::optional<QJsonArray> &pastReturns,
                                                 const QString &skuID)
{
    ReturnTally tally;
    for (const QJsonValue &sale : pastSales) {
        for (const QJsonValue &value : sale.toObject().value(QLatin1String("medicineArray")).toArray()) {
            const QJsonObject entry = value.toObject();
            if (!isOfSku(entry, skuID))
                continue;
            const QString batchNo = NumberText::textOf(entry.value(QLatin1String("batchNo")));
            // A batch met before only gains quantities. Its expiry, prices and discount stay those
            // of the first line, so the order of pastSales decides the rate a return is offered
            // at.
            if (QJsonObject *known = tally.find(batchNo)) {
                addTo(*known, "quantity", count(entry, "quantity"));
                addTo(*known, "quantityLoose", count(entry, "tablets"));
                continue;
            }
            QJsonObject record;
            for (const char *key : {"expDate", "unitPrice", "mrp", "inventoryID"})
                record.insert(QLatin1String(key), entry.value(QLatin1String(key)));
            record.insert(QStringLiteral("discount"), NumberText::textOf(entry.value(QLatin1String("discount"))));
            record.insert(QStringLiteral("aux"), parseBool(entry.value(QLatin1String("aux"))));
            record.insert(QStringLiteral("quantity"), count(entry, "quantity"));
            record.insert(QStringLiteral("quantityLoose"), count(entry, "tablets"));
            record.insert(QStringLiteral("quantityReturned"), 0);
            record.insert(QStringLiteral("quantityReturnedLoose"), 0);
            tally.insert(batchNo, record);
        }
    }
    if (!pastReturns)
        return tally;
    // Every line of every return counts, so a return of two batches lowers both.
    for (const QJsonValue &ret : *pastReturns) {
        for (const QJsonValue &value : ret.toObject().value(QLatin1String("medicineArray")).toArray()) {
            const QJsonObject entry = value.toObject();
            if (!isOfSku(entry, skuID))
                continue;
            // A returned batch that no counted sale names is left out, as there is no purchase to
            // lower.
            QJsonObject *record = tally.find(NumberText::textOf(entry.value(QLatin1String("batchNo"))));
            if (!record)
                continue;
            // The sign is dropped, so a return stored as -3 and one stored as 3 both count as 3.
            addTo(*record, "quantityReturned", std::abs(count(entry, "quantityReturned")));
            addTo(*record, "quantityReturnedLoose", std::abs(count(entry, "tablets")));
        }
    }
    return tally;
}

ReturnMedicineModel MainSalesControllers::addPastSalesToReturnDetails(const QString &batchNo, const QString &gstText,
                                                                      const ReturnTally &tally)
{
    const QJsonObject record = tally.value(batchNo);
    ReturnMedicineModel offer;
    SalesMultipleBatchGridData &batch = *offer.pastBatch;
    const QString expiry = NumberText::textOf(record.value(QLatin1String("expDate")));
    batch.batchNo = batchNo;
    batch.expiry = expiry;
    batch.sellRate = NumberText::textOf(record.value(QLatin1String("unitPrice")));
    batch.mrp = NumberText::textOf(record.value(QLatin1String("mrp")));
    batch.discount = NumberText::textOf(record.value(QLatin1String("discount")));
    batch.gst = gstText;
    batch.batchInventory.isAuxSale = record.value(QLatin1String("aux")).toBool();
    batch.batchInventory.batchNo = batchNo;
    batch.batchInventory.expiry = expiry;
    batch.batchInventory.inventoryID = NumberText::textOf(record.value(QLatin1String("inventoryID")));
    // Bulk and loose are netted apart, with no conversion between them. The floor of 0 matters
    // when one kind is over-returned: 5 bulk sold and 6 returned gives 0, while 8 loose sold and 2
    // returned still offers 6.
    offer.returnableBulk = std::max<qint64>(count(record, "quantity") - count(record, "quantityReturned"), 0);
    offer.returnableLoose = std::max<qint64>(count(record, "quantityLoose") - count(record, "quantityReturnedLoose"), 0);
    return offer;
}

// Gives true only when at least one returnable batch was put in the row. False has two meanings:
// the row was removed during a request and nothing was set, or there is nothing to choose from and
// isManualReturn was set.
QCoro::Task<bool> MainSalesControllers::onSelectingReturnRowItem(std::shared_ptr<SalesGridData> row, QString userID,
                                                                 QWidget *context)
{
    // The screen may go while a request runs; a gone one is not touched again.
    const QPointer<QWidget> screen(context);
    const std::weak_ptr<SalesGridData> weakRow = row;
    const QString skuID = row->skuID;
    const QString itemSkuID = row->selectedItem.skuID;
    const QString itemText = row->selectedItem.medicineName + QLatin1Char(',') + itemSkuID;
    // The parameter lives in the coroutine frame, so holding it would keep the row alive across
    // both requests and weakRow could not expire. The texts needed later are copied before this
    // point.
    row.reset();

    FormFields form;
    form.insert(QStringLiteral("userID"), userID);
    form.insert(QStringLiteral("skuID"), skuID);
    const std::optional<QJsonDocument> sales = co_await SalesServices::fetchSalesHistoryService(form, screen.data());
    if (weakRow.expired()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" past sales dropped: the row was removed"));
        co_return false;
    }
    if (!sales || !sales->isArray() || sales->array().isEmpty()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" no return details found for the item ") + itemText
                         + QStringLiteral(" so allowing manual return"));
        // No co_await lies between the expired() test and this lock, so the pointer is used
        // without a second test. A suspension added in between would need one.
        weakRow.lock()->isManualReturn = true;
        co_return false;
    }

    const std::optional<QJsonArray> returns =
        co_await SalesServices::getReturnSalesDetailsService(itemSkuID, userID, screen.data());
    const std::shared_ptr<SalesGridData> live = weakRow.lock();
    if (!live) {
        Logger::writeLog(kSalesTag + QStringLiteral(" past returns dropped: the row was removed"));
        co_return false;
    }
    const ReturnTally tally = tallyPastSales(sales->array(), returns, itemSkuID);
    // Offers from an earlier selection go first, or choosing again would list batches twice.
    live->returnMedicines.clear();
    for (const QString &batchNo : tally.keys()) {
        const QJsonObject record = tally.value(batchNo);
        // A batch is skipped only when both kinds are used up. With 2 bulk sold and 2 returned,
        // but 4 loose sold and 1 returned, 3 loose remain and the batch stays.
        if (count(record, "quantity") - count(record, "quantityReturned") < 1
            && count(record, "quantityLoose") - count(record, "quantityReturnedLoose") < 1)
            continue;
        live->returnMedicines.append(addPastSalesToReturnDetails(batchNo, live->gst, tally));
    }
    if (!live->returnMedicines.isEmpty())
        co_return true;
    Logger::writeLog(kSalesTag + QStringLiteral(" return details found but all returned items are already returned ")
                     + itemText + QStringLiteral(" so allowing manual return"));
    live->isManualReturn = true;
    co_return false;
}
