#pragma once

#include <QMap>
#include <QString>

// Splits a tab's payment amounts over its four bills at submission: main
// sale, auxiliary sale, main return and auxiliary return.
class PaymentArrayCalculator {
public:
    // One bill's column: payment method -> amount booked to that bill.
    using Column = QMap<QString, double>;

    PaymentArrayCalculator(QMap<QString, qint64> paymentModeAmounts, double mainSalesTotal, double auxSalesTotal,
                           double mainReturnTotal, double auxReturnTotal);

    // Books as much of `amount` under `method` as the column still has room
    // for (its total's size less the positive amounts already in it); returns
    // the part it took. A full column is left as it is.
    static double _allocateToColumn(const QString &method, Column &column, double amount, double columnTotal);

    QMap<QString, qint64> paymentModeAmounts;
    double mainSalesTotal = 0.0;
    double auxSalesTotal = 0.0;
    double mainReturnTotal = 0.0;
    double auxReturnTotal = 0.0;
};
