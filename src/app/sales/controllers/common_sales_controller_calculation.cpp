// Row and bill arithmetic of the sales tabs.
#include "sales/controllers/common_sales_controller.h"

#include "core/calculations/number_text.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/logging/logger.h"
#include "core/session/store_settings.h"
#include "core/utils/rounding.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QStringBuilder>
#include <QVarLengthArray>
#include <cmath>
#include <cstring>

namespace {

const QString kTag = QStringLiteral("SALES      | ");

// Rounded to the given decimals through the fixed-point text and read back.
// Remembered per value: a whole bill is rounded again after every edit, and
// most of its figures have not changed.
double roundedTo(double x, int decimals)
{
    if (x == 0.0 || !std::isfinite(x))
        return 0.0;
    static QHash<quint64, double> remembered[3];
    constexpr qsizetype kMaxEntries = 8192;
    QHash<quint64, double> *memo = decimals >= 0 && decimals <= 2 ? &remembered[decimals] : nullptr;
    quint64 bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    if (memo) {
        const auto it = memo->constFind(bits);
        if (it != memo->constEnd())
            return *it;
        if (memo->size() >= kMaxEntries)
            memo->clear();
    }
    const double rounded = NumberText::toDouble(Rounding::toFixed(x, decimals)).value_or(0.0);
    if (memo)
        memo->insert(bits, rounded);
    return rounded;
}

QString twoDecimals(double x)
{
    return Rounding::toFixed(x, 2);
}

bool isCompactSalesShown()
{
    return SalesModel::session().smallSalesEnabled && SalesModel::session().currentSalesTabIndex == 0;
}

// Auxiliary choice of a batch row; without a tab only the batch's flag can say.
bool auxFor(const SalesTabBase *tab, const SalesGridData &row, const SalesMultipleBatchGridData &batchRow)
{
    if (!StoreSettings::isCrossSalesAllowed || !tab)
        return batchRow.batchInventory.isAuxSale;
    if (dynamic_cast<const SmallSalesModel *>(tab))
        return row.isAuxSale;
    if (const auto *sales = dynamic_cast<const SalesTabModel *>(tab))
        return sales->isAuxSale;
    return batchRow.batchInventory.isAuxSale;
}

// owner: the tab's handle of the row, when the caller has it; only then is
// the row's last calculation remembered and reused.
ParentRowCalculation calculateRow(const SalesTabBase *tab, SalesGridData &row, bool isReturn,
                                  const std::shared_ptr<SalesGridData> *owner = nullptr);

} // namespace

bool CommonSalesController::isAuxBatchRow(const SalesTabBase &tab, const SalesGridData &row,
                                          const SalesMultipleBatchGridData &batchRow)
{
    return auxFor(&tab, row, batchRow);
}

namespace {

struct BatchFigures {
    double sellRate = 0.0;
    double amount = 0.0;
    double mrpLoose = 0.0;
    double discount = 0.0;
    double packQty = 0.0;
    double looseQty = 0.0;
    // MRP value of the quantities.
    double goodsValue = 0.0;
    // The rate and discount as their cells show them.
    QString sellRateText;
    QString discountText;
};

BatchFigures batchFigures(const QString &mrpText, const QString &packQtyText, const QString &looseQtyText,
                          bool discountDriven, const QString &packText, const QString &discountText,
                          const QString &rateText)
{
    const double mrp = CommonSalesController::convertToDouble(mrpText);
    double discount = CommonSalesController::convertToDouble(discountText);
    const double packQty = CommonSalesController::convertToDouble(packQtyText);
    const double looseQty = CommonSalesController::convertToDouble(looseQtyText);
    double sellRate = CommonSalesController::convertToDouble(rateText);

    if (discountDriven)
        sellRate = PriceCalculationFunctions::calculateSalePrice(discount, mrp);
    else
        discount = PriceCalculationFunctions::calculateDiscountFromSellRate(mrp, sellRate);

    double loosePrice = 0.0;
    double mrpLoose = 0.0;
    if (looseQty > 0) {
        loosePrice = PriceCalculationFunctions::calculateSaleLoosePrice(packText, mrp, discount);
        mrpLoose = PriceCalculationFunctions::calculateSaleLoosePrice(packText, mrp, 0);
    }
    BatchFigures figures;
    figures.sellRate = sellRate;
    figures.amount = loosePrice * looseQty + packQty * sellRate;
    figures.mrpLoose = mrpLoose;
    figures.discount = discount;
    figures.packQty = packQty;
    figures.looseQty = looseQty;
    figures.goodsValue = mrp * packQty + mrpLoose * looseQty;
    return figures;
}

// The batch arithmetic is a pure function of the cell texts, and a bill is
// recomputed whole after every edit: rows that did not change are answered
// from here instead of being worked out again. Bounded, so it stays small.
const BatchFigures &cachedBatchFigures(const QString &mrpText, const QString &packQtyText,
                                       const QString &looseQtyText, bool discountDriven, const QString &packText,
                                       const QString &discountText, const QString &rateText)
{
    static QHash<QString, BatchFigures> cache;
    constexpr qsizetype kMaxEntries = 4096;
    const QChar sep(0x1f);
    const QString key = mrpText % sep % packQtyText % sep % looseQtyText % sep
                        % (discountDriven ? QLatin1Char('d') : QLatin1Char('r')) % sep % packText % sep
                        % discountText % sep % rateText;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    if (cache.size() >= kMaxEntries)
        cache.clear();
    BatchFigures figures =
        batchFigures(mrpText, packQtyText, looseQtyText, discountDriven, packText, discountText, rateText);
    figures.sellRateText = twoDecimals(figures.sellRate);
    figures.discountText = twoDecimals(figures.discount);
    return *cache.insert(key, std::move(figures));
}

} // namespace

QMap<QString, double> CommonSalesController::batchRowCalculationController(const QString &mrpText,
                                                                           const QString &packQtyText,
                                                                           const QString &looseQtyText,
                                                                           bool discountDriven, const QString &packText,
                                                                           const QString &discountText,
                                                                           const QString &rateText)
{
    const BatchFigures f =
        batchFigures(mrpText, packQtyText, looseQtyText, discountDriven, packText, discountText, rateText);
    return {{QStringLiteral("sellRate"), f.sellRate},
            {QStringLiteral("amount"), f.amount},
            {QStringLiteral("mrpLoose"), f.mrpLoose},
            {QStringLiteral("discount"), f.discount}};
}

ParentRowCalculation CommonSalesController::getCalculationForParentRow(SalesGridData &row, bool isReturn,
                                                                       bool isSmallSales)
{
    Q_UNUSED(isSmallSales);
    return calculateRow(currentTab().get(), row, isReturn);
}

ParentRowCalculation CommonSalesController::getCalculationForParentRow(const SalesTabBase &tab, SalesGridData &row,
                                                                       bool isReturn)
{
    return calculateRow(&tab, row, isReturn);
}

namespace {

// What a row's figures were worked out from, and the figures: a row whose
// cells, batch rows, flags and prices are all as they were gives the same
// figures again (the arithmetic is a pure function of them), so it is not
// worked out, written or logged again. Rows and batch rows are held weakly,
// so a new object at a freed address is never taken for the old one.
struct BatchSnapshot {
    std::weak_ptr<const SalesMultipleBatchGridData> batch;
    QString mrp, quantityBulk, quantityLoose, discount, sellRate;
    bool isDiscountBased = true;
    bool aux = false;
    double prices[4] = {0, 0, 0, 0};
    double amount = 0.0;
};

struct RowMemo {
    std::weak_ptr<const SalesGridData> row;
    QString pack, discount, sellRate;
    bool isDiscountBased = true;
    bool isReturn = false;
    QVarLengthArray<BatchSnapshot, 2> batches;
    ParentRowCalculation result;
};

QHash<const SalesGridData *, RowMemo> &rowMemos()
{
    static QHash<const SalesGridData *, RowMemo> memos;
    return memos;
}

void readPrices(const SalesInventoryItemData &inv, double (&prices)[4])
{
    prices[0] = inv.regularBulkPrice;
    prices[1] = inv.premiumBulkPrice;
    prices[2] = inv.regularLoosePrice;
    prices[3] = inv.premiumLoosePrice;
}

bool sameInputs(const RowMemo &memo, const SalesGridData &row, bool isReturn, const QVarLengthArray<bool, 4> &aux)
{
    if (memo.row.lock().get() != &row || memo.isReturn != isReturn || memo.isDiscountBased != row.isDiscountBased
        || memo.batches.size() != row.multipleBatches.size() || memo.pack != row.selectedItem.pack
        || memo.discount != row.discount || memo.sellRate != row.sellRate)
        return false;
    for (qsizetype i = 0; i < memo.batches.size(); ++i) {
        const BatchSnapshot &snap = memo.batches.at(i);
        const SalesMultipleBatchGridData &batch = *row.multipleBatches.at(i);
        double prices[4];
        readPrices(batch.batchInventory, prices);
        if (snap.batch.lock().get() != &batch || snap.aux != aux.at(i) || snap.isDiscountBased != batch.isDiscountBased
            || snap.mrp != batch.mrp || snap.quantityBulk != batch.quantityBulk
            || snap.quantityLoose != batch.quantityLoose || snap.discount != batch.discount
            || snap.sellRate != batch.sellRate || std::memcmp(snap.prices, prices, sizeof prices) != 0)
            return false;
    }
    return true;
}

void remember(const std::shared_ptr<SalesGridData> &owner, bool isReturn, const QVarLengthArray<bool, 4> &aux,
              const ParentRowCalculation &result)
{
    const SalesGridData &row = *owner;
    QHash<const SalesGridData *, RowMemo> &memos = rowMemos();
    // Ten full tabs fit; rows that are gone make room first.
    constexpr qsizetype kMaxRows = 1024;
    if (memos.size() >= kMaxRows && !memos.contains(&row)) {
        memos.removeIf([](const auto &entry) { return entry.value().row.expired(); });
        if (memos.size() >= kMaxRows)
            memos.clear();
    }
    RowMemo &memo = memos[&row];
    memo.row = owner;
    memo.pack = row.selectedItem.pack;
    memo.discount = row.discount;
    memo.sellRate = row.sellRate;
    memo.isDiscountBased = row.isDiscountBased;
    memo.isReturn = isReturn;
    memo.batches.clear();
    for (qsizetype i = 0; i < row.multipleBatches.size(); ++i) {
        const SalesMultipleBatchGridData &batch = *row.multipleBatches.at(i);
        BatchSnapshot snap;
        snap.batch = row.multipleBatches.at(i);
        snap.mrp = batch.mrp;
        snap.quantityBulk = batch.quantityBulk;
        snap.quantityLoose = batch.quantityLoose;
        snap.discount = batch.discount;
        snap.sellRate = batch.sellRate;
        snap.isDiscountBased = batch.isDiscountBased;
        snap.aux = aux.at(i);
        readPrices(batch.batchInventory, snap.prices);
        snap.amount = batch.amount;
        memo.batches.append(snap);
    }
    memo.result = result;
}

ParentRowCalculation calculateRow(const SalesTabBase *tab, SalesGridData &row, bool isReturn,
                                  const std::shared_ptr<SalesGridData> *owner)
{
    QVarLengthArray<bool, 4> aux;
    for (const std::shared_ptr<SalesMultipleBatchGridData> &batchPtr : row.multipleBatches)
        aux.append(auxFor(tab, row, *batchPtr));

    const auto known = owner ? rowMemos().constFind(&row) : rowMemos().constEnd();
    if (known != rowMemos().constEnd() && sameInputs(*known, row, isReturn, aux)) {
        for (qsizetype i = 0; i < known->batches.size(); ++i)
            row.multipleBatches.at(i)->amount = known->batches.at(i).amount;
        return known->result;
    }

    ParentRowCalculation result;
    const bool singleBatch = row.multipleBatches.size() == 1;
    const QString &pack = row.selectedItem.pack;
    for (qsizetype i = 0; i < row.multipleBatches.size(); ++i) {
        SalesMultipleBatchGridData &batch = *row.multipleBatches.at(i);
        const QString &discountText = singleBatch ? row.discount : batch.discount;
        const QString &rateText = singleBatch ? row.sellRate : batch.sellRate;
        const bool discountDriven = singleBatch ? row.isDiscountBased : batch.isDiscountBased;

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

        const BatchFigures &figures = cachedBatchFigures(batch.mrp, batch.quantityBulk, batch.quantityLoose,
                                                         discountDriven, pack, discountText, rateText);
        if (discountDriven) {
            const QString &rate = figures.sellRateText;
            if (singleBatch) {
                row.sellRate = rate;
                batch.sellRate = rate;
                Logger::writeLog(kTag % QLatin1String(" Discount-to-Rate Sync - SKU: ") % row.skuID
                                 % QLatin1String(" Parent SR: ") % row.sellRate % QLatin1String(", Batch SR: ")
                                 % batch.sellRate);
            } else {
                batch.sellRate = rate;
            }
        } else {
            const QString &derived = figures.discountText;
            if (singleBatch) {
                row.discount = derived;
                batch.discount = derived;
                Logger::writeLog(kTag % QLatin1String(" Discount Sync - SKU: ") % row.skuID
                                 % QLatin1String(" Parent: ") % row.discount % QLatin1String(", Batch: ")
                                 % batch.discount);
            } else {
                batch.discount = derived;
                Logger::writeLog(kTag % QLatin1String(" Multi-Batch Discount Set - SKU: ") % row.skuID
                                 % QLatin1String(" Discount: ") % batch.discount);
            }
        }
        batch.amount = figures.amount;

        BillBucketSum &bucket = isReturn ? (aux.at(i) ? result.returnAux : result.returnMain)
                                         : (aux.at(i) ? result.aux : result.main);
        bucket.goodsValue += figures.goodsValue;
        bucket.amount += figures.amount;

        // A return gives back what was paid: it earns no premium savings.
        if (!isReturn) {
            const SalesInventoryItemData &inv = batch.batchInventory;
            result.premiumSavings += figures.packQty * (inv.regularBulkPrice - inv.premiumBulkPrice)
                                     + figures.looseQty * (inv.regularLoosePrice - inv.premiumLoosePrice);
        }
    }
    for (BillBucketSum *bucket : {&result.main, &result.aux, &result.returnMain, &result.returnAux}) {
        bucket->goodsValue = roundedTo(bucket->goodsValue, 1);
        bucket->amount = roundedTo(bucket->amount, 1);
    }
    result.premiumSavings = roundedTo(result.premiumSavings, 0);
    if (owner)
        remember(*owner, isReturn, aux, result);
    return result;
}

} // namespace

QMap<QString, double> CommonSalesController::completeCalculationController(SalesTabBase &tab, bool isSmallSales)
{
    // The payments are reset below and the online discount with them: its
    // percentage leaves the discounts first, so it is never applied twice.
    if (!isSmallSales)
        if (auto *sales = dynamic_cast<SalesTabModel *>(&tab))
            MainSalesControllers::takeOffOnlineDiscount(*sales);
    BillBucketSum main, aux, ret, retAux;
    double netGoods = 0.0;
    double netAmount = 0.0;
    double gstTotal = 0.0;
    double savings = 0.0;

    for (const std::shared_ptr<SalesGridData> &rowPtr : tab.itemsList) {
        SalesGridData &row = *rowPtr;
        if (row.skuID.isEmpty())
            continue;
        const ParentRowCalculation figures = calculateRow(&tab, row, row.isReturnRow, &rowPtr);
        if (row.isReturnRow) {
            row.rowAmount = -(figures.returnMain.amount + figures.returnAux.amount);
        } else {
            row.rowAmount = figures.main.amount + figures.aux.amount;
            row.totalAmount = figures.main.amount;
            row.goodsValue = figures.main.goodsValue;
            row.totalAmountAux = figures.aux.amount;
            row.goodsValueAux = figures.aux.goodsValue;
            row.totalDiscountValue = row.goodsValue - row.totalAmount;
            row.totalDiscountValueAux = row.goodsValueAux - row.totalAmountAux;
        }

        double rate = 0.0;
        if (const auto itemRate = NumberText::toDouble(row.selectedItem.gst))
            rate = *itemRate;
        else
            rate = convertToDouble(row.gst);
        const double rowGst = roundedTo(rate / 100 * (row.rowAmount / (rate / 100 + 1)), 2);

        main.goodsValue += figures.main.goodsValue;
        main.amount += figures.main.amount;
        aux.goodsValue += figures.aux.goodsValue;
        aux.amount += figures.aux.amount;
        ret.goodsValue -= figures.returnMain.goodsValue;
        ret.amount -= figures.returnMain.amount;
        retAux.goodsValue -= figures.returnAux.goodsValue;
        retAux.amount -= figures.returnAux.amount;
        netGoods += figures.main.goodsValue + figures.aux.goodsValue - figures.returnMain.goodsValue
                    - figures.returnAux.goodsValue;
        netAmount +=
            figures.main.amount + figures.aux.amount - figures.returnMain.amount - figures.returnAux.amount;
        gstTotal += rowGst;
        savings += figures.premiumSavings;
    }

    const double goodsNet = static_cast<double>(Rounding::roundHalfAwayFromZero(netGoods));
    const double amountNet = static_cast<double>(Rounding::roundHalfAwayFromZero(netAmount));

    if (!isSmallSales) {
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
            sales->premiumSavings = std::floor(savings);
            sales->premiumSavingsOriginal = sales->premiumSavings;
            sales->totalGSTValue = gstTotal;
            sales->resetPaymentDetails();
        }
    }

    return {{QStringLiteral("totalGoodsValue"), main.goodsValue},
            {QStringLiteral("totalAmountValue"), main.amount},
            {QStringLiteral("totalDiscountValue"), main.goodsValue - main.amount},
            {QStringLiteral("totalGoodsValueAux"), aux.goodsValue},
            {QStringLiteral("totalAmountAux"), aux.amount},
            {QStringLiteral("totalDiscountValueAux"), aux.goodsValue - aux.amount},
            {QStringLiteral("totalGoodsValueReturn"), ret.goodsValue},
            {QStringLiteral("totalAmountReturn"), ret.amount},
            {QStringLiteral("totalDiscountValueReturn"), ret.goodsValue - ret.amount},
            {QStringLiteral("totalGoodsValueReturnAux"), retAux.goodsValue},
            {QStringLiteral("totalAmountReturnAux"), retAux.amount},
            {QStringLiteral("totalDiscountValueReturnAux"), retAux.goodsValue - retAux.amount},
            {QStringLiteral("totalGoodsValueNet"), goodsNet},
            {QStringLiteral("totalAmountValueNet"), amountNet},
            {QStringLiteral("totalDiscountValueNet"), goodsNet - amountNet}};
}

void CommonSalesController::applyDefaultDiscount(SalesGridData &row, SalesMultipleBatchGridData &batchRow,
                                                 bool isPremium)
{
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
    const QString discount = twoDecimals(convertToInt(batchRow.quantityBulk) != 0 ? bulk : loose);
    batchRow.discount = discount;
    if (row.multipleBatches.size() == 1)
        row.discount = discount;
}

void CommonSalesController::updateParentRowDisplay(SalesGridData &row)
{
    const std::shared_ptr<SalesTabBase> tab = currentTab();
    const bool compact = isCompactSalesShown();
    bool premium = false;
    if (!compact) {
        if (const auto *sales = dynamic_cast<const SalesTabModel *>(tab.get()))
            premium = sales->selectedCustomer.isPremium;
    }
    if (!tab) {
        Logger::writeLog(kTag + QStringLiteral(" no tab shown, row display not refreshed"));
        return;
    }
    updateParentRowDisplay(*tab, row, premium, compact);
}

void CommonSalesController::updateParentRowDisplay(SalesTabBase &tab, SalesGridData &row, bool isPremium,
                                                   bool isSmallSales)
{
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
        return;
    }
    for (const std::shared_ptr<SalesMultipleBatchGridData> &batch : row.multipleBatches)
        applyDefaultDiscount(row, *batch, isPremium);
    completeCalculationController(tab, isSmallSales);
}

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
    if (isoText.size() < 10)
        return noExpiry;
    const auto year = NumberText::toWhole(isoText.mid(0, 4));
    const auto month = NumberText::toWhole(isoText.mid(5, 2));
    const auto day = NumberText::toWhole(isoText.mid(8, 2));
    if (!year || !month || !day)
        return noExpiry;
    const QDate date(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day));
    if (!date.isValid())
        return noExpiry;
    return convertDateTimeToMMMyy(date);
}

QString CommonSalesController::getotherGST(const QString &gstText)
{
    return NumberText::shortestWithFraction(convertToDouble(gstText) / 2) + QStringLiteral("%");
}
