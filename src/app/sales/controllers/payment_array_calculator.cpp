#include "sales/controllers/payment_array_calculator.h"

#include <algorithm>
#include <cmath>
#include <utility>

PaymentArrayCalculator::PaymentArrayCalculator(QMap<QString, qint64> paymentModeAmounts, double mainSalesTotal,
                                               double auxSalesTotal, double mainReturnTotal, double auxReturnTotal)
    : paymentModeAmounts(std::move(paymentModeAmounts)), mainSalesTotal(mainSalesTotal), auxSalesTotal(auxSalesTotal),
      mainReturnTotal(mainReturnTotal), auxReturnTotal(auxReturnTotal)
{
}

double PaymentArrayCalculator::_allocateToColumn(const QString &method, Column &column, double amount,
                                                 double columnTotal)
{
    double booked = 0.0;
    for (auto it = column.cbegin(); it != column.cend(); ++it)
        if (it.value() > 0)
            booked += it.value();
    const double room = std::fabs(columnTotal) - booked;
    if (!(room > 0))
        return 0.0;
    const double take = std::min(amount, room);
    if (!(take > 0))
        return take;
    column[method] += take;
    return take;
}
