#pragma once

#include "widgets/table/grid_navigation_model.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace InventoryAdd {

class AddInventoryModel;
struct InventoryRowData;

// The add-inventory grid's navigable cells of a row; their order is the order within a row.
enum class InventoryGridCol {
    aux,
    itemName,
    purchaseDate,
    supplier,
    batch,
    mfgDate,
    expiry,
    qtyBulk,
    qtyLoose,
    mrp,
    status,
    effPrice,
    margin,
    regLDisc,
    regBDisc,
    preLDisc,
    preBDisc,
};

// One cell the keyboard visits: a row position and a column, resolved by the grid to
// the editor on screen when the cell gets the focus.
struct InventoryGridCellRef {
    int row = 0;
    InventoryGridCol col = InventoryGridCol::aux;

    bool operator==(const InventoryGridCellRef &other) const { return row == other.row && col == other.col; }
};

using InventoryGridNavigation = GridNavigationModel<InventoryGridCellRef>;

// Whether a row has the cell: the loose cells only for a SKU sold loose, the
// discounts only while the store shows them.
bool hasGridCell(const InventoryRowData &row, InventoryGridCol col, bool showDiscounts);

// The cells of every row in traversal order; none while the grid is read-only.
std::vector<InventoryGridCellRef> buildVisibleCellRefs(const AddInventoryModel &page, bool readOnly,
                                                       bool showDiscounts);
// The same for the rows firstRow to lastRow only: a move goes at most one row away,
// so a key on a page of many rows looks at three.
std::vector<InventoryGridCellRef> buildVisibleCellRefs(const AddInventoryModel &page, bool readOnly,
                                                       bool showDiscounts, int firstRow, int lastRow);

// The cell checks of the grid's form, row by row (item, supplier, expiry, quantity,
// MRP, effective price): each failure adds its message, which names the row from 1,
// and its cell to `failed`. True when every cell passes.
bool runGridFieldChecks(const AddInventoryModel &page, const std::function<void(const QString &)> &addError,
                        QList<InventoryGridCellRef> *failed = nullptr);

// "3 Items having 5|2 Inventory": the rows but the trailing empty one, and the totals.
QString gridSummaryText(const AddInventoryModel &page);

} // namespace InventoryAdd
