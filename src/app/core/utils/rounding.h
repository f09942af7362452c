#pragma once

#include <QString>

// Rounding of doubles for the callers that still work in them (the bill works
// in Money): ties away from zero, judged on the exact binary value of the
// double (1.005 is stored as 1.00499999... and so rounds down; 0.125 is exact
// and rounds up). Digits are written and read in no locale.
class Rounding {
public:
    // x rounded to `decimals` places, as text ("12.30").
    static QString toFixed(double x, int decimals = 2);
    // x rounded to two places and read back as a number.
    static double r2(double x);
    // r2 that turns not-a-number into 0 (infinities pass through).
    static double r2OrZero(double x);
    // Whole number nearest to x, halves away from zero.
    static long long roundHalfAwayFromZero(double x);
};
