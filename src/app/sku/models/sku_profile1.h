#pragma once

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
