#pragma once

#include <QString>
#include <array>

struct SalesGridData;
struct SalesMultipleBatchGridData;

// The checks of the bill grid cells run when the tab's form is validated:
// each gives its message (beginning with a blank) or an empty text when the
// cell passes. The caller skips rows without an item.
class SalesGridCellChecks {
public:
    static QString expiry(const QString &text);
    // An empty text or a number not above 0; "*" (several batches) passes.
    static QString mrp(const QString &text);
    // Read as a number, so 100.5 is above 100 as well: a discount above 100
    // would bill a negative rate. An empty text passes.
    static QString discount(const QString &text);
    // An MRP of "*" (several batches) passes: the batch rows carry the rates.
    static QString sellRate(const QString &text, const QString &mrpText);
    // Decimal GST texts (main grid) are read as numbers: "5.0" is 5.
    static QString gst(const QString &text);

    // The checked cells of a row, in the order their messages are listed.
    enum class Cell { Expiry, Mrp, Discount, SellRate, Gst };
    static constexpr std::array<Cell, 5> kItemRowCells{Cell::Expiry, Cell::Mrp, Cell::Discount, Cell::SellRate,
                                                       Cell::Gst};
    static constexpr std::array<Cell, 3> kBatchRowCells{Cell::Mrp, Cell::Discount, Cell::SellRate};
    // The check of one cell of an item row that has an item: the MRP of a
    // line over several batches is theirs, not the row's.
    static QString itemRowCell(const SalesGridData &row, Cell cell);
    // The check of one cell of a batch row (MRP, Disc% or S.Rate; others pass).
    static QString batchRowCell(const SalesMultipleBatchGridData &batch, Cell cell);

    // "Row-" + the 1-based row number + the message.
    static QString rowMessage(int rowNumber, const QString &message);
};
