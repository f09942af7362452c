/*
 * Copies a return from the form into a printable bill and pushes the preview page for it.
 * setDataInBillModel() has to run before openPreview(), which hands over the shared bill with
 * whatever it holds. The printed lines and the GST summary use the same row test, so a row left
 * off the bill adds no tax to the summary, while the totals are taken from the model without being
 * added up again.
 */
#include "purchase/returns/controllers/purchase_return_print_controller.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/type_convert_utils.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "purchase/returns/models/purchase_return_model.h"

#include <QLocale>
#include <QVariant>

namespace {

const QString kTag = QStringLiteral("PURCHASE   | ");
const QString kPrintedExpiry = QStringLiteral("MMM-yy");

std::optional<Decimal> rateOf(QString text)
{
    text = text.trimmed();
    // One trailing percent sign is dropped before parsing, so "5%" is read as "5"; text that is no
    // number gives no rate.
    if (text.endsWith(QLatin1Char('%')))
        text.chop(1);
    return Decimal::parse(text);
}

} // namespace

PurchaseReturnPrintController::PurchaseReturnPrintController(QObject *parent)
    : ChangeNotifier(parent), m_printModel(std::make_shared<PurchaseReturnPrintModel>())
{
}

bool PurchaseReturnPrintController::isPrintable(const PurchaseReturnGridRowModel &row)
{
    return !row.skuNameInput.trimmed().isEmpty() && !row.skuID.trimmed().isEmpty();
}

void PurchaseReturnPrintController::setDataInBillModel(const PurchaseReturnModel &model)
{
    PurchaseReturnPrintModel &bill = *m_printModel;
    // The same bill object is refilled each time, so it is reset first; otherwise the lines of the
    // previous preview would stay in front of the new ones.
    bill.reset(model.isExpiryReturn);
    for (const PurchaseReturnGridRowModel &row : model.rows) {
        if (!isPrintable(row))
            continue;
        Logger::writeLog(kTag + QStringLiteral(" Setting following line item for purchase return bill: ")
                         + row.toJson().text());
        bill.gridItems.append(setGridDataToModel(row));
    }
    SupplierBillData &supplier = bill.supplierData;
    supplier.name = model.supplierNameInput;
    supplier.address = model.addressInput;
    supplier.returnNumber = model.returnNoInput;
    // The C locale keeps the digits and layout the same whatever the language of the system.
    supplier.dateTime = QLocale::c().toString(CalculationClock::now(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    supplier.totalSavings = model.totalDiscount.toText(2);
    supplier.aggregatedGSTInfo = GstSummary::text(calculateGSTForBill(model));
    supplier.totalBillAmount = model.totalReturnValue.toText(2);
    supplier.netTotalAmount = model.totalReturnValue.toText(2);
    notifyListeners();
}

GstByRate PurchaseReturnPrintController::calculateGSTForBill(const PurchaseReturnModel &model)
{
    GstByRate sums;
    for (const PurchaseReturnGridRowModel &row : model.rows) {
        if (!isPrintable(row))
            continue;
        const std::optional<Decimal> rate = rateOf(row.gstInput);
        // A row without a readable rate, or with a rate of 0 or less, gets no entry in the
        // summary.
        if (!rate || rate->sign() <= 0)
            continue;
        // As the tax is inside the amount, 105.00 at 5% holds 5.00, not 5.25. Rows of equal rate
        // add up under one key.
        const Money amount = Money::read(row.amountInput);
        // The row amount already holds its GST.
        sums[*rate] += amount.taxWithin(*rate).value_or(Money());
    }
    return sums;
}

PurchaseGridData PurchaseReturnPrintController::setGridDataToModel(const PurchaseReturnGridRowModel &row)
{
    PurchaseGridData line;
    line.itemName = row.skuNameInput;
    line.hsnCode = row.hsnInput;
    line.quantity = row.quantityInput;
    line.freeQuantity = row.freeQuantityInput;
    line.batchNumber = row.batchInput;
    line.expiry = convertDate(row.expDateInput);
    line.mrp = row.mrpInput;
    line.purchaseRate = row.pRateInput;
    line.discount = row.pDiscInput;
    // The row has a single GST rate and the bill prints two equal halves, so the half is worked
    // out once and copied.
    line.sgst = divideBy2(row.gstInput);
    line.cgst = line.sgst;
    line.totalAmount = row.amountInput;
    line.supplierInvoiceNumber = row.invoiceNoInput;
    return line;
}

QString PurchaseReturnPrintController::convertDate(const QString &text)
{
    // Three cases stay apart: an empty cell prints nothing, a cell of blanks prints "NoExp", and
    // text that no attempt can read prints "noExp".
    if (text.isEmpty())
        return QString();
    // The formatter hands back an unreadable text as it is; only a month and
    // year it wrote count as read.
    const QString written = UniversalDateFormatter::format(text, kPrintedExpiry);
    if (UniversalDateFormatter::parseStrict(written, kPrintedExpiry))
        return written;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("NoExp");
    // Cutting to ten characters drops a time after the date: "2025-03-31T00:00:00" is read as
    // "2025-03-31" and printed as "Mar-25".
    if (const auto day = UniversalDateFormatter::parseStrict(trimmed.left(10), QStringLiteral("yyyy-MM-dd")))
        if (const auto month = UniversalDateFormatter::write(*day, kPrintedExpiry))
            return *month;
    return QStringLiteral("noExp");
}

bool PurchaseReturnPrintController::openPreview() const
{
    Navigator *navigator = GlobalKeyService::navigator();
    if (!navigator) {
        Logger::writeLog(kTag + QStringLiteral(" no page to open the preview of ") + kBillType + QStringLiteral(" on"));
        return false;
    }
    // The variant must hold a pointer to the base type, because QVariant gives a value back by its
    // exact type. The shared pointer also keeps the bill alive for the page.
    const std::shared_ptr<AbstractPrintDataModel> bill = m_printModel;
    return navigator->pushNamed(kPreviewScreen, {kBillType, QVariant::fromValue(bill)}) != nullptr;
}
