// Row and bill arithmetic of the sales tabs.
#include "sales/controllers/common_sales_controller.h"

#include "core/calculations/money.h"
#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/session/store_settings.h"
#include "core/utils/rounding.h"
#include "sales/controllers/voucher_redemption.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QLoggingCategory>
#include <QStringBuilder>

namespace {
// What the calculation notes beside the lines the bill's rules name.
Q_LOGGING_CATEGORY(lcBillCalculation, "brivana.sales.calculation")
} // namespace

namespace {

const QString kTag = QStringLiteral("SALES      | ");

// A row worked out from its batch rows: the rate or discount cells and the
// batch amounts are written, and the row's lines logged, only where the
// figures change, so an edit writes and logs the row it changed and a
// recalculation of an unchanged bill writes and logs nothing.
ParentRowCalculation calculateRow(const SalesTabBase &tab, SalesGridData &row, bool isReturn)
{
    // The four buckets start at zero and take the figures of this row alone. Return buckets are
    // filled with the figures as they come; completeCalculationController puts the minus sign on
    // them, so a caller that reads this result directly must do the same.
    ParentRowCalculation result;
    // With one batch the row's own cells are what the calculation reads: its discount, its rate
    // and its choice between them. With two or more, each batch is priced from its own cells and
    // the row's are ignored.
    const bool singleBatch = row.multipleBatches.size() == 1;
    const QString &pack = row.selectedItem.pack;
    for (const std::shared_ptr<SalesMultipleBatchGridData> &batchPtr : row.multipleBatches) {
        SalesMultipleBatchGridData &batch = *batchPtr;
        const QString &discountText = singleBatch ? row.discount : batch.discount;
        const QString &rateText = singleBatch ? row.sellRate : batch.sellRate;
        const bool discountDriven = singleBatch ? row.isDiscountBased : batch.isDiscountBased;

        const BatchFigures figures = BillFigures::batchFigures(batch.mrp, batch.quantityBulk, batch.quantityLoose,
                                                               discountDriven, pack, discountText, rateText);
        // One of the two cells drives and the other is derived. A typed discount gives the rate, a
        // typed rate gives the discount, and only the derived text is written back, so what the
        // user typed is never reformatted under them.
        const QString written = discountDriven ? figures.sellRate.toText(2) : figures.discount.toText(2);
        QString &batchCell = discountDriven ? batch.sellRate : batch.discount;
        QString &rowCell = discountDriven ? row.sellRate : row.discount;
        // The texts are compared in the two-decimal form in which they are written. A cell holding
        // "10" against a worked out "10.00" therefore counts as a change once, and after that
        // write the next pass finds nothing to do.
        const bool changed =
            batch.amount != figures.amount || batchCell != written || (singleBatch && rowCell != written);
        if (changed) {
            // Logged before the cells are written, so the line shows the discounts as they stood
            // before this change. The sync lines further down come after the write and show the
            // new ones.
            if (singleBatch)
                Logger::writeLog(kTag % QLatin1String(" Single Batch - SKU: ") % row.skuID % QLatin1String(", Item: ")
                                 % row.itemName % QLatin1String(", Batch: ") % batch.batchNo
                                 % QLatin1String(", InventoryID: ") % batch.batchInventory.inventoryID
                                 % QLatin1String(", Parent Discount: ") % row.discount
                                 % QLatin1String(", Batch Discount: ") % batch.discount);
            else
                Logger::writeLog(kTag % QLatin1String(" Multi Batch - SKU: ") % row.skuID % QLatin1String(", Item: ")
                                 % row.itemName % QLatin1String(", Batch: ") % batch.batchNo
                                 % QLatin1String(", InventoryID: ") % batch.batchInventory.inventoryID
                                 % QLatin1String(", Using Batch Discount: ") % batch.discount);
            if (!figures.packFallbackLog.isEmpty())
                Logger::writeLog(figures.packFallbackLog);
            batchCell = written;
            if (singleBatch)
                rowCell = written;
            if (discountDriven && singleBatch)
                Logger::writeLog(kTag % QLatin1String(" Discount-to-Rate Sync - SKU: ") % row.skuID
                                 % QLatin1String(" Parent SR: ") % row.sellRate % QLatin1String(", Batch SR: ")
                                 % batch.sellRate);
            else if (!discountDriven && singleBatch)
                Logger::writeLog(kTag % QLatin1String(" Discount Sync - SKU: ") % row.skuID
                                 % QLatin1String(" Parent: ") % row.discount % QLatin1String(", Batch: ")
                                 % batch.discount);
            else if (!discountDriven)
                Logger::writeLog(kTag % QLatin1String(" Multi-Batch Discount Set - SKU: ") % row.skuID
                                 % QLatin1String(" Discount: ") % batch.discount);
            // Stored only after the comparison above has used the old amount. Moved ahead of it, a
            // change in quantity alone would no longer be noticed or logged.
            batch.amount = figures.amount;
        }

        // Main and aux are decided batch by batch, so one row can feed both buckets. This runs for
        // unchanged batches too, since the sums start from zero on each call.
        BillBucketSum &bucket = BillFigures::isAux(tab, row, batch)
                                    ? (isReturn ? result.returnAux : result.aux)
                                    : (isReturn ? result.returnMain : result.main);
        bucket.goodsValue += figures.goodsValue;
        bucket.amount += figures.amount;

        // A return gives back what was paid: it earns no premium savings.
        if (!isReturn) {
            const SalesInventoryItemData &inv = batch.batchInventory;
            const Money bulkSaving = Money::fromDouble(inv.regularBulkPrice) - Money::fromDouble(inv.premiumBulkPrice);
            const Money looseSaving =
                Money::fromDouble(inv.regularLoosePrice) - Money::fromDouble(inv.premiumLoosePrice);
            // Savings are the price gap times the quantity, for packs and loose units apart. Two
            // packs at 100 regular and 90 premium save 20, three loose at 10 and 9.50 save 1.50,
            // together 21.50. A product that yields no value counts as zero and does not spoil the
            // rest of the sum.
            result.premiumSavings += Money::product(figures.packQty, bulkSaving.toDecimal()).value_or(Money())
                                     + Money::product(figures.looseQty, looseSaving.toDecimal()).value_or(Money());
        }
    }
    // Rounding waits until the batches are added up, so that it happens once per bucket. Two
    // batches of 10.04 make 20.08 and give 20.1; rounded one by one they would give 20.0.
    for (BillBucketSum *bucket : {&result.main, &result.aux, &result.returnMain, &result.returnAux}) {
        bucket->goodsValue = bucket->goodsValue.roundedToTenth();
        bucket->amount = bucket->amount.roundedToTenth();
    }
    result.premiumSavings = result.premiumSavings.roundedToRupee();
    return result;
}

// The tab that holds the row; nothing (logged) for a row of no open tab.
std::shared_ptr<SalesTabBase> tabHolding(const SalesGridData &row, const char *what)
{
    std::shared_ptr<SalesTabBase> tab = CommonSalesController::tabOfRow(&row);
    if (!tab)
        qCDebug(lcBillCalculation) << "no open tab holds the row of" << row.skuID << "for" << what;
    return tab;
}

} // namespace

// Gives callers the same main or aux decision that calculateRow uses for its buckets, so a display
// built on it agrees with the totals.
bool CommonSalesController::isAuxBatchRow(const SalesTabBase &tab, const SalesGridData &row,
                                          const SalesMultipleBatchGridData &batchRow)
{
    return BillFigures::isAux(tab, row, batchRow);
}

// Works from texts alone: no row, batch or tab is read or changed. The pack fallback line is
// logged on each call that has one, while calculateRow logs it only when figures change. The
// results leave exact money arithmetic as doubles, so they suit display better than further
// summing.
QMap<QString, double> CommonSalesController::batchRowCalculationController(const QString &mrpText,
                                                                           const QString &packQtyText,
                                                                           const QString &looseQtyText,
                                                                           bool discountDriven, const QString &packText,
                                                                           const QString &discountText,
                                                                           const QString &rateText)
{
    const BatchFigures f =
        BillFigures::batchFigures(mrpText, packQtyText, looseQtyText, discountDriven, packText, discountText, rateText);
    if (!f.packFallbackLog.isEmpty())
        Logger::writeLog(f.packFallbackLog);
    return {{QStringLiteral("sellRate"), f.sellRate.toDouble()},
            {QStringLiteral("amount"), f.amount.toDouble()},
            {QStringLiteral("mrpLoose"), f.mrpLoose.toDouble()},
            {QStringLiteral("discount"), f.discount.toDouble()}};
}

// Despite its name this also writes to the row: calculateRow fills the derived cells and the batch
// amounts. The totals of the row and the bill are not refreshed here.
ParentRowCalculation CommonSalesController::getCalculationForParentRow(SalesGridData &row, bool isReturn,
                                                                       bool isSmallSales)
{
    Q_UNUSED(isSmallSales);
    const std::shared_ptr<SalesTabBase> tab = tabHolding(row, "its calculation");
    // A row that belongs to no open tab gets an empty result and keeps its cells, because the main
    // or aux decision needs the tab.
    if (!tab)
        return {};
    return calculateRow(*tab, row, isReturn);
}

// For callers that already hold the tab, which saves the lookup. The row must belong to that tab,
// since its main and aux split is judged against it.
ParentRowCalculation CommonSalesController::getCalculationForParentRow(const SalesTabBase &tab, SalesGridData &row,
                                                                       bool isReturn)
{
    return calculateRow(tab, row, isReturn);
}

// Recalculates the whole tab. Each row with a SKU is worked out again and its totals stored, then
// the sums go into the tab if it is a full sales tab, and the same sums are returned by name. For
// a full sales tab this also resets the payment details, so calling it after payments were entered
// discards them.
QMap<QString, double> CommonSalesController::completeCalculationController(SalesTabBase &tab, bool isSmallSales)
{
    // The payments are reset below and the online discount with them: its
    // percentage leaves the discounts first, so it is never applied twice.
    if (!isSmallSales)
        if (auto *sales = dynamic_cast<SalesTabModel *>(&tab))
            VoucherRedemption::takeOffOnlineDiscount(*sales);
    // The two return sums are kept negative throughout, so the net figures further down are plain
    // additions with no special case for returns.
    BillBucketSum main, aux, ret, retAux;
    Money gstTotal;
    Money savings;

    for (const std::shared_ptr<SalesGridData> &rowPtr : tab.itemsList) {
        SalesGridData &row = *rowPtr;
        // A row without a SKU holds no item yet. It adds nothing to the bill.
        if (row.skuID.isEmpty())
            continue;
        const ParentRowCalculation figures = calculateRow(tab, row, row.isReturnRow);
        // A return row shows one negative amount, main and aux together: 30 and 20 given back
        // become -50. Its separate main and aux totals are not written here.
        if (row.isReturnRow) {
            row.rowAmount = -(figures.returnMain.amount + figures.returnAux.amount);
        } else {
            row.rowAmount = figures.main.amount + figures.aux.amount;
            row.totalAmount = figures.main.amount;
            row.goodsValue = figures.main.goodsValue;
            row.totalAmountAux = figures.aux.amount;
            row.goodsValueAux = figures.aux.goodsValue;
            // Discount is always derived as goods value less amount, never summed by itself, so
            // the three figures agree: goods of 200 sold for 180 give 20.
            row.totalDiscountValue = row.goodsValue - row.totalAmount;
            row.totalDiscountValueAux = row.goodsValueAux - row.totalAmountAux;
        }

        main.goodsValue += figures.main.goodsValue;
        main.amount += figures.main.amount;
        aux.goodsValue += figures.aux.goodsValue;
        aux.amount += figures.aux.amount;
        ret.goodsValue -= figures.returnMain.goodsValue;
        ret.amount -= figures.returnMain.amount;
        retAux.goodsValue -= figures.returnAux.goodsValue;
        retAux.amount -= figures.returnAux.amount;
        // The row amount already carries its sign, so a return enters the tax sum as a negative
        // amount. This line must therefore stay below the branch that sets rowAmount. A tax that
        // cannot be worked out counts as zero.
        gstTotal += row.rowAmount.taxWithin(BillFigures::gstRate(row)).value_or(Money());
        savings += figures.premiumSavings;
    }

    // Whole paise add up exactly: a net of 429.50 is charged 430.
    const Money netGoods = main.goodsValue + aux.goodsValue + ret.goodsValue + retAux.goodsValue;
    const Money netAmount = main.amount + aux.amount + ret.amount + retAux.amount;
    // Both nets are rounded once, from the full sums. The net discount is then taken from the
    // rounded pair: goods of 500.40 become 500, an amount of 429.50 becomes 430, and the discount
    // is 70. Rounding 70.90 by itself would give 71 and the printed figures would not add up.
    const Money goodsNet = netGoods.roundedToRupee();
    const Money amountNet = netAmount.roundedToRupee();

    if (!isSmallSales) {
        // Any other kind of tab fails the cast and keeps its own fields untouched; its caller
        // works from the returned map.
        if (auto *sales = dynamic_cast<SalesTabModel *>(&tab)) {
            sales->goodsValue = main.goodsValue;
            sales->totalAmount = main.amount;
            sales->totalDiscountValue = main.goodsValue - main.amount;
            sales->goodsValueAux = aux.goodsValue;
            sales->totalAmountAux = aux.amount;
            sales->totalDiscountValueAux = aux.goodsValue - aux.amount;
            sales->goodsValueReturn = ret.goodsValue;
            sales->totalAmountReturn = ret.amount;
            sales->totalDiscountValueReturn = ret.goodsValue - ret.amount;
            sales->goodsValueReturnAux = retAux.goodsValue;
            sales->totalAmountReturnAux = retAux.amount;
            sales->totalDiscountValueReturnAux = retAux.goodsValue - retAux.amount;
            sales->goodsValueNet = goodsNet;
            sales->totalAmountNet = amountNet;
            sales->totalDiscountValueNet = goodsNet - amountNet;
            sales->premiumSavings = savings.floorToRupee();
            sales->premiumSavingsOriginal = sales->premiumSavings;
            sales->totalGSTValue = gstTotal;
            // The reset has to come before the redeemed voucher is applied, or it would wipe the
            // voucher out again.
            sales->resetPaymentDetails();
            // The amounts typed go; a voucher redeemed already stays with the bill.
            VoucherRedemption::applyRedeemedVoucher(*sales);
        }
    }

    const auto number = [](Money m) { return m.toDouble(); };
    // The keys are not spelled alike: main and net use totalAmountValue and totalAmountValueNet,
    // the others totalAmountAux, totalAmountReturn and totalAmountReturnAux. A wrong key read
    // through QMap::value gives 0.0 without any error. Return entries are negative, and only the
    // net ones are rounded to whole rupees.
    return {{QStringLiteral("totalGoodsValue"), number(main.goodsValue)},
            {QStringLiteral("totalAmountValue"), number(main.amount)},
            {QStringLiteral("totalDiscountValue"), number(main.goodsValue - main.amount)},
            {QStringLiteral("totalGoodsValueAux"), number(aux.goodsValue)},
            {QStringLiteral("totalAmountAux"), number(aux.amount)},
            {QStringLiteral("totalDiscountValueAux"), number(aux.goodsValue - aux.amount)},
            {QStringLiteral("totalGoodsValueReturn"), number(ret.goodsValue)},
            {QStringLiteral("totalAmountReturn"), number(ret.amount)},
            {QStringLiteral("totalDiscountValueReturn"), number(ret.goodsValue - ret.amount)},
            {QStringLiteral("totalGoodsValueReturnAux"), number(retAux.goodsValue)},
            {QStringLiteral("totalAmountReturnAux"), number(retAux.amount)},
            {QStringLiteral("totalDiscountValueReturnAux"), number(retAux.goodsValue - retAux.amount)},
            {QStringLiteral("totalGoodsValueNet"), number(goodsNet)},
            {QStringLiteral("totalAmountValueNet"), number(amountNet)},
            {QStringLiteral("totalDiscountValueNet"), number(goodsNet - amountNet)}};
}

// Sets discount texts only. The rate and amount follow when the row is next calculated, so the
// caller has to recalculate afterwards, as updateParentRowDisplay does.
void CommonSalesController::applyDefaultDiscount(SalesGridData &row, SalesMultipleBatchGridData &batchRow,
                                                 bool isPremium)
{
    // A discount typed by hand survives unless the store setting lets the system's discount
    // override it.
    if (!StoreSettings::saleDiscountSystematicOverride && row.isManualDiscount) {
        Logger::writeLog(kTag + QStringLiteral(" skipping discount application for batch: ") + batchRow.batchNo
                         + QStringLiteral(" as manual override is enabled"));
        return;
    }
    const SalesInventoryItemData &inv = batchRow.batchInventory;
    double bulk = inv.regularBulkDiscount;
    double loose = inv.regularLooseDiscount;
    if (isPremium) {
        bulk = inv.premiumBulkDiscount;
        loose = inv.premiumLooseDiscount;
        Logger::writeLog(kTag + QStringLiteral(" applying premium customer discount for batch: ") + batchRow.batchNo);
    } else {
        Logger::writeLog(kTag + QStringLiteral(" applying regular customer discount for batch: ") + batchRow.batchNo);
    }
    // Any whole pack selects the bulk discount for the entire batch. With bulk 10 and loose 5, two
    // packs and five loose units get 10.00; five loose units alone get 5.00.
    const double chosen = convertToInt(batchRow.quantityBulk) != 0 ? bulk : loose;
    // The exact decimal is preferred for the two-decimal text; plain rounding of the double serves
    // only when no exact value can be made.
    const std::optional<Decimal> exact = Decimal::fromDouble(chosen);
    const QString discount = exact ? exact->toText(2) : Rounding::toFixed(chosen, 2);
    batchRow.discount = discount;
    // calculateRow reads the discount of a single-batch row from the row, not the batch. Without
    // this copy the new discount would have no effect on the price.
    if (row.multipleBatches.size() == 1)
        row.discount = discount;
}

void CommonSalesController::updateParentRowDisplay(SalesGridData &row)
{
    const std::shared_ptr<SalesTabBase> tab = tabHolding(row, "its display");
    if (!tab)
        return;
    // A compact row sells at the regular discounts.
    const bool compact = dynamic_cast<const SmallSalesModel *>(tab.get()) != nullptr;
    // The customer is asked about only for a full tab; for a compact one the premium flag is false
    // whatever the customer.
    updateParentRowDisplay(*tab, row, !compact && isPremiumCustomerOf(*tab), compact);
}

void CommonSalesController::updateParentRowDisplay(SalesTabBase &tab, SalesGridData &row, bool isPremium,
                                                   bool isSmallSales)
{
    // Several batches have no common expiry, batch number, price or discount, so the row shows a
    // star in those cells. The star in the discount cell is never used as a number, because with
    // two or more batches each one is priced from its own cells.
    if (row.multipleBatches.size() >= 2) {
        const QString star = QStringLiteral("*");
        row.expiry = star;
        row.batchNo = star;
        row.mrp = star;
        row.discount = star;
        row.hasMultipleBatches = true;
    } else if (row.multipleBatches.size() == 1) {
        const SalesMultipleBatchGridData &only = *row.multipleBatches.first();
        row.expiry = only.expiry;
        row.originalExpiryDate = only.originalExpiryDate;
        row.batchNo = only.batchNo;
        row.mrp = only.mrp;
        row.hasMultipleBatches = false;
    } else {
        // With no batches there is nothing to show or price, so the row and the bill's totals stay
        // as they are.
        return;
    }
    for (const std::shared_ptr<SalesMultipleBatchGridData> &batch : row.multipleBatches)
        applyDefaultDiscount(row, *batch, isPremium);
    // Runs once, after all batches have their discounts. It covers the whole tab because a changed
    // discount moves the bill's totals as well as this row's.
    completeCalculationController(tab, isSmallSales);
}

// The C locale keeps month names in English whatever the machine's language: 31 March 2026 gives
// Mar-26.
QString CommonSalesController::convertDateTimeToMMMyy(const QDate &date)
{
    return QLocale::c().toString(date, QStringLiteral("MMM-yy"));
}

QString CommonSalesController::convertDateTimeToMMMyy(const QDateTime &date)
{
    return convertDateTimeToMMMyy(date.date());
}

QString CommonSalesController::convertStringToDate(const QString &isoText)
{
    const QString noExpiry = QStringLiteral("NoExp");
    // Ten characters are the least that hold a year, month and day as in 2026-03-31. An empty text
    // ends here too.
    if (isoText.size() < 10)
        return noExpiry;
    // The parts are read by position: the separators are not checked and anything after the tenth
    // character, such as a time, is ignored.
    const auto year = NumberText::toWhole(isoText.mid(0, 4));
    const auto month = NumberText::toWhole(isoText.mid(5, 2));
    const auto day = NumberText::toWhole(isoText.mid(8, 2));
    // This catches parts that are not numbers. A zero passes here and is turned down by the
    // validity check, as is a day that does not exist, such as 30 February.
    if (!year || !month || !day)
        return noExpiry;
    const QDate date(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day));
    if (!date.isValid())
        return noExpiry;
    return convertDateTimeToMMMyy(date);
}

// Halves the rate and adds a percent sign, so 5 gives 2.5%.
QString CommonSalesController::getotherGST(const QString &gstText)
{
    return NumberText::shortestWithFraction(convertToDouble(gstText) / 2) + QStringLiteral("%");
}
