#pragma once

#include <QDate>
#include <QString>

// The date picker's rules, apart from its dialog: the range it offers, the
// day it opens on and the text of a picked day.
class DateSelection {
public:
    // First selectable day by default: 1 January 2000.
    static QDate defaultFirstDate();
    // Last selectable day by default: twenty years after today, so the range
    // never ends before today.
    static QDate defaultFinalDate();
    // The day the picker opens on: today, moved into [firstDate, finalDate]
    // when it lies outside.
    static QDate initialDate(const QDate &firstDate, const QDate &finalDate);
    // A picked day as day-month-year without leading zeros (5 March 2025 is "5-3-2025").
    static QString pickedDateText(const QDate &date);
};
