/*
 * Derives the texts, flags and amount of a history row directly from the purchase's JSON, keeping
 * nothing between calls. The clock time and the upload day both come from one parser of the
 * creation moment, so an unreadable moment empties both. Other texts pass through a shared reader
 * that accepts strings as they are and converts other JSON values.
 */
#include "purchase/models/purchase_history_record.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/utils/json_values.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>

namespace {

// "2026-12-02T11:20:00", with or without a zone, with a space for the "T" or
// finer than milliseconds.
QDateTime createdMoment(const QJsonObject &record)
{
    const QJsonValue value = record.value(QLatin1String("createdTime"));
    if (!value.isString())
        return {};
    QString moment = value.toString().trimmed();
    // Index 10 is the place right after yyyy-MM-dd, so a longer text with a space there becomes
    // ISO form; a bare date is left alone.
    if (moment.size() > 10 && moment.at(10) == QLatin1Char(' '))
        moment[10] = QLatin1Char('T');
    // Digits beyond the third decimal are cut, not rounded: "11:20:00.123456" becomes
    // "11:20:00.123". A zone after the digits survives.
    static const QRegularExpression finerThanMs(QStringLiteral("(\\.\\d{3})\\d+"));
    moment.replace(finerThanMs, QStringLiteral("\\1"));
    QDateTime read = QDateTime::fromString(moment, Qt::ISODateWithMs);
    if (!read.isValid())
        read = QDateTime::fromString(moment, Qt::ISODate);
    // A text without a zone is already read as local time and stays as it is; one with a zone is
    // shifted to the machine's.
    return read.isValid() ? read.toLocalTime() : QDateTime();
}

QString textOrEmpty(const QJsonObject &record, const char *key)
{
    const QJsonValue value = record.value(QLatin1String(key));
    return value.isString() ? value.toString() : jsonText(value);
}

} // namespace

Money PurchaseHistoryRecord::amount(const QJsonObject &record)
{
    Money total = Money::fromDouble(jsonNumber(record.value(QLatin1String("invoiceNetValue"))));
    const QJsonValue costs = record.value(QLatin1String("additionalCosts"));
    // A missing or null list is normal and passes silently; any other type is logged. Either way
    // the net value alone is the result.
    if (!costs.isArray()) {
        if (!costs.isUndefined() && !costs.isNull())
            Logger::writeLog(QStringLiteral("Error parsing additional costs: not a list"));
        return total;
    }
    for (const QJsonValue &entry : costs.toArray()) {
        if (!entry.isObject() || !entry.toObject().contains(QLatin1String("amount")))
            continue;
        // With a net value of 100 and amounts of 20, "5.5" and "abc", the total is 125.5, as text
        // that fails to parse adds an empty Money.
        const QJsonValue amount = entry.toObject().value(QLatin1String("amount"));
        if (amount.isDouble())
            total += Money::fromDouble(amount.toDouble());
        else if (amount.isString())
            total += Money::parse(amount.toString().trimmed()).value_or(Money());
    }
    return total;
}

QString PurchaseHistoryRecord::time(const QJsonObject &record)
{
    const QDateTime moment = createdMoment(record);
    // The C locale: "AM" and "PM" whatever the machine's language.
    return moment.isValid() ? QLocale::c().toString(moment, QStringLiteral("HH:mm AP")) : QString();
}

QString PurchaseHistoryRecord::uploadDate(const QJsonObject &record)
{
    // The day is taken after the shift to local time: 20:00 UTC on the 2nd is 01:30 on the 3rd at
    // +05:30.
    const QDateTime moment = createdMoment(record);
    return moment.isValid() ? moment.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString PurchaseHistoryRecord::supplierName(const QJsonObject &record)
{
    // Details that are missing or not an object read as an empty object, which leads to the
    // fallback below. An empty "entityName" is still a string and is returned.
    const QJsonValue details = record.value(QLatin1String("supplierDetails"));
    const QJsonValue name = details.toObject().value(QLatin1String("entityName"));
    if (name.isString())
        return name.toString();
    // A record without the supplier's details still names its supplier.
    return textOrEmpty(record, "supplierName");
}

QString PurchaseHistoryRecord::paymentStatus(const QJsonObject &record)
{
    return textOrEmpty(record, "paymentStatus");
}

QString PurchaseHistoryRecord::invoiceNo(const QJsonObject &record)
{
    return QStringLiteral("Invoice No: ") + textOrEmpty(record, "invoiceNo");
}

QString PurchaseHistoryRecord::createdBy(const QJsonObject &record)
{
    return textOrEmpty(record, "createdBy");
}

QString PurchaseHistoryRecord::otherDateLine(const QJsonObject &record, const QString &filterMode)
{
    // Any filter mode other than kInvoiceDate, an unknown one included, gets the invoice date. The
    // label stays even when the date behind it is empty.
    if (filterMode == kInvoiceDate)
        return QStringLiteral("Upload Date: ") + uploadDate(record);
    return QStringLiteral("Invoice Date: ") + textOrEmpty(record, "invoiceDate");
}

QString PurchaseHistoryRecord::itemsLine(const QJsonObject &record)
{
    return QString::number(record.value(QLatin1String("itemizedItems")).toArray().size()) + QStringLiteral(" items");
}

bool PurchaseHistoryRecord::hasInventoryIDs(const QJsonObject &record)
{
    // Only the first line is looked at and stands for the rest. The key's presence is enough,
    // whatever its value.
    const QJsonArray items = record.value(QLatin1String("itemizedItems")).toArray();
    return !items.isEmpty() && items.first().toObject().contains(QLatin1String("inventoryID"));
}

bool PurchaseHistoryRecord::isClicked(const QJsonObject &record)
{
    // Only a JSON true counts; the text "true" or the number 1 gives false.
    return record.value(QLatin1String("isClicked")).toBool(false);
}
