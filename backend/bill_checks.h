#pragma once

// What a bill passes before it is stored, new or edited: its fields' kinds, its lines' amounts
// at their quantity and rate, its amount, GST and payments against its lines, and advances
// within the customer's balance. Each check throws BadRequest with a clear text.

#include "database.h"

class ApiRequest;

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <utility>

namespace BillChecks {

inline constexpr qint64 kMaxUnits = 100000000;
// Amounts come as rupees in JSON numbers; no pharmacy bill comes near this.
inline constexpr double kMaxRupees = 1e9;
// Rounding a bill leaves it within a rupee (in paise) of its lines.
inline constexpr double kBillTolerance = 100.0;
inline const QString kAddBalanceMethod = QStringLiteral("Add Balance");

// A whole number within kMaxUnits of either sign; 0 when absent and not required.
qint64 wholeNumber(const QJsonObject &object, const QString &key, const QString &where, bool required = true);
// Text, trimmed; absent or null is empty.
QString textField(const QJsonObject &object, const QString &key, const QString &where, bool allowEmpty = true);
QString rupeesText(double paise);
// A money figure in paise; nothing when the object does not carry it.
std::optional<double> moneyField(const QJsonObject &object, const QString &key, const QString &where,
                                 bool mayBeNegative = false);

// The line's prices checked, and its amount against its quantity at its rate. Returns the line's
// amount in paise; nothing when the line carries no amount.
std::optional<double> checkedLineAmount(const QJsonObject &line, qint64 packs, qint64 loose, const QString &where,
                                        qsizetype index);

// A sold line's fields: its SKU, batch number and pack as text, its counts whole and not
// negative, its amount at its quantity and rate.
struct SaleLine {
    qint64 packs = 0;
    qint64 loose = 0;
    std::optional<double> amount; // paise
};
SaleLine checkedSaleLine(const QJsonObject &line, const QString &where, qsizetype index);

// The sum of a bill's lines in paise, when every line carries its amount.
struct LinesTotal {
    double paise = 0.0;
    bool complete = true;
    void add(const std::optional<double> &amount)
    {
        if (amount)
            paise += *amount;
        else
            complete = false;
    }
};

struct Payments {
    double paid = 0.0;         // paise, every method
    qint64 advances = 0;       // rupees taken from (or, negative, paid into) the customer's balance
    double addedBalance = 0.0; // paise of "Add Balance" entries: money that went to the balance, not to the bill
};

// The bill's payments: whole rupees; a sale's are not negative but for an advance (the Advances
// mode pays old dues with a negative amount), a return's refunds are not positive.
Payments checkedPayments(const QJsonObject &order, bool isReturn, const QString &where);

// The bill's amount, GST and payments against its lines. Returns the bill's amount in paise
// (nothing when the order carries none) and its payments.
std::pair<std::optional<double>, Payments> checkedBill(const QJsonObject &order, const LinesTotal &lines,
                                                       bool isReturn, const QString &where);

qint64 balanceOf(const StoredDocument &customer);
// An advance takes no more than the customer holds; a negative one pays no more than they owe.
void checkAdvances(const StoredDocument &customer, qint64 advances);
void addToBalance(Database &db, StoredDocument customer, qint64 amount);

// The request's "addBalance": what the bill adds to the customer's balance, whole rupees, at most
// the stand-in's bound per bill; nothing when absent.
std::optional<qint64> addBalanceOf(ApiRequest &request, const QJsonObject &body);
// Credits a bill's added balance to the customer and records it with the bill.
void creditAddedBalance(Database &db, const QString &storeID, const QString &userID, const QString &billID,
                        qint64 amount);
// Rupees recorded as added by the bill, credited or held.
qint64 addedByBill(Database &db, const QString &storeID, const QString &billID);

} // namespace BillChecks
