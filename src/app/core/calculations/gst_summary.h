#pragma once

#include "core/calculations/money.h"

#include <QMap>
#include <QString>

// GST collected per rate (percent), in rate order.
using GstByRate = QMap<Decimal, Money>;

// The GST line of a printed bill, one writer for the sales and the purchase
// return bills: "GST : 12.00% CGST: 6.00 SGST: 6.00 | GST : 18.00% ...", one
// part per rate whose sum is above 0, the larger half as CGST.
struct GstSummary {
    static QString text(const GstByRate &sums);
    // The same from rates and sums in rupees; a rate that is no number is left out.
    static QString displayGST(const QMap<double, double> &sums);
};
