#pragma once

#include <QDate>
#include <QDateTime>
#include <functional>

// The present moment as the calculations see it (expiry checks, two-digit
// years, the date picker's range). Tests pin it to a fixed moment.
class CalculationClock {
public:
    static QDateTime now();
    static QDate today();
    static void setNow(std::function<QDateTime()> now);
    // Back to the system clock.
    static void reset();
};
