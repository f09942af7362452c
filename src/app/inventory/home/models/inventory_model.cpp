/*
 * Reads inventory rows from JSON, either from a row map with the app's own keys or straight from a
 * batch record of a reply. BatchRecordView states how a record's keys and defaults translate into
 * the row map; rowMapOf writes that map out and readRow turns such a map into a row.
 * fromBatchRecord takes the short way from record to row without the map and has to give the same
 * result. A ReadCache passed along by the caller lets many rows share midnights and short texts.
 * Malformed required numbers throw std::runtime_error, while unreadable dates become empty.
 */
#include "inventory/home/models/inventory_model.h"

#include "core/calculations/number_text.h"
#include "core/utils/value_parsing.h"

#include <QByteArray>
#include <QDate>
#include <QMetaObject>
#include <QMetaProperty>
#include <QTime>
#include <cmath>
#include <stdexcept>
#include <string>

namespace InventoryHome {

namespace {

// The fallback stands in for an absent key and for null, but not for an empty text, which is kept.
// Map can be any type whose value(key) returns a QJsonValue, Undefined when the key is absent.
template <class Map>
QString textOr(const Map &map, QLatin1String key, const QString &fallback)
{
    const QJsonValue value = map.value(key);
    return value.isUndefined() || value.isNull() ? fallback : NumberText::textOf(value);
}

// A whole JSON number; null or absent gives the fallback; anything else (also a text) is refused.
template <class Map>
qint64 wholeOr(const Map &map, QLatin1String key, qint64 fallback)
{
    const QJsonValue value = map.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    // The type is tested before the conversion, so the text "5" is refused even though it spells a
    // whole number.
    const std::optional<qint64> whole = value.isDouble() ? NumberText::toWhole(value) : std::nullopt;
    if (!whole)
        throw std::runtime_error("\"" + std::string(key.data(), size_t(key.size())) + "\" is not a whole number");
    return *whole;
}

// Reads two characters without a length check, so the caller must have made sure they exist. `ok`
// is lowered on failure and never raised, which lets one flag cover several calls.
int twoDigits(const QChar *at, bool *ok)
{
    if (!at[0].isDigit() || !at[1].isDigit()) {
        *ok = false;
        return 0;
    }
    return at[0].digitValue() * 10 + at[1].digitValue();
}


// Unlike wholeOr there is no fallback: an absent or null value throws as well.
qint64 wholeOfRecord(const QJsonObject &record, QLatin1String key)
{
    const QJsonValue value = record.value(key);
    const std::optional<qint64> whole = value.isDouble() ? NumberText::toWhole(value) : std::nullopt;
    if (!whole)
        throw std::runtime_error("\"" + std::string(key.data(), size_t(key.size())) + "\" is not a whole number");
    return *whole;
}

// A batch record of a reply read as its row map, key by key, without making the map: the
// one statement of the row map, for the map itself and for reading rows by the hundred
// thousand. The record's refusals come at construction.
class BatchRecordView {
public:
    explicit BatchRecordView(const QJsonObject &record) : m_record(record)
    {
        // The status is required, whereas quantity and tablets may be absent or null and are
        // refused just when they hold something other than a whole number.
        m_status = wholeOfRecord(record, QLatin1String("inventoryStatus"));
        for (QLatin1String key : {QLatin1String("quantity"), QLatin1String("tablets")}) {
            const QJsonValue value = record.value(key);
            if (!value.isUndefined() && !value.isNull())
                wholeOfRecord(record, key);
        }
    }

    // rowMapOf writes just the keys listed here, so a key added to value() has to be added here
    // too, and the other way round.
    static const QList<QLatin1String> &keys()
    {
        static const QList<QLatin1String> all{
            QLatin1String("isAux"),         QLatin1String("purchaseDate"),     QLatin1String("expiry"),
            QLatin1String("entityName"),    QLatin1String("supplierID"),       QLatin1String("medicine_name"),
            QLatin1String("skuID"),         QLatin1String("hsn"),              QLatin1String("pack"),
            QLatin1String("batch"),         QLatin1String("mrp"),              QLatin1String("quantityBulk"),
            QLatin1String("quantityLoose"), QLatin1String("regLoosePrice"),    QLatin1String("regBulkPrice"),
            QLatin1String("preLoosePrice"), QLatin1String("preBulkPrice"),     QLatin1String("regLooseDiscount"),
            QLatin1String("regBulkDiscount"), QLatin1String("preLooseDiscount"), QLatin1String("preBulkDiscount"),
            QLatin1String("status"),        QLatin1String("inventoryStatus"),  QLatin1String("effectivePurchasePrice"),
            QLatin1String("pRate"),         QLatin1String("inventoryID"),      QLatin1String("gst"),
            QLatin1String("sellLoose"),     QLatin1String("isSelected")};
        return all;
    }

    // A key whose value is null counts as contained; one whose value is Undefined does not.
    bool contains(QLatin1String key) const { return !value(key).isUndefined(); }

    QJsonValue value(QLatin1String key) const
    {
        // The fallback covers absence alone. A null in the record is passed on as null, so that
        // the reader of the map can apply its own fallback to it.
        const auto from = [this](const char *name, const QJsonValue &fallback = QJsonValue::Undefined) {
            const QJsonValue v = m_record.value(QLatin1String(name));
            return v.isUndefined() ? fallback : v;
        };
        // Turns numbers into text, so an ID of 12 becomes "12". An absent value stays Undefined,
        // which keeps the key out of the map.
        const auto textFrom = [this](const char *name) -> QJsonValue {
            const QJsonValue v = m_record.value(QLatin1String(name));
            return v.isUndefined() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(NumberText::textOf(v));
        };
        if (key == QLatin1String("isAux")) {
            const QJsonValue aux = m_record.value(QLatin1String("aux"));
            // The number 1 is the one value that counts; true or the text "1" gives false.
            return aux.isDouble() && aux.toDouble() == 1;
        }
        if (key == QLatin1String("purchaseDate"))
            return from("purchaseDate", QString());
        if (key == QLatin1String("expiry"))
            return from("expDate", QString());
        if (key == QLatin1String("entityName"))
            return textFrom("supplierName");
        if (key == QLatin1String("supplierID"))
            return textFrom("supplierID");
        if (key == QLatin1String("medicine_name"))
            return textFrom("skuName");
        if (key == QLatin1String("skuID"))
            return textFrom("skuID");
        if (key == QLatin1String("hsn"))
            return from("hsn", QString());
        if (key == QLatin1String("pack"))
            return from("pack", QString());
        if (key == QLatin1String("batch"))
            return from("batchNo", QString());
        // No fallback, so a record without an mrp gives a map without the key. The same holds for
        // quantity, the loose "Pre" price, the effective purchase price and pRate.
        if (key == QLatin1String("mrp"))
            return from("mrp");
        if (key == QLatin1String("quantityBulk"))
            return from("quantity");
        if (key == QLatin1String("quantityLoose"))
            return from("tablets", 0);
        if (key == QLatin1String("regLoosePrice"))
            return from("Reg_Loose_S_Price", 0);
        if (key == QLatin1String("regBulkPrice"))
            return from("Reg_Bulk_S_Price", 0);
        if (key == QLatin1String("preLoosePrice"))
            return from("Pre_Loose_S_Price");
        if (key == QLatin1String("preBulkPrice"))
            return from("Pre_Bulk_S_Price", 0);
        if (key == QLatin1String("regLooseDiscount"))
            return from("regLD", 0);
        if (key == QLatin1String("regBulkDiscount"))
            return from("regBD", 0);
        if (key == QLatin1String("preLooseDiscount"))
            return from("preLD", 0);
        if (key == QLatin1String("preBulkDiscount"))
            return from("preBD", 0);
        // Derived from the numeric code read at construction, not from a status text in the
        // record.
        if (key == QLatin1String("status"))
            return InventoryModel::statusName(m_status);
        if (key == QLatin1String("inventoryStatus"))
            return double(m_status);
        if (key == QLatin1String("effectivePurchasePrice"))
            return from("effectivePurchasePrice");
        if (key == QLatin1String("pRate"))
            return from("pRate");
        if (key == QLatin1String("inventoryID"))
            return from("inventoryID", QString());
        if (key == QLatin1String("gst"))
            return from("gst", QString());
        if (key == QLatin1String("sellLoose"))
            return parseBool(m_record.value(QLatin1String("sellLoose")));
        // A record carries no selection, so a fresh row starts unselected.
        if (key == QLatin1String("isSelected"))
            return false;
        return QJsonValue::Undefined;
    }

private:
    // A reference, not a copy: the record has to outlive the view.
    const QJsonObject &m_record;
    qint64 m_status = 0;
};

// Missing or null parts become empty texts, so a Sku can exist with nothing but its ID filled.
template <class Map>
Sku skuOf(const Map &map)
{
    Sku sku;
    sku.medicine_name = textOr(map, QLatin1String("medicine_name"), {});
    sku.skuID = textOr(map, QLatin1String("skuID"), {});
    sku.hsn = textOr(map, QLatin1String("hsn"), {});
    return sku;
}

template <class Map>
Supplier supplierOf(const Map &map)
{
    Supplier supplier;
    supplier.entityName = textOr(map, QLatin1String("entityName"), {});
    supplier.supplierID = textOr(map, QLatin1String("supplierID"), {});
    return supplier;
}

// Serves fromJson. `dates` may be null, in which case each date makes its own midnight. Throws
// when "isSelected" is not a truth value or when a quantity or the status code is present but not
// whole.
template <class Map>
InventoryModel readRow(const Map &map, InventoryModel::DateCache *dates)
{
    // Checked for its type and then not used; the row takes nothing from it.
    const QJsonValue selected = map.value(QLatin1String("isSelected"));
    if (!selected.isUndefined() && !selected.isBool())
        throw std::runtime_error("\"isSelected\" is not a truth value");

    InventoryModel row;
    row.isAux = parseBool(map.value(QLatin1String("isAux")));
    row.purchaseDate = InventoryModel::parseDate(map.value(QLatin1String("purchaseDate")), dates);
    row.expiry = InventoryModel::parseDate(map.value(QLatin1String("expiry")), dates);
    // The ID decides whether there is a supplier at all: with an absent, null or empty ID the row
    // has none, even if a name was given.
    const QJsonValue supplierID = map.value(QLatin1String("supplierID"));
    if (!supplierID.isUndefined() && !supplierID.isNull() && supplierID != QJsonValue(QString()))
        row.supplier = supplierOf(map);
    // Looser than the supplier test: a skuID that is null or empty still gives the row a Sku.
    if (map.contains(QLatin1String("skuID")))
        row.sku = skuOf(map);
    row.pack = textOr(map, QLatin1String("pack"), {});
    row.batch = textOr(map, QLatin1String("batch"), {});
    // An absent or null ID leaves the member as a new row has it, which is distinct from an ID
    // that is present but empty.
    const QJsonValue inventoryID = map.value(QLatin1String("inventoryID"));
    if (!inventoryID.isUndefined() && !inventoryID.isNull())
        row.inventoryID = NumberText::textOf(inventoryID);
    // "NA" replaces an absent or null gst; an empty text stays empty.
    row.gst = textOr(map, QLatin1String("gst"), QStringLiteral("NA"));
    row.mrp = parseDouble(map.value(QLatin1String("mrp")));
    row.quantityBulk = wholeOr(map, QLatin1String("quantityBulk"), 0);
    row.quantityLoose = wholeOr(map, QLatin1String("quantityLoose"), 0);
    // Falls back to 1, the code statusName calls "Sellable". The status text below is read on its
    // own and is not derived from this code.
    row.inventoryStatus = wholeOr(map, QLatin1String("inventoryStatus"), 1);
    row.status = textOr(map, QLatin1String("status"), {});
    row.effectivePurchasePrice = parseDouble(map.value(QLatin1String("effectivePurchasePrice")));
    row.pRate = parseDouble(map.value(QLatin1String("pRate")));
    // Computed from the two prices just read, so it has to follow them; a margin in the map is
    // ignored.
    row.margin = InventoryModel::marginOf(row.mrp, row.effectivePurchasePrice);
    row.regLoosePrice = parseDouble(map.value(QLatin1String("regLoosePrice")));
    row.regBulkPrice = parseDouble(map.value(QLatin1String("regBulkPrice")));
    row.preLoosePrice = parseDouble(map.value(QLatin1String("preLoosePrice")));
    row.preBulkPrice = parseDouble(map.value(QLatin1String("preBulkPrice")));
    row.regLooseDiscount = textOr(map, QLatin1String("regLooseDiscount"), QStringLiteral("0"));
    row.regBulkDiscount = textOr(map, QLatin1String("regBulkDiscount"), QStringLiteral("0"));
    row.preLooseDiscount = textOr(map, QLatin1String("preLooseDiscount"), QStringLiteral("0"));
    row.preBulkDiscount = textOr(map, QLatin1String("preBulkDiscount"), QStringLiteral("0"));
    row.sellLoose = parseBool(map.value(QLatin1String("sellLoose")));
    return row;
}

} // namespace

Sku Sku::fromJson(const QJsonObject &map)
{
    return skuOf(map);
}

Supplier Supplier::fromJson(const QJsonObject &map)
{
    return supplierOf(map);
}

// A local midnight needs a time zone lookup, so each day's is made on first use and kept under its
// Julian day number. The cache is changed here without a lock, so it must not be shared between
// threads.
QDateTime InventoryModel::ReadCache::midnightOf(const QDate &date)
{
    const qint64 day = date.toJulianDay();
    auto known = midnights.constFind(day);
    if (known == midnights.constEnd())
        known = midnights.insert(day, QDateTime(date, QTime(0, 0)));
    return *known;
}

// Has three outcomes: nullopt when the text does not have the shape dddd-dd-dd, an invalid date
// when the shape fits but the content does not, and otherwise the date. Callers try a slower
// reading for the first alone.
std::optional<QDate> InventoryModel::quickDate(const QString &text)
{
    // The length is tested first, which makes the fixed positions here and in twoDigits valid.
    // "2027-3-05" has nine characters and is left to the slower reading.
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return std::nullopt;
    bool ok = true;
    // The year is read as two pairs: "2027" gives 20 * 100 + 27.
    const int century = twoDigits(text.constData(), &ok);
    const int year = century * 100 + twoDigits(text.constData() + 2, &ok);
    const int month = twoDigits(text.constData() + 5, &ok);
    const int day = twoDigits(text.constData() + 8, &ok);
    // Letters in a digit position give a null date. Digits that name no real day, as in
    // 2027-02-30, give an invalid one through QDate itself.
    return ok ? QDate(year, month, day) : QDate();
}

// Gives nothing for a value that is not text, an empty text or an unreadable date; it does not
// throw. With `dates` the midnight comes from the cache.
std::optional<QDateTime> InventoryModel::parseDate(const QJsonValue &value, DateCache *dates)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    // The common "yyyy-MM-dd" is read by hand: rows come by the hundred thousand.
    if (const std::optional<QDate> date = quickDate(text)) {
        if (!date->isValid())
            return std::nullopt;
        return dates ? dates->midnightOf(*date) : QDateTime(*date, QTime(0, 0));
    }
    // Reached for texts without the quick shape. The time is appended so that the result is a
    // local midnight here as well.
    const QDateTime read =
        QDateTime::fromString(text + QStringLiteral(" 00:00:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!read.isValid())
        return std::nullopt;
    return read;
}

// The margin is a percentage of the mrp: 100 and 80 give 20, and a purchase price of 120 gives
// -20. A zero mrp would divide by zero, so it yields 0.
double InventoryModel::marginOf(double mrp, double effectivePurchasePrice)
{
    if (mrp == 0)
        return 0;
    const double margin = (mrp - effectivePurchasePrice) / mrp * 100;
    // Catches inputs that are infinite or not a number, which would otherwise carry on into the
    // row.
    return std::isfinite(margin) ? margin : 0;
}

InventoryModel InventoryModel::fromJson(const QJsonObject &map, DateCache *dates)
{
    return readRow(map, dates);
}

// Reads the two dates itself and passes them to the overload below. Without a cache from the
// caller a temporary one serves this single record.
InventoryModel InventoryModel::fromBatchRecord(const QJsonObject &record, DateCache *dates)
{
    ReadCache own;
    ReadCache &cache = dates ? *dates : own;
    return fromBatchRecord(record, cache, parseDate(record.value(QLatin1String("purchaseDate")), &cache),
                           parseDate(record.value(QLatin1String("expDate")), &cache));
}

// The dates come from the caller, who may have read them already, and the record's date keys are
// not looked at here. A key or default changed in BatchRecordView or readRow must be changed here
// too, or a row read directly would differ from one read through its map. The cache is modified,
// so each thread needs its own.
InventoryModel InventoryModel::fromBatchRecord(const QJsonObject &record, ReadCache &cache,
                                               std::optional<QDateTime> purchaseDate, std::optional<QDateTime> expiry)
{
    // Reads the record as readRow reads its row map (BatchRecordView): each key looked up
    // once, the texts rows repeat shared.
    const qint64 status = wholeOfRecord(record, QLatin1String("inventoryStatus"));
    const QJsonValue quantity = record.value(QLatin1String("quantity"));
    const QJsonValue tablets = record.value(QLatin1String("tablets"));
    const auto present = [](const QJsonValue &v) { return !v.isUndefined() && !v.isNull(); };
    // Called for its refusal alone; the result is dropped. Passing this check is what makes the
    // plain casts to qint64 further down exact.
    if (present(quantity))
        wholeOfRecord(record, QLatin1String("quantity"));
    if (present(tablets))
        wholeOfRecord(record, QLatin1String("tablets"));

    // Small whole numbers recur across rows, so their texts are made once and then share one
    // string. 12 is looked up in the cache, while 12.5 and 1000 are converted each time.
    const auto text = [&cache](const QJsonValue &v) -> QString {
        if (v.isDouble()) {
            const double x = v.toDouble();
            if (x == std::trunc(x) && std::fabs(x) < 1000) {
                QString &known = cache.wholeTexts[qint64(x)];
                // A null string marks a number whose text has not been made yet.
                if (known.isNull())
                    known = NumberText::textOf(x);
                return known;
            }
        }
        return NumberText::textOf(v);
    };
    // Absent and null values are false, true and false are taken as they are, and parseBool judges
    // the rest.
    const auto truth = [](const QJsonValue &v) {
        if (v.isBool())
            return v.toBool();
        return !v.isUndefined() && !v.isNull() && parseBool(v);
    };
    const auto field = [&record](const char *key) { return record.value(QLatin1String(key)); };

    InventoryModel row;
    const QJsonValue aux = field("aux");
    row.isAux = aux.isDouble() && aux.toDouble() == 1;
    row.purchaseDate = std::move(purchaseDate);
    row.expiry = std::move(expiry);
    const QJsonValue supplierID = field("supplierID");
    // The same rule as in readRow: the supplier exists when the ID's text is not empty, with or
    // without a name.
    if (!supplierID.isUndefined()) {
        QString id = text(supplierID);
        if (!id.isEmpty()) {
            Supplier supplier;
            supplier.entityName = text(field("supplierName"));
            supplier.supplierID = std::move(id);
            row.supplier = std::move(supplier);
        }
    }
    const QJsonValue skuID = field("skuID");
    const QJsonValue hsn = field("hsn");
    // Only absence leaves the row without a Sku; a null skuID still makes one.
    if (!skuID.isUndefined()) {
        Sku sku;
        sku.medicine_name = text(field("skuName"));
        sku.skuID = text(skuID);
        sku.hsn = text(hsn);
        row.sku = std::move(sku);
    }
    row.pack = text(field("pack"));
    row.batch = text(field("batchNo"));
    const QJsonValue inventoryID = field("inventoryID");
    // Three cases, matching the map route: absent gives an empty ID, because the row map fills
    // that in; null leaves the member as a new row has it; anything else becomes text.
    if (inventoryID.isUndefined())
        row.inventoryID = QString();
    else if (!inventoryID.isNull())
        row.inventoryID = text(inventoryID);
    const QJsonValue gst = field("gst");
    // Absent and null differ on purpose of agreement with the map route: the map turns an absent
    // gst into an empty text, while a null reaches readRow's "NA" fallback.
    row.gst = gst.isUndefined() ? QString() : gst.isNull() ? QStringLiteral("NA") : text(gst);
    row.mrp = parseDouble(field("mrp"));
    row.quantityBulk = present(quantity) ? qint64(quantity.toDouble()) : 0;
    row.quantityLoose = present(tablets) ? qint64(tablets.toDouble()) : 0;
    row.inventoryStatus = status;
    // The bounds keep the index within the nine known codes, whose names are cached. Other codes
    // are valid input and get the "Unknown" text.
    if (status >= 0 && status < 9) {
        QString &name = cache.statusNames[status];
        if (name.isNull())
            name = statusName(status);
        row.status = name;
    } else {
        row.status = statusName(status);
    }
    row.effectivePurchasePrice = parseDouble(field("effectivePurchasePrice"));
    row.pRate = parseDouble(field("pRate"));
    row.margin = marginOf(row.mrp, row.effectivePurchasePrice);
    row.regLoosePrice = parseDouble(field("Reg_Loose_S_Price"));
    row.regBulkPrice = parseDouble(field("Reg_Bulk_S_Price"));
    row.preLoosePrice = parseDouble(field("Pre_Loose_S_Price"));
    row.preBulkPrice = parseDouble(field("Pre_Bulk_S_Price"));
    // Absent and null both become "0", while an empty text is kept as it is.
    const auto discount = [&](const char *key) {
        const QJsonValue v = field(key);
        return present(v) ? text(v) : QStringLiteral("0");
    };
    row.regLooseDiscount = discount("regLD");
    row.regBulkDiscount = discount("regBD");
    row.preLooseDiscount = discount("preLD");
    row.preBulkDiscount = discount("preBD");
    row.sellLoose = truth(field("sellLoose"));
    return row;
}

// The view's constructor makes the record's refusals, so a bad record throws before anything is
// written to the map.
QJsonObject InventoryModel::rowMapOf(const QJsonObject &record)
{
    const BatchRecordView view(record);
    QJsonObject map;
    for (QLatin1String key : BatchRecordView::keys()) {
        const QJsonValue value = view.value(key);
        // Keys without a value are left out, whereas a null is written as null. Readers of the map
        // treat the two differently for some keys.
        if (!value.isUndefined())
            map.insert(key, value);
    }
    return map;
}

QString InventoryModel::statusName(qint64 code)
{
    static const char *const kNames[] = {"Banned", "Sellable",       "Hold",     "Expired", "Lost",
                                         "Being Returned", "Returned", "Deleted", "Writeoff"};
    // Guards the array access below; the bound has to follow the number of names.
    if (code < 0 || code > 8)
        return QStringLiteral("Unknown");
    return QString::fromLatin1(kNames[code]);
}

// Looks a field up by its property name through Qt's meta-object, so it reaches just what the type
// declares as a property. An unknown name gives an invalid QVariant.
QVariant InventoryModel::value(const QString &name) const
{
    const QMetaObject &meta = staticMetaObject;
    const int index = meta.indexOfProperty(name.toLatin1().constData());
    if (index < 0)
        return {};
    return meta.property(index).readOnGadget(this);
}

} // namespace InventoryHome
