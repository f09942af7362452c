/*
 * Converts JSON records of stores and users into the session's plain structs, with two degrees of
 * strictness. EntityStore turns the values it finds into text, while UserData throws for a known
 * key of the wrong type. The user's roles and entityStores are left as they were.
 */
#include "core/session/user_data.h"

#include <stdexcept>

EntityStore EntityStore::fromStoreRecord(const QJsonObject &store)
{
    EntityStore s;
    // Going through QVariant also turns a numeric ID into text, 42 into "42", where QJsonValue's
    // own toString would give an empty one. A missing key gives an empty text.
    s.storeID = store.value(QStringLiteral("storeID")).toVariant().toString();
    s.storeName = store.value(QStringLiteral("storeName")).toVariant().toString();
    s.storeBranch = store.value(QStringLiteral("storeBranch")).toVariant().toString();
    s.dropDownValue = s.storeBranch.isEmpty() ? s.storeName : s.storeBranch;
    return s;
}

QJsonObject EntityStore::toJson() const
{
    return {{QStringLiteral("storeID"), storeID},
            {QStringLiteral("storeName"), storeName},
            {QStringLiteral("storeBranch"), storeBranch},
            {QStringLiteral("dropDownValue"), dropDownValue}};
}

void UserData::fromJson(UserData &user, const QJsonObject &json)
{
    user.isLoaded = true;
    auto text = [&json](const char *key) -> QString {
        const QJsonValue v = json.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return {};
        if (!v.isString())
            throw std::invalid_argument(std::string("user field is not text: ") + key);
        return v.toString();
    };
    // A missing or null key clears its field, so a reused object does not keep an earlier user's
    // text.
    user.userID = text("userID");
    user.firstName = text("firstName");
    user.lastName = text("lastName");
    user.phoneNumber = text("phoneNumber");
    user.password = text("password");
    // Read for their type only: the profile carries them, the session keeps none.
    for (const char *key : {"email", "pan", "aadharNo", "uniqueID", "city", "state", "bankBranch", "bankAccName",
                            "bankAccNumber", "locality", "street", "unitNo", "pin", "bankIFSC", "bankAccType",
                            "bankName"})
        text(key);
    const QJsonValue stores = json.value(QLatin1String("storeID"));
    // Checks the list's shape alone; its items are neither read nor kept here.
    if (!stores.isUndefined() && !stores.isNull() && !stores.isArray())
        throw std::invalid_argument("user field is not a list: storeID");
}
