/*
 * Builds the column formats that the picker offers without a stored one, and turns a format into
 * the map shape of a stored row. The fixed migration format is built once and shared by reference,
 * while the entry for a new format is a fresh copy on each call.
 */
#include "sku/models/sku_profile1.h"

namespace {
SkuProfile1 buildMigrationSkuProfile()
{
    SkuProfile1 p;
    p.rowStartIndex = QStringLiteral("2");
    p.profileName = QStringLiteral("Migration New Sku");
    p.sourceMedicineName = QStringLiteral("A");
    p.skuName = QStringLiteral("B");
    // Column B feeds both the SKU name and the product name.
    p.product = QStringLiteral("B");
    p.pack = QStringLiteral("C");
    p.salt = QStringLiteral("D");
    p.tradeStatus = QStringLiteral("E");
    p.hsn = QStringLiteral("F");
    p.GST = QStringLiteral("G");
    p.strength = QStringLiteral("H");
    p.company = QStringLiteral("I");
    p.variant = QStringLiteral("K");
    p.package = QStringLiteral("L");
    return p;
}
} // namespace

const SkuProfile1 &migrationSkuProfile()
{
    static const SkuProfile1 profile = buildMigrationSkuProfile();
    return profile;
}

SkuProfile1 createNewFormatEntry()
{
    SkuProfile1 p;
    p.profileName = QString::fromLatin1(kCreateNewFormatName);
    return p;
}

// The list holds exactly one map, even for a profile with empty fields. The profile name is not
// among its keys, so a caller that needs it must take it from the profile.
QList<QMap<QString, QString>> convertSkuProfileToList(const SkuProfile1 &profile)
{
    QMap<QString, QString> map;
    map.insert(QStringLiteral("skuName"), profile.skuName);
    map.insert(QStringLiteral("company"), profile.company);
    map.insert(QStringLiteral("product"), profile.product);
    map.insert(QStringLiteral("variant"), profile.variant);
    map.insert(QStringLiteral("strength"), profile.strength);
    map.insert(QStringLiteral("pack"), profile.pack);
    map.insert(QStringLiteral("salt"), profile.salt);
    map.insert(QStringLiteral("package"), profile.package);
    map.insert(QStringLiteral("tradeStatus"), profile.tradeStatus);
    map.insert(QStringLiteral("hsn"), profile.hsn);
    map.insert(QStringLiteral("GST"), profile.GST);
    map.insert(QStringLiteral("sourceMedicineName"), profile.sourceMedicineName);
    map.insert(QStringLiteral("rowStartIndex"), profile.rowStartIndex);
    return {map};
}
