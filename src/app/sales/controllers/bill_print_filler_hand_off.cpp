// Print hand-off of a bill tab: the invoice numbers and the point of sale
// fetched for its four bills, then the preview of the one bill, or the
// choice between them.
#include "sales/controllers/bill_print_filler.h"

#include "core/calculations/money.h"
#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/services/terminal_services.h"
#include "core/session/session_context.h"
#include "core/utils/dialog_await.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/invoice_services.h"
#include "sales/view/bill_option_dialog.h"

#include <QCoroTimer>
#include <QPointer>
#include <QVariant>
#include <chrono>

using namespace std::chrono_literals;

const QString BillPrintFiller::kPrintPreviewScreen = QStringLiteral("CommonStructurePrint");

namespace {

const QString kTag = QStringLiteral("SALES      | ");

// The tab being printed and the bills it had when the print began. A reply
// or a yield that comes back after the tab was closed, or after the tab
// started a new bill (which builds new bill models on a new party record),
// is dropped: it would write the old bill's numbers into the new one.
class PrintTarget {
public:
    // Both pointers are weak, so a print in progress keeps neither the tab nor its party record
    // alive once their other owners let go. lock() can then notice that either has gone.
    explicit PrintTarget(const std::shared_ptr<SalesTabModel> &tab)
        : m_tab(tab), m_party(tab ? tab->customerBillInfo : nullptr)
    {
    }

    // The step text completes the log sentence after "while", so callers pass phrases such as
    // "filling the bills". A null result means the caller must stop without touching the bills.
    std::shared_ptr<SalesTabModel> lock(const QString &step) const
    {
        std::shared_ptr<SalesTabModel> open = m_tab.lock();
        if (!open) {
            Logger::writeLog(kTag + QStringLiteral(" tab closed while ") + step + QStringLiteral(", print dropped"));
            return nullptr;
        }
        // Compares identity, not content: a party record edited in place still matches, a replaced
        // one does not. If the old record has been destroyed, m_party.lock() is null and differs
        // from the new record, even one allocated at the same address. A filling step that swapped
        // customerBillInfo would therefore drop its own print.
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
    std::weak_ptr<CustomerBillData> m_party;
};

// The screen that asked is gone (it was given and has been destroyed).
bool screenGone(const QPointer<QWidget> &context, bool hadContext)
{
    // A null QPointer alone is ambiguous, since it is also null when the caller passed no widget.
    // hadContext tells the two apart, so a print started without a screen goes on.
    return hadContext && context.isNull();
}

// Taking the base pointer type here means all four bills are wrapped in the same QVariant type,
// whichever model class the opener passes.
void openPreview(QWidget *context, const QString &billType, std::shared_ptr<AbstractPrintDataModel> model)
{
    Q_UNUSED(context);
    Navigator *navigator = GlobalKeyService::navigator();
    if (!navigator) {
        Logger::writeLog(kTag + QStringLiteral(" no page to open the preview of ") + billType + QStringLiteral(" on"));
        return;
    }
    // The argument order is fixed: bill type first, model second. The page receives the tab's own
    // model through a shared pointer, not a snapshot of it.
    navigator->pushNamed(BillPrintFiller::kPrintPreviewScreen, {billType, QVariant::fromValue(model)});
}

// The GST sums of the GST invoice; nothing when the tab closed or started a
// new bill during a yield.
QCoro::Task<std::optional<GstByRate>> summedGST(std::shared_ptr<SalesTabModel> tab);

} // namespace

// Empties the bill models, settles the point of sale name, fills the rows and then leaves numbers
// and totals to preparePaymentBillData. That order matters, because the last step decides by each
// bill's gridItems whether the bill exists at all.
QCoro::Task<bool> BillPrintFiller::setDataInBillModel(std::shared_ptr<SalesTabModel> tab, QWidget *context,
                                                      bool isPastSales)
{
    // The screen may go while a request runs; a gone one is not touched again.
    const QPointer<QWidget> screen(context);
    if (!tab)
        co_return false;
    const PrintTarget target(tab);
    clearGridBillModels(*tab);

    QString posName = SessionContext::currentPosName;
    if (isPastSales) {
        // Copied out because the tab is released before the request. Keeping the strong reference
        // across the wait would hold a closed tab alive, and lock() could not see that it was
        // closed.
        const QString posID = tab->posID;
        tab.reset();
        const auto details = co_await TerminalServices::getPosNameBasedOnPosID(screen.data(), posID);
        tab = target.lock(QStringLiteral("looking up the point of sale"));
        if (!tab)
            co_return false;
        // A past bill does not fall back to the session's point of sale: when the lookup gives
        // nothing, the name becomes empty instead of naming the wrong place.
        posName = details ? NumberText::textOf(details->value(QLatin1String("posName"))) : QString();
    }

    fillPartyAndRows(*tab, posName);
    tab.reset();
    co_return co_await preparePaymentBillData(target.peek(), screen.data());
}

// The request is skipped only when both bills of the kind carry a number. With the sale numbered
// and the auxiliary sale not, a new number is still requested, so preparePaymentBillData tries
// startingNumbers first.
QCoro::Task<QString> BillPrintFiller::getSalesInvoiceNumber(std::shared_ptr<SalesTabModel> tab,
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
    tab.reset();
    co_return co_await InvoiceServices::generateOrderIdSuffix(context, isReturn);
}

// Handles the bills in the order sale, return, auxiliary return, auxiliary sale, passing over
// those without rows. The two bills of a kind share one number: if sale and auxiliary sale both
// have rows and no starting number exists, the sale fetches one into saleNumber and the auxiliary
// sale reuses it without a second request. On false, bills handled earlier may already be filled.
QCoro::Task<bool> BillPrintFiller::preparePaymentBillData(std::shared_ptr<SalesTabModel> tab, QWidget *context)
{
    // The screen may go while a request runs; a gone one is not touched again.
    const QPointer<QWidget> screen(context);
    if (!tab)
        co_return false;
    const PrintTarget target(tab);

    StartingNumbers start = startingNumbers(*tab);
    QString saleNumber = std::move(start.sale);
    QString returnNumber = std::move(start.ret);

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
        tab.reset();
        // The tab is released again for the yields inside summedGST. An empty sum is a valid
        // result and still fills the totals; only a missing one ends the print.
        const std::optional<GstByRate> sums = co_await summedGST(target.peek());
        tab = target.lock(QStringLiteral("summing the GST"));
        if (!tab || !sums)
            co_return false;
        fillSaleTotals(*tab, *sums);
    }

    // Works on this function's own tab and returnNumber by reference, so it must be awaited on the
    // spot. After true, tab is held again; after false it is null and the caller has to return at
    // once. A fetched number stays in returnNumber for the other return bill.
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
        bill.paymentData.invoiceNumber = returnNumber;
        co_return true;
    };

    if (!tab->salesReturnBillModel->gridItems.isEmpty()) {
        // The bill models live as long as the tab that is held across the await.
        std::shared_ptr<SalesReturnBillModel> bill = tab->salesReturnBillModel;
        if (!co_await numberReturnKind(*bill))
            co_return false;
        fillReturnTotals(*tab);
    }
    if (!tab->salesReturnAuxBillModel->gridItems.isEmpty()) {
        // This copy keeps the model alive while numberReturnKind has let go of the tab; the
        // reference it works on would dangle if the tab closed during the request.
        std::shared_ptr<SalesReturnAuxBillModel> bill = tab->salesReturnAuxBillModel;
        if (!co_await numberReturnKind(*bill))
            co_return false;
        fillReturnAuxTotals(*tab);
    }
    if (!tab->salesAuxBillModel->gridItems.isEmpty()) {
        std::shared_ptr<SalesAuxBillModel> bill = tab->salesAuxBillModel;
        if (bill->paymentData.invoiceNumber.isEmpty()) {
            // Still empty when the tab has no sale rows to have fetched a number earlier, so the
            // auxiliary sale then asks for its own.
            if (saleNumber.isEmpty()) {
                tab.reset();
                saleNumber = co_await getSalesInvoiceNumber(target.peek(), screen.data());
                tab = target.lock(QStringLiteral("fetching an invoice number"));
                if (!tab)
                    co_return false;
            }
            bill->paymentData.invoiceNumber = saleNumber;
        }
        fillAuxTotals(*tab);
    }
    co_return true;
}

namespace {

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
        // Gives the event loop a turn after rows 11, 21, 31 and so on: 25 rows yield twice, 10
        // rows not at all. The tab can close or start a new bill in that turn, hence the new lock.
        if (position % 10 == 1 && position > 1) {
            tab.reset();
            co_await QCoro::sleepFor(0ms);
            tab = target.lock(QStringLiteral("summing the GST"));
            if (!tab)
                co_return std::nullopt;
        }
    }
    co_return sums;
}

} // namespace

// A dropped sum and a bill without GST both come back as an empty map, so a caller that must tell
// them apart needs summedGST.
QCoro::Task<QMap<double, double>> BillPrintFiller::calculateGSTForBill(std::shared_ptr<SalesTabModel> tab)
{
    const std::optional<GstByRate> sums = co_await summedGST(std::move(tab));
    QMap<double, double> numbers;
    if (sums)
        for (auto it = sums->cbegin(); it != sums->cend(); ++it)
            numbers.insert(it.key().toDouble(), it.value().toDouble());
    co_return numbers;
}

void BillPrintFiller::openSalesBill(QWidget *context, const SalesTabModel &tab)
{
    openPreview(context, QStringLiteral("GST INVOICE"), tab.salesBillModel);
}

void BillPrintFiller::openSalesAuxBill(QWidget *context, const SalesTabModel &tab)
{
    openPreview(context, QStringLiteral("PRODUCT INFORMATION"), tab.salesAuxBillModel);
}

void BillPrintFiller::openReturnBill(QWidget *context, const SalesTabModel &tab)
{
    openPreview(context, QStringLiteral("RETURN INVOICE"), tab.salesReturnBillModel);
}

void BillPrintFiller::openReturnAuxBill(QWidget *context, const SalesTabModel &tab)
{
    openPreview(context, QStringLiteral("RETURN PRODUCT INFORMATION"), tab.salesReturnAuxBillModel);
}

QCoro::Task<void> BillPrintFiller::onPressPrint(std::shared_ptr<SalesTabModel> tab, QWidget *context,
                                                bool isPastSales, double width, double height)
{
    if (!tab)
        co_return;
    const PrintTarget target(tab);
    const QPointer<QWidget> screen = context;
    const bool hadScreen = context != nullptr;
    tab.reset();
    // The callee makes its own PrintTarget, but the tab can still change before control returns
    // here, so it is locked and checked once more.
    const bool filled = co_await setDataInBillModel(target.peek(), context, isPastSales);
    tab = target.lock(QStringLiteral("filling the bills"));
    if (!tab || !filled)
        co_return;
    if (screenGone(screen, hadScreen)) {
        Logger::writeLog(kTag + QStringLiteral(" print screen closed before the bills were filled"));
        co_return;
    }

    // Each flag counts as 1: a sale with a return gives 2 and leads to the choice dialog, while a
    // sale alone gives 1 and opens directly.
    const int bills = int(tab->hasSalesBill) + int(tab->hasAuxBill) + int(tab->hasReturnBill)
                      + int(tab->hasReturnAuxBill);
    if (bills >= 2) {
        // The screen may have been absent from the start, in which case the current context
        // becomes the dialog's parent.
        QWidget *parent = screen ? screen->window() : GlobalKeyService::currentContext();
        const QPointer<BillOptionDialog> dialog = new BillOptionDialog(width, height, tab, parent);
        tab.reset();
        co_await awaitDialog(dialog);
        // The dialog can be destroyed along with its parent while it is awaited; the QPointer is
        // then null and there is nothing left to delete.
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
