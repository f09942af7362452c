#pragma once

#include <QString>
#include <optional>

class FocusHandle;

// Columns of the main bill grid, in on-screen order (the order decides the
// traversal within a row).
enum class SalesGridCol { itemName, batch, expiry, qtyBulk, qtyLoose, mrp, discount, sellRate, gst, returnIcon };

// Columns of the compact grid, in traversal order: the aux box comes first.
enum class SmallSalesGridCol {
    auxCheckbox,
    itemName,
    batch,
    expiry,
    qtyBulk,
    qtyLoose,
    mrp,
    discount,
    sellRate,
    gst,
    cashRadio,
    upiRadio,
    cardRadio,
    saveButton,
    alternateButton
};

// One navigable cell of a bill grid. The column is kept as its position in
// the grid's own enumeration, so one navigator serves both grids. Whether
// the cell may take focus is decided from the row's state when the list is
// built, not from the editor: a row out of view has no editor yet.
struct SalesGridCellRef {
    int rowIndex = 0;
    std::optional<int> childIndex;
    int col = 0;
    FocusHandle *focusNode = nullptr;
    bool isIcon = false;
    bool canFocus = true;

    template <class Col>
    static SalesGridCellRef main(Col col, FocusHandle *focusNode, int rowIndex, bool isIcon = false)
    {
        SalesGridCellRef ref;
        ref.rowIndex = rowIndex;
        ref.col = static_cast<int>(col);
        ref.focusNode = focusNode;
        ref.isIcon = isIcon;
        return ref;
    }

    template <class Col>
    static SalesGridCellRef child(int childIndex, Col col, FocusHandle *focusNode, int rowIndex)
    {
        SalesGridCellRef ref = main(col, focusNode, rowIndex);
        ref.childIndex = childIndex;
        return ref;
    }

    template <class Col>
    Col column() const
    {
        return static_cast<Col>(col);
    }

    // "p:" + row for an item-row cell, "p:" + row + ":c:" + batch row otherwise.
    QString key() const;
    bool sameRow(const SalesGridCellRef &other) const
    {
        return rowIndex == other.rowIndex && childIndex == other.childIndex;
    }
};

// The compact grid's cells have the same fields; only the column type differs.
using SmallSalesGridCellRef = SalesGridCellRef;
