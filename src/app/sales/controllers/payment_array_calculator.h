#pragma once

#include "core/calculations/money.h"

#include <QJsonArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Splits a tab's payment amounts over its four bills at submission: main
// sale, auxiliary sale, main return and auxiliary return.
class PaymentArrayCalculator {
public:
    // One bill's column: payment method -> amount booked to that bill.
    using Column = QMap<QString, Money>;

    PaymentArrayCalculator(QMap<QString, qint64> paymentModeAmounts, Money mainSalesTotal, Money auxSalesTotal,
                           Money mainReturnTotal, Money auxReturnTotal);

    // Books as much of `amount` under `method` as the column still has room
    // for (its total's size less the positive amounts already in it); returns
    // the part it took. A full column is left as it is.
    static Money _allocateToColumn(const QString &method, Column &column, Money amount, Money columnTotal);

    // "mainSales", "auxSales", "mainReturn", "auxReturn" -> payment entries
    // {"paymentMethod", "paymentAmount"}; amounts of the return lists are
    // negative. One call per calculator: it works on its own copy of the amounts.
    QMap<QString, QJsonArray> calculate();

    QMap<QString, qint64> paymentModeAmounts;
    Money mainSalesTotal;
    Money auxSalesTotal;
    Money mainReturnTotal;
    Money auxReturnTotal;

    Column mainSales;
    Column auxSales;
    Column mainReturn;
    Column auxReturn;

private:
    void _normalizeTotals();
    void _handleAddBalanceRemoval();
    void _handleNegativeAdvance();
    void _distributePaymentAcrossColumns(const QString &method, Money amount);
    QMap<QString, QJsonArray> _buildPaymentArrays() const;
    // Books into a column and remembers the method's first placement there.
    Money place(const QString &method, Column &column, QStringList &order, Money amount, Money total);

    // Methods of each column in the order they were first placed.
    QStringList m_mainSalesOrder;
    QStringList m_auxSalesOrder;
    QStringList m_mainReturnOrder;
    QStringList m_auxReturnOrder;
};
