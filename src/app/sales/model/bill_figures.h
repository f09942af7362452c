#pragma once

#include "core/calculations/gst_summary.h"
#include "core/calculations/money.h"

#include <QMap>
#include <QString>
#include <QStringView>

class SalesTabBase;
struct SalesGridData;
struct SalesMultipleBatchGridData;

// Goods value (MRP value) and amount (paid, GST included) of one bill kind.
struct BillBucketSum {
    Money goodsValue;
    Money amount;
};

// One item row worked out from its batch rows, per bill kind. Return sums
// are positive here; the tab's totals carry them negative.
struct ParentRowCalculation {
    BillBucketSum main;
    BillBucketSum aux;
    BillBucketSum returnMain;
    BillBucketSum returnAux;
    Money premiumSavings;
};

// What one batch row works out to from its cells.
struct BatchFigures {
    // Per pack: worked out from the discount, or the rate typed.
    Decimal sellRate;
    // Percent: the one typed, or worked out from the rate typed (two decimals).
    Decimal discount;
    // Loose price × loose units + packs × rate, to the paisa.
    Money amount;
    // MRP of one loose unit; 0 without loose units.
    Money mrpLoose;
    // MRP value of the quantities.
    Money goodsValue;
    Decimal packQty;
    Decimal looseQty;
    // The log line of the pack size's fallback, when the loose units used it.
    QString packFallbackLog;
};

// GST taken out of GST-inclusive amounts, by rate (percent).

// The arithmetic of a bill as pure functions over its rows: nothing here
// writes a row or a tab.
class BillFigures {
public:
    // One batch row from its cell texts: the sale rate from the discount
    // (discountDriven) or the discount from the rate, the loose prices from
    // the pack size, the amount and the goods value. Unreadable texts count 0.
    static BatchFigures batchFigures(QStringView mrp, QStringView packQty, QStringView looseQty, bool discountDriven,
                                     const QString &pack, QStringView discount, QStringView rate);

    // Whether a batch row of the row goes to the auxiliary bill, decided by
    // the tab that holds the row: the batch's stock unless cross sales are
    // allowed; then the compact row's box, or the bill tab's switch.
    static bool isAux(const SalesTabBase &tab, const SalesGridData &row, const SalesMultipleBatchGridData &batchRow);

    // The GST rate of an item row: its item's GST when that is a number,
    // else its GST cell, else 0.
    static Decimal gstRate(const SalesGridData &row);

    // The GST of the GST invoice: for every batch row the invoice prints (of
    // a row with an item, not dropped, not a return, not auxiliary), the GST
    // inside its amount at its GST cell's rate, summed by rate above 0.
    static void addInvoiceGst(const SalesTabBase &tab, const SalesGridData &row, GstByRate &sums);
    static GstByRate invoiceGst(const SalesTabBase &tab);
    static Money totalOf(const GstByRate &sums);
};
