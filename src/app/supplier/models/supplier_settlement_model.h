#pragma once

#include "core/calculations/money.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One outstanding invoice of a settlement. After every operation of the controller,
// amountPaying + amtDue == originalAmtDue.
struct SettlementInvoiceRow {
    // Paid in full by this payment, in part, or not in it (the three states of its tick box).
    enum class Selection { Out, Full, Partial };

    QString date; // "dd-MMM-yy"
    QJsonValue invoiceNo;
    QJsonValue purchaseID;
    Money invAmt;
    Money amtDue;
    Money originalAmtDue;
    Money amountPaying;
    QString paymentStatus;
    Selection isSelected = Selection::Out;
    QJsonValue purchaseType;

    bool chosen() const { return isSelected != Selection::Out; }

    // An invoice entry of an outstanding supplier record ("invoiceDate", "invoiceNo",
    // "purchaseID", "invoiceNetValue", "pendingAmount", "paymentStatus", "purchaseType").
    static SettlementInvoiceRow fromInvoiceEntry(const QJsonObject &entry);
};

// The working state of one settlement; a fresh one at each opening of the dialog.
struct SupplierSettlementModel {
    QString supplierName;
    QString supplierID;
    Money amountPaid;
    std::optional<QString> errorMessage;
    QJsonArray supplierReturns;
    QList<SettlementInvoiceRow> invoiceRows; // oldest invoice first
    QStringList selectedPaymentModes;         // in the order chosen
    QList<QJsonObject> selectedReturns;       // in the order chosen, each once
    bool isReturnInvalid = false;
    bool isAmountEditable = true;
    bool selectAll = false;
};

namespace SettlementModes {
// "Cash", "UPI", "Card", "Net Banking", "Cheque", "Wallet".
const QStringList &regularModes();
bool isRegular(const QString &mode);
// "₹250.00 | 2024-03-05 | Return No: 17".
QString returnEntryText(const QJsonObject &returnEntry);
// A date or date-time in ISO form as "dd-MMM-yy" with English month names; empty when unreadable.
QString shortDate(const QString &isoDate);
} // namespace SettlementModes
