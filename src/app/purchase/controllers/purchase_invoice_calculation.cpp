#include "purchase/controllers/purchase_invoice_calculation.h"

#include "core/calculations/price_calculation_functions.h"
#include "purchase/models/purchase_invoice_row_data.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPurchaseCalc, "brivana.purchase.calculation", QtWarningMsg)

namespace PurchaseInvoiceCalculation {

RowShare computeRow(PurchaseInvoiceRowData &row, bool isAux, bool isFinalSubmission)
{
    const PriceCalculationFunctions::PurchaseRowAmounts r =
        PriceCalculationFunctions::calculateRowAmounts(row.pRate, row.quantity, row.disc1, row.disc2, row.gst,
                                                       row.free, row.mrp, row.regBulkDiscount, row.regLooseDiscount,
                                                       row.preBulkDiscount, row.preLooseDiscount, row.pack)
            .value_or(PriceCalculationFunctions::PurchaseRowAmounts());

    row.amount = isAux ? r.amountWithoutGst : r.amountWithGst;
    row.effectivePurchasePrice = r.effectivePurchasePrice;
    row.margin = r.margin;
    const auto price = [&](const QString &discount, double value) {
        return isFinalSubmission || !discount.isEmpty() ? value : 0.0;
    };
    row.regBulkPrice = price(row.regBulkDiscount, r.regBP);
    row.regLoosePrice = price(row.regLooseDiscount, r.regLP);
    row.preBulkPrice = price(row.preBulkDiscount, r.preBP);
    row.preLoosePrice = price(row.preLooseDiscount, r.preLP);

    RowShare share;
    share.amountWithoutGst = Money::fromDouble(r.amountWithoutGst);
    share.totalDiscount = Money::fromDouble(r.totalDiscountAmount);
    const std::optional<Decimal> rate = Decimal::fromDouble(r.taxableRate);
    const std::optional<Decimal> count = Decimal::fromDouble(r.quantity);
    if (rate && count)
        share.taxable = Money::product(*rate, *count).value_or(Money());
    return share;
}

Totals computeInvoice(QList<PurchaseInvoiceRowData> &rows, bool isAux, bool isFinalSubmission)
{
    Totals totals;
    for (PurchaseInvoiceRowData &row : rows) {
        const RowShare share = computeRow(row, isAux, isFinalSubmission);
        const Money amount = Money::fromDouble(row.amount);
        totals.totalAmount += amount;
        if (!row.pRate.trimmed().isEmpty() && !row.quantity.trimmed().isEmpty())
            totals.totalGoodsValue +=
                Money::product(Decimal::read(row.pRate), Decimal::read(row.quantity)).value_or(Money());
        if (!isAux)
            totals.totalTaxes += amount - share.amountWithoutGst;
        totals.totalDiscount += share.totalDiscount;
        totals.totalTaxableAmount += share.taxable;
        qCDebug(lcPurchaseCalc).noquote() << "PURCHASE DEBUG: Item" << row.itemSearchText << ", taxable:"
                                          << share.taxable.toText();
    }
    qCDebug(lcPurchaseCalc).noquote() << "PURCHASE DEBUG: Final totalTaxableAmount:"
                                      << totals.totalTaxableAmount.toText();
    return totals;
}

Money computeQuick(QList<PurchaseInvoiceRowData> &rows, bool isAux)
{
    Money total;
    for (PurchaseInvoiceRowData &row : rows) {
        computeRow(row, isAux, false);
        total += Money::fromDouble(row.amount);
    }
    return total;
}

} // namespace PurchaseInvoiceCalculation
