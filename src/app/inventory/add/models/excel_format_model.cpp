/*
 * Describes which column letter of an upload file holds which row field, and converts such a
 * format to and from its stored record. One table of keys and member pointers drives both reading
 * and writing, so the two directions cannot drift apart. A second table gives the format dialog
 * its labels and layout. Names in the dropdown are kept apart from the stored format name, which
 * lets a blank entry be listed without having one.
 */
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

// Covers the record's fields except formatName and rowStartIndex, which are not column letters.
// The order is the dialog's and differs from the record's, for instance with the purchase price
// before the MRP. A new column needs an entry here and in kRecordFields, or it is either not shown
// or not stored.
const QList<ExcelFormatModel::ColumnField> &ExcelFormatModel::columnFields()
{
    // Built on the first call and kept for the whole run, so callers may hold on to the reference.
    static const QList<ColumnField> fields{
        {"skuNameIndex", "Item Name", 3, &ExcelFormatModel::skuNameIndex},
        {"packIndex", "Pack", 3, &ExcelFormatModel::packIndex},
        {"purchaseDateIndex", "Purchase Date", 3, &ExcelFormatModel::purchaseDateIndex},
        {"supplierIndex", "Supplier", 3, &ExcelFormatModel::supplierIndex},
        {"batchIndex", "Batch", 4, &ExcelFormatModel::batchIndex},
        {"mfgDateIndex", "Mfg. Date", 4, &ExcelFormatModel::mfgDateIndex},
        {"expiryIndex", "Exp. Date", 4, &ExcelFormatModel::expiryIndex},
        {"statusIndex", "Status", 4, &ExcelFormatModel::statusIndex},
        {"quantityBulkIndex", "Quantity (Bulk)", 5, &ExcelFormatModel::quantityBulkIndex},
        {"quantityLooseIndex", "Quantity (Loose)", 5, &ExcelFormatModel::quantityLooseIndex},
        {"effPPriceIndex", "Eff. P. Price", 5, &ExcelFormatModel::effPPriceIndex},
        {"MRPIndex", "MRP", 5, &ExcelFormatModel::MRPIndex},
        {"marginIndex", "Margin", 6, &ExcelFormatModel::marginIndex},
        {"regLDIndex", "Sales Dis (RL)", 7, &ExcelFormatModel::regLDIndex},
        {"regBDIndex", "Sales Dis. (RB)", 7, &ExcelFormatModel::regBDIndex},
        {"preLDIndex", "Sales Dis. (PL)", 7, &ExcelFormatModel::preLDIndex},
        {"preBDIndex", "Sales Dis. (PB)", 7, &ExcelFormatModel::preBDIndex},
    };
    return fields;
}

// Only the dropdown name is set. The formatName stays empty, so the label does not pass for a
// stored name.
ExcelFormatModel ExcelFormatModel::getDefaultNewFormat()
{
    ExcelFormatModel format;
    format.dropdownName = createNewFormatName();
    return format;
}

ExcelFormatModel ExcelFormatModel::cloneFormat(const ExcelFormatModel &format)
{
    ExcelFormatModel copy = format;
    // The comparison operator includes isSaving, so the copy of a format that is being saved does
    // not equal its source.
    copy.isSaving = false;
    return copy;
}

void ExcelFormatModel::clearAllData()
{
    // Saved first, because the assignment below resets every member. The dropdown name is lost
    // with the rest, so the format then drops out of the dropdown's list of names.
    const QString name = formatName;
    *this = ExcelFormatModel();
    formatName = name;
}

// Reads only the ID and the keys of the table; other keys in the record are ignored.
ExcelFormatModel ExcelFormatModel::assignValuesFromExcelFormat(const QJsonObject &record)
{
    ExcelFormatModel format;
    if (record.isEmpty())
        return format;
    format.inventoryExcelFormatID = NumberText::textOf(record.value(QLatin1String("inventoryExcelFormatID")));
    for (const auto &[key, field] : kRecordFields)
        format.*field = NumberText::textOf(record.value(QLatin1String(key)));
    // The record has no key for the dropdown name, so it is derived from the format's name once
    // the loop has filled that in.
    format.dropdownName = format.formatName;
    return format;
}

// The dropdown name and the saving flag are left out, as they are state of the screen. The ID goes
// first, then the table's order.
OrderedJsonObject ExcelFormatModel::toRecord() const
{
    OrderedJsonObject record;
    record.insert(QStringLiteral("inventoryExcelFormatID"), inventoryExcelFormatID);
    for (const auto &[key, field] : kRecordFields)
        record.insert(QString::fromLatin1(key), this->*field);
    return record;
}

// Compares dropdown names with letter case, so "Stock" and "stock" are two names. If the blank
// entry is in the list, its label counts as taken too.
bool ExcelFormatModel::isExcelFormatNameAlreadyExists(const QString &name, const QList<ExcelFormatModel> &formats)
{
    for (const ExcelFormatModel &format : formats)
        if (format.dropdownName == name)
            return true;
    return false;
}

// Skipping unnamed formats shifts positions: for "A", an empty name and "B", the result holds "B"
// at 1 while its format is at 2. Look a choice up by name, not by index. Repeated names are kept.
QStringList ExcelFormatModel::getAvailableExcelFormatNameForDropDown(const QList<ExcelFormatModel> &formats)
{
    QStringList names;
    for (const ExcelFormatModel &format : formats)
        if (!format.dropdownName.isEmpty())
            names.append(format.dropdownName);
    return names;
}

} // namespace InventoryAdd
