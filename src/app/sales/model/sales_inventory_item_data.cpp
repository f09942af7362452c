/*
 * Turns server stock records into batches a sale can use, and turns expiry texts back into points
 * in time. A record comes in through read, which rejects an unusable expiry date or batch number
 * and then hands over to fromJson, which fills gaps with defaults. The expiry is kept as two
 * texts, and toBatch parses the "dd/MM/yyyy" one again through parseExpiryDate when the allocation
 * needs a date. That parser tries the cheapest shape first and ends in a far-future date, so it
 * returns a usable date for unreadable text too. The day-only shapes share one per-thread cache of
 * local midnights.
 */
#include "sales/model/sales_inventory_item_data.h"

#include "core/calculations/common_batching_logic.h"
#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"

#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <cstdlib>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

// Local midnight of a day. Making a local date-time asks the system for the
// zone's offset, which is slow where the zone is read from disk each time;
// batches of a SKU share few distinct expiry days, so each is made once.
QDateTime localMidnight(const QDate &day)
{
    // One cache per thread, so no lock is needed around the hash.
    thread_local QHash<qint64, QDateTime> cache;
    const qint64 key = day.toJulianDay();
    if (const auto it = cache.constFind(key); it != cache.cend())
        return it.value();
    // Bounds the memory by emptying the whole cache at 4096 days. Results are handed out by value,
    // so dates returned earlier stay valid.
    if (cache.size() >= 4096)
        cache.clear();
    return cache.insert(key, QDateTime(day, QTime(0, 0))).value();
}

QDateTime farFuture()
{
    return localMidnight(QDate(2100, 1, 1));
}

// Dates as the server and the sales records write them, read like an ISO 8601
// date or date-time ("2026-03-25", "20260325", "2026-03-25T10:00:00Z").
std::optional<QDateTime> parseIsoDate(const QString &text)
{
    // The year takes four to six digits and gives some back when the rest does not fit: "20260325"
    // first tries 202603 as the year, then settles on 2026, 03, 25. Groups 4 to 7 hold the time, 8
    // the whole zone, 9 to 11 its sign, hours and minutes.
    static const QRegularExpression iso(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const auto m = iso.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks digits only, so "2026-02-30" gets this far and is refused here.
    if (!date.isValid())
        return std::nullopt;
    // Brings the fraction to milliseconds: "5" becomes "500" and "123456" is cut to "123".
    QString fraction = m.captured(7).left(3);
    while (!fraction.isEmpty() && fraction.size() < 3)
        fraction += QLatin1Char('0');
    // Groups that did not match convert to 0, so a date without a time reads as midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), fraction.toInt());
    if (!time.isValid())
        return std::nullopt;
    // Without a zone the text is local time; midnight, the usual case for an expiry, comes from
    // the cache.
    if (m.captured(8).isEmpty())
        return time == QTime(0, 0) ? localMidnight(date) : QDateTime(date, time);
    int offset = 0;
    if (!m.captured(9).isEmpty()) {
        // Offset in seconds: "+05:30" gives 5 * 3600 + 30 * 60 = 19800. A "Z" has no sign group
        // and keeps 0.
        offset = (m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    // The local day can differ from the written one: 22:00 UTC on the 25th is 03:30 on the 26th at
    // +05:30.
    return QDateTime(date, time, QTimeZone(offset)).toLocalTime();
}

// The shape the sales records write, "dd/MM/yyyy", read without making
// texts: the rows convert all their batches whenever they change.
std::optional<QDate> dayMonthYear(const QString &text)
{
    // The length is tested first, which keeps the fixed positions read below within the text.
    if (text.size() != 10 || text[2] != QLatin1Char('/') || text[5] != QLatin1Char('/'))
        return std::nullopt;
    // Gives -1 at the first character outside 0 to 9, so signs and spaces are refused as well.
    auto digits = [&text](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const int day = digits(0, 2);
    const int month = digits(3, 2);
    const int year = digits(6, 4);
    if (day < 0 || month < 0 || year < 0)
        return std::nullopt;
    // May hold a day that does not exist, such as 31/02/2026; the caller has to test isValid.
    return QDate(year, month, day);
}

// The day of a "yyyy-MM-dd" text; nothing for any other text or a day that does not exist.
std::optional<QDate> dayOfPlainIsoDate(const QString &text)
{
    if (text.size() != 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return std::nullopt;
    int parts[3] = {0, 0, 0};
    // Year, month and day start at 0, 5 and 8, stepping over the hyphens at 4 and 7.
    const qsizetype starts[3] = {0, 5, 8};
    const qsizetype lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (qsizetype i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            parts[p] = parts[p] * 10 + (c - u'0');
        }
    }
    const QDate day(parts[0], parts[1], parts[2]);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

// A count that cannot be read becomes 0, so it offers no stock instead of failing the record.
qint64 wholeOf(const QJsonValue &value)
{
    return NumberText::toWhole(value).value_or(0);
}

double numberOf(const QJsonValue &value)
{
    return NumberText::toDouble(value).value_or(0.0);
}

} // namespace

SalesInventoryItemData SalesInventoryItemData::fromJson(const QJsonObject &record)
{
    SalesInventoryItemData item;
    item.inventoryID = NumberText::textOf(record.value(QStringLiteral("inventoryID")));
    item.batchNo = NumberText::textOf(record.value(QStringLiteral("batchID")));
    const QString expDate = NumberText::textOf(record.value(QStringLiteral("expDate")));
    // The server's plain "yyyy-MM-dd" goes straight to the writer the formatter
    // ends in: a SKU's reply holds hundreds of batches, and detecting the shape
    // of each date costs more than the rest of the reading.
    const std::optional<QDate> plainDay = expDate.size() == 10 ? dayOfPlainIsoDate(expDate) : std::nullopt;
    // Gives nothing when there is no plain day or when the writer returns nothing; both cases fall
    // back to the formatter below. "2026-03-25" ends as "Mar-26" and "25/03/2026".
    const auto written = [&plainDay](const QString &pattern) {
        return plainDay ? UniversalDateFormatter::write(*plainDay, pattern) : std::nullopt;
    };
    if (const auto expiry = written(QStringLiteral("MMM-yy")))
        item.expiry = *expiry;
    else
        item.expiry = UniversalDateFormatter::format(expDate, QStringLiteral("MMM-yy"));
    if (const auto original = written(QStringLiteral("dd/MM/yyyy")))
        item.originalExpiryDate = *original;
    else
        item.originalExpiryDate = UniversalDateFormatter::format(expDate, QStringLiteral("dd/MM/yyyy"));
    item.sellableBulk = wholeOf(record.value(QStringLiteral("sellableInventory")));
    // A missing "looseInventoryDetails" reads as an empty object, which leaves the loose count at
    // 0.
    item.sellableLoose = wholeOf(
        record.value(QStringLiteral("looseInventoryDetails")).toObject().value(QStringLiteral("sellableInventory")));
    item.mrp = numberOf(record.value(QStringLiteral("mrp")));
    item.effectivePurchaseRate = numberOf(record.value(QStringLiteral("effectivePurchaseRateIncFreeQty")));
    item.isAuxSale = record.value(QStringLiteral("test")).toString() == QStringLiteral("aux");
    // Has to follow the sellable counts above, since it copies them.
    item.availableBulk = item.sellableBulk;
    item.availableLoose = item.sellableLoose;

    const QJsonObject prices = record.value(QStringLiteral("priceDetails")).toObject();
    // True also when the key is missing or is not an object. Once the object has entries, a single
    // missing price becomes 0, not the MRP.
    if (prices.isEmpty()) {
        item.regularBulkPrice = item.regularLoosePrice = item.premiumBulkPrice = item.premiumLoosePrice = item.mrp;
    } else {
        item.regularBulkPrice = numberOf(prices.value(QStringLiteral("regularBulk")));
        item.regularLoosePrice = numberOf(prices.value(QStringLiteral("regularLoose")));
        item.premiumBulkPrice = numberOf(prices.value(QStringLiteral("premiumBulk")));
        item.premiumLoosePrice = numberOf(prices.value(QStringLiteral("premiumLoose")));
    }
    const QJsonObject discounts = record.value(QStringLiteral("discountDetails")).toObject();
    item.regularBulkDiscount = numberOf(discounts.value(QStringLiteral("regularBulk")));
    item.regularLooseDiscount = numberOf(discounts.value(QStringLiteral("regularLoose")));
    item.premiumBulkDiscount = numberOf(discounts.value(QStringLiteral("premiumBulk")));
    item.premiumLooseDiscount = numberOf(discounts.value(QStringLiteral("premiumLoose")));
    return item;
}

std::optional<SalesInventoryItemData> SalesInventoryItemData::read(const QJsonObject &record)
{
    const QJsonValue batchID = record.value(QStringLiteral("batchID"));
    // A missing or null batch number passes and is left to fromJson; a number such as 12 is
    // refused.
    if (!batchID.isString() && !batchID.isUndefined() && !batchID.isNull())
        return std::nullopt;
    const QJsonValue expDate = record.value(QStringLiteral("expDate"));
    // The parsed date serves only as a test and is dropped; fromJson reads the text again.
    if (!expDate.isString() || !parseIsoDate(expDate.toString()))
        return std::nullopt;
    return fromJson(record);
}

// The values are given by position, so their order must match the fields of Batch. The expiry is
// parsed at each call.
Batch SalesInventoryItemData::toBatch() const
{
    return Batch{inventoryID, batchNo, sellableBulk, sellableLoose, parseExpiryDate(originalExpiryDate)};
}

QDateTime SalesInventoryItemData::parseExpiryDate(const QString &text)
{
    if (text.isEmpty())
        return farFuture();
    // A well-shaped but impossible day such as "31/02/2026" fails here, reaches fromParts below,
    // and ends logged with the far-future date.
    if (const std::optional<QDate> date = dayMonthYear(text); date && date->isValid())
        return localMidnight(*date);

    // An ISO text holds no "/".
    if (!text.contains(QLatin1Char('/'))) {
        // A date-time keeps its time of day, so the result is not always a midnight.
        if (const auto iso = parseIsoDate(text))
            return *iso;
    }

    // Takes parts without leading zeros, which the fixed shape above refuses: "5/3/2026" gives 5
    // March 2026.
    auto fromParts = [&text](const QString &yearText, const QString &monthText, const QString &dayText) {
        const auto year = NumberText::toWhole(yearText);
        const auto month = NumberText::toWhole(monthText);
        const auto day = NumberText::toWhole(dayText);
        // The bounds come before the narrowing to int: a month of 4294967299 would otherwise
        // typically wrap to 3 and pass as March.
        const QDate date = year && month && day && std::abs(*year) < 1000000 && std::abs(*month) < 100
                && std::abs(*day) < 100
            ? QDate(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day))
            : QDate();
        if (!date.isValid()) {
            Logger::writeLog(kSalesTag + QStringLiteral(" Error parsing expiry date '") + text + QStringLiteral("': ")
                             + QStringLiteral("not a date"));
            return farFuture();
        }
        return localMidnight(date);
    };

    if (text.contains(QLatin1Char('/'))) {
        const QStringList parts = text.split(QLatin1Char('/'));
        if (parts.size() == 3)
            return fromParts(parts[2], parts[1], parts[0]);
    } else if (text.size() == 10 && text.contains(QLatin1Char('-'))) {
        // Reached when the ISO reading failed, as for "2026-02-30", which fromParts then logs and
        // replaces.
        const QStringList parts = text.split(QLatin1Char('-'));
        if (parts.size() == 3)
            return fromParts(parts[0], parts[1], parts[2]);
    }
    // Ends here when the text has no known separator shape or does not split into three parts, as
    // with "03/2026".
    Logger::writeLog(kSalesTag + QStringLiteral(" Could not parse expiry date '") + text
                     + QStringLiteral("', using far future fallback"));
    return farFuture();
}
