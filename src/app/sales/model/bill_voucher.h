#pragma once

#include <QString>

// A voucher of a bill: the one whose OTP was sent, and the one redeemed with
// it. A redeemed voucher is spent on the server at once, so it stays with
// its tab through every recalculation and goes with the sale.
struct BillVoucher {
    QString code;
    QString value; // the voucher's value as the server gives it ("100")
    // The sale amount it needs, whole rupees.
    qint64 minOrderValue = 0;
};
