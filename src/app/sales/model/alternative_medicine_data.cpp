/*
 * Turns one JSON object into an alternative-medicine record, or into nothing when a strictly
 * checked field is malformed. Text and price fields are read leniently, whereas a bad hasInventory
 * or expDate rejects the whole record.
 */
#include "sales/model/alternative_medicine_data.h"

#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"

#include <QJsonObject>

namespace {

QString textAt(const QJsonObject &map, const char *key)
{
    return NumberText::textOf(map.value(QLatin1String(key)));
}

// Requires the JSON number 1; true, the string "1" or a missing key all count as false.
bool isOne(const QJsonObject &map, const char *key)
{
    const QJsonValue v = map.value(QLatin1String(key));
    return v.isDouble() && v.toDouble() == 1.0;
}

} // namespace

std::optional<AlternativeMedicineData> AlternativeMedicineData::fromJson(const QJsonObject &map)
{
    AlternativeMedicineData data;
    data.skuID = textAt(map, "skuID");
    data.medicineName = textAt(map, "medicineName");
    data.saltComposition = textAt(map, "saltComposition");
    data.marketedBy = textAt(map, "marketedBy");
    data.gst = textAt(map, "gst");
    // Numbers that cannot be read become 0 and do not reject the record.
    data.availableInventoryBulk = NumberText::toWhole(textAt(map, "available_inventory_bulk")).value_or(0);
    data.mrp = NumberText::toDouble(textAt(map, "mrp")).value_or(0.0);
    data.regularBulk = NumberText::toDouble(textAt(map, "regularBulk")).value_or(0.0);
    data.premiumBulk = NumberText::toDouble(textAt(map, "premiumBulk")).value_or(0.0);
    data.isProfitable = isOne(map, "isProfitable");
    data.isUserFriendly = isOne(map, "isUserFriendly");
    data.isExpirySoon = isOne(map, "isExpirySoon");

    const QJsonValue hasInventory = map.value(QLatin1String("hasInventory"));
    // A missing or null value keeps the field's default. A string is refused even if it reads as a
    // whole number, such as "5".
    if (!hasInventory.isUndefined() && !hasInventory.isNull()) {
        const std::optional<qint64> whole = NumberText::toWhole(hasInventory);
        if (!whole || hasInventory.isString())
            return std::nullopt;
        data.hasInventory = *whole;
    }

    // The key may be absent, but once present it must hold a string, so an explicit null rejects
    // the record.
    if (map.contains(QLatin1String("expDate"))) {
        const QJsonValue expDate = map.value(QLatin1String("expDate"));
        if (!expDate.isString())
            return std::nullopt;
        // The first ten characters drop any time part: "2026-03-31T10:00:00" is parsed as
        // "2026-03-31" and stored as "Mar-26".
        const std::optional<QDateTime> date = UniversalDateFormatter::parseStrict(expDate.toString().left(10),
                                                                                    QStringLiteral("yyyy-MM-dd"));
        if (!date)
            return std::nullopt;
        data.expiry = UniversalDateFormatter::write(*date, QStringLiteral("MMM-yy")).value_or(QString());
    }
    return data;
}
