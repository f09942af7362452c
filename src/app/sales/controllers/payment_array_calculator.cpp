/*
 * Books payment amounts, method by method, into four columns of limited size and turns these into
 * JSON entry lists. calculate() first adjusts its own totals and amounts: totals are rounded, an
 * added balance is taken off a payment and a negative advance enlarges a sale total. Then each
 * positive amount runs through main sale, auxiliary sale, main return and auxiliary return,
 * filling the room left in one before moving on. The steps share member state, so their order
 * matters.
 */
#include "sales/controllers/payment_array_calculator.h"

#include "core/logging/logger.h"
#include "core/models/payment_modes.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

PaymentArrayCalculator::PaymentArrayCalculator(QMap<QString, qint64> paymentModeAmounts, Money mainSalesTotal,
                                               Money auxSalesTotal, Money mainReturnTotal, Money auxReturnTotal)
    : paymentModeAmounts(std::move(paymentModeAmounts)), mainSalesTotal(mainSalesTotal), auxSalesTotal(auxSalesTotal),
      mainReturnTotal(mainReturnTotal), auxReturnTotal(auxReturnTotal)
{
}

// Only positive bookings use up room. A negative advance is left out because its size was already
// added to the total by _handleNegativeAdvance(). The total counts by its size, so a negative
// return total works as well.
Money PaymentArrayCalculator::_allocateToColumn(const QString &method, Column &column, Money amount,
                                                Money columnTotal)
{
    Money booked;
    for (auto it = column.cbegin(); it != column.cend(); ++it)
        if (it.value() > Money())
            booked += it.value();
    const Money room = columnTotal.abs() - booked;
    if (room <= Money())
        return Money();
    const Money take = std::min(amount, room);
    if (take <= Money())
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

// Totals are rounded before any sign test, so one that rounds to zero is treated as no bill. A
// second call would take an added balance off again and enlarge the total again, since both steps
// change the members.
QMap<QString, QJsonArray> PaymentArrayCalculator::calculate()
{
    Logger::writeLog(QStringLiteral("totalSales: ") + mainSalesTotal.toShortText(), true);
    Logger::writeLog(QStringLiteral("totalSaleAux: ") + auxSalesTotal.toShortText(), true);
    Logger::writeLog(QStringLiteral("totalReturn: ") + mainReturnTotal.toShortText(), true);
    Logger::writeLog(QStringLiteral("totalReturnAux: ") + auxReturnTotal.toShortText(), true);
    Logger::writeLog(QStringLiteral("paymentModeAmounts: ") + mapText(paymentModeAmounts), true);
    _normalizeTotals();
    if (mainSalesTotal > Money())
        _handleAddBalanceRemoval();
    _handleNegativeAdvance();
    // The order of SalesPaymentTypes decides which method fills the columns first; later ones get
    // the room left over.
    for (const QString &method : PaymentModes::SalesPaymentTypes) {
        const qint64 amount = paymentModeAmounts.value(method, 0);
        if (amount > 0)
            _distributePaymentAcrossColumns(method, Money::fromRupees(amount));
    }
    return _buildPaymentArrays();
}

// Rounds only totals with the sign their column expects, above zero for sales and below zero for
// returns. Payment amounts are whole rupees, so with an unrounded total of 499.60 a payment of 500
// would leave 0.40 to spill into the next column.
void PaymentArrayCalculator::_normalizeTotals()
{
    const Money zero;
    if (mainSalesTotal > zero)
        mainSalesTotal = mainSalesTotal.roundedToRupee();
    if (auxSalesTotal > zero)
        auxSalesTotal = auxSalesTotal.roundedToRupee();
    if (mainReturnTotal < zero)
        mainReturnTotal = mainReturnTotal.roundedToRupee();
    if (auxReturnTotal < zero)
        auxReturnTotal = auxReturnTotal.roundedToRupee();
}

// An added balance is money paid beyond the bill, so it has to leave the amounts before they are
// split, or it would spill into the other columns. It comes off the largest payment: UPI 300, Cash
// 700 and Add Balance 200 leave Cash at 500.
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
        // The strict comparison keeps the earlier name on a tie, so UPI 400 and Cash 400 pick UPI.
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

// A negative advance raises what the other methods must pay. With a sale of 500 and Advances of
// -100, the total becomes 600 and the column starts at -100, so Cash 600 fits and the entries
// still add up to 500. It must run before the distribution, which reads the raised total.
void PaymentArrayCalculator::_handleNegativeAdvance()
{
    const QString advances = QStringLiteral("Advances");
    const qint64 a = paymentModeAmounts.value(advances, 0);
    if (a >= 0)
        return;
    const Money size = Money::fromRupees(-a);
    if (mainSalesTotal > Money()) {
        mainSalesTotal += size;
        mainSales[advances] = Money::fromRupees(a);
        if (!m_mainSalesOrder.contains(advances))
            m_mainSalesOrder.append(advances);
        Logger::writeLog(QStringLiteral("Negative ADVANCE: Added %1 to totalSales. New total: %2")
                             .arg(-a)
                             .arg(mainSalesTotal.toShortText()));
    } else if (auxSalesTotal > Money()) {
        auxSalesTotal += size;
        auxSales[advances] = Money::fromRupees(a);
        if (!m_auxSalesOrder.contains(advances))
            m_auxSalesOrder.append(advances);
        Logger::writeLog(QStringLiteral("Negative ADVANCE: Added %1 to totalSaleAux. New total: %2")
                             .arg(-a)
                             .arg(auxSalesTotal.toShortText()));
    }
}

// QMap walks its keys in sorted order, so the order of booking has to be kept in a list beside the
// column.
Money PaymentArrayCalculator::place(const QString &method, Column &column, QStringList &order, Money amount,
                                    Money total)
{
    const Money placed = _allocateToColumn(method, column, amount, total);
    if (placed > Money() && !order.contains(method))
        order.append(method);
    return placed;
}

// Main sale 300, auxiliary sale 200 and main return -100 split Cash 600 into 300, 200 and 100.
// Whatever is left after the last column is not booked.
void PaymentArrayCalculator::_distributePaymentAcrossColumns(const QString &method, Money amount)
{
    const Money zero;
    Money left = amount;
    if (mainSalesTotal > zero)
        left -= place(method, mainSales, m_mainSalesOrder, left, mainSalesTotal);
    if (auxSalesTotal > zero && left > zero)
        left -= place(method, auxSales, m_auxSalesOrder, left, auxSalesTotal);
    if (mainReturnTotal < zero && left > zero)
        left -= place(method, mainReturn, m_mainReturnOrder, left, mainReturnTotal.abs());
    if (auxReturnTotal < zero && left > zero)
        place(method, auxReturn, m_auxReturnOrder, left, auxReturnTotal.abs());
}

QMap<QString, QJsonArray> PaymentArrayCalculator::_buildPaymentArrays() const
{
    const auto build = [](const Column &column, const QStringList &order, bool isReturn) {
        QJsonArray list;
        for (const QString &method : order) {
            const Money v = column.value(method);
            if (v.abs() <= Money::fromPaise(1))
                continue;
            const qint64 rounded = v.roundedRupees();
            // Return columns were filled with positive sizes, so the minus sign is put on here:
            // 100 becomes -100. Sale amounts keep their sign, which lets a negative advance
            // through.
            list.append(entry(method, isReturn ? -std::llabs(rounded) : rounded));
        }
        return list;
    };
    return {{QStringLiteral("mainSales"), build(mainSales, m_mainSalesOrder, false)},
            {QStringLiteral("auxSales"), build(auxSales, m_auxSalesOrder, false)},
            {QStringLiteral("mainReturn"), build(mainReturn, m_mainReturnOrder, true)},
            {QStringLiteral("auxReturn"), build(auxReturn, m_auxReturnOrder, true)}};
}
