// Updating a past sale or a past return from its tab.
#include "sales/controllers/main_sales_controllers.h"

#include "core/logging/logger.h"
#include "core/calculations/money.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/sales_submission_seam.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"
#include "sales/utils/sales_utils.h"

#include <QPointer>
#include <QWidget>

namespace {

// The "aux" or "main" list of the payment lists; empty when absent.
QJsonArray paymentsOf(const QJsonObject &lists, bool aux)
{
    // toArray() also gives an empty list when the key holds something other than an array, so
    // callers cannot tell that from a bill without payments.
    return lists.value(aux ? QLatin1String("aux") : QLatin1String("main")).toArray();
}

} // namespace

// Builds the request in two parts: identity, party and payment fields go out each time, medicines
// and totals only when the items were edited. In that case the seam's medicineEntry must be set;
// updateSales checks this before it calls.
QJsonObject MainSalesControllers::updateSalesBody(SalesTabModel &tab, const QJsonArray &payments)
{
    QJsonObject body;
    body.insert(QStringLiteral("invoiceID"), tab.invoiceID);
    body.insert(QStringLiteral("invoiceDate"), tab.invoiceDateController);
    body.insert(QStringLiteral("doctorName"), tab.doctorNameController);
    body.insert(QStringLiteral("patientName"), tab.nameInInvoiceController);
    body.insert(QStringLiteral("paymentArray"), payments);
    body.insert(QStringLiteral("doctorRegistrationNumber"), tab.doctorRegNoController);
    body.insert(QStringLiteral("prevCredit"), tab.previousCreditAmount);
    body.insert(QStringLiteral("userID"), tab.selectedCustomer.userID);
    body.insert(QStringLiteral("userDetails"), arrangeCustomerDataToSubmit(tab).toJsonObject());
    body.insert(QStringLiteral("isMedicineEdited"), tab.isMedicineEdited);
    if (tab.isMedicineEdited) {
        const auto &entry = SalesSubmissionSeam::instance().medicineEntry;
        QJsonArray medicines;
        for (const std::shared_ptr<SalesGridData> &row : tab.itemsList) {
            // Rows without an item and dropped rows add nothing; the others give one entry per
            // batch. Two rows with 2 and 3 batches beside an empty row make 5 entries.
            if (row->selectedItem.skuID.isEmpty() || row->isDroppedRow)
                continue;
            for (const std::shared_ptr<SalesMultipleBatchGridData> &batchRow : row->multipleBatches)
                medicines.append(entry(*batchRow, *row));
        }
        body.insert(QStringLiteral("medicineArray"), medicines);
        // Whole rupees here, while the amounts below go out as doubles, so billAmount need not
        // agree with them to the last fraction.
        body.insert(QStringLiteral("billAmount"), tab.totalAmountNet.roundedRupees());
        body.insert(QStringLiteral("goodsValue"), tab.goodsValueNet.toDouble());
        body.insert(QStringLiteral("discountAmount"), tab.totalDiscountValueNet.toDouble());
        body.insert(QStringLiteral("gstAmount"), tab.totalGSTValue.toDouble());
        body.insert(QStringLiteral("premiumSavings"), tab.premiumSavings.toDouble());
    }
    return body;
}

// Some keys differ from those of a sale: the tab's invoiceID goes out as returnID, and the
// doctor's registration as doctorRegNo. No items or totals are included, so this request carries
// only the date, names, registration and payments.
QJsonObject MainSalesControllers::updateReturnBody(const SalesTabModel &tab, const QJsonArray &payments)
{
    QJsonObject body;
    body.insert(QStringLiteral("returnID"), tab.invoiceID);
    body.insert(QStringLiteral("invoiceDate"), tab.invoiceDateController);
    body.insert(QStringLiteral("patientName"), tab.nameInInvoiceController);
    body.insert(QStringLiteral("doctorName"), tab.doctorNameController);
    body.insert(QStringLiteral("doctorRegNo"), tab.doctorRegNoController);
    body.insert(QStringLiteral("paymentArray"), payments);
    return body;
}

QCoro::Task<std::optional<QJsonArray>> MainSalesControllers::updateSales(std::shared_ptr<SalesTabModel> tab,
                                                                       QWidget *context)
{
    const SalesSubmissionSeam &seam = SalesSubmissionSeam::instance();
    // Tested before either hook is called. medicineEntry is needed only for edited items, as
    // updateSalesBody does not touch it otherwise.
    if (!seam.paymentArraysSales || (tab->isMedicineEdited && !seam.medicineEntry)) {
        Logger::writeLog(QStringLiteral("Error on updating sales record the submission is not set up"));
        co_return std::nullopt;
    }
    // The page may be closed while the request is out; the QPointer then reads null instead of
    // dangling. The tab is kept alive by this coroutine's own shared_ptr.
    const QPointer<QWidget> page(context);
    // The invoice ID decides which list is sent, "aux" or "main". It is taken before the wait, so
    // the list returned at the end is the one posted, whatever changes in the tab meanwhile.
    const QJsonArray payments = paymentsOf(seam.paymentArraysSales(*tab), SalesUtils::isSalesOrderAux(tab->invoiceID));
    const QJsonObject body = updateSalesBody(*tab, payments);
    std::optional<qint64> addBalance;
    const auto balance = tab->paymentModeAmounts.constFind(QStringLiteral("Add Balance"));
    // An absent entry or one below 1 leaves addBalance without a value; an entry of 250 is passed
    // as 250. The iterator is finished with before the co_await, during which a change to the map
    // could invalidate it.
    if (balance != tab->paymentModeAmounts.constEnd() && *balance >= 1)
        addBalance = *balance;
    const std::optional<QJsonObject> reply = co_await SalesServices::updateSalesOrderService(page.data(), body, addBalance);
    if (!reply)
        co_return std::nullopt;
    // Moved on only after success, because the next body sends this figure as prevCredit. With 100
    // before and 150 in the credit field, this update sends 100 and a second one from the same tab
    // sends 150.
    tab->previousCreditAmount = CommonSalesController::convertToInt(tab->creditAmountController);
    showSuccessFlashBar(page.data(), QStringLiteral("Sale Updated successfully"));
    co_return payments;
}

QCoro::Task<std::optional<QJsonArray>> MainSalesControllers::updateReturn(std::shared_ptr<SalesTabModel> tab,
                                                                        QWidget *context)
{
    // Follows the course of updateSales with the return's own list and service. Only the payment
    // hook is needed, as the body holds no medicine entries.
    const SalesSubmissionSeam &seam = SalesSubmissionSeam::instance();
    if (!seam.paymentArraysReturn) {
        Logger::writeLog(QStringLiteral("Error on updating return record the submission is not set up"));
        co_return std::nullopt;
    }
    const QPointer<QWidget> page(context);
    const QJsonArray payments =
        paymentsOf(seam.paymentArraysReturn(*tab), SalesUtils::isReturnOrderAux(tab->invoiceID));
    // The body is a temporary that lives until the whole co_await expression ends, so it is still
    // there while the request is suspended.
    const std::optional<QJsonObject> reply =
        co_await SalesServices::updateReturnOrderService(page.data(), updateReturnBody(*tab, payments));
    if (!reply)
        co_return std::nullopt;
    // Skipped when there is no reply, so a failed update leaves the tab's earlier credit figure in
    // place for another try.
    tab->previousCreditAmount = CommonSalesController::convertToInt(tab->creditAmountController);
    showSuccessFlashBar(page.data(), QStringLiteral("Return Update successfully"));
    co_return payments;
}
