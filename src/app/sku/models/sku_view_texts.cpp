/*
 * Turns a SKU's JSON map into texts ready for display, so absent keys and values of the wrong kind
 * become empty instead of reaching the screen. fromMap reads the text keys through text and the
 * type through types, then derives both tax halves from the GST it has just settled. The helpers
 * depend only on their arguments and keep no state.
 */
#include "sku/models/sku_view_texts.h"

#include "core/calculations/money.h"
#include "core/utils/value_parsing.h"

#include <QJsonArray>

QString SkuViewTexts::text(const QJsonObject &map, const QString &key)
{
    const QJsonValue value = map.value(key);
    return value.isString() ? value.toString() : QString();
}

QStringList SkuViewTexts::types(const QJsonValue &value)
{
    if (value.isString())
        return {value.toString()};
    QStringList list;
    if (value.isArray())
        for (const QJsonValue &entry : value.toArray())
            if (entry.isString())
                list.append(entry.toString());
    return list;
}

// Works in decimal units, not floating point. "5%" parses to 5 units at scale 0, becomes 25 units
// at scale 1, is not whole and gives "2.5%"; "12%" becomes 60 units at scale 1, equals its own
// rounding and gives "6%".
QString SkuViewTexts::gstHalf(const QString &gst)
{
    if (gst.isEmpty())
        return {};
    if (gst == QLatin1String("Nil"))
        return gst;
    QString rate = gst;
    rate.remove(QLatin1Char('%'));
    const std::optional<Decimal> value = Decimal::parse(rate.trimmed());
    if (!value)
        return {};
    // Halving adds one decimal place, so a rate already at the largest scale has no room for it
    // and gives the empty text.
    if (value->scale() >= Decimal::kMaxScale)
        return {};
    // x / 2 is x × 5 at one more decimal: exact.
    const Decimal half = Decimal::ofUnits(value->units() * 5, value->scale() + 1);
    const bool whole = half.rounded(0) == half;
    return half.toText(whole ? 0 : 1) + QStringLiteral("%");
}

SkuViewTexts SkuViewTexts::fromMap(const QJsonObject &map)
{
    SkuViewTexts t;
    t.skuName = text(map, QStringLiteral("medicine_name"));
    t.tabletsInAStrip = text(map, QStringLiteral("tabletsInAStrip"));
    t.salt = text(map, QStringLiteral("salt_composition"));
    t.productName = text(map, QStringLiteral("product_name"));
    t.strength = text(map, QStringLiteral("strength"));
    t.variant = text(map, QStringLiteral("variant"));
    t.pack = text(map, QStringLiteral("pack"));
    t.marketer = text(map, QStringLiteral("marketed_by"));
    t.brand = text(map, QStringLiteral("brand"));
    t.manufacturer = text(map, QStringLiteral("manufactured_by"));
    t.packagingType = text(map, QStringLiteral("packagingType"));
    t.form = text(map, QStringLiteral("form"));
    t.category = text(map, QStringLiteral("category"));
    t.tradeStatus = text(map, QStringLiteral("trade_status"));
    t.gst = text(map, QStringLiteral("gst"));
    // "IGST" is read only when "gst" gave no text; this must come before gstHalf, which works on
    // t.gst.
    if (t.gst.isEmpty())
        t.gst = text(map, QStringLiteral("IGST"));
    t.storage = text(map, QStringLiteral("storage_details"));
    t.subCategory = text(map, QStringLiteral("subCategory"));
    t.sellingType = text(map, QStringLiteral("selling_type"));
    t.type = types(map.value(QStringLiteral("type")));
    t.hsn = text(map, QStringLiteral("hsn"));
    t.description = text(map, QStringLiteral("product_description"));
    t.notes = text(map, QStringLiteral("product_notes"));
    t.rackNo = text(map, QStringLiteral("rackNo"));
    t.boxNo = text(map, QStringLiteral("boxNo"));
    const QJsonValue loose = map.value(QStringLiteral("sellLoose"));
    t.sellLoose = loose.isUndefined() || loose.isNull() ? false : parseBool(loose);
    t.sgst = gstHalf(t.gst);
    t.cgst = t.sgst;
    return t;
}
