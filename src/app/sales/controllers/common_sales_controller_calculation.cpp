// Row and bill arithmetic of the sales tabs.
#include "sales/controllers/common_sales_controller.h"

#include "core/calculations/number_text.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/logging/logger.h"
#include "core/session/store_settings.h"
#include "core/utils/rounding.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace {

const QString kTag = QStringLiteral("SALES      | ");

// Rounded to the given decimals through the fixed-point text and read back.
double roundedTo(double x, int decimals)
{
    if (!std::isfinite(x))
        return 0.0;
    return NumberText::toDouble(Rounding::toFixed(x, decimals)).value_or(0.0);
}

QString twoDecimals(double x)
{
    return Rounding::toFixed(x, 2);
}

// The tab the billing screens show, when there is one.
SalesTabBase *currentTab()
{
    QList<SalesTab> &tabs = SalesModel::salesViewModel();
    const int index = SalesModel::currentSalesTabIndex;
    if (index < 0 || index >= tabs.size())
        return nullptr;
    return tabs.at(index).base();
}

bool isCompactSalesShown()
{
    return SalesModel::smallSalesEnabled && SalesModel::currentSalesTabIndex == 0;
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

ParentRowCalculation calculateRow(const SalesTabBase *tab, SalesGridData &row, bool isReturn);

} // namespace

bool CommonSalesController::isAuxBatchRow(const SalesTabBase &tab, const SalesGridData &row,
                                          const SalesMultipleBatchGridData &batchRow)
{
    return auxFor(&tab, row, batchRow);
}

QMap<QString, double> CommonSalesController::batchRowCalculationController(const QString &mrpText,
                                                                           const QString &packQtyText,
                                                                           const QString &looseQtyText,
                                                                           bool discountDriven, const QString &packText,
                                                                           const QString &discountText,
                                                                           const QString &rateText)
{
    const double mrp = convertToDouble(mrpText);
    double discount = convertToDouble(discountText);
    const double packQty = convertToDouble(packQtyText);
    const double looseQty = convertToDouble(looseQtyText);
    double sellRate = convertToDouble(rateText);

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
    const double amount = loosePrice * looseQty + packQty * sellRate;
    return {{QStringLiteral("sellRate"), sellRate},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("mrpLoose"), mrpLoose},
            {QStringLiteral("discount"), discount}};
}

ParentRowCalculation CommonSalesController::getCalculationForParentRow(SalesGridData &row, bool isReturn,
                                                                       bool isSmallSales)
{
    Q_UNUSED(isSmallSales);
    return calculateRow(::currentTab(), row, isReturn);
}

ParentRowCalculation CommonSalesController::getCalculationForParentRow(const SalesTabBase &tab, SalesGridData &row,
                                                                       bool isReturn)
{
    return calculateRow(&tab, row, isReturn);
}

namespace {

ParentRowCalculation calculateRow(const SalesTabBase *tab, SalesGridData &row, bool isReturn)
{
    using C = CommonSalesController;
    ParentRowCalculation result;
    const bool singleBatch = row.multipleBatches.size() == 1;
    const QString &pack = row.selectedItem.pack;
    for (const std::shared_ptr<SalesMultipleBatchGridData> &batchPtr : row.multipleBatches) {
        SalesMultipleBatchGridData &batch = *batchPtr;
        const QString &discountText = singleBatch ? row.discount : batch.discount;
        const QString &rateText = singleBatch ? row.sellRate : batch.sellRate;
        const bool discountDriven = singleBatch ? row.isDiscountBased : batch.isDiscountBased;

        if (singleBatch)
            Logger::writeLog(kTag + QStringLiteral(" Single Batch - SKU: ") + row.skuID + QStringLiteral(", Item: ")
                             + row.itemName + QStringLiteral(", Batch: ") + batch.batchNo
                             + QStringLiteral(", InventoryID: ") + batch.batchInventory.inventoryID
                             + QStringLiteral(", Parent Discount: ") + row.discount
                             + QStringLiteral(", Batch Discount: ") + batch.discount);
        else
            Logger::writeLog(kTag + QStringLiteral(" Multi Batch - SKU: ") + row.skuID + QStringLiteral(", Item: ")
                             + row.itemName + QStringLiteral(", Batch: ") + batch.batchNo
                             + QStringLiteral(", InventoryID: ") + batch.batchInventory.inventoryID
                             + QStringLiteral(", Using Batch Discount: ") + batch.discount);

        const QMap<QString, double> figures = C::batchRowCalculationController(
            batch.mrp, batch.quantityBulk, batch.quantityLoose, discountDriven, pack, discountText, rateText);
        const double sellRate = figures.value(QStringLiteral("sellRate"));
        const double discount = figures.value(QStringLiteral("discount"));
        const double amount = figures.value(QStringLiteral("amount"));
        const double mrpLoose = figures.value(QStringLiteral("mrpLoose"));

        if (discountDriven) {
            const QString rate = twoDecimals(sellRate);
            if (singleBatch) {
                row.sellRate = rate;
                batch.sellRate = rate;
                Logger::writeLog(kTag + QStringLiteral(" Discount-to-Rate Sync - SKU: ") + row.skuID
                                 + QStringLiteral(" Parent SR: ") + row.sellRate + QStringLiteral(", Batch SR: ")
                                 + batch.sellRate);
            } else {
                batch.sellRate = rate;
            }
        } else {
            const QString derived = twoDecimals(discount);
            if (singleBatch) {
                row.discount = derived;
                batch.discount = derived;
                Logger::writeLog(kTag + QStringLiteral(" Discount Sync - SKU: ") + row.skuID
                                 + QStringLiteral(" Parent: ") + row.discount + QStringLiteral(", Batch: ")
                                 + batch.discount);
            } else {
                batch.discount = derived;
                Logger::writeLog(kTag + QStringLiteral(" Multi-Batch Discount Set - SKU: ") + row.skuID
                                 + QStringLiteral(" Discount: ") + batch.discount);
            }
        }
        batch.amount = amount;

        const double packQty = C::convertToDouble(batch.quantityBulk);
        const double looseQty = C::convertToDouble(batch.quantityLoose);
        const double goods = C::convertToDouble(batch.mrp) * packQty + mrpLoose * looseQty;
        const bool aux = auxFor(tab, row, batch);
        BillBucketSum &bucket = isReturn ? (aux ? result.returnAux : result.returnMain)
                                         : (aux ? result.aux : result.main);
        bucket.goodsValue += goods;
        bucket.amount += amount;

        // A return gives back what was paid: it earns no premium savings.
        if (!isReturn) {
            const SalesInventoryItemData &inv = batch.batchInventory;
            result.premiumSavings += packQty * (inv.regularBulkPrice - inv.premiumBulkPrice)
                                     + looseQty * (inv.regularLoosePrice - inv.premiumLoosePrice);
        }
    }
    for (BillBucketSum *bucket : {&result.main, &result.aux, &result.returnMain, &result.returnAux}) {
        bucket->goodsValue = roundedTo(bucket->goodsValue, 1);
        bucket->amount = roundedTo(bucket->amount, 1);
    }
    result.premiumSavings = roundedTo(result.premiumSavings, 0);
    return result;
}

} // namespace

QMap<QString, double> CommonSalesController::completeCalculationController(SalesTabBase &tab, bool isSmallSales)
{
    BillBucketSum main, aux, ret, retAux;
    double netGoods = 0.0;
    double netAmount = 0.0;
    double gstTotal = 0.0;
    double savings = 0.0;

    for (const std::shared_ptr<SalesGridData> &rowPtr : tab.itemsList) {
        SalesGridData &row = *rowPtr;
        if (row.skuID.isEmpty())
            continue;
        const ParentRowCalculation figures = getCalculationForParentRow(tab, row, row.isReturnRow);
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
        const double rowGst = Rounding::r2OrZero(rate / 100 * (row.rowAmount / (rate / 100 + 1)));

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
    SalesTabBase *tab = ::currentTab();
    const bool compact = isCompactSalesShown();
    bool premium = false;
    if (!compact) {
        if (const auto *sales = dynamic_cast<const SalesTabModel *>(tab))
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
