// Loading a stored sale, return or main-sales draft into a bill tab.
#include "sales/controllers/main_sales_controllers.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/utils/value_parsing.h"
#include "sales/controllers/batching_split_controller.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/sales_load_steps.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/utils/sales_data_normalize_util.h"
#include "sales/utils/sales_utils.h"

#include <QPointer>
#include <QWidget>
#include <QCoroTimer>
#include <QDateTime>
#include <chrono>

namespace {

// Rebuilds a bill tab from a stored JSON record. setBackendDataToView normalizes the record by its
// source, checks it before changing the tab, then fills in the ID, customer, rows, payments and
// remaining header fields in that order. The order matters because the row load reads the
// customer's user ID and the invoice ID from the tab. That load can suspend, so the coroutines
// hold the tab weakly across the waits and give up with false once it has gone.
const QString kSalesTag = QStringLiteral("SALES      | ");
const QString kPastSales = QStringLiteral("mainPastSales");
const QString kPastReturn = QStringLiteral("pastReturn");
const QString kDraft = QStringLiteral("mainSalesDraft");
constexpr qsizetype kRowsPerGroup = 5;

QString text(const QJsonObject &from, const char *key)
{
    return NumberText::textOf(from.value(QLatin1String(key)));
}

// Milliseconds are kept so that the log lines of a load show how long its steps took.
QString nowText()
{
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

// The stock record a draft's batch row sells from: the batch loaded for the
// row under the stored inventory ID, so its auxiliary flag, prices and
// discounts are today's; only the stored ID when the batch is gone.
SalesInventoryItemData draftBatchInventory(const SalesGridData &row, const QString &inventoryID)
{
    // An empty ID skips the search, so it cannot match a loaded batch whose own ID is empty.
    if (!inventoryID.isEmpty())
        for (const SalesInventoryItemData &loaded : row.allBatches)
            if (loaded.inventoryID == inventoryID)
                return loaded;
    // Every field but the ID stays at its default here.
    SalesInventoryItemData stored;
    stored.inventoryID = inventoryID;
    return stored;
}

// Quantities are reduced to whole numbers, while mrp is passed on as the raw JSON value.
QJsonObject pastSaleLine(const QJsonObject &entry)
{
    return QJsonObject{
        {QStringLiteral("inventoryID"), text(entry, "inventoryID")},
        {QStringLiteral("batchNo"), text(entry, "batchNo")},
        {QStringLiteral("expiryDate"), text(entry, "expiryDate")},
        {QStringLiteral("originalExpiryDate"), text(entry, "originalExpiryDate")},
        {QStringLiteral("quantityBulk"), CommonSalesController::convertToInt(entry.value(QLatin1String("quantityBulk")))},
        {QStringLiteral("quantityLoose"), CommonSalesController::convertToInt(entry.value(QLatin1String("quantityLoose")))},
        {QStringLiteral("mrp"), entry.value(QLatin1String("mrp"))},
    };
}

// The row's cells after its batch rows are built: summed quantities, and
// the batch-level cells of its one batch or "*" for several.
void showBatchesOnRow(SalesGridData &row)
{
    // Bulk and loose are summed apart, with no carry between them: batches of 2 bulk, 5 loose and
    // 3 bulk, 8 loose show 5 and 13. A row without batches shows 0 in both cells.
    qint64 bulk = 0;
    qint64 loose = 0;
    for (const std::shared_ptr<SalesMultipleBatchGridData> &batch : row.multipleBatches) {
        bulk += CommonSalesController::convertToInt(batch->quantityBulk);
        loose += CommonSalesController::convertToInt(batch->quantityLoose);
    }
    row.quantityBulk = QString::number(bulk);
    row.quantityLoose = QString::number(loose);
    SalesLoadSteps::showBatchCells(row);
}

void disposeRows(SalesTabBase &tab)
{
    // Rows are shared pointers and may have other holders, so clearing the list alone might not
    // end them; dispose is called on each one first.
    for (const std::shared_ptr<SalesGridData> &row : tab.itemsList)
        row->dispose();
    tab.itemsList.clear();
}

} // namespace

// Parses the customer before the first write, so a false result leaves the tab as it was. The
// input fields are then filled from the raw JSON rather than from the parsed model.
bool MainSalesControllers::setBackendCustomerDataToView(SalesTabModel &tab, const QJsonObject &customerData)
{
    const std::optional<SalesCustomerSearchData> customer = SalesCustomerSearchData::setDataToModel(customerData);
    if (!customer)
        return false;
    tab.selectedCustomer = *customer;
    tab.doctorNameController = text(customerData, "doctorName");
    tab.doctorRegNoController = text(customerData, "doctorRegNo");
    tab.nameInInvoiceController = text(customerData, "patientName");
    tab.customerNameController = text(customerData, "name");
    tab.mobileNumberController = text(customerData, "mobileNo");
    tab.addressController = text(customerData, "address");
    tab.abhaNumberController = text(customerData, "abhaNumber");
    const bool premium = parseBool(customerData.value(QLatin1String("premium")));
    tab.isPremiumCustomer = premium;
    // Premium is held on both the tab and the customer. This has to follow the assignment of
    // selectedCustomer above, which would overwrite it.
    tab.selectedCustomer.isPremium = premium;
    tab.gstinController = text(customerData, "counterpartyGSTIN");
    // A stored GSTIN opens its field; an empty one leaves the field's visibility unchanged.
    if (!tab.gstinController.isEmpty())
        tab.showGstinField = true;
    return true;
}

// Sorts each stored payment into the tab field of its mode. A mode named twice keeps the later
// amount, an unknown mode is passed over, and fields of modes absent from the array keep their
// value.
void MainSalesControllers::setBackendPaymentData(SalesTabModel &tab, const QJsonArray &payments)
{
    for (const QJsonValue &value : payments) {
        const QJsonObject payment = value.toObject();
        const QString method = text(payment, "paymentMethod");
        // Amounts are taken as whole numbers, and the text shown is made from that number, not
        // from the stored value.
        const qint64 amount = CommonSalesController::convertToInt(payment.value(QLatin1String("paymentAmount")));
        const QString amountText = QString::number(amount);
        if (method == QLatin1String("Online Discount")) {
            tab.isOnlineDiscountSelected = true;
            tab.onlineDiscountAmountController = amountText;
        } else if (method == QLatin1String("Advances")) {
            // The advance used on this bill also becomes the customer's balance in this tab,
            // replacing the one set with the customer data.
            tab.selectedCustomer.advanceBalance = amount;
            tab.advancesAmountController = amountText;
        } else if (method == QLatin1String("UPI")) {
            tab.upiAmountController = amountText;
        } else if (method == QLatin1String("Cash")) {
            tab.cashAmountController = amountText;
        } else if (method == QLatin1String("Card")) {
            tab.cardAmountController = amountText;
        } else if (method == QLatin1String("Credit")) {
            tab.creditAmountController = amountText;
            // Kept apart from the input field, so the stored credit remains known after the field
            // is edited.
            tab.previousCreditAmount = amount;
        } else if (method == QLatin1String("Voucher")) {
            tab.voucherAmountController = amountText;
        } else if (method == QLatin1String("HVVoucher")) {
            tab.hvVoucherAmountController = amountText;
        } else if (method == QLatin1String("Add Balance")) {
            tab.addBalanceAmountController = amountText;
        } else if (method == QLatin1String("To Return")) {
            tab.toReturnAmountController = amountText;
        } else if (method == QLatin1String("Write Off")) {
            tab.isWriteOffSelected = true;
            tab.writeOffAmountController = amountText;
        }
    }
    // Runs once after the loop, when every amount is in place, and also for an empty array.
    SalesLoadSteps::rebuildPaymentBalance(tab);
}

// Replaces the tab's rows with one per stored item, in order. The customer and the invoice ID must
// already be on the tab. False means that the tab, a row or the screen went away during the load;
// an empty item list still succeeds.
QCoro::Task<bool> MainSalesControllers::setBackendGridData(std::shared_ptr<SalesTabModel> tab, QString source,
                                                           QJsonArray items, QWidget *context)
{
    // The screen may go while a request runs; a gone one is not touched again.
    const QPointer<QWidget> screen(context);
    // A null screen can mean that it was closed or that none was given. This flag keeps the two
    // apart, so a load started without a screen is not stopped for lacking one.
    const bool forScreen = !screen.isNull();
    const std::weak_ptr<SalesTabModel> weakTab = tab;
    // Copied now because the tab pointer is released before the first wait.
    const QString userID = tab->selectedCustomer.userID;
    const bool pastSale = source == kPastSales;
    const bool pastReturn = source == kPastReturn;
    const bool draft = source == kDraft;
    // Past bills get their auxiliary flag from the invoice or return ID; a draft leaves this false
    // and takes the flag from its loaded batches.
    const bool auxBill = (pastSale && SalesUtils::isSalesOrderAux(tab->invoiceID))
                         || (pastReturn && SalesUtils::isReturnOrderAux(tab->invoiceID));
    disposeRows(*tab);
    tab.reset();

    const qsizetype total = items.size();
    for (qsizetype index = 0; index < total; ++index) {
        const QJsonObject entry = items.at(index).toObject();
        std::shared_ptr<SalesGridData> row = std::make_shared<SalesGridData>();
        {
            // The strong pointer lives just in this block, so it is gone before the stock request
            // below.
            const std::shared_ptr<SalesTabModel> live = weakTab.lock();
            if (!live)
                break;
            // The row joins the tab while still empty, since the tab must own it once the local
            // pointer is released for the request.
            live->itemsList.append(row);
        }
        row->isFromPastSale = pastSale;
        // Comes before the stock load, so the row already has its item when the request starts.
        SalesLoadSteps::fillItemOfRow(*row, entry);
        row->isReturnRow = parseBool(entry.value(QLatin1String("isReturnRow")));

        if (draft) {
            const std::weak_ptr<SalesGridData> weakRow = row;
            // With the local share dropped, a row removed during the request can be freed, and the
            // lock afterwards then gives null.
            row.reset();
            co_await SalesLoadSteps::loadCurrentStock(weakRow, screen.data(), userID);
            row = weakRow.lock();
            if (!row || weakTab.expired()) {
                Logger::writeLog(kSalesTag + QStringLiteral(" draft load stopped: its tab or row was closed"));
                co_return false;
            }
            // The tab's next screen loads the draft again, in place of these rows.
            if (forScreen && !screen) {
                Logger::writeLog(kSalesTag + QStringLiteral(" draft load stopped: its screen was closed"));
                co_return false;
            }
            if (row->isNegativeInventoryEnabled)
                BatchingSplitController::addDummyBatchToInventory(*row);
            Logger::writeLog(QStringLiteral("Inventory load ") + text(entry, "skuID") + QStringLiteral(": ") + nowText());
        }

        SalesLoadSteps::fillCellsOfRow(*row, entry);
        row->sellRate = text(entry, "sellRate");
        row->isManualReturn = parseBool(entry.value(QLatin1String("isManualReturn")));
        // Every row of a stored return is a return row, whatever the entry's own flag says.
        if (pastReturn)
            row->isReturnRow = true;

        QJsonArray pastLines;
        for (const QJsonValue &value : entry.value(QLatin1String("multipleBatches")).toArray()) {
            const QJsonObject batchEntry = value.toObject();
            auto batch = std::make_shared<SalesMultipleBatchGridData>();
            SalesLoadSteps::fillBatchRow(*batch, batchEntry);
            const QString inventoryID = text(batchEntry, "inventoryID");
            if (draft) {
                // Looks in the batches loaded for this row, so it depends on the stock load above
                // having finished.
                batch->batchInventory = draftBatchInventory(*row, inventoryID);
            } else {
                batch->batchInventory.inventoryID = inventoryID;
                batch->batchInventory.isAuxSale = auxBill;
            }
            row->multipleBatches.append(batch);
            if (pastSale)
                pastLines.append(pastSaleLine(batchEntry));
        }
        // Rows of other sources, and past sale rows without batches, keep pastSaleBatches
        // untouched.
        if (pastSale && !pastLines.isEmpty())
            row->pastSaleBatches = pastLines;
        // Needs the complete batch list, as it sums the quantities over it.
        showBatchesOnRow(*row);
        Logger::writeLog(QStringLiteral("Batches assigned ") + row->skuID + QStringLiteral(": ") + nowText());

        const qsizetype done = index + 1;
        // Pauses after each fifth row unless it was the last: 12 items pause after 5 and 10, while
        // 10 items pause after 5 alone.
        if (done % kRowsPerGroup == 0 && done < total) {
            // A zero sleep still goes back to the event loop, which keeps the window responsive in
            // a long bill. The tab may be closed in that gap, hence the check that follows.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (weakTab.expired()) {
                Logger::writeLog(kSalesTag + QStringLiteral(" bill load stopped: its tab was closed"));
                co_return false;
            }
            // Logs the group just finished; with done at 10 it reads 6-10.
            Logger::writeLog(QStringLiteral("Processed batch %1-%2 of %3 items").arg(done - kRowsPerGroup + 1).arg(done).arg(total));
        }
    }
    // Also catches the break at the top of the loop, which leaves without a result of its own.
    const std::shared_ptr<SalesTabModel> live = weakTab.lock();
    if (!live) {
        Logger::writeLog(kSalesTag + QStringLiteral(" bill load stopped: its tab was closed"));
        co_return false;
    }
    // Totals are worked out once over the finished rows instead of after each one.
    SalesLoadSteps::recalculate(*live, false);
    co_return true;
}

// Loads a stored bill in two stages: everything that can be refused is checked first, then the tab
// is filled. False before the row load leaves the tab unchanged; false after it leaves the tab, if
// it still exists, with what was set so far.
QCoro::Task<bool> MainSalesControllers::setBackendDataToView(std::shared_ptr<SalesTabModel> tab, QJsonObject record,
                                                             QString source, QWidget *context)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" setting backend data to view called from source: ") + source);
    QJsonObject bill;
    if (source == kPastSales)
        bill = SalesDataNormalizeUtil::normalizePastMainSales(record);
    else if (source == kPastReturn)
        bill = SalesDataNormalizeUtil::normalizePastReturn(record);
    else if (source == kDraft)
        bill = SalesDataNormalizeUtil::normalizeDraftDataMainSales(record);
    else {
        Logger::writeLog(kSalesTag + QStringLiteral(" stored bill not loaded: unknown source ") + source);
        co_return false;
    }
    // Checks the record as it was stored, not the normalized bill.
    std::optional<QString> unreadable = SalesDataNormalizeUtil::unreadableReason(record);
    const QJsonObject customerData = bill.value(QLatin1String("customerData")).toObject();
    // The same parse runs again in setBackendCustomerDataToView; passing it here is why that
    // method's result can be ignored below.
    if (!unreadable && !SalesCustomerSearchData::setDataToModel(customerData))
        unreadable = QStringLiteral("a customer value is not a text");
    if (unreadable) {
        Logger::writeLog(kSalesTag + QStringLiteral(" stored bill not loaded: ") + *unreadable);
        co_return false;
    }

    // Has to be set before the rows load, because the auxiliary check there reads invoiceID. A
    // past return keeps its return ID in that same field.
    if (source == kDraft)
        tab->draftID = text(bill, "draftID");
    else if (source == kPastSales)
        tab->invoiceID = text(bill, "invoiceID");
    else
        tab->invoiceID = text(bill, "returnID");
    setBackendCustomerDataToView(*tab, customerData);

    const std::weak_ptr<SalesTabModel> weakTab = tab;
    const QJsonArray items = bill.value(QLatin1String("salesItemizedData")).toArray();
    // The tab is held by its list only while its rows load.
    const bool rebuilt = co_await setBackendGridData(std::move(tab), source, items, context);
    // The pointer was moved into the call above, so the tab is fetched again and may be gone.
    tab = weakTab.lock();
    if (!rebuilt || !tab)
        co_return false;

    const QJsonArray payments = bill.value(QLatin1String("paymentArray")).toArray();
    // Payments follow the rows, so the balance is rebuilt after the bill's totals have been
    // recalculated.
    setBackendPaymentData(*tab, payments);
    tab->tabLabel = tab->selectedCustomer.name;
    tab->saleType = text(bill, "saleType");
    tab->posID = text(bill, "posID");
    tab->salesInvoiceNumber = text(bill, "salesInvoiceNumber");
    tab->invoiceDateController = text(bill, "invoiceDate");
    tab->isLoading = false;
    tab->paymentArray = payments;
    // Cleared after the rows are built, so that filling them does not count as an edit by the
    // user.
    tab->isMedicineEdited = false;
    // A past sale keeps a free row for its edit; every tab keeps one row.
    if (source == kPastSales || tab->itemsList.isEmpty())
        tab->itemsList.append(std::make_shared<SalesGridData>());
    co_return true;
}
