#pragma once

#include "core/calculations/money.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

class SalesTabModel;
struct SalesGridData;
struct SalesMultipleBatchGridData;

// One of the four bills of a submission: its entries, its payments and the
// figures its order carries.
struct PlannedBill {
    QJsonArray entries;
    QJsonArray payments;
    Money amount; // a return's is negative
    Money goodsValue;
    Money discount;
    Money gst;
    bool isEmpty() const { return entries.isEmpty(); }
};

// What the submission of a bill tab sends, worked out from the tab alone,
// without I/O: the split of the batch rows into main and auxiliary sale and
// return, the payments of each bill, the customer block and the balance it
// carries. The orders are built from it once the invoice numbers are known,
// so a tab changed or closed meanwhile changes nothing of what is posted.
struct SubmissionPlan {
    PlannedBill mainSale;
    PlannedBill auxSale;
    PlannedBill mainReturn;
    PlannedBill auxReturn;
    QJsonObject userDetails;
    QString draftID;
    QString userID;
    QString invoiceDate;
    QString patientName;
    Money premiumSavings;
    bool isAuxSale = false;
    // Taken from the customer's advance balance, whole rupees.
    qint64 advances = 0;
    // "Add Balance" of the payments when it is a rupee or more.
    std::optional<qint64> addBalance;

    bool hasSales() const { return !mainSale.isEmpty() || !auxSale.isEmpty(); }
    bool hasReturn() const { return !mainReturn.isEmpty() || !auxReturn.isEmpty(); }
    // The balance goes with the sale when there is one, else with the return.
    std::optional<qint64> saleBalance() const { return hasSales() ? addBalance : std::nullopt; }
    std::optional<qint64> returnBalance() const { return hasSales() ? std::nullopt : addBalance; }

    // The order of the main or auxiliary sale, its time written as
    // orderDateTimeText gives it. The advance goes with the main sale, or
    // with the auxiliary one when there is no main sale.
    QJsonObject saleOrder(bool aux, const QString &invoiceNumber, const QString &dateTime) const;
    QJsonObject returnOrder(bool aux, const QString &returnNumber, const QString &dateTime,
                            const QJsonArray &negativeInventoryToAdjust = QJsonArray()) const;

    static SubmissionPlan fromTab(const SalesTabModel &tab);

    // The entry of a sold and of a returned batch row.
    static QJsonObject saleEntry(const SalesMultipleBatchGridData &batchRow, const SalesGridData &row);
    static QJsonObject returnEntry(const SalesMultipleBatchGridData &batchRow, const SalesGridData &row,
                                   const QString &userID, bool manualReturn, bool aux);
};
