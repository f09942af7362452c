/*
 * Turns the JSON of an outstanding supplier record into the typed rows and texts a settlement
 * works with. Amounts pass through one lenient conversion to Money, dates through shortDate, and
 * identifiers stay JSON values. The functions here keep no state besides the fixed list of payment
 * modes, so they can be called in any order.
 */
#include "supplier/models/supplier_settlement_model.h"

#include "core/calculations/number_text.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace {

// A missing or unreadable amount counts as zero, so one bad entry does not stop a row from being
// built.
Money moneyOf(const QJsonValue &value)
{
    return Money::fromDouble(NumberText::toDouble(value).value_or(0.0));
}

// Missing and null both become an empty text, while numbers and texts keep their JSON kind.
QJsonValue orEmpty(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull() ? QJsonValue(QString()) : value;
}

} // namespace

SettlementInvoiceRow SettlementInvoiceRow::fromInvoiceEntry(const QJsonObject &entry)
{
    SettlementInvoiceRow row;
    row.date = SettlementModes::shortDate(entry.value(QLatin1String("invoiceDate")).toString());
    row.invoiceNo = orEmpty(entry.value(QLatin1String("invoiceNo")));
    row.purchaseID = orEmpty(entry.value(QLatin1String("purchaseID")));
    row.invAmt = moneyOf(entry.value(QLatin1String("invoiceNetValue")));
    row.amtDue = moneyOf(entry.value(QLatin1String("pendingAmount")));
    // Taken before anything is paid, this is the fixed total that amountPaying and amtDue must
    // keep adding up to.
    row.originalAmtDue = row.amtDue;
    row.paymentStatus = entry.value(QLatin1String("paymentStatus")).toString();
    const QJsonValue type = entry.value(QLatin1String("purchaseType"));
    // An entry without a purchase type counts as "main"; an empty text is kept as it is.
    row.purchaseType = type.isUndefined() || type.isNull() ? QJsonValue(QStringLiteral("main")) : type;
    return row;
}

namespace SettlementModes {

const QStringList &regularModes()
{
    static const QStringList modes{QStringLiteral("Cash"),        QStringLiteral("UPI"),
                                   QStringLiteral("Card"),        QStringLiteral("Net Banking"),
                                   QStringLiteral("Cheque"),      QStringLiteral("Wallet")};
    return modes;
}

bool isRegular(const QString &mode)
{
    return regularModes().contains(mode);
}

QString returnEntryText(const QJsonObject &returnEntry)
{
    return QStringLiteral("₹") + moneyOf(returnEntry.value(QLatin1String("totalReturnValue"))).toText(2)
           + QStringLiteral(" | ") + NumberText::textOf(returnEntry.value(QLatin1String("returnDate")))
           + QStringLiteral(" | Return No: ") + NumberText::textOf(returnEntry.value(QLatin1String("returnNo")));
}

QString shortDate(const QString &isoDate)
{
    QDate date = QDate::fromString(isoDate, Qt::ISODate);
    if (!date.isValid())
        date = QDateTime::fromString(isoDate, Qt::ISODateWithMs).date();
    if (!date.isValid())
        date = QDateTime::fromString(isoDate, Qt::ISODate).date();
    // The C locale keeps the month name independent of the user's settings: 2024-03-05 gives
    // 05-Mar-24.
    return date.isValid() ? QLocale::c().toString(date, QStringLiteral("dd-MMM-yy")) : QString();
}

} // namespace SettlementModes
