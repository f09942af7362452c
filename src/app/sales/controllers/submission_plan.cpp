/*
 * Turns a bill tab into up to four bills, main and auxiliary sale and return, and turns those
 * bills into the JSON orders to post. One pass over the rows sends each batch row to one of the
 * four entry lists; payments and totals are then copied from the tab into the same bills. The
 * order builders read only the plan and their arguments, so the tab's figures must be up to date
 * when the plan is made. Nothing is recalculated afterwards. A return keeps the tab's sign inside
 * the plan and has it turned round when its order is built.
 */
#include "sales/controllers/submission_plan.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/controllers/payment_settlement.h"
#include "sales/model/bill_figures.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"

namespace {

// Amounts go out as JSON numbers: the number their text reads as.
double number(Money amount)
{
    return amount.toDouble();
}

qint64 whole(const QString &text)
{
    return CommonSalesController::convertToInt(text);
}

double decimal(const QString &text)
{
    return CommonSalesController::orderNumber(text);
}

} // namespace

// One entry stands for one batch row, so an item sold from two batches gives two entries.
// Quantities, rate, discount, expiry and amount come from the batch row, while the description of
// the medicine comes from the row's selected item and is the same in both.
QJsonObject SubmissionPlan::saleEntry(const SalesMultipleBatchGridData &batchRow, const SalesGridData &row)
{
    const SalesItemSearchModel &item = row.selectedItem;
    // The row's own SKU goes first; the selected item's fills in when the row has none.
    const QString skuID = row.skuID.isEmpty() ? item.skuID : row.skuID;
    // All texts are handed to a single arg call, which replaces the markers in one pass. With
    // chained calls, a "%1" inside a medicine name would be taken for a marker.
    Logger::writeLog(QStringLiteral("SALES      |  SUBMISSION - SKU: %1, Item: %2, Batch: %3, InventoryID: %4, Batch "
                                    "Discount: %5, Parent Discount: %6")
                         .arg(skuID, item.medicineName, batchRow.batchNo, batchRow.batchInventory.inventoryID,
                              batchRow.discount, row.discount));
    // A cell holding only spaces counts as blank and falls back to the item's rate. A typed "0" is
    // not blank and is kept. The rate goes out as text, unlike the unit price and the discount,
    // which are numbers.
    const QString gstText = row.gst.trimmed().isEmpty() ? item.gst : row.gst;
    return QJsonObject{
        {QStringLiteral("skuID"), skuID},
        {QStringLiteral("quantity"), whole(batchRow.quantityBulk)},
        {QStringLiteral("tablets"), whole(batchRow.quantityLoose)},
        {QStringLiteral("unitPrice"), decimal(batchRow.sellRate)},
        {QStringLiteral("batchNo"), batchRow.batchNo},
        {QStringLiteral("mrp"), decimal(batchRow.mrp)},
        {QStringLiteral("pack"), item.pack},
        {QStringLiteral("subscriptionGroup"), item.subscriptionGroup},
        {QStringLiteral("expDate"), CommonSalesController::expiryForOrder(batchRow.expiry)},
        {QStringLiteral("packagingType"), item.packagingType},
        {QStringLiteral("discount"), decimal(batchRow.discount)},
        {QStringLiteral("medicineName"), item.medicineName},
        {QStringLiteral("gst"), NumberText::shortestWithFraction(decimal(gstText))},
        {QStringLiteral("hsn"), item.hsn},
        {QStringLiteral("sellLoose"), item.sellLoose},
        {QStringLiteral("totalAmount"), number(batchRow.amount)},
        {QStringLiteral("inventoryID"), batchRow.batchInventory.inventoryID},
        {QStringLiteral("manualSale"), row.isManualBatching},
    };
}

// Built from the same two records as a sale entry, but with the count under "quantityReturned" and
// the customer, the manual flag and the auxiliary flag written into each entry. The GST is the
// item's own text, passed on as it is.
QJsonObject SubmissionPlan::returnEntry(const SalesMultipleBatchGridData &batchRow, const SalesGridData &row,
                                        const QString &userID, bool manualReturn, bool aux)
{
    const SalesItemSearchModel &item = row.selectedItem;
    return QJsonObject{
        {QStringLiteral("userID"), userID},
        {QStringLiteral("skuID"), row.skuID.isEmpty() ? item.skuID : row.skuID},
        {QStringLiteral("quantityReturned"), whole(batchRow.quantityBulk)},
        {QStringLiteral("tablets"), whole(batchRow.quantityLoose)},
        {QStringLiteral("unitPrice"), decimal(batchRow.sellRate)},
        {QStringLiteral("batchNo"), batchRow.batchNo},
        {QStringLiteral("mrp"), decimal(batchRow.mrp)},
        {QStringLiteral("pack"), item.pack},
        {QStringLiteral("expDate"), CommonSalesController::expiryForOrder(batchRow.expiry)},
        {QStringLiteral("packagingType"), item.packagingType},
        {QStringLiteral("discount"), decimal(batchRow.discount)},
        {QStringLiteral("medicineName"), item.medicineName},
        {QStringLiteral("gst"), item.gst},
        {QStringLiteral("hsn"), item.hsn},
        {QStringLiteral("sellLoose"), item.sellLoose},
        {QStringLiteral("subscriptionGroup"), item.subscriptionGroup},
        {QStringLiteral("totalAmount"), number(batchRow.amount)},
        {QStringLiteral("manualReturn"), manualReturn},
        {QStringLiteral("aux"), aux},
        {QStringLiteral("inventoryID"), batchRow.batchInventory.inventoryID},
    };
}

// Only reads the tab. The plan holds its own values, so nothing in it points back to a row or
// batch row once this returns.
SubmissionPlan SubmissionPlan::fromTab(const SalesTabModel &tab)
{
    SubmissionPlan plan;
    // Has to be set before the row loop, which writes it into each return entry.
    plan.userID = tab.selectedCustomer.userID;
    plan.draftID = tab.draftID;
    plan.invoiceDate = tab.invoiceDateController;
    plan.patientName = tab.nameInInvoiceController;
    plan.premiumSavings = tab.premiumSavings;
    plan.isAuxSale = tab.isAuxSale;
    for (const std::shared_ptr<SalesGridData> &row : tab.itemsList) {
        // Rows without an item and rows the clerk let go at the quantity alert take no part.
        if (row->selectedItem.skuID.isEmpty() || row->isDroppedRow)
            continue;
        // A row with an item but no batch rows adds no entry. A bill whose list stays empty counts
        // as empty in hasSales, hasReturn and the advance rule.
        for (const std::shared_ptr<SalesMultipleBatchGridData> &batchRow : row->multipleBatches) {
            // The tab being submitted decides, whichever tab is on screen meanwhile.
            const bool aux = CommonSalesController::isAuxBatchRow(tab, *row, *batchRow);
            // The choice is made for each batch row and not once for the row. A returned row with
            // one main and one auxiliary batch therefore gives one entry to each return bill.
            if (row->isReturnRow)
                (aux ? plan.auxReturn : plan.mainReturn)
                    .entries.append(returnEntry(*batchRow, *row, plan.userID, row->isManualReturn, aux));
            else
                (aux ? plan.auxSale : plan.mainSale).entries.append(saleEntry(*batchRow, *row));
        }
    }
    plan.userDetails = MainSalesControllers::arrangeCustomerDataToSubmit(tab).toJsonObject();

    // The payments come grouped under "main" and "aux". A key that is not there yields an empty
    // array, so a bill without payments still gets a valid "paymentArray".
    const QMap<QString, QJsonArray> sales = PaymentSettlement::saleEntries(tab);
    const QMap<QString, QJsonArray> returns = PaymentSettlement::returnEntries(tab);
    plan.mainSale.payments = sales.value(QStringLiteral("main"));
    plan.auxSale.payments = sales.value(QStringLiteral("aux"));
    plan.mainReturn.payments = returns.value(QStringLiteral("main"));
    plan.auxReturn.payments = returns.value(QStringLiteral("aux"));

    // These totals are taken over as they stand and not added up from the entries, so the tab must
    // have been recalculated after its last change.
    plan.mainSale.amount = tab.totalAmount;
    plan.mainSale.goodsValue = tab.goodsValue;
    plan.mainSale.discount = tab.totalDiscountValue;
    // A GST total is worked out for the main sale alone; the auxiliary sale's order sends the
    // default amount.
    plan.mainSale.gst = BillFigures::totalOf(BillFigures::invoiceGst(tab));
    plan.auxSale.amount = tab.totalAmountAux;
    plan.auxSale.goodsValue = tab.goodsValueAux;
    plan.auxSale.discount = tab.totalDiscountValueAux;
    plan.mainReturn.amount = tab.totalAmountReturn;
    plan.mainReturn.goodsValue = tab.goodsValueReturn;
    plan.auxReturn.amount = tab.totalAmountReturnAux;
    plan.auxReturn.goodsValue = tab.goodsValueReturnAux;

    plan.advances = whole(tab.advancesAmountController);
    // A missing entry, zero or a negative amount leaves the optional unset, and then neither
    // saleBalance nor returnBalance gives a figure.
    const auto addBalance = tab.paymentModeAmounts.constFind(QStringLiteral("Add Balance"));
    if (addBalance != tab.paymentModeAmounts.cend() && addBalance.value() >= 1)
        plan.addBalance = addBalance.value();
    return plan;
}

// Does not refuse an empty bill: the order would carry an empty "medicineArray", so the caller
// asks isEmpty first. The bill amount is rounded to whole rupees, while discount, GST and goods
// value are sent unrounded. Building an order leaves the plan unchanged, so it can be done again
// with another invoice number.
QJsonObject SubmissionPlan::saleOrder(bool aux, const QString &invoiceNumber, const QString &dateTime) const
{
    const PlannedBill &bill = aux ? auxSale : mainSale;
    QJsonObject order{
        {QStringLiteral("draftID"), draftID},
        {QStringLiteral("userID"), userID},
        {QStringLiteral("medicineArray"), bill.entries},
        {QStringLiteral("salesInvoiceNumber"), invoiceNumber},
        {QStringLiteral("invoiceDate"), invoiceDate},
        {QStringLiteral("salesDatetime"), dateTime},
        {QStringLiteral("discountAmount"), number(bill.discount)},
        {QStringLiteral("billAmount"), bill.amount.roundedRupees()},
        {QStringLiteral("paymentArray"), bill.payments},
        {QStringLiteral("userDetails"), userDetails},
        {QStringLiteral("gstAmount"), number(bill.gst)},
        {QStringLiteral("patientName"), patientName},
        {QStringLiteral("goodsValue"), number(bill.goodsValue)},
        {QStringLiteral("premiumSavings"), number(premiumSavings)},
        {QStringLiteral("saleType"), aux ? QStringLiteral("auxSales") : QStringLiteral("mainSales")},
        {QStringLiteral("isAuxSale"), isAuxSale},
    };
    // The advance is taken once: by the main sale, or by the auxiliary one without it.
    if (advances != 0 && (!aux || mainSale.isEmpty()))
        order.insert(QStringLiteral("advance"), advances);
    return order;
}

// Amount and goods value change sign here, so a return held as -250 goes out as 250. The amount is
// rounded to whole rupees before the change, the goods value is not rounded. As with sales, an
// empty bill is not refused.
QJsonObject SubmissionPlan::returnOrder(bool aux, const QString &returnNumber, const QString &dateTime,
                                        const QJsonArray &negativeInventoryToAdjust) const
{
    const PlannedBill &bill = aux ? auxReturn : mainReturn;
    QJsonObject order{
        {QStringLiteral("draftID"), draftID},
        {QStringLiteral("userID"), userID},
        {QStringLiteral("returnArray"), bill.entries},
        {QStringLiteral("invoiceDate"), invoiceDate},
        {QStringLiteral("returnInvoiceNumber"), returnNumber},
        {QStringLiteral("returnDateTime"), dateTime},
        {QStringLiteral("billAmount"), -bill.amount.roundedRupees()},
        {QStringLiteral("goodsValue"), number(-bill.goodsValue)},
        {QStringLiteral("paymentArray"), bill.payments},
        {QStringLiteral("userDetails"), userDetails},
    };
    // Without adjustments the key is left out altogether and not sent as an empty array.
    if (!negativeInventoryToAdjust.isEmpty())
        order.insert(QStringLiteral("negativeInventoryToAdjust"), negativeInventoryToAdjust);
    return order;
}
