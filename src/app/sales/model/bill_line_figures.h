#pragma once

#include "core/calculations/money.h"

struct SalesBill;
struct SalesGridData;

// The money a bill's rows and bar show, beside the figures the bill keeps:
// its totals round each row to 10 paise and its net discount to whole
// rupees, which the screen does not show as they are.
class BillLineFigures {
public:
    // What a row's batch rows come to, to the paisa (negative for a return
    // row); a row without batch rows shows its rowAmount.
    static Money shownAmount(const SalesGridData &row);
    // What the whole bill takes off its goods value, returns netted, as its
    // four bills hold it.
    static Money billDiscount(const SalesBill &bill);
};
