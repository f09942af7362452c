#pragma once

#include <QString>

// One batch line of an item's stock side panel.
struct SideViewInventoryModel {
    QString batchNo;
    QString expiry; // as shown ("MM/yy")
    double mrp = 0.0;
    double effectivePrice = 0.0; // effective purchase price of one pack
    qint64 quantityBulk = 0;
    qint64 quantityLoose = 0;
    bool isAux = false;

    // Margin in percent with one decimal, no sign ("25.0"); "-" for the
    // excluded batch (the placeholder of manual sales) and for a batch
    // without an MRP, whose margin has no value.
    QString getMarginString(const QString &excludedBatchNo) const;

    bool operator==(const SideViewInventoryModel &other) const = default;
};
