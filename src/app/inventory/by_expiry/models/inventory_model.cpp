#include "inventory/by_expiry/models/inventory_model.h"

#include "core/calculations/number_text.h"

#include <QJsonValue>
#include <QMetaType>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <limits>

namespace InventoryByExpiry {

namespace {

// A key counts as missing when the map lacks it or holds null; only then is a
// fallback key tried.
std::optional<QVariant> present(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || !it->isValid() || it->isNull())
        return std::nullopt;
    return *it;
}

std::optional<QVariant> firstPresent(const QVariantMap &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        if (auto value = present(map, QLatin1String(key)))
            return value;
    return std::nullopt;
}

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

QString discountOf(const std::optional<QVariant> &value)
{
    if (!value)
        return QStringLiteral("0");
    if (value->typeId() == QMetaType::QString)
        return value->toString();
    return NumberText::textOf(*value);
}

bool isTrue(const std::optional<QVariant> &value)
{
    return value && value->typeId() == QMetaType::Bool && value->toBool();
}

bool textIsOne(const std::optional<QVariant> &value)
{
    return value && NumberText::textOf(*value) == QLatin1String("1");
}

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
// an optional fraction) joined by "T" or a blank, with or without a zone.
std::optional<QDateTime> parseIso(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-(\d{2})-(\d{2})(?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    int ms = 0;
    const QString fraction = match.captured(7);
    if (!fraction.isEmpty())
        ms = (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime time(match.captured(4).isEmpty() ? 0 : match.captured(4).toInt(),
                     match.captured(5).isEmpty() ? 0 : match.captured(5).toInt(),
                     match.captured(6).isEmpty() ? 0 : match.captured(6).toInt(), ms);
    if (!time.isValid())
        return std::nullopt;
    const QString zone = match.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time);
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0)
        return QDateTime(date, time, Qt::UTC);
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    const QDateTime zoned(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
    return zoned.toUTC();
}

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
    if (isInteger(value))
        return QDateTime::fromMSecsSinceEpoch(value.toLongLong());
    const QString text = NumberText::textOf(value);
    if (text.isEmpty())
        return std::nullopt;
    return parseIso(text);
}

std::optional<Supplier> parseSupplier(const QVariant &value)
{
    if (value.typeId() == QMetaType::fromType<Supplier>().id())
        return value.value<Supplier>();
    const std::optional<QVariantMap> map = mapOf(value);
    if (!map)
        return std::nullopt;
    return Supplier{textOf(present(*map, QStringLiteral("supplierID"))),
                    textOf(present(*map, QStringLiteral("entityName")))};
}

std::optional<Sku> parseSku(const QVariant &value)
{
    if (value.typeId() == QMetaType::fromType<Sku>().id())
        return value.value<Sku>();
    const std::optional<QVariantMap> map = mapOf(value);
    if (!map)
        return std::nullopt;
    return Sku{textOf(present(*map, QStringLiteral("skuID"))),
               textOf(firstPresent(*map, {"medicine_name", "medicineName"})),
               textOf(present(*map, QStringLiteral("hsn")))};
}

} // namespace Parse

InventoryModel InventoryModel::fromJson(const QVariantMap &map)
{
    InventoryModel record;
    const auto value = [&map](const char *key) { return present(map, QLatin1String(key)); };

    record.inventoryID = textOf(value("inventoryID"));
    const std::optional<QVariant> aux = value("aux");
    const std::optional<QVariant> isAux = value("isAux");
    record.isAux = (aux && isNumber(*aux) && aux->toDouble() == 1) || isTrue(isAux) || textIsOne(isAux);
    if (const auto date = firstPresent(map, {"purchaseDate", "purchase_date"}))
        record.purchaseDate = Parse::parseDate(*date);
    if (const auto date = firstPresent(map, {"expiry", "expDate"}))
        record.expiry = Parse::parseDate(*date);
    // A pack quantity that is there but no number does not fall back.
    record.quantityBulk = decimalOf(firstPresent(map, {"quantityBulk", "userEnteredQuantity"}));
    record.quantityLoose = decimalOf(value("quantityLoose"));
    if (const auto supplier = firstPresent(map, {"supplier", "supplierData", "supplierObj"}))
        record.supplier = Parse::parseSupplier(*supplier);
    if (const auto sku = firstPresent(map, {"sku", "skuObj"}))
        record.sku = Parse::parseSku(*sku);
    record.pack = textOf(value("pack"));
    record.batch = textOf(firstPresent(map, {"batchNo", "batch"}));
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

InventoryModel InventoryModel::fromJson(const QJsonObject &json)
{
    return fromJson(json.toVariantMap());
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
    return quantityBulk.value_or(0) == 0 && quantityLoose.value_or(0) == 0;
}

double InventoryModel::shownMargin() const
{
    if (!mrp || mrp->paise() <= 0 || !margin || !std::isfinite(*margin))
        return 0.0;
    return *margin;
}

} // namespace InventoryByExpiry
