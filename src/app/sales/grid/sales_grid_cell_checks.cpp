/*
 * Checks the texts of the bill grid's cells and returns a message for a text that fails. The
 * functions per column work on plain text; itemRowCell and batchRowCell pick the right fields from
 * a row and pass them on. rowMessage then puts the row number in front. Nothing is stored, so the
 * checks can run in any order.
 */
#include "sales/grid/sales_grid_cell_checks.h"

#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_multiple_batch_grid_data.h"

QString SalesGridCellChecks::expiry(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral(" Please select valid expiry.") : QString();
}

QString SalesGridCellChecks::mrp(const QString &text)
{
    if (text == QStringLiteral("*"))
        return {};
    if (text.trimmed().isEmpty() || CommonSalesController::convertToDouble(text) <= 0.0)
        return QStringLiteral(" Please enter correct value in MRP.");
    return {};
}

// The messages speak of the sales rate because the discount follows from it: a rate of 110 on an
// MRP of 100 is a discount of -10, and a discount of 120 would leave a rate of -20. Both 0 and 100
// pass.
QString SalesGridCellChecks::discount(const QString &text)
{
    if (text.trimmed().isEmpty() || text == QStringLiteral("*"))
        return {};
    const double value = CommonSalesController::convertToDouble(text);
    if (value < 0.0)
        return QStringLiteral(" The sales rate can't be more than MRP. Please enter a correct sales rate.");
    if (value > 100.0)
        return QStringLiteral(" The sales rate can't be a -ve number. Please enter a correct sales rate.");
    return {};
}

QString SalesGridCellChecks::sellRate(const QString &text, const QString &mrpText)
{
    // "*" in either cell: a line over several batches, whose rates each batch row checks against its own MRP.
    if (text.trimmed().isEmpty() || text == QStringLiteral("*") || mrpText == QStringLiteral("*"))
        return {};
    if (CommonSalesController::convertToInt(text) < 0)
        return QStringLiteral(" The sales rate can't be negative. Please enter a correct sales rate.");
    // A rate equal to the MRP passes: against an MRP of 100, 100 is accepted and 100.5 is refused.
    if (CommonSalesController::convertToDouble(text) > CommonSalesController::convertToDouble(mrpText))
        return QStringLiteral(" The sales rate can't be greater than mrp. Please enter a correct sales rate.");
    return {};
}

QString SalesGridCellChecks::gst(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    const double value = CommonSalesController::convertToDouble(text);
    // Comparing doubles exactly works here, as these whole numbers have exact representations. A
    // rate of 12 is refused.
    if (value == 0.0 || value == 5.0 || value == 18.0 || value == 40.0)
        return {};
    return QStringLiteral(" Please enter correct value in GST column, it can be only 0%, 5%, 18% and 40%");
}

QString SalesGridCellChecks::itemRowCell(const SalesGridData &row, Cell cell)
{
    switch (cell) {
    case Cell::Expiry:
        return expiry(row.expiry);
    case Cell::Mrp:
        // From two batches on, each batch row has its own MRP checked; with none or one, the row's
        // MRP counts.
        return row.multipleBatches.size() >= 2 ? QString() : mrp(row.mrp);
    case Cell::Discount:
        return discount(row.discount);
    case Cell::SellRate:
        return sellRate(row.sellRate, row.mrp);
    case Cell::Gst:
        return gst(row.gst);
    }
    return {};
}

QString SalesGridCellChecks::batchRowCell(const SalesMultipleBatchGridData &batch, Cell cell)
{
    switch (cell) {
    case Cell::Mrp:
        return mrp(batch.mrp);
    case Cell::Discount:
        return discount(batch.discount);
    case Cell::SellRate:
        return sellRate(batch.sellRate, batch.mrp);
    // Listed rather than left to a default, so a compiler can warn when a new cell kind is not
    // handled.
    case Cell::Expiry:
    case Cell::Gst:
        break;
    }
    return {};
}

QString SalesGridCellChecks::rowMessage(int rowNumber, const QString &message)
{
    // The message brings its own leading blank, giving "Row-3 Please select valid expiry." for row
    // 3.
    return QStringLiteral("Row-") + QString::number(rowNumber) + message;
}
