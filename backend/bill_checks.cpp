#include "bill_checks.h"
#include "server.h"

#include "core/calculations/pack_size.h"

#include <cmath>

namespace BillChecks {

qint64 wholeNumber(const QJsonObject &object, const QString &key, const QString &where, bool required)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() && !required)
        return 0;
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || !std::isfinite(number) || number != std::floor(number) || std::fabs(number) > kMaxUnits)
        throw BadRequest(QStringLiteral("The field \"%1\" of %2 must be a whole number.").arg(key, where));
    return qint64(number);
}

QString textField(const QJsonObject &object, const QString &key, const QString &where, bool allowEmpty)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        if (!allowEmpty)
            throw BadRequest(QStringLiteral("The field \"%1\" of %2 is required.").arg(key, where));
        return {};
    }
    if (!value.isString())
        throw BadRequest(QStringLiteral("The field \"%1\" of %2 must be text.").arg(key, where));
    const QString text = value.toString().trimmed();
    if (!allowEmpty && text.isEmpty())
        throw BadRequest(QStringLiteral("The field \"%1\" of %2 is required.").arg(key, where));
    return text;
}

QString rupeesText(double paise)
{
    return QString::number(paise / 100.0, 'f', 2);
}

std::optional<double> moneyField(const QJsonObject &object, const QString &key, const QString &where,
                                 bool mayBeNegative)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const double rupees = value.toDouble(std::nan(""));
    if (!value.isDouble() || !std::isfinite(rupees) || std::fabs(rupees) > kMaxRupees)
        throw BadRequest(QStringLiteral("The field \"%1\" of %2 must be an amount in rupees.").arg(key, where));
    if (rupees < 0 && !mayBeNegative)
        throw BadRequest(QStringLiteral("The field \"%1\" of %2 must not be negative.").arg(key, where));
    return rupees * 100.0;
}

// The line's prices checked, and its amount against its quantity at its rate as the counter
// works it out: packs at the rate, loose units at the pack's price over its units. The loose
// price is rounded per unit and may come from the MRP and discount instead of the rate.
// Returns the line's amount in paise; nothing when the line carries no amount.
std::optional<double> checkedLineAmount(const QJsonObject &line, qint64 packs, qint64 loose, const QString &where,
                                        qsizetype index)
{
    const QString at = QStringLiteral("line %1 of %2").arg(index + 1).arg(where);
    const std::optional<double> amount = moneyField(line, QStringLiteral("totalAmount"), at);
    const std::optional<double> rate = moneyField(line, QStringLiteral("unitPrice"), at);
    const std::optional<double> mrp = moneyField(line, QStringLiteral("mrp"), at);
    const QJsonValue discountValue = line.value(QLatin1String("discount"));
    if (!discountValue.isUndefined() && !discountValue.isNull()
        && (!discountValue.isDouble() || !std::isfinite(discountValue.toDouble())
            || std::fabs(discountValue.toDouble()) > 100.0))
        throw BadRequest(QStringLiteral("The field \"discount\" of %1 must be a percentage.").arg(at));
    if (!amount || !rate)
        return amount;
    const double units = PackSize::reading(line.value(QLatin1String("pack")).toString()).value;
    const double packsAmount = double(packs) * *rate;
    const double looseByRate = double(loose) * *rate / units;
    const double tolerance = kBillTolerance + double(loose) + looseByRate / 1000.0;
    bool fits = std::fabs(*amount - packsAmount - looseByRate) <= tolerance;
    if (!fits && mrp && discountValue.isDouble()) {
        const double looseByMrp = double(loose) * *mrp * (100.0 - discountValue.toDouble()) / 100.0 / units;
        fits = std::fabs(*amount - packsAmount - looseByMrp) <= kBillTolerance + double(loose) + looseByMrp / 1000.0;
    }
    if (!fits)
        throw BadRequest(QStringLiteral("The amount of %1 (%2) is not its quantity at its rate (%3).")
                             .arg(at, rupeesText(*amount), rupeesText(packsAmount + looseByRate)));
    return amount;
}

SaleLine checkedSaleLine(const QJsonObject &line, const QString &where, qsizetype index)
{
    textField(line, QStringLiteral("skuID"), where, false);
    textField(line, QStringLiteral("batchNo"), where);
    SaleLine out;
    out.packs = wholeNumber(line, QStringLiteral("quantity"), where);
    out.loose = wholeNumber(line, QStringLiteral("tablets"), where, false);
    if (out.packs < 0 || out.loose < 0)
        throw BadRequest(QStringLiteral("The quantities of %1 must not be negative.").arg(where));
    textField(line, QStringLiteral("pack"), where);
    out.amount = checkedLineAmount(line, out.packs, out.loose, where, index);
    return out;
}

// The bill's payments: whole rupees; a sale's are not negative but for an advance (the Advances
// mode pays old dues with a negative amount), a return's refunds are not positive.
Payments checkedPayments(const QJsonObject &order, bool isReturn, const QString &where)
{
    Payments result;
    const QJsonValue payments = order.value(QLatin1String("paymentArray"));
    if (payments.isUndefined() || payments.isNull())
        return result;
    if (!payments.isArray())
        throw BadRequest(QStringLiteral("The field \"paymentArray\" of %1 must be a list.").arg(where));
    for (const QJsonValue &value : payments.toArray()) {
        if (!value.isObject())
            throw BadRequest(QStringLiteral("Every payment of %1 must be an object.").arg(where));
        const QJsonObject payment = value.toObject();
        const QString method = textField(payment, QStringLiteral("paymentMethod"), where, false);
        const qint64 amount = wholeNumber(payment, QStringLiteral("paymentAmount"), where);
        if (isReturn ? amount > 0 : (amount < 0 && method != QLatin1String("Advances")))
            throw BadRequest(QStringLiteral("The %1 payment of %2 must not be %3.")
                                 .arg(method, where, isReturn ? QStringLiteral("positive") : QStringLiteral("negative")));
        result.paid += double(amount) * 100.0;
        if (method == QLatin1String("Advances"))
            result.advances += amount;
        if (method == kAddBalanceMethod)
            result.addedBalance += double(amount) * 100.0;
    }
    return result;
}

// The bill's amount, GST and payments against its lines. Returns the bill's amount in paise
// (nothing when the order carries none) and its payments.
std::pair<std::optional<double>, Payments> checkedBill(const QJsonObject &order, const LinesTotal &lines,
                                                       bool isReturn, const QString &where)
{
    // A return's amount is sent as a refund, of either sign.
    const std::optional<double> bill = moneyField(order, QStringLiteral("billAmount"), where, isReturn);
    if (bill && lines.complete && std::fabs(std::fabs(*bill) - lines.paise) > kBillTolerance)
        throw BadRequest(QStringLiteral("The bill amount of %1 (%2) is not the sum of its lines (%3).")
                             .arg(where, rupeesText(std::fabs(*bill)), rupeesText(lines.paise)));
    if (const std::optional<double> gst = moneyField(order, QStringLiteral("gstAmount"), where))
        if (lines.complete && *gst > lines.paise + kBillTolerance)
            throw BadRequest(QStringLiteral("The GST of %1 (%2) is more than its lines (%3).")
                                 .arg(where, rupeesText(*gst), rupeesText(lines.paise)));
    const Payments payments = checkedPayments(order, isReturn, where);
    const double billPaise = bill ? std::fabs(*bill) : (lines.complete ? lines.paise : -1.0);
    // A sale's dues paid (a negative advance) are paid beside it, within the same payments.
    const double paid = isReturn ? -payments.paid : payments.paid;
    if (billPaise >= 0 && paid > billPaise + kBillTolerance)
        throw BadRequest(QStringLiteral("The payments of %1 (%2) are more than its amount (%3).")
                             .arg(where, rupeesText(paid), rupeesText(billPaise)));
    return {bill ? std::optional<double>(std::fabs(*bill)) : std::nullopt, payments};
}

qint64 balanceOf(const StoredDocument &customer)
{
    const QJsonValue stored = customer.doc.value(QLatin1String("userBalance"));
    return stored.isString() ? stored.toString().toLongLong() : qint64(stored.toDouble());
}

// An advance takes no more than the customer holds; a negative one pays no more than they owe.
void checkAdvances(const StoredDocument &customer, qint64 advances)
{
    const qint64 balance = balanceOf(customer);
    if (advances > 0 && advances > balance)
        throw BadRequest(QStringLiteral("The advance paid (%1) is more than the customer's balance (%2).")
                             .arg(advances)
                             .arg(balance));
    if (advances < 0 && advances < balance)
        throw BadRequest(QStringLiteral("The dues paid (%1) are more than the customer owes (%2).")
                             .arg(-advances)
                             .arg(balance < 0 ? -balance : 0));
}

void addToBalance(Database &db, StoredDocument customer, qint64 amount)
{
    if (amount == 0)
        return;
    customer.doc.insert(QStringLiteral("userBalance"), balanceOf(customer) + amount);
    db.put(Kind::Customers, customer);
}

// What the request adds to the customer's balance. What was paid beyond a bill is not on the bill,
// so the figure is bounded per bill.
std::optional<qint64> addBalanceOf(ApiRequest &request, const QJsonObject &body)
{
    if (!body.contains(QLatin1String("addBalance")))
        return std::nullopt;
    const qint64 amount = wholeNumber(body, QStringLiteral("addBalance"), QStringLiteral("the request"));
    if (amount < 0)
        throw BadRequest(QStringLiteral("The field \"addBalance\" must not be negative."));
    const qint64 cap = request.limits().settings().addBalancePerBill;
    if (amount > cap)
        throw BadRequest(QStringLiteral("The balance added (%1) is more than one bill may add (%2).").arg(amount).arg(cap));
    return amount;
}

// Credits a bill's added balance to the customer and records it with the bill.
void creditAddedBalance(Database &db, const QString &storeID, const QString &userID, const QString &billID,
                        qint64 amount)
{
    const auto customer = db.getInStore(Kind::Customers, userID, storeID);
    if (!customer)
        throw NotFound(QStringLiteral("Customer not found"));
    addToBalance(db, *customer, amount);
    db.exec(QStringLiteral("INSERT INTO added_balances (store_id, user_id, bill_id, amount, state, created_at) "
                           "VALUES (?, ?, ?, ?, 'credited', ?)"),
            {storeID, userID, billID, amount, nowIsoUtc()});
}

qint64 addedByBill(Database &db, const QString &storeID, const QString &billID)
{
    const QList<QVariantMap> rows = db.select(
        QStringLiteral("SELECT coalesce(sum(amount), 0) AS added FROM added_balances WHERE store_id = ? AND bill_id = ?"),
        {storeID, billID});
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("added")).toLongLong();
}

} // namespace BillChecks
