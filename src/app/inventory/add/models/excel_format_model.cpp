#include "inventory/add/models/excel_format_model.h"

#include "core/calculations/number_text.h"

#include <array>
#include <utility>

namespace InventoryAdd {

namespace {

using Field = QString ExcelFormatModel::*;

// The record's keys after the ID, in the order the record is written, each with
// the field it holds; "formatName" also names the format in the dropdown.
const std::array<std::pair<const char *, Field>, 19> kRecordFields{{
    {"formatName", &ExcelFormatModel::formatName},
    {"rowStartIndex", &ExcelFormatModel::rowStartIndex},
    {"skuNameIndex", &ExcelFormatModel::skuNameIndex},
    {"packIndex", &ExcelFormatModel::packIndex},
    {"purchaseDateIndex", &ExcelFormatModel::purchaseDateIndex},
    {"supplierIndex", &ExcelFormatModel::supplierIndex},
    {"batchIndex", &ExcelFormatModel::batchIndex},
    {"mfgDateIndex", &ExcelFormatModel::mfgDateIndex},
    {"expiryIndex", &ExcelFormatModel::expiryIndex},
    {"statusIndex", &ExcelFormatModel::statusIndex},
    {"quantityBulkIndex", &ExcelFormatModel::quantityBulkIndex},
    {"quantityLooseIndex", &ExcelFormatModel::quantityLooseIndex},
    {"MRPIndex", &ExcelFormatModel::MRPIndex},
    {"effPPriceIndex", &ExcelFormatModel::effPPriceIndex},
    {"marginIndex", &ExcelFormatModel::marginIndex},
    {"regLDIndex", &ExcelFormatModel::regLDIndex},
    {"regBDIndex", &ExcelFormatModel::regBDIndex},
    {"preLDIndex", &ExcelFormatModel::preLDIndex},
    {"preBDIndex", &ExcelFormatModel::preBDIndex},
}};

} // namespace

ExcelFormatModel ExcelFormatModel::getDefaultNewFormat()
{
    ExcelFormatModel format;
    format.dropdownName = createNewFormatName();
    return format;
}

ExcelFormatModel ExcelFormatModel::cloneFormat(const ExcelFormatModel &format)
{
    ExcelFormatModel copy = format;
    copy.isSaving = false;
    return copy;
}

void ExcelFormatModel::clearAllData()
{
    const QString name = formatName;
    *this = ExcelFormatModel();
    formatName = name;
}

ExcelFormatModel ExcelFormatModel::assignValuesFromExcelFormat(const QJsonObject &record)
{
    ExcelFormatModel format;
    if (record.isEmpty())
        return format;
    format.inventoryExcelFormatID = NumberText::textOf(record.value(QLatin1String("inventoryExcelFormatID")));
    for (const auto &[key, field] : kRecordFields)
        format.*field = NumberText::textOf(record.value(QLatin1String(key)));
    format.dropdownName = format.formatName;
    return format;
}

OrderedJsonObject ExcelFormatModel::toRecord() const
{
    OrderedJsonObject record;
    record.insert(QStringLiteral("inventoryExcelFormatID"), inventoryExcelFormatID);
    for (const auto &[key, field] : kRecordFields)
        record.insert(QString::fromLatin1(key), this->*field);
    return record;
}

bool ExcelFormatModel::isExcelFormatNameAlreadyExists(const QString &name, const QList<ExcelFormatModel> &formats)
{
    for (const ExcelFormatModel &format : formats)
        if (format.dropdownName == name)
            return true;
    return false;
}

QStringList ExcelFormatModel::getAvailableExcelFormatNameForDropDown(const QList<ExcelFormatModel> &formats)
{
    QStringList names;
    for (const ExcelFormatModel &format : formats)
        if (!format.dropdownName.isEmpty())
            names.append(format.dropdownName);
    return names;
}

} // namespace InventoryAdd
