// Submitting a bill tab: validation, the split into main and auxiliary sale
// and return, the orders and payments, the posts, the link and the clearing.
#include "sales/controllers/main_sales_controllers.h"

#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/models/negativeinventory_provider.h"
#include "core/navigation/global_key_service.h"
#include "core/session/store_settings.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/bill_message.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/sales_submission_seams.h"
#include "sales/controllers/submission_plan.h"
#include "sales/controllers/voucher_redemption.h"
#include "sales/model/bill_figures.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_base.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"
#include "widgets/dialogs/negative_inventory_adjust_dialog.h"
#include "widgets/dialogs/warning_dialog.h"

#include <QDate>
#include <QJsonDocument>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <utility>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

// A row counts in messages when an item is chosen or its item cell has text.
bool isEmptyRow(const SalesGridData &row)
{
    // A row with typed text but no chosen item is not empty: it gets a row number and then the
    // message that its item is incorrect.
    return row.selectedItem.skuID.isEmpty() && row.skuID.isEmpty() && row.itemName.trimmed().isEmpty();
}

bool hasItem(const SalesGridData &row)
{
    // Stricter than isEmptyRow: a skuID on the row alone is not enough, the selected item must
    // carry one.
    return !row.selectedItem.skuID.isEmpty();
}

bool needsPrescription(const SalesItemSearchModel &item)
{
    // The comparisons are exact, so another spelling or letter case does not ask for a
    // prescription.
    return item.category == QStringLiteral("Narcotic") || item.schedule == QStringLiteral("H")
           || item.schedule == QStringLiteral("H1");
}

// A typed expiry as a date; nothing for a blank text or one that reads as none.
std::optional<QDateTime> expiryOf(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // The text is first brought to one fixed form and then parsed, so whatever does not end up as
    // a real date is treated as no expiry.
    const QString iso = UniversalDateFormatter::format(text, QStringLiteral("yyyy-MM-dd"));
    const QDate date = QDate::fromString(iso, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    // Midnight at the start of the day, so an expiry of today counts as past from the first moment
    // after midnight.
    return QDateTime(date, QTime(0, 0));
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString text(const std::optional<QJsonObject> &reply, const char *key)
{
    // A half that was not posted or that failed gives an empty ID, which is how the later steps
    // tell that this bill does not exist.
    if (!reply)
        return QString();
    return NumberText::textOf(reply->value(QLatin1String(key)));
}

QString mapText(const QMap<QString, qint64> &amounts)
{
    // QMap iterates in key order, so Cash 300 and Card 200 always read {Card: 200, Cash: 300}. The
    // text is for the log.
    QStringList parts;
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it)
        parts << it.key() + QStringLiteral(": ") + QString::number(it.value());
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

// Local date and time of an order, to the microsecond the clock gives.
QString nowOrderText()
{
    // QDateTime keeps milliseconds, so the clock's value is split: 1700000123456789 microseconds
    // become 1700000123456 milliseconds and a remainder of 789, which orderDateTimeText appends.
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    return MainSalesControllers::orderDateTimeText(QDateTime::fromMSecsSinceEpoch(micros / 1000), int(micros % 1000));
}

// The party part of an order, for the order builders called on their own.
SubmissionPlan partyOf(const SalesTabModel &tab, const QJsonObject &userDetails)
{
    // The bills of the plan are left empty here; the caller fills in the one it builds an order
    // for.
    SubmissionPlan plan;
    plan.draftID = tab.draftID;
    plan.userID = tab.selectedCustomer.userID;
    plan.invoiceDate = tab.invoiceDateController;
    plan.patientName = tab.nameInInvoiceController;
    plan.premiumSavings = tab.premiumSavings;
    plan.isAuxSale = tab.isAuxSale;
    plan.userDetails = userDetails;
    return plan;
}

// The adjustments of the negative stock that a return's entries take back.
QJsonArray adjustmentsOf(const QList<QJsonObject> &adjustments, const QJsonArray &entries, const QString &what)
{
    // An adjustment belongs to an entry only when both skuID and batchNo are equal, as one item
    // can come back in several batches. The break adds it once even when two entries match.
    QJsonArray found;
    for (const QJsonObject &a : adjustments) {
        for (const QJsonValue &v : entries) {
            const QJsonObject e = v.toObject();
            if (e.value(QLatin1String("skuID")) == a.value(QLatin1String("skuID"))
                && e.value(QLatin1String("batchNo")) == a.value(QLatin1String("batchNo"))) {
                found.append(a);
                break;
            }
        }
    }
    if (!found.isEmpty())
        Logger::writeLog(kSalesTag + QStringLiteral(" added %1 ").arg(found.size()) + what);
    return found;
}

// One submission of the tab, from the press until it ends: the tab is busy
// (a second press posts nothing) and its Submit shows the spinner; the
// controller tells the grids on the way in and out.
class SubmissionRun {
public:
    SubmissionRun(const std::shared_ptr<SalesTabModel> &tab, MainSalesControllers *controllers)
        : m_tab(tab), m_controllers(controllers)
    {
        // The flag is set before the signal goes out, so a listener that looks at the tab already
        // finds it busy.
        tab->isSubmitting = true;
        SalesSubmissionSeams::setSubmitLoading(*tab, true);
        if (m_controllers)
            Q_EMIT m_controllers->submissionStateChanged(tab.get());
    }
    // A copy would clear the busy flag when it is destroyed, while the first run still goes on.
    SubmissionRun(const SubmissionRun &) = delete;
    SubmissionRun &operator=(const SubmissionRun &) = delete;
    ~SubmissionRun()
    {
        // Runs on every way out of the submission. A tab that was closed meanwhile has no state
        // left to put back, and the flags are reset before the signal so that listeners see the
        // final state.
        const std::shared_ptr<SalesTabModel> tab = m_tab.lock();
        if (!tab)
            return;
        tab->isSubmitting = false;
        SalesSubmissionSeams::setSubmitLoading(*tab, false);
        if (m_controllers)
            Q_EMIT m_controllers->submissionStateChanged(tab.get());
    }

private:
    // Weak, so that a run does not keep a closed tab alive; submitSalesAndReturn relies on this to
    // notice the closing.
    std::weak_ptr<SalesTabModel> m_tab;
    QPointer<MainSalesControllers> m_controllers;
};

} // namespace

const QString MainSalesControllers::kInvoiceNumberMissing =
    QStringLiteral("Invoice number could not be fetched. Please try again.");

void MainSalesControllers::clearSentPrescription(SalesTabBase &tab)
{
    // Both go together: validation reads the flag, while the submission posts the text.
    tab.isPrescriptionAttached = false;
    tab.attachedPrescription.clear();
}

bool MainSalesControllers::invoiceNumberFetched(const QString &number, QWidget *context)
{
    // A number made of spaces counts as missing too. The caller must stop on false, which it does
    // before anything is posted.
    if (!number.trimmed().isEmpty())
        return true;
    Logger::writeLog(kSalesTag + QStringLiteral(" no invoice number could be fetched, nothing is posted"));
    showWarningFlashBar(context, kInvoiceNumberMissing);
    return false;
}

QCoro::Task<void> MainSalesControllers::onPressSubmit(std::shared_ptr<SalesTabModel> tab, QWidget *context,
                                                      double height, double width)
{
    // The screen may go while a request runs; a gone one is not touched again.
    const QPointer<QWidget> screen(context);
    // One submission of a tab at a time, from the first line to the last: a
    // second press or call while this one runs posts nothing.
    if (!tab || tab->isSubmitting)
        co_return;
    // Lives in the coroutine's frame, so each co_return below, and the normal end, releases the
    // tab again.
    const SubmissionRun running(tab, this);
    for (const std::shared_ptr<SalesGridData> &row : tab->itemsList) {
        // Needs both quantities at zero: 0 packs with 5 loose passes. Rows the user agreed to drop
        // in quantityValidation are let through, or a second press would be refused for them.
        if (hasItem(*row) && !row->isDroppedRow && CommonSalesController::convertToInt(row->quantityBulk) == 0
            && CommonSalesController::convertToInt(row->quantityLoose) == 0) {
            showWarningFlashBar(screen.data(), QStringLiteral("Cannot submit with items having zero quantity. Please remove "
                                                        "or update quantity for items."));
            co_return;
        }
    }
    QPointer<MainSalesControllers> self(this);
    // Validation can wait on a dialog, so the controller is tested before its result is used.
    const bool valid = co_await validationsBeforeSalesSubmission(tab, screen.data(), height, width);
    if (!self || !valid)
        co_return;
    // The submission holds the tab only loosely: a tab closed meanwhile ends it.
    co_await submitSalesAndReturn(std::move(tab), screen.data());
}

// Returns true only when no message was collected. A bad GSTIN or an invalid form ends the check
// at once; the row, customer, payment and voucher checks add up their messages, so that the user
// sees them together.
QCoro::Task<bool> MainSalesControllers::validationsBeforeSalesSubmission(std::shared_ptr<SalesTabModel> tab,
                                                                         QWidget *context, double height, double width)
{
    // The screen may go while a request runs; a gone one is not touched again.
    const QPointer<QWidget> screen(context);
    Logger::writeLog(kSalesTag + QStringLiteral(" validating all items before final sales submission."));
    if (!tab)
        co_return false;
    QPointer<MainSalesControllers> self(this);
    SalesErrorProvider &errors = *tab->errorProvider;
    // Messages of an earlier attempt would otherwise keep the result false, as it is read from
    // this list at the end.
    errors.clearErrors();

    const QString gstin = tab->gstinController.trimmed();
    if (!gstin.isEmpty()) {
        // A returned text is the reason for refusal; no text means the GSTIN is accepted. A blank
        // field skips the check.
        if (const std::optional<QString> message = SalesSubmissionSeams::validateGSTIN(gstin, false)) {
            errors.addError(QStringLiteral("GSTIN: ") + *message);
            notifyListeners();
            co_return false;
        }
    }

    // The form's own fields show their messages.
    if (tab->formKey && !tab->formKey()) {
        notifyListeners();
        co_return false;
    }

    // The tab's rows may change while an alert is open: work on a snapshot.
    const QList<std::shared_ptr<SalesGridData>> rows = tab->itemsList;
    bool prescriptionAlertShown = false;
    int n = 0;
    for (const std::shared_ptr<SalesGridData> &row : rows) {
        if (isEmptyRow(*row))
            continue;
        // Blank rows are not counted: with an item, a blank row and another item, the last one is
        // row 2. quantityValidation counts the same way, and must go on doing so to find the row
        // meant here.
        ++n;
        if (!hasItem(*row)) {
            errors.addError(QStringLiteral("The %1 is incorrect in row no %2, please select one from the drop-down.")
                                .arg(row->itemName.trimmed())
                                .arg(n));
            // The remaining checks read the chosen item, so a row without one stops here.
            continue;
        }
        // A missing or unreadable expiry raises no message; only a date that could be read and
        // lies in the past does.
        if (const std::optional<QDateTime> expiry = expiryOf(row->originalExpiryDate);
            expiry && *expiry < QDateTime::currentDateTime())
            errors.addError(
                QStringLiteral("Expired inventory is selected in row no %1, please select a different inventory.").arg(n));
        if (row->multipleBatches.isEmpty()) {
            // An item without batch rows (a scan without stock, a return with
            // nothing taken) has nothing to sell or return.
            errors.addError(QStringLiteral("Please add a valid quantity in row no %1").arg(n));
        } else {
            const SalesMultipleBatchGridData &first = *row->multipleBatches.first();
            if (CommonSalesController::convertToInt(first.quantityBulk)
                    + CommonSalesController::convertToInt(first.quantityLoose)
                == 0) {
                // The answer comes back through shared state: agreeing sets isDroppedRow on the
                // row, refusing adds a message to the same error list. It must therefore run
                // before the amount check below, which reads that flag.
                co_await quantityValidation(tab, n, screen.data(), height, width);
                if (!self)
                    co_return false;
            }
        }
        // A dropped row has no quantity and so may well have no amount; without the exception the
        // user's Proceed would be refused here.
        if (row->rowAmount.isZero() && !row->isDroppedRow)
            errors.addError(
                QStringLiteral("Amount in row no %1 is zero, please check all values are entered correctly.").arg(n));
        // One attached prescription covers all rows of the tab, and return rows need none.
        if (!tab->isPrescriptionAttached && !row->isReturnRow && needsPrescription(row->selectedItem)) {
            // One alert per validation, one message per row that needs it.
            if (!prescriptionAlertShown) {
                // The alert's outcome is not waited for: the message below fails this attempt, and
                // the user submits again once a prescription is attached.
                prescriptionAlertShown = true;
                SalesSubmissionSeams::prescriptionAlert(tab, screen.data());
            }
            errors.addError(QStringLiteral("Please upload prescription to complete bill."));
        }
    }
    if (tab->selectedCustomer.userID.isEmpty())
        errors.addError(QStringLiteral("Please select customer to complete sales bill."));
    // A net total of zero needs no payment, as when the returned goods are worth exactly what is
    // sold.
    if (!tab->totalAmountNet.isZero() && tab->paymentModeAmounts.isEmpty())
        errors.addError(QStringLiteral("Please enter payment details to proceed."));
    // A redeemed voucher goes with the sale or the sale waits: never a bill without it.
    if (const std::optional<QString> voucher = VoucherRedemption::minimumRefusal(*tab))
        errors.addError(*voucher);
    notifyListeners();
    co_return errors.errors.isEmpty();
}

QCoro::Task<void> MainSalesControllers::quantityValidation(std::shared_ptr<SalesTabModel> tab, int rowNumber,
                                                           QWidget *context, double height, double width)
{
    Q_UNUSED(height);
    Q_UNUSED(width);
    if (!tab)
        co_return;
    // Kept as a shared pointer, so the row outlives its removal from the tab while the dialog is
    // open.
    std::shared_ptr<SalesGridData> named;
    int n = 0;
    for (const std::shared_ptr<SalesGridData> &row : tab->itemsList) {
        if (isEmptyRow(*row))
            continue;
        if (++n == rowNumber) {
            named = row;
            break;
        }
    }
    if (!named)
        co_return;
    const bool proceed = co_await WarningDialog::show(
        context, QStringLiteral("Quantity Alert!"),
        QStringLiteral("No quanity has been entered in row no %1, do you still want to proceed ?").arg(rowNumber),
        QStringLiteral("Proceed"));
    // Written for either answer, so a refusal also takes back an earlier Proceed on the same row.
    named->isDroppedRow = proceed;
    if (!proceed)
        tab->errorProvider->addError(QStringLiteral("Please add a valid quantity in row no %1").arg(rowNumber));
}

QString MainSalesControllers::orderDateTimeText(const QDateTime &time, int microseconds)
{
    // Qt's format ends at three decimals. The microseconds are the 0 to 999 left over and are
    // padded to three digits, or 45 after .123 would read .12345 instead of .123045. A remainder
    // of 0 leaves the text at .123.
    QString text = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (microseconds != 0)
        text += QStringLiteral("%1").arg(microseconds, 3, 10, QLatin1Char('0'));
    return text;
}

QJsonObject MainSalesControllers::createSalesOrderObject(const SalesTabModel &tab, const QJsonArray &medicineEntries,
                                                         const QJsonArray &payments, const QJsonObject &userDetails,
                                                         const QString &invoiceNumber, Money discountAmount,
                                                         Money billAmount, Money gstAmount, Money goodsValue,
                                                         const QString &saleType, std::optional<qint64> advance)
{
    SubmissionPlan plan = partyOf(tab, userDetails);
    // The order of the values here differs from the order of the parameters: bill amount, goods
    // value, discount, then GST. Several share the type Money, so the compiler does not notice a
    // swap.
    plan.mainSale = PlannedBill{medicineEntries, payments, billAmount, goodsValue, discountAmount, gstAmount};
    plan.advances = advance.value_or(0);
    QJsonObject order = plan.saleOrder(false, invoiceNumber, nowOrderText());
    // Inserted after the order is built, so the caller's sale type replaces any value the plan put
    // under that key.
    order.insert(QStringLiteral("saleType"), saleType);
    return order;
}

QJsonObject MainSalesControllers::createReturnOrderObject(const SalesTabModel &tab, const QJsonArray &returnEntries,
                                                          const QJsonArray &payments, const QJsonObject &userDetails,
                                                          const QString &returnNumber, Money totalAmountReturn,
                                                          Money goodsValueReturn)
{
    SubmissionPlan plan = partyOf(tab, userDetails);
    // The discount and GST amounts of a return are left at their default; only the total and the
    // goods value are given.
    plan.mainReturn = PlannedBill{returnEntries, payments, totalAmountReturn, goodsValueReturn, Money(), Money()};
    return plan.returnOrder(false, returnNumber, nowOrderText());
}

QJsonObject MainSalesControllers::getReturnMedicineArray(const SalesMultipleBatchGridData &batchRow,
                                                         const SalesGridData &row, const QString &userID,
                                                         bool manualReturn)
{
    // The bill the batch returns to is the choice of the tab that holds the row.
    const std::shared_ptr<SalesTabBase> tab = CommonSalesController::tabOfRow(&row);
    // Without a tab holding the row, the choice falls back to the batch inventory and the row
    // alone.
    const bool aux = tab ? CommonSalesController::isAuxBatchRow(*tab, row, batchRow)
                         : CommonSalesController::isAuxSale(batchRow.batchInventory, &row);
    return SubmissionPlan::returnEntry(batchRow, row, userID, manualReturn, aux);
}

// Used when the sale was posted but its return was not: the return rows stay for another attempt,
// while the sold rows must go or they would be billed a second time.
void MainSalesControllers::cleanOnlySalesRowData(SalesTabModel &tab)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" cleaning only sales data as return has failed."));
    QList<std::shared_ptr<SalesGridData>> kept;
    for (const std::shared_ptr<SalesGridData> &row : tab.itemsList) {
        if (row->isReturnRow)
            kept.append(row);
        else
            row->dispose();
    }
    // Leaves at least one blank row to type into when no return row remains.
    if (kept.isEmpty())
        kept.append(std::make_shared<SalesGridData>());
    tab.itemsList = kept;
    // The totals still include the removed rows until this runs.
    CommonSalesController::completeCalculationController(tab);
}

QList<QJsonObject> MainSalesControllers::collectNegativeInventoryAdjustmentData()
{
    QList<QJsonObject> adjustments;
    for (DummyBatchInventory &row : NegativeinventoryProvider::session().dummyBatchInventory) {
        // The zero is written back into the session's row, not just used here, so blank fields
        // read as 0 afterwards.
        if (row.bulkAdjustController.trimmed().isEmpty())
            row.bulkAdjustController = QStringLiteral("0");
        if (row.looseAdjustController.trimmed().isEmpty())
            row.looseAdjustController = QStringLiteral("0");
        const qint64 packs = CommonSalesController::convertToInt(row.bulkAdjustController);
        const qint64 loose = CommonSalesController::convertToInt(row.looseAdjustController);
        // One positive quantity is enough: 0 packs and 4 loose is collected, 0 and 0 is not.
        if (packs > 0 || loose > 0)
            adjustments.append(QJsonObject{{QStringLiteral("skuID"), row.skuID},
                                           {QStringLiteral("salesID"), row.salesID},
                                           {QStringLiteral("userID"), row.userID},
                                           {QStringLiteral("batchNo"), row.batchNo},
                                           {QStringLiteral("pack"), row.pack},
                                           {QStringLiteral("quantityAdjusting"), packs},
                                           {QStringLiteral("tabletsAdjusting"), loose}});
    }
    Logger::writeLog(kSalesTag + QStringLiteral(" collected %1 negative inventory adjustments").arg(adjustments.size()));
    return adjustments;
}

QCoro::Task<QList<QJsonObject>> MainSalesControllers::reviewNegativeInventoryForReturn(QList<QJsonObject> entries,
                                                                                       QWidget *context, double width)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" reviewing negative inventory for sale return"));
    QStringList skuIDs;
    for (const QJsonObject &entry : entries) {
        // Each item is asked for once, even when several of its batches are returned.
        const QString sku = entry.value(QLatin1String("skuID")).toString();
        if (!skuIDs.contains(sku))
            skuIDs.append(sku);
    }
    const QPointer<QWidget> screen(context);
    const QJsonArray records = co_await SalesSubmissionSeams::fetchCurrentNegativeInventory(context, skuIDs);
    // The list belongs to the session and may hold rows of an earlier review, which
    // collectNegativeInventoryAdjustmentData would pick up as well.
    NegativeinventoryProvider::session().dummyBatchInventory.clear();
    for (const QJsonObject &entry : entries) {
        const QString sku = entry.value(QLatin1String("skuID")).toString();
        // Goes by entry, not by record: two returned batches of one item give two rows, each built
        // from the first record with that skuID. An entry without a record adds nothing.
        for (const QJsonValue &value : records) {
            const QJsonObject record = value.toObject();
            if (record.value(QLatin1String("skuID")).toString() != sku)
                continue;
            NegativeinventoryProvider::session().dummyBatchInventory.append(DummyBatchInventory::fromNegativeInventoryRecord(
                record, entry.value(QLatin1String("batchNo")).toString(), entry.value(QLatin1String("pack")).toString(),
                CommonSalesController::convertToDouble(entry.value(QLatin1String("quantityReturned")))));
            break;
        }
    }
    // An empty result means no adjustments, not a failure, and the submission goes on without
    // them.
    if (NegativeinventoryProvider::session().dummyBatchInventory.isEmpty()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" no negative inventory found for return items"));
        co_return QList<QJsonObject>();
    }
    Logger::writeLog(
        kSalesTag + QStringLiteral(" found %1 items with negative inventory").arg(NegativeinventoryProvider::session().dummyBatchInventory.size()));
    // The dialog needs a living screen, which may have gone during the fetch. The return is then
    // posted without adjustments.
    if (!GlobalKeyService::isMounted(screen))
        co_return QList<QJsonObject>();
    // A width of 0 or less means the caller gave none, so the window's width is used.
    const double dialogWidth = width > 0 ? width : (screen->window() ? screen->window()->width() : 1000);
    const std::optional<QVariant> closed = co_await NegativeInventoryAdjustDialog::show(
        screen.data(), dialogWidth, [](QPointer<NegativeInventoryAdjustDialog> dialog) -> QCoro::Task<void> {
            if (dialog)
                dialog->closeWith(true);
            co_return;
        });
    // The callback above closes the dialog with true, and only then are the typed quantities read
    // from the session's rows. Closing it in another way gives no adjustments.
    if (closed && closed->toBool())
        co_return collectNegativeInventoryAdjustmentData();
    co_return QList<QJsonObject>();
}

// Fetches missing invoice numbers, reviews negative stock, posts the sale, then the return, links
// the two, removes the draft and clears the tab. Around the requests the strong reference is
// dropped and taken again from weakTab; holding it through an await would keep a closed tab alive.
// After each of these awaits both the controller and the tab must be tested before use.
QCoro::Task<void> MainSalesControllers::submitSalesAndReturn(std::shared_ptr<SalesTabModel> tab, QWidget *context)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" submitting final sales."));
    if (!tab)
        co_return;
    QPointer<MainSalesControllers> self(this);
    const QPointer<QWidget> screen(context);
    // Only held loosely across the requests: a tab closed meanwhile ends the
    // submission after the step under way.
    const std::weak_ptr<SalesTabModel> weakTab = tab;
    // Copied now because these are needed after awaits, when the tab may have changed.
    const QString userID = tab->selectedCustomer.userID;
    const QString prescription = tab->attachedPrescription;
    // Everything posted is worked out now, from the tab as submitted.
    const SubmissionPlan plan = SubmissionPlan::fromTab(*tab);

    // Invoice numbers: one per bill, kept in its print model so a retry sends the same.
    struct Numbered {
        const PlannedBill *bill;
        // A function, not a pointer to the data: the tab is locked anew after each request, and
        // its print model is looked up from there each time.
        SalesPaymentBillData *(*record)(SalesTabModel &);
        bool isReturn;
    };
    // The order is fixed: main sale, auxiliary sale, main return, auxiliary return. The numbers
    // list follows it and is read by position when the orders are built.
    const Numbered numbered[] = {
        {&plan.mainSale, [](SalesTabModel &t) { return &t.salesBillModel->paymentData; }, false},
        {&plan.auxSale, [](SalesTabModel &t) { return &t.salesAuxBillModel->paymentData; }, false},
        {&plan.mainReturn, [](SalesTabModel &t) { return &t.salesReturnBillModel->paymentData; }, true},
        {&plan.auxReturn, [](SalesTabModel &t) { return &t.salesReturnAuxBillModel->paymentData; }, true},
    };
    QStringList numbers;
    for (const Numbered &kind : numbered) {
        // A number is fetched only for a bill with content that has none yet, so a retry after a
        // failed post sends the same number.
        if (!kind.bill->isEmpty() && kind.record(*tab)->invoiceNumber.isEmpty()) {
            // The exchange hands our reference to the call and leaves tab null, so this coroutine
            // does not hold the tab during the request.
            const QString number = co_await getSalesInvoiceNumber(std::exchange(tab, nullptr), screen.data(),
                                                                  kind.isReturn);
            tab = weakTab.lock();
            if (!self || !tab)
                co_return;
            if (!invoiceNumberFetched(number, screen.data()))
                co_return;
            // Stored at once, so when fetching the number of a later bill fails, the ones already
            // fetched are used again at the next attempt.
            kind.record(*tab)->invoiceNumber = number;
        }
        // Appended for empty bills too, which keeps the positions right: with just a main return,
        // its number is still at index 2.
        numbers.append(kind.record(*tab)->invoiceNumber);
    }

    // Looked up without inserting, so that logging does not add a payment mode to the tab.
    const auto addBalanceIt = tab->paymentModeAmounts.constFind(QStringLiteral("Add Balance"));
    Logger::writeLog(QStringLiteral("finalAddBalance is ") + mapText(tab->paymentModeAmounts));
    Logger::writeLog(QStringLiteral("addBalanceAmount is ")
                     + (addBalanceIt == tab->paymentModeAmounts.cend() ? QStringLiteral("null")
                                                                       : QString::number(addBalanceIt.value())));
    Logger::writeLog(QStringLiteral("finalAddBalance is ")
                     + (plan.addBalance ? QString::number(*plan.addBalance) : QStringLiteral("null")));
    const bool hasSales = plan.hasSales();
    const bool hasReturn = plan.hasReturn();
    Logger::writeLog(QStringLiteral("hasSales is ") + boolText(hasSales));
    Logger::writeLog(QStringLiteral("hasReturn is ") + boolText(hasReturn));

    QJsonArray mainAdjustments, auxAdjustments;
    if (StoreSettings::allowNegativeInventoryAdjustment && hasReturn) {
        Logger::writeLog(kSalesTag + QStringLiteral(" allowNegativeInventoryAdjustment is enabled, checking for negative inventory"));
        QList<QJsonObject> entries;
        // Main and auxiliary returns are reviewed together, so the user gets one dialog. The
        // adjustments are split again below by matching them with each return's entries.
        for (const QJsonArray *list : {&plan.mainReturn.entries, &plan.auxReturn.entries})
            for (const QJsonValue &v : *list)
                entries.append(v.toObject());
        if (!entries.isEmpty()) {
            tab.reset();
            const QList<QJsonObject> adjustments = co_await reviewNegativeInventoryForReturn(entries, screen.data());
            tab = weakTab.lock();
            if (!self || !tab)
                co_return;
            if (!adjustments.isEmpty()) {
                Logger::writeLog(kSalesTag + QStringLiteral(" received %1 adjustments").arg(adjustments.size()));
                mainAdjustments = adjustmentsOf(adjustments, plan.mainReturn.entries,
                                                QStringLiteral("adjustments to main return"));
                auxAdjustments = adjustmentsOf(adjustments, plan.auxReturn.entries,
                                               QStringLiteral("adjustments to aux return"));
            }
        }
    }

    // The orders, built once.
    const QString now = nowOrderText();
    // All orders share one timestamp. An empty object stands for a bill without entries, and both
    // objects of a pair go to the service in one call.
    const QJsonObject mainOrder = plan.mainSale.isEmpty() ? QJsonObject() : plan.saleOrder(false, numbers.at(0), now);
    const QJsonObject auxOrder = plan.auxSale.isEmpty() ? QJsonObject() : plan.saleOrder(true, numbers.at(1), now);
    const QJsonObject mainReturnOrder =
        plan.mainReturn.isEmpty() ? QJsonObject() : plan.returnOrder(false, numbers.at(2), now, mainAdjustments);
    const QJsonObject auxReturnOrder =
        plan.auxReturn.isEmpty() ? QJsonObject() : plan.returnOrder(true, numbers.at(3), now, auxAdjustments);

    // Stays empty both when there is no sale and when posting it failed; hasSales tells the two
    // apart.
    std::optional<QJsonObject> saleReply;
    if (hasSales) {
        tab.reset();
        // The sale goes before the return, so a failed sale ends the submission with nothing
        // returned and the tab's rows still in place.
        saleReply = co_await SalesServices::submitSalesService(mainOrder, auxOrder, prescription, screen.data(),
                                                               plan.saleBalance());
        tab = weakTab.lock();
        if (!self || !tab)
            co_return;
        if (!saleReply) {
            Logger::writeLog(kSalesTag + QStringLiteral(" sales failed so not continuing with other proccess"));
            co_return;
        }
    }
    std::optional<QJsonObject> returnReply;
    if (hasReturn) {
        tab.reset();
        // Unlike a failed sale, a failed return does not stop here: the sale may already be
        // posted, and its link, draft and rows still have to be dealt with.
        returnReply = co_await SalesServices::submitReturnService(mainReturnOrder, auxReturnOrder, screen.data(),
                                                                  plan.returnBalance());
        tab = weakTab.lock();
        if (!self || !tab)
            co_return;
    }
    // Reached with neither reply when the tab holds just a return and posting it failed. The tab
    // is left as it is for another try.
    if (!saleReply && !returnReply)
        co_return;

    Logger::writeLog(kSalesTag + QStringLiteral(" sales or return was succesfully executing post sales method"));
    const QString mainInvoiceID = text(saleReply, "mainInvoiceID");
    const QString auxInvoiceID = text(saleReply, "auxInvoiceID");
    const QString mainReturnID = text(returnReply, "mainReturnID");
    const QString auxReturnID = text(returnReply, "auxReturnID");
    bool cleanData = true;
    // The sale was posted but the return was not, so the return rows must survive the clearing at
    // the end.
    if (hasReturn && !returnReply) {
        Logger::writeLog(kSalesTag
                         + QStringLiteral(" return failed due to some reasons so will not clean return data. Only clean "
                                          "sales row data."));
        cleanData = false;
    }
    tab.reset();
    // Bills that were not created go in as empty IDs.
    co_await SalesServices::updateSalesLinkTable(userID, mainInvoiceID, auxInvoiceID, mainReturnID, auxReturnID,
                                                 screen.data());
    tab = weakTab.lock();
    if (!self || !tab)
        co_return;

    const QStringList ids{mainInvoiceID, auxInvoiceID, mainReturnID, auxReturnID};
    const QStringList names{QStringLiteral("GST INVOICE"), QStringLiteral("PRODUCT INFORMATION"),
                            QStringLiteral("RETURN INVOICE"), QStringLiteral("RETURN PRODUCT INFORMATION")};
    tab->invoiceID.clear();
    tab->whatsappBillName.clear();
    // Takes the first bill that exists, sales before returns: with an auxiliary sale and a main
    // return, the tab gets the auxiliary invoice's ID and the name PRODUCT INFORMATION.
    for (int i = 0; i < ids.size(); ++i) {
        if (!ids.at(i).isEmpty()) {
            tab->invoiceID = ids.at(i);
            tab->whatsappBillName = names.at(i);
            break;
        }
    }

    const QString draftID = tab->draftID;
    if (!draftID.isEmpty()) {
        // Taken out of the session's list before the request, so the draft is no longer offered
        // while its deletion runs.
        SalesModel::session().salesDrafts.removeIf([&draftID](const SalesDraftModel &d) { return d.draftID == draftID; });
        tab.reset();
        co_await SalesSubmissionSeams::deleteMainSalesDraft(draftID, screen.data());
        tab = weakTab.lock();
        if (!self || !tab)
            co_return;
    }

    if (saleReply && returnReply)
        showSuccessFlashBar(screen.data(), QStringLiteral("Sales and return done successfully"));
    else if (returnReply)
        showSuccessFlashBar(screen.data(), QStringLiteral("Return done successfully"));
    else
        showSuccessFlashBar(screen.data(), QStringLiteral("Sales done successfully"));

    // Only for a posted sale: after a return alone, the voucher and the prescription have not been
    // sent with any sale and stay on the tab.
    if (saleReply) {
        // The voucher went with this sale: rows kept after a failed return do not carry it again.
        tab->redeemedVoucher.reset();
        // The prescription went with this sale; the next one needs its own.
        clearSentPrescription(*tab);
        // Must come before the clearing below, while the tab still holds the bill's data.
        BillMessage::session().scheduleBillMessage(*tab, screen.data());
    }

    Logger::writeLog(kSalesTag
                     + QStringLiteral(" sales and return done successfully with main invoiceID: %1, aux invoiceID: %2, "
                                      "main return ID: %3, aux return ID: %4 and cleanData: %5")
                           .arg(mainInvoiceID, auxInvoiceID, mainReturnID, auxReturnID, boolText(cleanData)));
    notifyListeners();
    if (cleanData) {
        // The new bill still names the bills just created.
        const QString createdID = tab->invoiceID;
        const QString createdName = tab->whatsappBillName;
        // Clearing comes after all steps that read the submitted bill, and the two values saved
        // above are put back straight after it.
        SalesSubmissionSeams::clearAllData(*tab);
        tab->invoiceID = createdID;
        tab->whatsappBillName = createdName;
        tab.reset();
        // Loaded again so that the history can take in the bill just posted. The tab is released
        // for this request as for the others.
        co_await SalesSubmissionSeams::loadHistoricalSales(screen.data());
        tab = weakTab.lock();
        if (!self || !tab)
            co_return;
    } else {
        cleanOnlySalesRowData(*tab);
    }
    // A tab left without rows is for the grid to settle: it focuses the customer search.
    if (!tab->itemsList.isEmpty())
        focusOnFirstEmptyRow(*tab);
    // A second notification, as the one above went out before the rows were cleared.
    notifyListeners();
}
