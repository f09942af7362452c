#pragma once

namespace InventoryByExpiry {

// Widths of a row's columns, each a share of the table's width.
struct InventoryTableDimensions {
    static constexpr double selectCheckboxWidth = 0.03; // also the auxiliary box
    static constexpr double purchaseDateWidth = 0.07;
    static constexpr double supplierWidth = 0.072;
    static constexpr double itemNameWidth = 0.08; // also the row's actions
    static constexpr double packWidth = 0.05;     // also MRP, status and margin
    static constexpr double batchWidth = 0.045;
    static constexpr double expiryWidth = 0.075;
    static constexpr double quantityWidth = 0.068;
    static constexpr double effectivePriceWidth = 0.055;
    static constexpr double salesDiscountPriceWidth = 0.16;
    // The gap after the supplier, as a share; the one after the item name is in points.
    static constexpr double supplierGapWidth = 0.012;
    static constexpr double itemNameGapPoints = 2;
};

} // namespace InventoryByExpiry
