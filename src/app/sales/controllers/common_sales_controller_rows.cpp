/*
 * Decides how bill rows are coloured, marks rows that share a SKU, checks for selling below cost,
 * and pushes GST and discount changes down to batch rows. The row colour is read from flags on the
 * row, so evaluateDuplicateSkus has to run after SKUs change and before colours are asked for. A
 * discount change visits the batch rows first and then recalculates the tab.
 */
#include "core/calculations/number_text.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_base.h"
#include "sales/model/sales_tab_model.h"

#include <QHash>


namespace {

constexpr quint32 kReturnRowColor = 0xFFFBCBB3;
constexpr quint32 kDuplicateRowColor = 0xFF34A0A4;
constexpr quint32 kNarcoticRowColor = 0xFFF6BCCA;
constexpr quint32 kTransparent = 0x00000000;
constexpr quint32 kScheduleTextColor = 0xFF28589C;
constexpr quint32 kBlack = 0xFF000000;

// Empty or unreadable text counts as 0.
double numberOf(const QString &text)
{
    return NumberText::toDouble(text).value_or(0.0);
}

} // namespace

// The first match wins: a returned row that is also a duplicate shows the return colour, and a
// duplicate narcotic shows the duplicate colour.
quint32 CommonSalesController::getSalesGridRowColor(const SalesGridData &row)
{
    if (row.isReturnRow)
        return kReturnRowColor;
    if (row.isDuplicateSku)
        return kDuplicateRowColor;
    if (row.selectedItem.type.contains(QLatin1String("Narcotic")))
        return kNarcoticRowColor;
    return kTransparent;
}

quint32 CommonSalesController::getSalesGridTextColor(const SalesGridData &row)
{
    const QStringList &type = row.selectedItem.type;
    // QStringList::contains compares whole entries, so "Schedule H" does not cover "Schedule H1"
    // and both are tested.
    if (type.contains(QLatin1String("Schedule H1")) || type.contains(QLatin1String("Schedule H")))
        return kScheduleTextColor;
    return kBlack;
}

// With an MRP of 100 and a discount of 10 the price is 90: a cost of 95 is a loss, a cost of 90 is
// not.
bool CommonSalesController::giveLossAlert(const QString &discountText, const QString &mrpText, double cost)
{
    const double mrp = numberOf(mrpText);
    const double price = mrp - mrp * numberOf(discountText) / 100.0;
    return cost > price;
}

// Refreshes the duplicate flag on all rows, whichever SKU is focused, and returns the 1-based
// positions of the focused one. For SKUs A, B, A with A focused the result is 1 and 3; with B
// focused it is empty, as a single hit is no duplicate.
QList<int> CommonSalesController::evaluateDuplicateSkus(const QList<std::shared_ptr<SalesGridData>> &rows,
                                                        const QString &focusedSkuID)
{
    QHash<QString, int> counts;
    for (const std::shared_ptr<SalesGridData> &row : rows)
        if (!row->skuID.isEmpty())
            ++counts[row->skuID];
    QList<int> positions;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SalesGridData &row = *rows.at(i);
        row.isDuplicateSku = !row.skuID.isEmpty() && counts.value(row.skuID) > 1;
        if (!focusedSkuID.isEmpty() && row.skuID == focusedSkuID)
            positions.append(int(i) + 1);
    }
    if (positions.size() < 2)
        positions.clear();
    return positions;
}

void CommonSalesController::onChangingGST(SalesGridData &row)
{
    for (const std::shared_ptr<SalesMultipleBatchGridData> &batchRow : row.multipleBatches)
        batchRow->gst = row.gst;
}

bool CommonSalesController::isPremiumCustomerOf(const SalesTabBase &tab)
{
    // A tab of another type has no customer to read here and counts as not premium.
    const auto *sales = dynamic_cast<const SalesTabModel *>(&tab);
    return sales && sales->selectedCustomer.isPremium;
}

void CommonSalesController::changeDiscounts(SalesTabBase &tab)
{
    const bool premium = isPremiumCustomerOf(tab);
    for (const std::shared_ptr<SalesGridData> &row : tab.itemsList)
        for (const std::shared_ptr<SalesMultipleBatchGridData> &batchRow : row->multipleBatches)
            applyDefaultDiscount(*row, *batchRow, premium);
    // Run once after the loops, so the totals are worked out from the finished discounts.
    completeCalculationController(tab, false);
}
