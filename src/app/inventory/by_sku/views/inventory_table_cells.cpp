/*
 * Lists the cells the keyboard visits, row by row and in column order, leaving out those that a
 * row's state or the SKU rules out. It also names the columns where the navigation leaves Enter
 * alone.
 */
#include "inventory/by_sku/views/inventory_table_cells.h"

namespace InventoryBySku {

std::vector<InventoryTableCellRef>
buildVisibleCellRefs(const QList<std::shared_ptr<InventoryEditRowData>> &rows, bool sellLoose)
{
    using C = InventoryTableCol;
    std::vector<InventoryTableCellRef> cells;
    // Only a capacity hint: a new row sold loose adds 17 cells, and the vector grows when needed.
    cells.reserve(size_t(rows.size()) * 16);
    const QString dummyBatch = QStringLiteral("dummyBatch");
    const QString dummy001 = QStringLiteral("Dummy001");
    for (int r = 0; r < int(rows.size()); ++r) {
        const InventoryEditRowData &row = *rows.at(r);
        // The counter still advances past a skipped row, so each reference keeps its position in
        // the full list.
        if (row.batchNo == dummyBatch)
            continue;
        const auto add = [&](C col, bool isButton = false) { cells.push_back({r, col, isButton}); };
        add(C::checkbox);
        if (row.isNewRow)
            add(C::aux);
        add(C::purchaseDate);
        if (row.isNewRow || row.supplierName.trimmed().isEmpty() || row.supplierID.trimmed().isEmpty())
            add(C::supplier);
        add(C::batch);
        add(C::expiry);
        add(C::mrp);
        add(C::quantityBulk);
        if (sellLoose)
            add(C::quantityLoose);
        if (row.isNewRow)
            add(C::status);
        add(C::effPrice);
        add(C::margin);
        if (sellLoose)
            add(C::regLD);
        add(C::regBD);
        if (sellLoose)
            add(C::preLD);
        add(C::preBD);
        // A "Dummy001" row, unlike a "dummyBatch" one, is listed, but without a save button.
        if (row.batchNo != dummy001)
            add(C::saveButton, true);
        if (!row.isNewRow)
            add(C::returnButton, true);
    }
    return cells;
}

bool shouldIgnoreEnter(InventoryTableCol col)
{
    using C = InventoryTableCol;
    return col == C::checkbox || col == C::aux || col == C::supplier || col == C::status || col == C::saveButton ||
           col == C::returnButton;
}

} // namespace InventoryBySku
