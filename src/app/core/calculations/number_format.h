#pragma once

#include <QString>

// Amounts written with digit groups, the same whatever the C library's locale.
class NumberFormat {
public:
    // Indian grouping ("#,##,##0.00" in "en_IN"): the last three whole digits, then
    // pairs: 1234567.5 is "12,34,567.50".
    static QString indian(double value, int decimals = 2);
    // Groups of three ("#,##0.00", "#,##0"): 1234567.5 is "1,234,567.50" with two decimals.
    static QString grouped(double value, int decimals = 2);

private:
    static QString withGroups(double value, int decimals, bool indian);
};
