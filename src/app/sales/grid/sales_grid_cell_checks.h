#pragma once

#include <QString>

// The checks of the bill grid cells run when the tab's form is validated:
// each gives its message (beginning with a blank) or an empty text when the
// cell passes. The caller skips rows without an item.
class SalesGridCellChecks {
public:
    static QString expiry(const QString &text);
    // An empty text or a number not above 0; "*" (several batches) passes.
    static QString mrp(const QString &text);
    // Read as a number, so 100.5 is above 100 as well: a discount above 100
    // would bill a negative rate. An empty text passes.
    static QString discount(const QString &text);
    static QString sellRate(const QString &text, const QString &mrpText);
    // Decimal GST texts (main grid) are read as numbers: "5.0" is 5.
    static QString gst(const QString &text);

    // "Row-" + the 1-based row number + the message.
    static QString rowMessage(int rowNumber, const QString &message);
};
