/*
 * Turns the item rows of a bill into a LayoutTable filled with finished text. _buildGridTable()
 * derives one TableStyle from the font sizes and page height, then picks a builder by bill type;
 * the builder makes one list of cells per row and passes it on together with its headings. Cells
 * and headings are matched by position alone, so a column must be added, moved or removed in both
 * lists at once. The rows are borrowed pointers that are dereferenced without a check: none may be
 * null, and they are needed only until the builder returns.
 */
#include "printing/pdf/pdf_grid_table.h"

#include "core/calculations/number_text.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/logging/logger.h"
#include "printing/models/purchase_grid_data.h"
#include "printing/models/sales_bill_grid_data.h"

namespace pdf_generator {
namespace {

QString dec2(const QVariant &value)
{
    return PriceCalculationFunctions::applyPrecisionOnStringDouble(value);
}

QString textOf(const QVariant &value)
{
    return NumberText::textOf(value);
}

// The column at index 1 is left-aligned because all three tables keep the item name there; the
// others are centred. A table with its name column elsewhere would need another rule here.
QList<TableColumn> columnsOf(const QStringList &headers)
{
    QList<TableColumn> columns;
    for (int i = 0; i < headers.size(); ++i)
        columns.append({headers[i], i == 1 ? Qt::AlignLeft : Qt::AlignHCenter});
    return columns;
}

// Quantity "2" with loose quantity "5" gives "2-5". A row that is not a SalesBillGridData has no
// loose part and gives "2-": the dash stays.
QString packsAndLoose(const BillGridItemModel &row)
{
    // The pointer form of the cast yields null for another row type instead of throwing, which the
    // next line relies on.
    const auto *sales = dynamic_cast<const SalesBillGridData *>(&row);
    return row.quantity + QLatin1Char('-') + (sales ? sales->looseQuantity : QString());
}

} // namespace

std::shared_ptr<LayoutTable> _buildSalesTable(const TableStyle &style, const GridRows &rows)
{
    Logger::writeLog(QStringLiteral("Building Sales Table with ") + QString::number(rows.size()) + QStringLiteral(" items"));
    QList<QStringList> cells;
    cells.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const BillGridItemModel &row = *rows[i];
        const auto *sales = dynamic_cast<const SalesBillGridData *>(&row);
        // Twelve cells in the order of the headings below. Serial numbers count from 1, so the row
        // at index 0 prints "1". The tax texts go in as they stand, without passing through
        // dec2().
        cells.append({QString::number(i + 1), textOf(row.itemName), sales ? sales->schedule : QString(), textOf(row.hsnCode),
                      packsAndLoose(row), textOf(row.batchNumber), textOf(row.expiry), dec2(row.mrp),
                      dec2(row.discount) + QLatin1Char('%'), row.cgst, row.sgst, dec2(row.totalAmount)});
    }
    Logger::writeLog(QStringLiteral("Sales Table: Generated ") + QString::number(cells.size()) + QStringLiteral(" rows"));
    // first() must not be called on an empty list, so a bill without items skips this log line.
    if (!rows.isEmpty())
        Logger::writeLog(QStringLiteral("Sales Table: First item: ") + textOf(rows.first()->itemName));
    return std::make_shared<LayoutTable>(
        columnsOf({QStringLiteral("SN."), QStringLiteral("Item"), QStringLiteral("Sch."), QStringLiteral("HSN"),
                   QStringLiteral("Qty"), QStringLiteral("Batch"), QStringLiteral("Exp"), QStringLiteral("MRP"),
                   QStringLiteral("Disc"), QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("Amt")}),
        cells, style);
}

// The short form with six columns: it reads nothing specific to sales rows except the loose
// quantity, which packsAndLoose() handles itself.
std::shared_ptr<LayoutTable> _buildSalesAuxTable(const TableStyle &style, const GridRows &rows)
{
    QList<QStringList> cells;
    cells.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const BillGridItemModel &row = *rows[i];
        cells.append({QString::number(i + 1), textOf(row.itemName), packsAndLoose(row), dec2(row.mrp),
                      dec2(row.discount) + QLatin1Char('%'), dec2(row.totalAmount)});
    }
    return std::make_shared<LayoutTable>(columnsOf({QStringLiteral("SN."), QStringLiteral("Item Name"),
                                                    QStringLiteral("Quantity"), QStringLiteral("MRP"),
                                                    QStringLiteral("Discount"), QStringLiteral("Estimate")}),
                                         cells, style);
}

std::shared_ptr<LayoutTable> _buildPurchaseReturnTable(const TableStyle &style, const GridRows &rows)
{
    QList<QStringList> cells;
    cells.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const BillGridItemModel &row = *rows[i];
        const auto *purchase = dynamic_cast<const PurchaseGridData *>(&row);
        // Fourteen cells in heading order. Here the quantity is a plain number through dec2(), not
        // the packs-and-loose text. For a row that is not a PurchaseGridData, the free quantity
        // and purchase rate reach dec2() as empty strings.
        cells.append({QString::number(i + 1), textOf(row.itemName), purchase ? purchase->supplierInvoiceNumber : QString(),
                      textOf(row.hsnCode), dec2(row.quantity), dec2(purchase ? purchase->freeQuantity : QString()),
                      textOf(row.batchNumber), textOf(row.expiry), dec2(row.mrp),
                      dec2(purchase ? purchase->purchaseRate : QString()), dec2(row.discount) + QLatin1Char('%'), row.cgst,
                      row.sgst, dec2(row.totalAmount)});
    }
    return std::make_shared<LayoutTable>(
        columnsOf({QStringLiteral("SN."), QStringLiteral("Item Name"), QStringLiteral("Invoice No"), QStringLiteral("HSN"),
                   QStringLiteral("Quantity"), QStringLiteral("Free"), QStringLiteral("Batch No."), QStringLiteral("Expiry"),
                   QStringLiteral("MRP"), QStringLiteral("P.rate"), QStringLiteral("Discount"), QStringLiteral("CGST"),
                   QStringLiteral("SGST"), QStringLiteral("Amt")}),
        cells, style);
}

std::shared_ptr<LayoutTable> _buildGridTable(const QString &billType, PdfFont boldFont, PdfFont regularFont,
                                             const GridRows &rows, double cellFontSize, double headerBaseSize,
                                             double pageHeight)
{
    TableStyle style;
    // Headings are set at 80 % of the base size: a base of 10 gives 8. The cell size is used
    // unscaled.
    style.headerFont = boldFont.at(0.8 * headerBaseSize);
    style.cellFont = regularFont.at(cellFontSize);
    style.headerBackground = QColor(0xE0, 0xE0, 0xE0);
    style.ruleWidth = 1;
    style.padding = 5;
    // A row is at least 2.5 % of the page height, so a page 800 high gives rows of 20 or more.
    style.minRowHeight = 0.025 * pageHeight;
    // The texts are compared exactly, including case. A new bill type that is not added here ends
    // up in the purchase return table without any message.
    if (billType == QStringLiteral("GST INVOICE") || billType == QStringLiteral("RETURN INVOICE"))
        return _buildSalesTable(style, rows);
    if (billType == QStringLiteral("PRODUCT INFORMATION") || billType == QStringLiteral("RETURN PRODUCT INFORMATION"))
        return _buildSalesAuxTable(style, rows);
    return _buildPurchaseReturnTable(style, rows);
}

} // namespace pdf_generator
