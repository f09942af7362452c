#include "sales/controllers/payment_array_calculator.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/models/payment_modes.h"
#include "core/utils/rounding.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

namespace {

QString mapText(const QMap<QString, qint64> &amounts)
{
    QStringList parts;
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it)
        parts << it.key() + QStringLiteral(": ") + QString::number(it.value());
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

QJsonObject entry(const QString &method, qint64 amount)
{
    return QJsonObject{{QStringLiteral("paymentMethod"), method}, {QStringLiteral("paymentAmount"), amount}};
}

} // namespace

QMap<QString, QJsonArray> PaymentArrayCalculator::calculate()
{
    Logger::writeLog(QStringLiteral("totalSales: ") + NumberText::shortestWithFraction(mainSalesTotal), true);
    Logger::writeLog(QStringLiteral("totalSaleAux: ") + NumberText::shortestWithFraction(auxSalesTotal), true);
    Logger::writeLog(QStringLiteral("totalReturn: ") + NumberText::shortestWithFraction(mainReturnTotal), true);
    Logger::writeLog(QStringLiteral("totalReturnAux: ") + NumberText::shortestWithFraction(auxReturnTotal), true);
    Logger::writeLog(QStringLiteral("paymentModeAmounts: ") + mapText(paymentModeAmounts), true);
    _normalizeTotals();
    if (mainSalesTotal > 0)
        _handleAddBalanceRemoval();
    _handleNegativeAdvance();
    for (const QString &method : PaymentModes::SalesPaymentTypes) {
        const qint64 amount = paymentModeAmounts.value(method, 0);
        if (amount > 0)
            _distributePaymentAcrossColumns(method, double(amount));
    }
    return _buildPaymentArrays();
}

void PaymentArrayCalculator::_normalizeTotals()
{
    const auto round = [](double x) { return double(Rounding::roundHalfAwayFromZero(x)); };
    if (mainSalesTotal > 0)
        mainSalesTotal = round(mainSalesTotal);
    if (auxSalesTotal > 0)
        auxSalesTotal = round(auxSalesTotal);
    if (mainReturnTotal < 0)
        mainReturnTotal = round(mainReturnTotal);
    if (auxReturnTotal < 0)
        auxReturnTotal = round(auxReturnTotal);
}

void PaymentArrayCalculator::_handleAddBalanceRemoval()
{
    const QString addBalance = QStringLiteral("Add Balance");
    const qint64 a = paymentModeAmounts.value(addBalance, 0);
    if (a <= 0)
        return;
    Logger::writeLog(QStringLiteral("PaymentArrayCalculator: Handling add balance removal: %1").arg(a));
    QString carrier;
    qint64 b = 0;
    for (const char *name : {"UPI", "Cash", "Card", "Credit", "Voucher", "HVVoucher"}) {
        const qint64 amount = paymentModeAmounts.value(QString::fromLatin1(name), 0);
        if (amount > 0 && amount > b) {
            carrier = QString::fromLatin1(name);
            b = amount;
        }
    }
    if (carrier.isEmpty() || b < 1) {
        Logger::writeLog(QStringLiteral("PaymentArrayCalculator: No suitable payment method found for add balance removal"));
        paymentModeAmounts.remove(addBalance);
        return;
    }
    Logger::writeLog(QStringLiteral("PaymentArrayCalculator: Removing %1 from %2 (had %3)").arg(a).arg(carrier).arg(b));
    if (b - a < 1)
        paymentModeAmounts.remove(carrier);
    else
        paymentModeAmounts[carrier] = b - a;
    Logger::writeLog(QStringLiteral("PaymentArrayCalculator: Add balance removal completed"));
}

void PaymentArrayCalculator::_handleNegativeAdvance()
{
    const QString advances = QStringLiteral("Advances");
    const qint64 a = paymentModeAmounts.value(advances, 0);
    if (a >= 0)
        return;
    const double size = double(-a);
    if (mainSalesTotal > 0) {
        mainSalesTotal += size;
        mainSales[advances] = double(a);
        if (!m_mainSalesOrder.contains(advances))
            m_mainSalesOrder.append(advances);
        Logger::writeLog(QStringLiteral("Negative ADVANCE: Added %1 to totalSales. New total: %2")
                             .arg(-a)
                             .arg(NumberText::shortestWithFraction(mainSalesTotal)));
    } else if (auxSalesTotal > 0) {
        auxSalesTotal += size;
        auxSales[advances] = double(a);
        if (!m_auxSalesOrder.contains(advances))
            m_auxSalesOrder.append(advances);
        Logger::writeLog(QStringLiteral("Negative ADVANCE: Added %1 to totalSaleAux. New total: %2")
                             .arg(-a)
                             .arg(NumberText::shortestWithFraction(auxSalesTotal)));
    }
}

double PaymentArrayCalculator::place(const QString &method, Column &column, QStringList &order, double amount,
                                     double total)
{
    const double placed = _allocateToColumn(method, column, amount, total);
    if (placed > 0 && !order.contains(method))
        order.append(method);
    return placed;
}

void PaymentArrayCalculator::_distributePaymentAcrossColumns(const QString &method, double amount)
{
    double left = amount;
    if (mainSalesTotal > 0)
        left -= place(method, mainSales, m_mainSalesOrder, left, mainSalesTotal);
    if (auxSalesTotal > 0 && left > 0)
        left -= place(method, auxSales, m_auxSalesOrder, left, auxSalesTotal);
    if (mainReturnTotal < 0 && left > 0)
        left -= place(method, mainReturn, m_mainReturnOrder, left, std::fabs(mainReturnTotal));
    if (auxReturnTotal < 0 && left > 0)
        place(method, auxReturn, m_auxReturnOrder, left, std::fabs(auxReturnTotal));
}

QMap<QString, QJsonArray> PaymentArrayCalculator::_buildPaymentArrays() const
{
    const auto build = [](const Column &column, const QStringList &order, bool isReturn) {
        QJsonArray list;
        for (const QString &method : order) {
            const double v = column.value(method);
            if (std::fabs(v) <= 0.01)
                continue;
            const qint64 rounded = Rounding::roundHalfAwayFromZero(v);
            list.append(entry(method, isReturn ? -std::llabs(rounded) : rounded));
        }
        return list;
    };
    return {{QStringLiteral("mainSales"), build(mainSales, m_mainSalesOrder, false)},
            {QStringLiteral("auxSales"), build(auxSales, m_auxSalesOrder, false)},
            {QStringLiteral("mainReturn"), build(mainReturn, m_mainReturnOrder, true)},
            {QStringLiteral("auxReturn"), build(auxReturn, m_auxReturnOrder, true)}};
}
