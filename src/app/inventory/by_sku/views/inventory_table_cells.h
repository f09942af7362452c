#pragma once

#include "inventory/by_sku/models/inventory_edit_row_data.h"
#include "widgets/table/grid_navigation_model.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace InventoryBySku {

// The grid's navigable columns; their order is the order within a row.
enum class InventoryTableCol {
    checkbox,
    aux,
    purchaseDate,
    supplier,
    batch,
    expiry,
    mrp,
    quantityBulk,
    quantityLoose,
    status,
    effPrice,
    margin,
    regLD,
    regBD,
    preLD,
    preBD,
    saveButton,
    returnButton,
};

// One cell the keyboard visits: the grid resolves it to the editor on screen.
struct InventoryTableCellRef {
    int row = 0; // position in the controller's displayed rows
    InventoryTableCol col = InventoryTableCol::checkbox;
    bool isButton = false;

    QString rowKey() const { return QStringLiteral("row_") + QString::number(row); }
    bool operator==(const InventoryTableCellRef &other) const { return row == other.row && col == other.col; }
};

using InventoryTableNavigation = GridNavigationModel<InventoryTableCellRef>;

// The cells of the displayed rows that the keyboard visits, in traversal order.
// A "dummyBatch" row has none; the loose cells exist only when the SKU sells loose.
std::vector<InventoryTableCellRef>
buildVisibleCellRefs(const QList<std::shared_ptr<InventoryEditRowData>> &rows, bool sellLoose);

// The row cells that Enter acts on itself rather than moving on.
bool shouldIgnoreEnter(InventoryTableCol col);

} // namespace InventoryBySku
