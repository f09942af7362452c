#pragma once

#include "core/calculations/money.h"
#include "core/change_notifier.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The values the supplier screens share: the supplier being viewed or settled, the
// transaction date range and rows, the payment mode entries, the supplier's returns and
// the settlement's amount, date and method. One object for the signed-in session (a root
// state), read through session().
class SupplierModel : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
    static SupplierModel &session();

    QString supplierID;
    QString supplierName;
    // The supplier record of the last successful lookup.
    QJsonObject supplierdata;
    QString contactNo;
    QString email;
    QString creditPeriod;
    QString unitNo;
    QString street;
    QString locality;
    QString area;
    QString city;
    QString pin;
    QString state;
    // The non-empty address parts, in the order above, joined by ", ".
    QString completeAddress() const;
    // Base64 text of the supplier's picture, or empty.
    QString profileImage;
    // The balance shown, with two decimals.
    QString totalOutstandingValue;
    // The transaction date range, "yyyy-MM-dd".
    QString fromDate;
    QString toDate;
    QStringList selectedPaymentStatuses;
    QStringList selectedTransactionTypes;
    // The transactions as shown, after filtering and sorting.
    QJsonArray transactionextractedData;
    // The supplier's returns (entries of its outstanding record) and the payment mode texts:
    // the regular modes followed by the return entries.
    QJsonArray returnList;
    QStringList paymentModes;
    // The settlement's date ("dd-MMM-yy"), its sent method, and the amount-paid input's text.
    QString paymentDate;
    std::optional<QString> paymentMethod;
    QString amountPaidController;

    // --- view: the outstanding list's search ---
    // The outstanding records whose names hold the search text, as last worked out.
    QList<QJsonObject> topOutStandingWithFilterListData;
    // settle: the total owed to all suppliers, shown under the outstanding list.
    Money totalOutstandingOfSuppliers;
};
