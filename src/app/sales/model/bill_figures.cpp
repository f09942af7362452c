/*
 * Works out the money of a bill from cell texts and row objects. batchFigures turns one batch
 * row's texts into rate, discount, amount and goods value. For the GST invoice, invoiceGst walks
 * the tab's rows, addInvoiceGst filters their batch rows and adds the tax up by rate, and totalOf
 * joins the rates into one sum. isAux decides which bill a batch row belongs to, so the GST sums
 * pass over auxiliary rows.
 */
#include "sales/model/bill_figures.h"

#include "core/calculations/pack_size.h"
#include "core/session/store_settings.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_base.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"

#include <QStringList>

namespace {

// A figure that cannot be worked out counts as zero, so it adds nothing to a sum instead of
// stopping it.
Money orZero(const std::optional<Money> &value)
{
    return value.value_or(Money());
}

} // namespace

BatchFigures BillFigures::batchFigures(QStringView mrpText, QStringView packQtyText, QStringView looseQtyText,
                                       bool discountDriven, const QString &pack, QStringView discountText,
                                       QStringView rateText)
{
    BatchFigures f;
    const Decimal mrp = Decimal::read(mrpText);
    f.packQty = Decimal::read(packQtyText);
    f.looseQty = Decimal::read(looseQtyText);
    // Exactly one of the two is taken from its cell and the other follows: MRP 100 with discount
    // 10 gives rate 90, and a typed rate of 90 gives discount 10.
    if (discountDriven) {
        f.discount = Decimal::read(discountText);
        f.sellRate = orZero(Money::salePrice(mrp, f.discount)).toDecimal();
    } else {
        f.sellRate = Decimal::read(rateText);
        f.discount = Money::discountPercent(mrp, f.sellRate).value_or(Decimal());
    }

    Money loosePrice;
    // Without loose units both loose prices stay zero and the pack text is not read, so no
    // fallback is logged.
    if (f.looseQty.sign() > 0) {
        const PackSize::Reading size = PackSize::reading(pack);
        f.packFallbackLog = size.fallbackLog;
        // A pack size that does not convert counts as one unit, which makes the loose price equal
        // the pack price.
        const Decimal units = Decimal::fromDouble(size.value).value_or(Decimal::whole(1));
        loosePrice = orZero(orZero(Money::salePrice(mrp, f.discount)).dividedBy(units));
        f.mrpLoose = orZero(orZero(Money::salePrice(mrp, Decimal())).dividedBy(units));
    }
    // For MRP 100, discount 10, a pack of 10, 2 packs and 5 loose units, the loose price is 9 and
    // the loose MRP 10: the amount is 45 + 180 = 225, the goods value 200 + 50 = 250.
    f.amount = orZero(Money::product(loosePrice.toDecimal(), f.looseQty)) + orZero(Money::product(f.packQty, f.sellRate));
    f.goodsValue = orZero(Money::product(mrp, f.packQty)) + orZero(Money::product(f.mrpLoose.toDecimal(), f.looseQty));
    return f;
}

bool BillFigures::isAux(const SalesTabBase &tab, const SalesGridData &row, const SalesMultipleBatchGridData &batchRow)
{
    if (!StoreSettings::isCrossSalesAllowed)
        return batchRow.batchInventory.isAuxSale;
    if (dynamic_cast<const SmallSalesModel *>(&tab))
        return row.isAuxSale;
    if (const auto *sales = dynamic_cast<const SalesTabModel *>(&tab))
        return sales->isAuxSale;
    return batchRow.batchInventory.isAuxSale;
}

Decimal BillFigures::gstRate(const SalesGridData &row)
{
    // An item rate that reads as 0 is still a number and wins over the cell.
    if (const std::optional<Decimal> itemRate = Decimal::parse(row.selectedItem.gst))
        return *itemRate;
    return Decimal::read(row.gst);
}

void BillFigures::addInvoiceGst(const SalesTabBase &tab, const SalesGridData &row, GstByRate &sums)
{
    if (row.skuID.isEmpty() || row.isDroppedRow || row.isReturnRow)
        return;
    for (const std::shared_ptr<SalesMultipleBatchGridData> &batchPtr : row.multipleBatches) {
        const SalesMultipleBatchGridData &batch = *batchPtr;
        if (isAux(tab, row, batch))
            continue;
        // Works on a copy, so the batch's own cell keeps its percent sign.
        QString rateText = batch.gst;
        rateText.remove(QLatin1Char('%'));
        const Decimal rate = Decimal::read(rateText);
        if (rate.sign() <= 0)
            continue;
        // The amount already includes the tax: 112 at 12 percent holds 12. Batch rows of the same
        // rate add to one sum.
        sums[rate] += batch.amount.taxWithin(rate).value_or(Money());
    }
}

GstByRate BillFigures::invoiceGst(const SalesTabBase &tab)
{
    GstByRate sums;
    for (const std::shared_ptr<SalesGridData> &row : tab.itemsList)
        addInvoiceGst(tab, *row, sums);
    return sums;
}

Money BillFigures::totalOf(const GstByRate &sums)
{
    Money total;
    for (const Money &sum : sums)
        total += sum;
    return total;
}

