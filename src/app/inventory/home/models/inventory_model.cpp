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

QString textOr(const QJsonObject &map, QLatin1String key, const QString &fallback)
{
    const QJsonValue value = map.value(key);
    return value.isUndefined() || value.isNull() ? fallback : NumberText::textOf(value);
}

// A whole JSON number; null or absent gives the fallback; anything else (also a text) is refused.
qint64 wholeOr(const QJsonObject &map, QLatin1String key, qint64 fallback)
{
    const QJsonValue value = map.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    const std::optional<qint64> whole = value.isDouble() ? NumberText::toWhole(value) : std::nullopt;
    if (!whole)
        throw std::runtime_error("\"" + std::string(key.data(), size_t(key.size())) + "\" is not a whole number");
    return *whole;
}

int twoDigits(const QChar *at, bool *ok)
{
    if (!at[0].isDigit() || !at[1].isDigit()) {
        *ok = false;
        return 0;
    }
    return at[0].digitValue() * 10 + at[1].digitValue();
}

} // namespace

Sku Sku::fromJson(const QJsonObject &map)
{
    Sku sku;
    sku.medicine_name = textOr(map, QLatin1String("medicine_name"), {});
    sku.skuID = textOr(map, QLatin1String("skuID"), {});
    sku.hsn = textOr(map, QLatin1String("hsn"), {});
    return sku;
}

Supplier Supplier::fromJson(const QJsonObject &map)
{
    Supplier supplier;
    supplier.entityName = textOr(map, QLatin1String("entityName"), {});
    supplier.supplierID = textOr(map, QLatin1String("supplierID"), {});
    return supplier;
}

std::optional<QDateTime> InventoryModel::parseDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    // The common "yyyy-MM-dd" is read by hand: rows come by the hundred thousand.
    if (text.size() == 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
        bool ok = true;
        const int century = twoDigits(text.constData(), &ok);
        const int year = century * 100 + twoDigits(text.constData() + 2, &ok);
        const int month = twoDigits(text.constData() + 5, &ok);
        const int day = twoDigits(text.constData() + 8, &ok);
        const QDate date(year, month, day);
        if (!ok || !date.isValid())
            return std::nullopt;
        return QDateTime(date, QTime(0, 0));
    }
    const QDateTime read =
        QDateTime::fromString(text + QStringLiteral(" 00:00:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!read.isValid())
        return std::nullopt;
    return read;
}

double InventoryModel::marginOf(double mrp, double effectivePurchasePrice)
{
    if (mrp == 0)
        return 0;
    const double margin = (mrp - effectivePurchasePrice) / mrp * 100;
    return std::isfinite(margin) ? margin : 0;
}

InventoryModel InventoryModel::fromJson(const QJsonObject &map)
{
    const QJsonValue selected = map.value(QLatin1String("isSelected"));
    if (!selected.isUndefined() && !selected.isBool())
        throw std::runtime_error("\"isSelected\" is not a truth value");

    InventoryModel row;
    row.isAux = parseBool(map.value(QLatin1String("isAux")));
    row.purchaseDate = parseDate(map.value(QLatin1String("purchaseDate")));
    row.expiry = parseDate(map.value(QLatin1String("expiry")));
    const QJsonValue supplierID = map.value(QLatin1String("supplierID"));
    if (!supplierID.isUndefined() && !supplierID.isNull() && supplierID != QJsonValue(QString()))
        row.supplier = Supplier::fromJson(map);
    if (map.contains(QLatin1String("skuID")))
        row.sku = Sku::fromJson(map);
    row.pack = textOr(map, QLatin1String("pack"), {});
    row.batch = textOr(map, QLatin1String("batch"), {});
    const QJsonValue inventoryID = map.value(QLatin1String("inventoryID"));
    if (!inventoryID.isUndefined() && !inventoryID.isNull())
        row.inventoryID = NumberText::textOf(inventoryID);
    row.gst = textOr(map, QLatin1String("gst"), QStringLiteral("NA"));
    row.mrp = parseDouble(map.value(QLatin1String("mrp")));
    row.quantityBulk = wholeOr(map, QLatin1String("quantityBulk"), 0);
    row.quantityLoose = wholeOr(map, QLatin1String("quantityLoose"), 0);
    row.inventoryStatus = wholeOr(map, QLatin1String("inventoryStatus"), 1);
    row.status = textOr(map, QLatin1String("status"), {});
    row.effectivePurchasePrice = parseDouble(map.value(QLatin1String("effectivePurchasePrice")));
    row.pRate = parseDouble(map.value(QLatin1String("pRate")));
    row.margin = marginOf(row.mrp, row.effectivePurchasePrice);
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

QVariant InventoryModel::value(const QString &name) const
{
    const QMetaObject &meta = staticMetaObject;
    const int index = meta.indexOfProperty(name.toLatin1().constData());
    if (index < 0)
        return {};
    return meta.property(index).readOnGadget(this);
}

} // namespace InventoryHome
