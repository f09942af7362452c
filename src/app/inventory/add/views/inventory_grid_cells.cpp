/*
 * Lists the grid cells the keyboard can visit and checks the typed texts of the rows, both read
 * straight from the page without changing it. One rule says whether a row has a given cell, and
 * the cell list is built by putting a range of rows through that rule in a fixed column order. The
 * checks walk the same rows and report a failure both as a message and as a row and column, so a
 * caller can show the text and mark the cell.
 */
#include "inventory/add/views/inventory_grid_cells.h"

#include "core/calculations/number_text.h"
#include "inventory/add/models/add_inventory_model.h"

#include <QSet>
#include <algorithm>
#include <iterator>

namespace InventoryAdd {

namespace {

using C = InventoryGridCol;

// This order is the order Tab walks within a row. A column missing here cannot be reached by a
// navigation built from these cells.
constexpr C kColumns[] = {C::aux,     C::itemName, C::purchaseDate, C::supplier, C::batch,    C::mfgDate,
                          C::expiry,  C::qtyBulk,  C::qtyLoose,     C::mrp,      C::status,   C::effPrice,
                          C::margin,  C::regLDisc, C::regBDisc,     C::preLDisc, C::preBDisc};

// Rows count from 0 in the code and from 1 in the messages: index 0 gives "Please enter
// quantity(1).".
QString numbered(const char *before, int index, const char *after)
{
    return QString::fromLatin1(before) + QString::number(index + 1) + QString::fromLatin1(after);
}

// Items whose batches carry no expiry.
bool needsNoExpiry(const InventoryRowData &row)
{
    static const QSet<QString> categories{QStringLiteral("Devices & Instruments"), QStringLiteral("Surgical"),
                                          QStringLiteral("Orthocare")};
    return categories.contains(row.selectedItem.category);
}

} // namespace

bool hasGridCell(const InventoryRowData &row, InventoryGridCol col, bool showDiscounts)
{
    switch (col) {
    case C::qtyLoose:
        return row.sellLoose;
    case C::regLDisc:
    case C::preLDisc:
        return showDiscounts && row.sellLoose;
    case C::regBDisc:
    case C::preBDisc:
        return showDiscounts;
    default:
        return true;
    }
}

std::vector<InventoryGridCellRef> buildVisibleCellRefs(const AddInventoryModel &page, bool readOnly,
                                                       bool showDiscounts)
{
    // An empty page asks for rows 0 to -1, which the other overload answers with an empty list.
    return buildVisibleCellRefs(page, readOnly, showDiscounts, 0, page.rowCount() - 1);
}

std::vector<InventoryGridCellRef> buildVisibleCellRefs(const AddInventoryModel &page, bool readOnly,
                                                       bool showDiscounts, int firstRow, int lastRow)
{
    std::vector<InventoryGridCellRef> cells;
    if (readOnly)
        return cells;
    const QList<InventoryRowData> &rows = page.itemsList();
    // Callers ask for a row's neighbours without looking at the ends: -1 to 1 on a page of five
    // rows becomes 0 to 1.
    firstRow = std::max(0, firstRow);
    lastRow = std::min(int(rows.size()) - 1, lastRow);
    if (lastRow < firstRow)
        return cells;
    cells.reserve(size_t(lastRow - firstRow + 1) * std::size(kColumns));
    // Rows outside, columns inside: the last cell of a row is followed by the first cell of the
    // next, so a step of one crosses from row to row.
    for (int r = firstRow; r <= lastRow; ++r)
        for (const C col : kColumns)
            if (hasGridCell(rows.at(r), col, showDiscounts))
                cells.push_back({r, col});
    return cells;
}

bool runGridFieldChecks(const AddInventoryModel &page, const std::function<void(const QString &)> &addError,
                        QList<InventoryGridCellRef> *failed)
{
    bool passed = true;
    const auto fail = [&](int index, C col, const QString &message) {
        passed = false;
        addError(message);
        if (failed)
            failed->append({index, col});
    };
    const QList<InventoryRowData> &rows = page.itemsList();
    for (int i = 0; i < rows.size(); ++i) {
        const InventoryRowData &row = rows.at(i);
        const bool sku = !row.skuID.isEmpty();
        if (!row.itemName.isEmpty() && !sku)
            fail(i, C::itemName, numbered("Please Do Manual SKU Search(", i, ")."));
        if (!row.supplier.isEmpty() && row.selectedSupplier.supplierID.isEmpty())
            fail(i, C::supplier, numbered("Please do manual Supplier search (", i, ")."));
        // The trailing empty row leaves here without a message; its missing quantity and prices
        // are no failure.
        if (!sku)
            continue;
        if (!needsNoExpiry(row) && row.expiry.isEmpty())
            fail(i, C::expiry, numbered("Please select valid expiry(", i, ")."));
        if (row.quantityBulk.isEmpty())
            fail(i, C::qtyBulk, numbered("Please enter quantity(", i, ")."));
        if (row.mrp.isEmpty())
            fail(i, C::mrp, numbered("Please enter valid mrp (", i, ")."));
        // An empty price is caught first, so a row gets at most one price message: "-1" fails as
        // negative, "0" passes.
        if (row.effectivePurchasePrice.isEmpty())
            fail(i, C::effPrice, numbered("Please enter valid eff.Price (", i, ")."));
        else if (NumberText::toDouble(row.effectivePurchasePrice).value_or(0) < 0)
            fail(i, C::effPrice, numbered("eff.Price (", i, ") cannot be negative."));
    }
    return passed;
}

QString gridSummaryText(const AddInventoryModel &page)
{
    return QString::number(std::max(0, page.rowCount() - 1)) + QStringLiteral(" Items having ")
           + QString::number(page.totalQuantityBulk) + QLatin1Char('|') + QString::number(page.totalQuantityLoose)
           + QStringLiteral(" Inventory");
}

} // namespace InventoryAdd
