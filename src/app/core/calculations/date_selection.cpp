/*
 * Computes the picker's default range, opening day and picked text, taking today from
 * CalculationClock.
 */
#include "core/calculations/date_selection.h"

#include "core/calculations/calculation_clock.h"

QDate DateSelection::defaultFirstDate()
{
    return QDate(2000, 1, 1);
}

QDate DateSelection::defaultFinalDate()
{
    return CalculationClock::today().addYears(20);
}

QDate DateSelection::initialDate(const QDate &firstDate, const QDate &finalDate)
{
    const QDate today = CalculationClock::today();
    // An invalid bound leaves that side open. The lower bound is tested first, so it wins if the
    // two are reversed.
    if (firstDate.isValid() && today < firstDate)
        return firstDate;
    if (finalDate.isValid() && today > finalDate)
        return finalDate;
    return today;
}

QString DateSelection::pickedDateText(const QDate &date)
{
    return QString::number(date.day()) + QLatin1Char('-') + QString::number(date.month()) + QLatin1Char('-')
        + QString::number(date.year());
}
