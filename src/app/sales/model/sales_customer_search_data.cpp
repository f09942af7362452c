/*
 * Reads a customer from a JSON record. Text fields are strict, and one value of the wrong kind
 * rejects the whole record, while the premium flag and the balance fall back to defaults.
 */
#include "sales/model/sales_customer_search_data.h"

#include "core/calculations/number_text.h"

#include <QJsonObject>

namespace {

// The text at the first present key; false when a present value is no text.
bool readText(const QJsonObject &map, std::initializer_list<const char *> keys, QString &out,
              const QString &fallback = QString())
{
    // Keys are tried in order and the first present one decides. A null also ends the search: with
    // phoneNo null and mobileNo filled, the result is the fallback, not the mobile number.
    for (const char *key : keys) {
        const QJsonValue v = map.value(QLatin1String(key));
        if (v.isUndefined())
            continue;
        if (v.isNull()) {
            out = fallback;
            return true;
        }
        if (!v.isString())
            return false;
        out = v.toString();
        return true;
    }
    out = fallback;
    return true;
}

} // namespace

std::optional<SalesCustomerSearchData> SalesCustomerSearchData::setDataToModel(const QJsonObject &map)
{
    SalesCustomerSearchData c;
    // The chain stops at the first bad value. Profession becomes "Doctor" when its key is absent
    // or null, but an empty text stays empty.
    const bool ok = readText(map, {"userID"}, c.userID) && readText(map, {"name"}, c.name)
        && readText(map, {"phoneNo", "mobileNo"}, c.phoneNo) && readText(map, {"whatsappNo", "patienWhNo"}, c.whatsappNo)
        && readText(map, {"abhaNumber"}, c.abhaNumber) && readText(map, {"address"}, c.address)
        && readText(map, {"dateOfBirth", "dob"}, c.dateOfBirth) && readText(map, {"gender"}, c.gender)
        && readText(map, {"age"}, c.age) && readText(map, {"pinCode"}, c.pinCode) && readText(map, {"city"}, c.city)
        && readText(map, {"profession"}, c.profession, QStringLiteral("Doctor"));
    if (!ok)
        return std::nullopt;
    c.nameInInvoice = c.name;

    if (map.contains(QLatin1String("neighbourhood"))) {
        const QJsonValue v = map.value(QLatin1String("neighbourhood"));
        const QString text = v.isNull() ? QStringLiteral("false") : NumberText::textOf(v);
        // Both the text "true" and the JSON value true count as premium.
        c.isPremium = text == QLatin1String("true") || (v.isBool() && v.toBool());
    } else {
        // Under this key only a JSON boolean counts; the text "true" gives false.
        c.isPremium = map.value(QLatin1String("neighbour")).toBool(false);
    }
    // An unreadable balance becomes 0 and does not reject the customer.
    c.advanceBalance = NumberText::toWhole(map.value(QLatin1String("userBalance"))).value_or(0);
    return c;
}
