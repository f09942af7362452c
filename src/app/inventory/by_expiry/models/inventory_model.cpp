/*
 * Turns the JSON of a batch, given as a variant map or a QJsonObject, into an InventoryModel
 * record, and answers a few questions about a finished record. Both fromJson overloads wrap their
 * input in a Source and hand it to readRecord, which picks the keys and passes each value to a
 * small converter for its field's type. The nested supplier and item go through Parse, which
 * accepts several kinds of map, and a date given as text ends in IsoReader. A value that cannot be
 * read leaves its field absent or at a default.
 */
#include "inventory/by_expiry/models/inventory_model.h"

#include "core/calculations/number_text.h"

#include <QJsonValue>
#include <QMetaType>
#include <QStringView>
#include <cmath>
#include <limits>

namespace InventoryByExpiry {

namespace {

// The batch map as the reader sees it: a value by key, read one key at a time, so
// a JSON record is not turned into a whole variant map first.
class Source {
public:
    // Only the address is kept, so the map or object must outlive the Source. Each constructor
    // sets one of the two pointers, and present() picks its branch by that.
    explicit Source(const QVariantMap &map) : m_map(&map) {}
    explicit Source(const QJsonObject &json) : m_json(&json) {}

    // A key counts as missing when the map lacks it or holds null; only then is a
    // fallback key tried.
    std::optional<QVariant> present(QLatin1String key) const
    {
        QVariant value;
        if (m_map) {
            const auto it = m_map->constFind(key);
            if (it != m_map->constEnd())
                value = *it;
        } else {
            // A key the object lacks gives an undefined value, which becomes an invalid variant
            // and fails the test below just as null does.
            value = m_json->value(key).toVariant();
        }
        if (!value.isValid() || value.isNull())
            return std::nullopt;
        return value;
    }
    std::optional<QVariant> present(const char *key) const { return present(QLatin1String(key)); }

    // The order of the keys is their priority: with "batchNo" before "batch", the second counts
    // only when the first is missing or null. An empty text counts as present and ends the search.
    std::optional<QVariant> firstPresent(std::initializer_list<const char *> keys) const
    {
        for (const char *key : keys)
            if (auto value = present(key))
                return value;
        return std::nullopt;
    }

private:
    const QVariantMap *m_map = nullptr;
    const QJsonObject *m_json = nullptr;
};

// Bool is not in the list, so a JSON true does not pass for the number 1; isTrue deals with it.
bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant &value)
{
    return isInteger(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

std::optional<QString> textOf(const std::optional<QVariant> &value)
{
    if (!value)
        return std::nullopt;
    return NumberText::textOf(*value);
}

// Goes by way of the text form, so a number and the same number sent as a string take one path.
std::optional<double> decimalOf(const std::optional<QVariant> &value)
{
    if (!value)
        return std::nullopt;
    return NumberText::toDouble(NumberText::textOf(*value));
}

std::optional<Money> moneyOf(const std::optional<QVariant> &value)
{
    if (!value)
        return std::nullopt;
    const QString text = NumberText::textOf(*value);
    // Only what reads as a number at all is an amount; one beyond paise stays absent.
    if (!NumberText::toDouble(text))
        return std::nullopt;
    return Money::parse(text);
}

// Takes an integer, or a string that reads as a whole number, and only within the range of int;
// anything else leaves the status absent.
std::optional<int> statusOf(const std::optional<QVariant> &value)
{
    if (!value)
        return std::nullopt;
    std::optional<qint64> whole;
    if (isInteger(*value))
        whole = value->toLongLong();
    else if (value->typeId() == QMetaType::QString)
        whole = NumberText::toWhole(value->toString());
    // A decimal, even 3.0, is no status code.
    if (!whole || *whole < std::numeric_limits<int>::min() || *whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*whole);
}

// Gives a text in every case, because the discount fields are not optional. A missing or null
// value gives "0", which replaces the struct's own "0.0". A string is kept character for
// character, so "5.50" stays "5.50".
QString discountOf(const std::optional<QVariant> &value)
{
    if (!value)
        return QStringLiteral("0");
    if (value->typeId() == QMetaType::QString)
        return value->toString();
    return NumberText::textOf(*value);
}

// Strict on the type: the number 1 and the text "1" are not true here, which is why callers add
// textIsOne.
bool isTrue(const std::optional<QVariant> &value)
{
    return value && value->typeId() == QMetaType::Bool && value->toBool();
}

bool textIsOne(const std::optional<QVariant> &value)
{
    return value && NumberText::textOf(*value) == QLatin1String("1");
}

// Brings the kinds of map a nested record may arrive in to one type, so that Source can read it. A
// value that is no map gives nothing, which differs from an empty map.
std::optional<QVariantMap> mapOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return value.toMap();
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    case QMetaType::QJsonObject:
        return value.toJsonObject().toVariantMap();
    case QMetaType::QJsonValue:
        if (value.toJsonValue().isObject())
            return value.toJsonValue().toObject().toVariantMap();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// ISO-8601 as the server writes it: a date alone, or a date and a time (with
// an optional fraction) joined by "T" or a blank, with or without a zone ("Z",
// "+05:30", "+0530", "+05"). Read by hand: a table opens with many thousands.
class IsoReader {
public:
    // The view does not own its characters; the text must live until read() returns.
    explicit IsoReader(QStringView text) : m_text(text) {}

    // Reads left to right with m_pos as the cursor, so the order of the calls is the grammar.
    // "2024-03-05T10:30:15.25+05:30" gives the date, then 10:30:15 and 250 ms, then an offset of
    // 19800 seconds, and comes back as 05:00:15.250 UTC. The reader is good for one call, since
    // m_pos is not set back.
    std::optional<QDateTime> read()
    {
        int year = 0, month = 0, day = 0;
        if (!digits(4, year) || !take(u'-') || !digits(2, month) || !take(u'-') || !digits(2, day))
            return std::nullopt;
        const QDate date(year, month, day);
        if (!date.isValid())
            return std::nullopt;
        int hour = 0, minute = 0, second = 0, ms = 0;
        // The separator is taken only when a digit follows. A date with just a trailing blank
        // therefore reaches the blank-skipping loop below and is read as midnight.
        if (m_pos < m_text.size() && (m_text[m_pos] == u'T' || m_text[m_pos] == u' ')
            && m_pos + 1 < m_text.size() && m_text[m_pos + 1].isDigit()) {
            ++m_pos;
            if (!digits(2, hour))
                return std::nullopt;
            // The && chain stops at the first part that is not there: "10" is read as 10:00:00 and
            // "10:30" as 10:30:00, and a fraction is looked for only after the seconds.
            if (timePart(minute) && timePart(second) && m_pos < m_text.size()
                && (m_text[m_pos] == u'.' || m_text[m_pos] == u',')) {
                ++m_pos;
                if (!fraction(ms))
                    return std::nullopt;
            }
        }
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        const QTime time(hour, minute, second, ms);
        if (!time.isValid())
            return std::nullopt;
        // Without a zone the time is local; with "Z" or an offset the result is in UTC.
        if (m_pos == m_text.size())
            return QDateTime(date, time);
        if ((m_text[m_pos] == u'Z' || m_text[m_pos] == u'z') && m_pos + 1 == m_text.size())
            return QDateTime(date, time, Qt::UTC);
        if (m_text[m_pos] != u'+' && m_text[m_pos] != u'-')
            return std::nullopt;
        // The sign covers hours and minutes together: "-03:30" is -(3 * 3600 + 30 * 60) = -12600
        // seconds, so 10:00 there is 13:30 UTC.
        const int sign = m_text[m_pos++] == u'-' ? -1 : 1;
        int hours = 0, minutes = 0;
        if (!digits(2, hours))
            return std::nullopt;
        if (m_pos < m_text.size()) {
            take(u':');
            if (!digits(2, minutes))
                return std::nullopt;
        }
        if (m_pos != m_text.size() || hours > 23 || minutes > 59)
            return std::nullopt;
        return QDateTime(date, time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60)).toUTC();
    }

private:
    // isDigit() also accepts the digits of other scripts, hence the extra bound at '9' before '0'
    // is subtracted. On failure the cursor stays where it stopped; timePart sets it back, the
    // other callers give up.
    bool digits(int count, int &value)
    {
        value = 0;
        for (int i = 0; i < count; ++i, ++m_pos) {
            if (m_pos >= m_text.size() || !m_text[m_pos].isDigit() || m_text[m_pos].unicode() > '9')
                return false;
            value = value * 10 + (m_text[m_pos].unicode() - '0');
        }
        return true;
    }
    bool take(char16_t c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // Minutes or seconds, with or without ":" before them; false when there are none.
    bool timePart(int &value)
    {
        // Kept so that a ":" without two digits after it is handed back; read() then finds it
        // unconsumed and rejects the text.
        const qsizetype start = m_pos;
        take(u':');
        if (m_pos + 1 < m_text.size() && m_text[m_pos].isDigit() && digits(2, value))
            return true;
        m_pos = start;
        value = 0;
        return false;
    }
    // Any number of digits: the first three are the milliseconds.
    bool fraction(int &ms)
    {
        // ".25" gives 2 * 100 + 5 * 10 = 250 ms. From the fourth digit on, scale is 0, so further
        // digits are passed over without rounding. A separator with no digit after it fails.
        const qsizetype start = m_pos;
        int scale = 100;
        ms = 0;
        while (m_pos < m_text.size() && m_text[m_pos].isDigit() && m_text[m_pos].unicode() <= '9') {
            ms += scale * (m_text[m_pos].unicode() - '0');
            scale /= 10;
            ++m_pos;
        }
        return m_pos > start;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

namespace Parse {

std::optional<QDateTime> parseDate(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dateTime = value.toDateTime();
        return dateTime.isValid() ? std::optional<QDateTime>(dateTime) : std::nullopt;
    }
    // The integer 0 is thus the start of the epoch, not a missing date.
    if (isInteger(value))
        return QDateTime::fromMSecsSinceEpoch(value.toLongLong());
    const QString text = NumberText::textOf(value);
    if (text.isEmpty())
        return std::nullopt;
    return IsoReader(text).read();
}

// A map with neither key still gives a Supplier, with both fields absent; only a value that is no
// map gives none.
std::optional<Supplier> parseSupplier(const QVariant &value)
{
    if (value.typeId() == QMetaType::fromType<Supplier>().id())
        return value.value<Supplier>();
    const std::optional<QVariantMap> map = mapOf(value);
    if (!map)
        return std::nullopt;
    const Source source(*map);
    return Supplier{textOf(source.present("supplierID")), textOf(source.present("entityName"))};
}

std::optional<Sku> parseSku(const QVariant &value)
{
    if (value.typeId() == QMetaType::fromType<Sku>().id())
        return value.value<Sku>();
    const std::optional<QVariantMap> map = mapOf(value);
    if (!map)
        return std::nullopt;
    const Source source(*map);
    return Sku{textOf(source.present("skuID")), textOf(source.firstPresent({"medicine_name", "medicineName"})),
               textOf(source.present("hsn"))};
}

} // namespace Parse

namespace {

// The one place where JSON keys meet fields. A fallback key is chosen by presence, not by whether
// the value can be read. isSelected and isViewMode are not read, so a fresh record is unticked and
// not editable.
InventoryModel readRecord(const Source &map)
{
    InventoryModel record;
    const auto value = [&map](const char *key) { return map.present(key); };

    record.inventoryID = textOf(value("inventoryID"));
    const std::optional<QVariant> aux = value("aux");
    const std::optional<QVariant> isAux = value("isAux");
    // The two keys have different rules: "aux" must be a real number equal to 1, so the text "1"
    // there does not count, while "isAux" may be true, 1 or "1".
    record.isAux = (aux && isNumber(*aux) && aux->toDouble() == 1) || isTrue(isAux) || textIsOne(isAux);
    // If "purchaseDate" is there but unreadable, the date stays absent and "purchase_date" is not
    // tried.
    if (const auto date = map.firstPresent({"purchaseDate", "purchase_date"}))
        record.purchaseDate = Parse::parseDate(*date);
    if (const auto date = map.firstPresent({"expiry", "expDate"}))
        record.expiry = Parse::parseDate(*date);
    // A pack quantity that is there but no number does not fall back.
    record.quantityBulk = decimalOf(map.firstPresent({"quantityBulk", "userEnteredQuantity"}));
    record.quantityLoose = decimalOf(value("quantityLoose"));
    if (const auto supplier = map.firstPresent({"supplier", "supplierData", "supplierObj"}))
        record.supplier = Parse::parseSupplier(*supplier);
    if (const auto sku = map.firstPresent({"sku", "skuObj"}))
        record.sku = Parse::parseSku(*sku);
    record.pack = textOf(value("pack"));
    record.batch = textOf(map.firstPresent({"batchNo", "batch"}));
    record.mrp = moneyOf(value("mrp"));
    record.pRate = moneyOf(value("pRate"));
    record.gst = textOf(value("gst"));
    record.status = textOf(value("status"));
    record.inventoryStatus = statusOf(value("inventoryStatus"));
    record.effectivePurchasePrice = moneyOf(value("effectivePurchasePrice"));
    record.margin = decimalOf(value("margin"));
    const std::optional<QVariant> sellLoose = value("sellLoose");
    record.sellLoose = isTrue(sellLoose) || textIsOne(sellLoose);
    record.regLoosePrice = moneyOf(value("regLoosePrice"));
    record.regBulkPrice = moneyOf(value("regBulkPrice"));
    record.preLoosePrice = moneyOf(value("preLoosePrice"));
    record.preBulkPrice = moneyOf(value("preBulkPrice"));
    record.regLooseDiscount = discountOf(value("regLooseDiscount"));
    record.regBulkDiscount = discountOf(value("regBulkDiscount"));
    record.preLooseDiscount = discountOf(value("preLooseDiscount"));
    record.preBulkDiscount = discountOf(value("preBulkDiscount"));
    return record;
}

} // namespace

InventoryModel InventoryModel::fromJson(const QVariantMap &map)
{
    return readRecord(Source(map));
}

InventoryModel InventoryModel::fromJson(const QJsonObject &json)
{
    return readRecord(Source(json));
}

QString InventoryModel::itemName() const
{
    return sku ? sku->medicine_name.value_or(QString()) : QString();
}

QString InventoryModel::supplierName() const
{
    return supplier ? supplier->entityName.value_or(QString()) : QString();
}

bool InventoryModel::isEmptyStock() const
{
    // Each quantity is tested alone, not their sum, so 1 pack with -1 loose is not empty.
    return quantityBulk.value_or(0) == 0 && quantityLoose.value_or(0) == 0;
}

double InventoryModel::shownMargin() const
{
    if (!mrp || mrp->paise() <= 0 || !margin || !std::isfinite(*margin))
        return 0.0;
    return *margin;
}

} // namespace InventoryByExpiry
