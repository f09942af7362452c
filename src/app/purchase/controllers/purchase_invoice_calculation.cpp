/*
 * Works out the amounts of purchase invoice rows and adds them up to invoice totals. rowShare is
 * the step shared by all entry points: it writes the derived fields back into the row and returns
 * the parts that only the totals need. The rows are therefore both input and output, and must not
 * be used elsewhere during a pass. The full pass exists in a serial and a sliced form, while the
 * quick pass adds up the amounts alone.
 */
#include "purchase/controllers/purchase_invoice_calculation.h"

#include "core/calculations/pack_size.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/utils/parallel_slices.h"
#include "purchase/models/purchase_invoice_row_data.h"

#include <QHash>
#include <QLoggingCategory>
#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcPurchaseCalc, "brivana.purchase.calculation", QtWarningMsg)

namespace PurchaseInvoiceCalculation {

namespace {

// The pack texts of one pass over the rows, each read once: most rows share a few.
class PackReadings {
public:
    const PackSize::Reading &of(const QString &pack)
    {
        // The returned reference points into the hash and a later insert may move its entries, so
        // use it before the next call of this method.
        auto it = m_readings.constFind(pack);
        if (it == m_readings.cend())
            it = m_readings.insert(pack, PackSize::reading(pack));
        return *it;
    }

private:
    QHash<QString, PackSize::Reading> m_readings;
};

RowShare rowShare(PurchaseInvoiceRowData &row, bool isAux, bool isFinalSubmission, const PackSize::Reading &pack)
{
    // When no amounts can be worked out, default ones take their place, so the row does not keep
    // results of an earlier pass.
    const PriceCalculationFunctions::PurchaseRowAmounts r =
        PriceCalculationFunctions::calculateRowAmounts(row.pRate, row.quantity, row.disc1, row.disc2, row.gst,
                                                       row.free, row.mrp, row.regBulkDiscount, row.regLooseDiscount,
                                                       row.preBulkDiscount, row.preLooseDiscount, row.pack, pack)
            .value_or(PriceCalculationFunctions::PurchaseRowAmounts());

    row.amount = isAux ? r.amountWithoutGst : r.amountWithGst;
    row.effectivePurchasePrice = r.effectivePurchasePrice;
    row.margin = r.margin;
    // A price whose discount text is empty shows as 0 until the final submission. A text of "0" is
    // not empty and gets the calculated price.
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
    // The share stays at its default when either number has no decimal form.
    if (rate && count)
        share.taxable = Money::product(*rate, *count).value_or(Money());
    return share;
}

} // namespace

RowShare computeRow(PurchaseInvoiceRowData &row, bool isAux, bool isFinalSubmission)
{
    return rowShare(row, isAux, isFinalSubmission, PackSize::reading(row.pack));
}

Totals computeInvoice(QList<PurchaseInvoiceRowData> &rows, bool isAux, bool isFinalSubmission)
{
    Totals totals;
    PackReadings packs;
    for (PurchaseInvoiceRowData &row : rows) {
        const RowShare share = rowShare(row, isAux, isFinalSubmission, packs.of(row.pack));
        const Money amount = Money::fromDouble(row.amount);
        totals.totalAmount += amount;
        // Goods value is the entered rate times the entered quantity, before discounts and GST:
        // rate 10 and quantity 5 add 50. A row with either text blank adds nothing.
        if (!row.pRate.trimmed().isEmpty() && !row.quantity.trimmed().isEmpty())
            totals.totalGoodsValue +=
                Money::product(Decimal::read(row.pRate), Decimal::read(row.quantity)).value_or(Money());
        // row.amount includes GST here, so the difference is the tax: 112 less 100 adds 12. For an
        // aux invoice row.amount is already without GST, and no tax is added.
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

Totals computeInvoiceInSlices(QList<PurchaseInvoiceRowData> &rows, bool isAux, bool isFinalSubmission,
                              qsizetype slice)
{
    // With debug output on, the serial pass is used, as it writes the log lines, in row order.
    if (lcPurchaseCalc().isDebugEnabled() || rows.size() <= slice)
        return computeInvoice(rows, isAux, isFinalSubmission);
    // Taken once before the work is split: data() detaches a shared list, which must not happen
    // inside the slices.
    PurchaseInvoiceRowData *data = rows.data();
    // Keeps the divisions below from dividing by zero.
    const qsizetype step = std::max<qsizetype>(1, slice);
    // One part per slice, rounded up: 1000 rows in steps of 300 need 1299 / 300 = 4 parts.
    std::vector<Totals> parts(static_cast<size_t>((rows.size() + step - 1) / step));
    inParallelSlices(rows.size(), step, [&](qsizetype from, qsizetype to) {
        // Each slice writes only its own part, so no lock is needed. This relies on slices
        // starting at multiples of step: from 600 with step 300 is part 2.
        Totals &totals = parts[size_t(from / step)];
        // One cache per slice, because the hash changes while it is being read.
        PackReadings packs;
        for (qsizetype i = from; i < to; ++i) {
            PurchaseInvoiceRowData &row = data[i];
            // These sums mirror computeInvoice; change both together or the totals will depend on
            // the number of rows.
            const RowShare share = rowShare(row, isAux, isFinalSubmission, packs.of(row.pack));
            const Money amount = Money::fromDouble(row.amount);
            totals.totalAmount += amount;
            if (!row.pRate.trimmed().isEmpty() && !row.quantity.trimmed().isEmpty())
                totals.totalGoodsValue +=
                    Money::product(Decimal::read(row.pRate), Decimal::read(row.quantity)).value_or(Money());
            if (!isAux)
                totals.totalTaxes += amount - share.amountWithoutGst;
            totals.totalDiscount += share.totalDiscount;
            totals.totalTaxableAmount += share.taxable;
        }
    });
    Totals totals;
    // Needs every slice finished, since the slices write into parts by reference.
    for (const Totals &part : parts) {
        totals.totalAmount += part.totalAmount;
        totals.totalGoodsValue += part.totalGoodsValue;
        totals.totalTaxes += part.totalTaxes;
        totals.totalDiscount += part.totalDiscount;
        totals.totalTaxableAmount += part.totalTaxableAmount;
    }
    return totals;
}

Money computeQuick(QList<PurchaseInvoiceRowData> &rows, bool isAux)
{
    Money total;
    PackReadings packs;
    for (PurchaseInvoiceRowData &row : rows) {
        // The returned share is not needed, only the row.amount it sets. Passing false also puts
        // prices without a discount text back to 0, so the rows do not hold final submission
        // prices afterwards.
        rowShare(row, isAux, false, packs.of(row.pack));
        total += Money::fromDouble(row.amount);
    }
    return total;
}

} // namespace PurchaseInvoiceCalculation
