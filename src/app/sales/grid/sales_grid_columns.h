#pragma once

#include <array>

// Stretch of each column of the main bill grid, header and rows alike:
// S.No., Item Name, Pack, Batch, Expiry, Quantity, MRP, Disc%, S.Rate, GST%,
// Amount and the icon column.
inline constexpr std::array<int, 12> kSalesGridColumnStretch{4, 15, 6, 7, 6, 8, 6, 5, 6, 5, 7, 10};
