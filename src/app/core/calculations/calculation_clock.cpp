/*
 * Serves the current moment from one process-wide replaceable function, falling back to the system
 * clock while none is set; today() goes through now(), so both follow it.
 */
#include "core/calculations/calculation_clock.h"

namespace {

std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> s;
    return s;
}

} // namespace

QDateTime CalculationClock::now()
{
    const auto &s = source();
    return s ? s() : QDateTime::currentDateTime();
}

QDate CalculationClock::today()
{
    return now().date();
}

void CalculationClock::setNow(std::function<QDateTime()> now)
{
    source() = std::move(now);
}

void CalculationClock::reset()
{
    source() = nullptr;
}
