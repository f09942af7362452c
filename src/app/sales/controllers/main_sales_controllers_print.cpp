// Print hand-off of a bill tab: its four bills filled from rows and totals,
// then the preview of the one bill, or the choice between them.
#include "sales/controllers/main_sales_controllers.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/services/terminal_services.h"
#include "core/session/session_context.h"
#include "core/utils/dialog_await.h"
#include "core/calculations/money.h"
#include "printing/models/sales_bill_grid_data.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/invoice_services.h"
#include "sales/view/bill_option_dialog.h"

#include <QCoroTimer>
#include <QPointer>
#include <QVariant>
#include <chrono>

using namespace std::chrono_literals;

// The route name under which openPreview pushes the preview page.
const QString MainSalesControllers::kPrintPreviewScreen = QStringLiteral("CommonStructurePrint");

namespace {

const QString kTag = QStringLiteral("SALES      | ");
const QString kPlaceholderBatch = QStringLiteral("Dummy001");

// The tab being printed and the bills it had when the print began. A reply
// or a yield that comes back after the tab was closed, or after the tab
// started a new bill (which builds new bill models on a new party record),
// is dropped: it would write the old bill's numbers into the new one.
class PrintTarget {
public:
    // Must be built while the caller still holds the tab, because the party record noted here is
    // the mark that later tells the same bill from a new one.
    explicit PrintTarget(const std::shared_ptr<SalesTabModel> &tab)
        : m_tab(tab), m_party(tab ? tab->customerBillInfo : nullptr)
    {
    }

    // Gives the tab back after a suspension, or null when the print has to stop. The step text
    // only serves the log.
    std::shared_ptr<SalesTabModel> lock(const QString &step) const
    {
        std::shared_ptr<SalesTabModel> open = m_tab.lock();
        if (!open) {
            Logger::writeLog(kTag + QStringLiteral(" tab closed while ") + step + QStringLiteral(", print dropped"));
            return nullptr;
        }
        // Compares the identity of the party record, not its contents, so edits to the customer's
        // details during a print do not drop it.
        if (open->customerBillInfo != m_party.lock()) {
            Logger::writeLog(kTag + QStringLiteral(" tab started a new bill while ") + step
                             + QStringLiteral(", print dropped"));
            return nullptr;
        }
        return open;
    }
    // For a callee, which checks for itself.
    std::shared_ptr<SalesTabModel> peek() const { return m_tab.lock(); }

private:
    std::weak_ptr<SalesTabModel> m_tab;
    // Held weakly, so a destroyed record yields null and cannot be mistaken for a new one that
    // happens to get the same address.
    std::weak_ptr<CustomerBillData> m_party;
};

// The screen that asked is gone (it was given and has been destroyed).
bool screenGone(const QPointer<QWidget> &context, bool hadContext)
{
    // A print started without a screen is not treated as abandoned; only a pointer that was set
    // and has since cleared itself counts as gone.
    return hadContext && context.isNull();
}

QString text(const QVariant &value)
{
    return NumberText::textOf(value);
}

QString describe(const SalesBillGridData &row)
{
    return QStringLiteral("{itemName: ") + text(row.itemName) + QStringLiteral(", hsnCode: ") + text(row.hsnCode)
           + QStringLiteral(", quantity: ") + row.quantity + QStringLiteral(", looseQuantity: ") + row.looseQuantity
           + QStringLiteral(", batchNumber: ") + text(row.batchNumber) + QStringLiteral(", expiry: ")
           + text(row.expiry) + QStringLiteral(", mrp: ") + text(row.mrp) + QStringLiteral(", discount: ")
           + text(row.discount) + QStringLiteral(", cgst: ") + row.cgst + QStringLiteral(", sgst: ") + row.sgst
           + QStringLiteral(", totalAmount: ") + row.totalAmount + QStringLiteral("}");
}

QString describe(const QList<SalesBillGridData> &rows)
{
    QStringList parts;
    parts.reserve(rows.size());
    for (const SalesBillGridData &row : rows)
        parts.append(describe(row));
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// A pack count as printed: a negative whole number without its sign, any
// other text as typed.
QString printedQuantity(const QString &typed)
{
    // "-3" prints as "3". Text that toWhole cannot read is kept, so nothing the user typed is lost
    // on paper.
    if (const auto count = NumberText::toWhole(typed); count && *count < 0)
        return QString::number(-*count);
    return typed;
}

// The kind of stored bill the tab holds: a past return's ID begins "RET".
enum class StoredKind { None, Sale, Return };

StoredKind storedKindOf(const SalesTabModel &tab)
{
    // Without an invoice number nothing is stored. A tab that does not show a past sale needs an
    // invoice ID as well before its number may be reused.
    if (tab.salesInvoiceNumber.isEmpty() || (!tab.isPastSales && tab.invoiceID.isEmpty()))
        return StoredKind::None;
    return tab.invoiceID.startsWith(QStringLiteral("RET")) ? StoredKind::Return : StoredKind::Sale;
}

// Hands the bill type and the model to the preview page as its arguments, in that order. The model
// is shared with the tab rather than copied, so later changes to the tab's bill reach the page
// too.
void openPreview(QWidget *context, const QString &billType, std::shared_ptr<AbstractPrintDataModel> model)
{
    Q_UNUSED(context);
    Navigator *navigator = GlobalKeyService::navigator();
    // Without a navigator there is nowhere to show the page, so the request is logged and given
    // up.
    if (!navigator) {
        Logger::writeLog(kTag + QStringLiteral(" no page to open the preview of ") + billType + QStringLiteral(" on"));
        return;
    }
    navigator->pushNamed(MainSalesControllers::kPrintPreviewScreen, {billType, QVariant::fromValue(model)});
}

// The GST sums of the GST invoice; nothing when the tab closed or started a
// new bill during a yield.
QCoro::Task<std::optional<GstByRate>> summedGST(std::shared_ptr<SalesTabModel> tab);

} // namespace

// Empties the rows only. The invoice numbers in the payment data remain, which lets
// preparePaymentBillData print the same bill again under the number it already has.
void MainSalesControllers::clearGridBillModels(SalesTabModel &tab)
{
    tab.salesBillModel->gridItems.clear();
    tab.salesAuxBillModel->gridItems.clear();
    tab.salesReturnBillModel->gridItems.clear();
    tab.salesReturnAuxBillModel->gridItems.clear();
}

// Builds one printed line from a batch row: name and HSN come from the item, figures from the
// batch. Amounts of returns lose their sign, and a return prints 0 loose units.
SalesBillGridData MainSalesControllers::setGridDataToModel(const SalesMultipleBatchGridData &batchRow,
                                                           const SalesGridData &row, bool isReturn)
{
    SalesBillGridData printed;
    printed.itemName = row.selectedItem.medicineName;
    printed.hsnCode = row.selectedItem.hsn;
    printed.quantity = printedQuantity(batchRow.quantityBulk);
    printed.looseQuantity = isReturn ? QStringLiteral("0") : batchRow.quantityLoose;
    // The placeholder batch number is internal, so it and its expiry are printed as blanks.
    const bool placeholder = batchRow.batchNo == kPlaceholderBatch;
    printed.batchNumber = placeholder ? QString() : batchRow.batchNo;
    printed.expiry = placeholder ? QString() : batchRow.expiry;
    printed.mrp = batchRow.mrp;
    printed.discount = batchRow.discount;
    printed.cgst = CommonSalesController::getotherGST(batchRow.gst);
    // Both tax columns show the same value, computed once from the batch's GST rate.
    printed.sgst = printed.cgst;
    printed.totalAmount = batchRow.amount.abs().toShortText();
    Logger::writeLog(kTag + QStringLiteral(" bill grid data : ") + describe(printed));
    return printed;
}

// The auxiliary counterpart of setGridDataToModel. HSN code, batch number, expiry and the two tax
// columns are left unset, since this bill is built without them.
SalesBillGridData MainSalesControllers::setAuxGridDataToModel(const SalesMultipleBatchGridData &batchRow,
                                                              const SalesGridData &row, bool isReturn)
{
    SalesBillGridData printed;
    printed.itemName = row.selectedItem.medicineName;
    printed.quantity = printedQuantity(batchRow.quantityBulk);
    printed.looseQuantity = isReturn ? QStringLiteral("0") : batchRow.quantityLoose;
    printed.mrp = batchRow.mrp;
    printed.discount = batchRow.discount;
    printed.totalAmount = batchRow.amount.abs().toShortText();
    Logger::writeLog(kTag + QStringLiteral(" aux bill grid data : ") + describe(printed));
    return printed;
}

// Fills all four bills from the tab's current rows and then lets preparePaymentBillData add
// numbers and totals. The result is false when the tab is missing, was closed or moved on to a new
// bill, and callers should not print then.
QCoro::Task<bool> MainSalesControllers::setDataInBillModel(std::shared_ptr<SalesTabModel> tab, QWidget *context,
                                                           bool isPastSales)
{
    // The screen may go while a request runs; a gone one is not touched again.
    const QPointer<QWidget> screen(context);
    if (!tab)
        co_return false;
    const PrintTarget target(tab);
    // Rows are appended below, so without this a second print would list each item twice.
    clearGridBillModels(*tab);

    QString posName = SessionContext::currentPosName;
    // A past sale may come from another point of sale, so its name is looked up by ID instead of
    // taken from the session. The ID is copied out first, because the tab is released for the
    // length of the request.
    if (isPastSales) {
        const QString posID = tab->posID;
        tab.reset();
        const auto details = co_await TerminalServices::getPosNameBasedOnPosID(screen.data(), posID);
        tab = target.lock(QStringLiteral("looking up the point of sale"));
        if (!tab)
            co_return false;
        // If the lookup gives no details the name is left blank rather than falling back to the
        // current point of sale.
        posName = details ? NumberText::textOf(details->value(QLatin1String("posName"))) : QString();
    }

    // The record is filled in place. Replacing it with a new object here would make the later
    // PrintTarget checks take this print for an outdated one.
    CustomerBillData &party = *tab->customerBillInfo;
    party.name = tab->nameInInvoiceController;
    party.phoneNumber = tab->mobileNumberController;
    party.whatsappNumber = tab->mobileNumberController;
    party.address = tab->addressController;
    party.doctorRegistrationNumber = tab->doctorRegNoController;
    party.doctorName = tab->doctorNameController;
    party.billDateTime = tab->invoiceDateController;
    party.posName = posName;
    party.gstin = tab->gstinController;
    party.isPremium = tab->isPremiumCustomer;

    for (const std::shared_ptr<SalesGridData> &rowPtr : tab->itemsList) {
        const SalesGridData &row = *rowPtr;
        // Rows without a SKU, such as an unfilled entry row, and dropped rows do not appear on any
        // bill.
        if (row.skuID.isEmpty() || row.isDroppedRow)
            continue;
        if (row.isManualReturn) {
            Logger::writeLog(kTag + QStringLiteral(" preparing bill data for manual return"));
            // The grid gives a manual return its own batch row, which prints
            // below; only a row still without one prints from its own cells.
            if (row.multipleBatches.isEmpty()) {
                SalesBillGridData printed;
                printed.itemName = row.selectedItem.medicineName;
                printed.hsnCode = row.selectedItem.hsn;
                printed.quantity = row.quantityBulk;
                printed.batchNumber = row.batchNo;
                printed.expiry = CommonSalesController::convertStringToDate(row.expiry);
                printed.mrp = row.mrp;
                const auto discount = Decimal::parse(row.discount);
                // A discount that parses is printed through toText(1); one that does not is
                // printed as typed.
                printed.discount = discount ? discount->toText(1) : row.discount;
                printed.cgst = CommonSalesController::getotherGST(row.gst);
                printed.sgst = printed.cgst;
                printed.totalAmount = row.rowAmount.toText(2);
                printed.looseQuantity = QStringLiteral("0");
                tab->salesReturnBillModel->gridItems.append(printed);
            }
        }
        for (const std::shared_ptr<SalesMultipleBatchGridData> &batchPtr : row.multipleBatches) {
            const SalesMultipleBatchGridData &batch = *batchPtr;
            const bool aux = CommonSalesController::isAuxBatchRow(*tab, row, batch);
            // Two questions pick the bill: is the row a return, and is the batch auxiliary. One
            // row can therefore spread over two bills, if some of its batches are auxiliary and
            // others are not.
            if (row.isReturnRow) {
                if (aux) {
                    tab->salesReturnAuxBillModel->gridItems.append(setAuxGridDataToModel(batch, row, true));
                    Logger::writeLog(kTag + QStringLiteral(" grid bill model for return bill : ")
                                     + describe(tab->salesReturnAuxBillModel->gridItems));
                } else {
                    tab->salesReturnBillModel->gridItems.append(setGridDataToModel(batch, row, true));
                    Logger::writeLog(kTag + QStringLiteral(" grid bill model for return bill : ")
                                     + describe(tab->salesReturnBillModel->gridItems));
                }
            } else if (aux) {
                tab->salesAuxBillModel->gridItems.append(setAuxGridDataToModel(batch, row));
                Logger::writeLog(kTag + QStringLiteral(" grid bill model for aux bill : ")
                                 + describe(tab->salesAuxBillModel->gridItems));
            } else {
                tab->salesBillModel->gridItems.append(setGridDataToModel(batch, row));
                Logger::writeLog(kTag + QStringLiteral(" grid bill model for main bill : ")
                                 + describe(tab->salesBillModel->gridItems));
            }
        }
    }

    // The local share is dropped and a fresh one is passed on, so only the callee decides how long
    // the tab is held. If this was the last owner, peek gives null and the callee returns false.
    tab.reset();
    co_return co_await preparePaymentBillData(target.peek(), screen.data());
}

// Fetches a running number for the sale pair or the return pair of bills. An empty text comes back
// when the tab is gone or when both bills of the pair are numbered already, so no number is drawn
// needlessly.
QCoro::Task<QString> MainSalesControllers::getSalesInvoiceNumber(std::shared_ptr<SalesTabModel> tab,
                                                                 QWidget *context, bool isReturn)
{
    if (!tab)
        co_return QString();
    const bool numbered = isReturn ? !tab->salesReturnBillModel->paymentData.invoiceNumber.isEmpty()
                                         && !tab->salesReturnAuxBillModel->paymentData.invoiceNumber.isEmpty()
                                   : !tab->salesBillModel->paymentData.invoiceNumber.isEmpty()
                                         && !tab->salesAuxBillModel->paymentData.invoiceNumber.isEmpty();
    if (numbered)
        co_return QString();
    // Nothing of the tab is needed during the request, so it is not kept alive for it.
    tab.reset();
    co_return co_await InvoiceServices::generateOrderIdSuffix(context, isReturn);
}

// Gives each bill that has rows its number and totals and raises the tab's matching flag, which
// onPressPrint uses to choose the preview. The tab is released around each request and fetched
// again through the target, so a reply for an outdated bill is not written.
QCoro::Task<bool> MainSalesControllers::preparePaymentBillData(std::shared_ptr<SalesTabModel> tab, QWidget *context)
{
    // The screen may go while a request runs; a gone one is not touched again.
    const QPointer<QWidget> screen(context);
    if (!tab)
        co_return false;
    const PrintTarget target(tab);

    // Sale and auxiliary bills share one running number, return and
    // auxiliary return bills another. Each starts from a number its bills
    // already carry, else from the tab's stored number when the tab holds a
    // stored bill of that kind; otherwise it is fetched for its kind.
    const StoredKind stored = storedKindOf(*tab);
    // If the main bill has no number but the auxiliary one carries "12", both end up with "12".
    // The stored number is used only for its own kind: a stored return does not number a new sale.
    const auto startOf = [&tab, stored](const SalesDocumentModel &first, const SalesDocumentModel &second,
                                        StoredKind kind) {
        if (!first.paymentData.invoiceNumber.isEmpty())
            return first.paymentData.invoiceNumber;
        if (!second.paymentData.invoiceNumber.isEmpty())
            return second.paymentData.invoiceNumber;
        return stored == kind ? tab->salesInvoiceNumber : QString();
    };
    QString saleNumber = startOf(*tab->salesBillModel, *tab->salesAuxBillModel, StoredKind::Sale);
    QString returnNumber = startOf(*tab->salesReturnBillModel, *tab->salesReturnAuxBillModel, StoredKind::Return);

    // A bill without rows is skipped and draws no number.
    if (!tab->salesBillModel->gridItems.isEmpty()) {
        if (tab->salesBillModel->paymentData.invoiceNumber.isEmpty()) {
            if (saleNumber.isEmpty()) {
                tab.reset();
                saleNumber = co_await getSalesInvoiceNumber(target.peek(), screen.data());
                tab = target.lock(QStringLiteral("fetching an invoice number"));
                if (!tab)
                    co_return false;
            }
            tab->salesBillModel->paymentData.invoiceNumber = saleNumber;
        }
        // The summing yields to the event loop between rows, so the tab is released for it and has
        // to be checked again before the results are written.
        tab.reset();
        const std::optional<GstByRate> sums = co_await summedGST(target.peek());
        tab = target.lock(QStringLiteral("summing the GST"));
        // Both are tested: the tab may be gone now, or the summing may have stopped early and
        // returned no sums.
        if (!tab || !sums)
            co_return false;
        SalesPaymentBillData &record = tab->salesBillModel->paymentData;
        record.aggregatedGSTInfo = BillFigures::gstSummary(*sums);
        record.netTotalAmount = tab->totalAmount.toText(2);
        record.totalBillAmount = tab->goodsValue.toText(2);
        record.totalSavings = tab->totalDiscountValue.toShortText();
        // Premium savings are rounded down to the full rupee, so 99.80 is printed as 99 and never
        // as more than was saved.
        record.premiumSavings = tab->premiumSavings.floorToRupee().toText(0);
        record.voucherAmount = tab->voucherAmountController;
        record.onlineDiscountSelected = tab->isOnlineDiscountSelected;
        tab->hasSalesBill = true;
        Logger::writeLog(kTag + QStringLiteral(" payment bill model for main bill : ")
                         + QStringLiteral("{invoiceNumber: ") + record.invoiceNumber
                         + QStringLiteral(", netTotalAmount: ") + record.netTotalAmount
                         + QStringLiteral(", totalBillAmount: ") + record.totalBillAmount
                         + QStringLiteral(", aggregatedGSTInfo: ") + record.aggregatedGSTInfo + QStringLiteral("}"));
    }

    // Captures by reference, so it has to be awaited within this function while its locals live.
    // It may release and restore the outer tab; when it returns true the tab is held again, and on
    // false the caller must leave at once.
    const auto numberReturnKind = [&](SalesDocumentModel &bill) -> QCoro::Task<bool> {
        if (!bill.paymentData.invoiceNumber.isEmpty())
            co_return true;
        if (returnNumber.isEmpty()) {
            tab.reset();
            returnNumber = co_await getSalesInvoiceNumber(target.peek(), screen.data(), true);
            tab = target.lock(QStringLiteral("fetching a return number"));
            if (!tab)
                co_return false;
        }
        // The fetched number stays in returnNumber, so the second return bill takes it without
        // another request.
        bill.paymentData.invoiceNumber = returnNumber;
        co_return true;
    };

    if (!tab->salesReturnBillModel->gridItems.isEmpty()) {
        // The bill models live as long as the tab that is held across the await.
        std::shared_ptr<SalesReturnBillModel> bill = tab->salesReturnBillModel;
        // The helper works on a reference to the bill while the tab may be released, so the local
        // shared pointer is what keeps the model alive.
        if (!co_await numberReturnKind(*bill))
            co_return false;
        // The return total is printed without its sign, like the amounts of its lines.
        bill->paymentData.totalBillAmount = tab->totalAmountReturn.abs().toText(2);
        tab->hasReturnBill = true;
    }
    if (!tab->salesReturnAuxBillModel->gridItems.isEmpty()) {
        std::shared_ptr<SalesReturnAuxBillModel> bill = tab->salesReturnAuxBillModel;
        if (!co_await numberReturnKind(*bill))
            co_return false;
        bill->paymentData.totalBillAmount = tab->totalAmountReturnAux.abs().toText(2);
        tab->hasReturnAuxBill = true;
    }
    if (!tab->salesAuxBillModel->gridItems.isEmpty()) {
        std::shared_ptr<SalesAuxBillModel> bill = tab->salesAuxBillModel;
        if (bill->paymentData.invoiceNumber.isEmpty()) {
            // Holds a number already if the main bill was numbered above; a request is made here
            // only when the auxiliary bill is the first of the pair to need one.
            if (saleNumber.isEmpty()) {
                tab.reset();
                saleNumber = co_await getSalesInvoiceNumber(target.peek(), screen.data());
                tab = target.lock(QStringLiteral("fetching an invoice number"));
                if (!tab)
                    co_return false;
            }
            bill->paymentData.invoiceNumber = saleNumber;
        }
        SalesPaymentBillData &record = bill->paymentData;
        record.netTotalAmount = tab->totalAmountAux.toText(0);
        record.totalBillAmount = tab->goodsValueAux.toText(2);
        record.totalSavings = tab->totalDiscountValueAux.toShortText();
        // Set last, after number and totals are in place, so the flag stands for a bill that is
        // ready to show.
        tab->hasAuxBill = true;
    }
    co_return true;
}

namespace {

// Adds up the GST per rate over all rows, giving other events a turn on long bills. An empty
// optional means the print was dropped, which is different from an empty map, the result for a
// bill without taxed rows.
QCoro::Task<std::optional<GstByRate>> summedGST(std::shared_ptr<SalesTabModel> tab)
{
    GstByRate sums;
    if (!tab)
        co_return std::nullopt;
    const PrintTarget target(tab);
    // Rows stay alive through the yields even when the tab drops them.
    const QList<std::shared_ptr<SalesGridData>> rows = tab->itemsList;
    int position = 0;
    for (const std::shared_ptr<SalesGridData> &rowPtr : rows) {
        ++position;
        // The same sums as the order's GST amount: what the GST invoice prints.
        BillFigures::addInvoiceGst(*tab, *rowPtr, sums);
        // Pauses after rows 11, 21, 31 and so on, so a bill of 25 rows yields twice and one of 10
        // or fewer does not yield. The zero wait is enough to let the event loop run.
        if (position % 10 == 1 && position > 1) {
            tab.reset();
            co_await QCoro::sleepFor(0ms);
            // The partial sums are thrown away if the tab was closed or started a new bill during
            // the pause.
            tab = target.lock(QStringLiteral("summing the GST"));
            if (!tab)
                co_return std::nullopt;
        }
    }
    co_return sums;
}

} // namespace

// The same sums as plain doubles for callers that do not use the exact types. A dropped
// calculation cannot be told from a bill without GST here: both give an empty map.
QCoro::Task<QMap<double, double>> MainSalesControllers::calculateGSTForBill(std::shared_ptr<SalesTabModel> tab)
{
    const std::optional<GstByRate> sums = co_await summedGST(std::move(tab));
    QMap<double, double> numbers;
    if (sums)
        for (auto it = sums->cbegin(); it != sums->cend(); ++it)
            numbers.insert(it.key().toDouble(), it.value().toDouble());
    co_return numbers;
}

// The way back from calculateGSTForBill: rates and amounts become exact values again, so the text
// is built by the same summary as on the GST invoice. A rate that cannot be converted is left out.
QString MainSalesControllers::displayGST(const QMap<double, double> &sums)
{
    GstByRate exact;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        if (const std::optional<Decimal> rate = Decimal::fromDouble(it.key()))
            exact[*rate] += Money::fromDouble(it.value());
    return BillFigures::gstSummary(exact);
}

// This and the three methods below pair a bill type with its model. The type names are the ones
// sendWhatsappMessageController uploads under, so a change of wording has to be made in both
// places.
void MainSalesControllers::openSalesBill(QWidget *context, const SalesTabModel &tab)
{
    openPreview(context, QStringLiteral("GST INVOICE"), tab.salesBillModel);
}

void MainSalesControllers::openSalesAuxBill(QWidget *context, const SalesTabModel &tab)
{
    openPreview(context, QStringLiteral("PRODUCT INFORMATION"), tab.salesAuxBillModel);
}

void MainSalesControllers::openReturnBill(QWidget *context, const SalesTabModel &tab)
{
    openPreview(context, QStringLiteral("RETURN INVOICE"), tab.salesReturnBillModel);
}

void MainSalesControllers::openReturnAuxBill(QWidget *context, const SalesTabModel &tab)
{
    openPreview(context, QStringLiteral("RETURN PRODUCT INFORMATION"), tab.salesReturnAuxBillModel);
}

// Runs a whole print: fills the bills, checks that tab and screen are still there, then opens the
// preview or lets the user choose between several bills.
QCoro::Task<void> MainSalesControllers::onPressPrint(std::shared_ptr<SalesTabModel> tab, QWidget *context,
                                                     bool isPastSales, double width, double height)
{
    if (!tab)
        co_return;
    const PrintTarget target(tab);
    const QPointer<QWidget> screen = context;
    // Noted before the first wait, since afterwards a cleared pointer alone would not show whether
    // a screen had been given at all.
    const bool hadScreen = context != nullptr;
    tab.reset();
    const bool filled = co_await setDataInBillModel(target.peek(), context, isPastSales);
    tab = target.lock(QStringLiteral("filling the bills"));
    // Stops when the tab was lost or the filling gave up; half-filled bills are not previewed.
    if (!tab || !filled)
        co_return;
    if (screenGone(screen, hadScreen)) {
        Logger::writeLog(kTag + QStringLiteral(" print screen closed before the bills were filled"));
        co_return;
    }

    const int bills = int(tab->hasSalesBill) + int(tab->hasAuxBill) + int(tab->hasReturnBill)
                      + int(tab->hasReturnAuxBill);
    // A sale with one returned item fills two bills, so the dialog is shown. With fewer than two
    // there is nothing to choose and the preview opens directly.
    if (bills >= 2) {
        QWidget *parent = screen ? screen->window() : GlobalKeyService::currentContext();
        // The dialog has a parent that may destroy it while it is open, so it is held by a pointer
        // that clears itself. It gets its own share of the tab, and the coroutine drops the one it
        // holds.
        const QPointer<BillOptionDialog> dialog = new BillOptionDialog(width, height, tab, parent);
        tab.reset();
        co_await awaitDialog(dialog);
        // Deleted only if the parent has not done so already, and through the event loop because
        // the dialog may still be finishing its own events.
        if (dialog)
            dialog->deleteLater();
        co_return;
    }
    if (tab->hasSalesBill)
        openSalesBill(screen, *tab);
    else if (tab->hasAuxBill)
        openSalesAuxBill(screen, *tab);
    else if (tab->hasReturnBill)
        openReturnBill(screen, *tab);
    else
        openReturnAuxBill(screen, *tab);
}
