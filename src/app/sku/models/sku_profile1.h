#pragma once

#include <QList>
#include <QMap>
#include <QString>

// One saved column format of the SKU bulk upload: the first data row and one
// spreadsheet column letter per SKU field (empty: the field is not read).
struct SkuProfile1 {
    QString rowStartIndex;
    QString profileName;
    QString skuName;
    QString company;
    QString pack;
    QString hsn;
    QString salt;
    QString tradeStatus;
    QString strength;
    QString product;
    QString variant;
    QString GST;
    QString package;
    QString sourceMedicineName;

    bool operator==(const SkuProfile1 &other) const = default;
};

// The fixed format of the data migration's export, "Migration New Sku".
const SkuProfile1 &migrationSkuProfile();

// The picker's entry "+ Create New Format", every other field empty.
SkuProfile1 createNewFormatEntry();
inline constexpr const char *kCreateNewFormatName = "+ Create New Format";

// The profile as one map of texts, shaped as a stored format row: "skuName",
// "company", "product", "variant", "strength", "pack", "salt", "package",
// "tradeStatus", "hsn", "GST", "sourceMedicineName" and "rowStartIndex".
QList<QMap<QString, QString>> convertSkuProfileToList(const SkuProfile1 &profile);
