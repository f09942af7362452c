#include "purchase/controllers/purchase_invoice_calculation.h"

#include "core/calculations/number_text.h"
#include "core/calculations/price_calculation_functions.h"
#include "purchase/models/purchase_invoice_row_data.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPurchaseCalc, "brivana.purchase.calculation", QtWarningMsg)

namespace PurchaseInvoiceCalculation {

namespace {

double number(const QString &text)
{
    return NumberText::toDouble(text).value_or(0.0);
}

} // namespace

RowShare computeRow(PurchaseInvoiceRowData &row, bool isAux, bool isFinalSubmission)
{
    const QMap<QString, double> r =
        PriceCalculationFunctions::calculateAmount(row.pRate, row.quantity, row.disc1, row.disc2, row.gst, row.free,
                                                   row.mrp, row.regBulkDiscount, row.regLooseDiscount,
                                                   row.preBulkDiscount, row.preLooseDiscount, row.pack)
            .value_or(QMap<QString, double>());
    const auto at = [&r](const char *key) { return r.value(QLatin1String(key), 0.0); };

    row.amount = isAux ? at("amountWithoutGst") : at("amountWithGst");
    row.effectivePurchasePrice = at("effectivePurchasePrice");
    row.margin = at("margin");
    const auto price = [&](const QString &discount, const char *key) {
        return isFinalSubmission || !discount.isEmpty() ? at(key) : 0.0;
    };
    row.regBulkPrice = price(row.regBulkDiscount, "regBP");
    row.regLoosePrice = price(row.regLooseDiscount, "regLP");
    row.preBulkPrice = price(row.preBulkDiscount, "preBP");
    row.preLoosePrice = price(row.preLooseDiscount, "preLP");

    RowShare share;
    share.amountWithoutGst = Money::fromDouble(at("amountWithoutGst"));
    share.totalDiscount = Money::fromDouble(at("totalDiscountAmount"));
    const double quantity = number(row.quantity);
    const std::optional<Decimal> rate = Decimal::fromDouble(at("taxableRate"));
    const std::optional<Decimal> count = Decimal::fromDouble(quantity);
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
