#pragma once

#include "core/utils/ordered_json_object.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace InventoryAdd {

// One saved column format of the bulk upload: which column letter of the file
// holds which field of a row, and the first data row (counted from 1).
struct ExcelFormatModel {
    QString dropdownName;
    QString formatName;
    QString rowStartIndex;
    QString skuNameIndex;
    QString packIndex;
    QString purchaseDateIndex;
    QString batchIndex;
    QString expiryIndex;
    QString quantityBulkIndex;
    QString quantityLooseIndex;
    QString MRPIndex;
    QString effPPriceIndex;
    QString marginIndex;
    QString regLDIndex;
    QString regBDIndex;
    QString preLDIndex;
    QString preBDIndex;
    QString mfgDateIndex;
    QString supplierIndex;
    QString statusIndex;
    bool isSaving = false;
    QString inventoryExcelFormatID;

    static QString createNewFormatName() { return QStringLiteral("Create New Format"); }

    // One column letter of the format: its record key, the label the format dialog
    // shows it under, the dialog's line (3 to 7) and the field.
    struct ColumnField {
        const char *key;
        const char *label;
        int line;
        QString ExcelFormatModel::*field;
    };
    // The column letters in the order the format dialog shows them.
    static const QList<ColumnField> &columnFields();

    // The blank entry listed as "Create New Format".
    static ExcelFormatModel getDefaultNewFormat();
    // The twenty texts and the ID copied; not saving.
    static ExcelFormatModel cloneFormat(const ExcelFormatModel &format);
    // Every text but formatName emptied, the ID too; not saving.
    void clearAllData();
    // From one column-format record of "getExcelFormat/"; an empty record gives a
    // blank format with no dropdown name.
    static ExcelFormatModel assignValuesFromExcelFormat(const QJsonObject &record);
    // The column-format record "saveExcelLocalFormat/" keeps, keys in their fixed order.
    OrderedJsonObject toRecord() const;

    // Whether some format of the list is listed under exactly this name.
    static bool isExcelFormatNameAlreadyExists(const QString &name, const QList<ExcelFormatModel> &formats);
    // The non-empty dropdown names in list order.
    static QStringList getAvailableExcelFormatNameForDropDown(const QList<ExcelFormatModel> &formats);

    bool operator==(const ExcelFormatModel &) const = default;
};

} // namespace InventoryAdd
