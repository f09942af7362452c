#pragma once

#include <QString>
#include <memory>

struct SalesGridData;
struct SalesMultipleBatchGridData;

// One discount cell that the online discount raised: the percentage it added and
// the text it wrote. Taking the discount off again lowers only a cell that still
// holds that text, so a discount rewritten since (a default, the clerk's) keeps its value.
struct OnlineDiscountEntry {
    std::weak_ptr<SalesGridData> row;                   // the item row's own cell, when batchRow is empty
    std::weak_ptr<SalesMultipleBatchGridData> batchRow; // a batch row's cell
    double percentage = 0.0;
    QString writtenText;
};
