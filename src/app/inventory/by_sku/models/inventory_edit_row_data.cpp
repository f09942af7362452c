/*
 * Converts between a JSON batch record and the grid's row of texts and plain values. On the way
 * in, small helpers read the keys with defaults, so a sparse record still fills the whole row. On
 * the way out, toJsonFields builds one ordered list of pairs, from which both toJson and
 * toJsonText are written. Keys and values are joined by position alone, so those two lists must
 * change together, and fromJson spells the same keys once more.
 */
#include "inventory/by_sku/models/inventory_edit_row_data.h"

#include "core/calculations/number_text.h"

#include <QJsonDocument>
#include <cmath>
#include <optional>

namespace InventoryBySku {

namespace {

// An absent key reads as undefined and a stored null as null; both give the fallback. A stored
// empty string is neither, so it goes on to textOf.
QString textOr(const QJsonObject &record, const QString &key, const QString &fallback)
{
    const QJsonValue value = record.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    return NumberText::textOf(value);
}

// The value is first turned into text and then parsed, so toWhole sees one kind of input whatever
// JSON type was stored. The fallback serves twice: for a missing or null key and for a text that
// toWhole cannot read.
qint64 wholeOr(const QJsonObject &record, const QString &key, qint64 fallback)
{
    const QJsonValue value = record.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    return NumberText::toWhole(NumberText::textOf(value)).value_or(fallback);
}

// The type is tested before the value, so the number 1 and the string "true" both give false, as
// does a missing key.
bool literalTrue(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    return value.isBool() && value.toBool();
}

// A figure as a JSON number: a whole number stays whole, 0 for a text that is none.
QJsonValue figure(const QString &text)
{
    const std::optional<double> x = NumberText::toDouble(text);
    if (!x)
        return 0;
    // The bound keeps the cast to qint64 defined and stays below 2^53 (about 9.007e15), up to
    // which a double holds every integer exactly. 12.0 becomes the integer 12; 12.5 fails the
    // floor test and stays a double.
    if (std::floor(*x) == *x && std::abs(*x) < 9.0e15)
        return static_cast<qint64>(*x);
    return *x;
}

} // namespace

// The position of a key matters: toJsonFields pairs entry i here with entry i of its value list. A
// key added, dropped or moved on one side only would put the values after it under the wrong
// names. The list is built at the first call and shared by later ones.
const QStringList &InventoryEditRowData::jsonKeys()
{
    static const QStringList keys{
        QStringLiteral("purchaseDate"), QStringLiteral("supplierName"), QStringLiteral("batchNo"),
        QStringLiteral("expDate"), QStringLiteral("mrp"), QStringLiteral("quantity"), QStringLiteral("tablets"),
        QStringLiteral("effectivePurchasePrice"), QStringLiteral("margin"), QStringLiteral("regLD"),
        QStringLiteral("regBD"), QStringLiteral("preLD"), QStringLiteral("preBD"),
        QStringLiteral("Reg_Loose_S_Price"), QStringLiteral("Reg_Bulk_S_Price"), QStringLiteral("Pre_Loose_S_Price"),
        QStringLiteral("Pre_Bulk_S_Price"), QStringLiteral("inventoryID"), QStringLiteral("skuID"),
        QStringLiteral("medicine_name"), QStringLiteral("skuName"), QStringLiteral("supplierID"),
        QStringLiteral("pack"), QStringLiteral("packagingType"), QStringLiteral("category"), QStringLiteral("aux"),
        QStringLiteral("main"), QStringLiteral("inventoryStatus"), QStringLiteral("originalInventoryStatus"),
        QStringLiteral("originalQuantity"), QStringLiteral("originalTablets"), QStringLiteral("checkBox"),
        QStringLiteral("isNewRow"), QStringLiteral("saved"), QStringLiteral("sellLoose"), QStringLiteral("returned"),
        QStringLiteral("editorVisibility"), QStringLiteral("supplierEditorVisibility"),
        QStringLiteral("purchaseDateEditorVisibility")};
    return keys;
}

// No key is required and unknown ones are ignored. An empty object gives "0" for the figures and
// discounts, empty texts elsewhere, and 1 for main and both statuses.
InventoryEditRowData InventoryEditRowData::fromJson(const QJsonObject &r)
{
    const QString zero = QStringLiteral("0");
    InventoryEditRowData row;
    row.purchaseDate = textOr(r, QStringLiteral("purchaseDate"), {});
    row.supplierName = textOr(r, QStringLiteral("supplierName"), {});
    row.batchNo = textOr(r, QStringLiteral("batchNo"), {});
    row.expDate = textOr(r, QStringLiteral("expDate"), {});
    row.mrp = textOr(r, QStringLiteral("mrp"), zero);
    row.quantity = textOr(r, QStringLiteral("quantity"), zero);
    row.tablets = textOr(r, QStringLiteral("tablets"), zero);
    row.effectivePurchasePrice = textOr(r, QStringLiteral("effectivePurchasePrice"), zero);
    row.margin = textOr(r, QStringLiteral("margin"), zero);
    row.regLD = textOr(r, QStringLiteral("regLD"), zero);
    row.regBD = textOr(r, QStringLiteral("regBD"), zero);
    row.preLD = textOr(r, QStringLiteral("preLD"), zero);
    row.preBD = textOr(r, QStringLiteral("preBD"), zero);
    // Unlike the discounts above, missing sale prices stay empty instead of becoming "0".
    row.regLooseSPrice = textOr(r, QStringLiteral("Reg_Loose_S_Price"), {});
    row.regBulkSPrice = textOr(r, QStringLiteral("Reg_Bulk_S_Price"), {});
    row.preLooseSPrice = textOr(r, QStringLiteral("Pre_Loose_S_Price"), {});
    row.preBulkSPrice = textOr(r, QStringLiteral("Pre_Bulk_S_Price"), {});
    row.inventoryID = textOr(r, QStringLiteral("inventoryID"), {});
    row.skuID = textOr(r, QStringLiteral("skuID"), {});
    row.medicineName = textOr(r, QStringLiteral("medicine_name"), {});
    row.skuName = textOr(r, QStringLiteral("skuName"), {});
    row.supplierID = textOr(r, QStringLiteral("supplierID"), {});
    row.pack = textOr(r, QStringLiteral("pack"), {});
    row.packagingType = textOr(r, QStringLiteral("packagingType"), {});
    row.category = textOr(r, QStringLiteral("category"), {});
    row.aux = int(wholeOr(r, QStringLiteral("aux"), 0));
    row.main = int(wholeOr(r, QStringLiteral("main"), 1));
    row.inventoryStatus = int(wholeOr(r, QStringLiteral("inventoryStatus"), 1));
    row.originalInventoryStatus = int(wholeOr(r, QStringLiteral("originalInventoryStatus"), 1));
    // Read from their own keys, not from quantity and tablets above: a record with quantity 20 and
    // no originalQuantity gives 0 here.
    row.originalQuantity = wholeOr(r, QStringLiteral("originalQuantity"), 0);
    row.originalTablets = wholeOr(r, QStringLiteral("originalTablets"), 0);
    row.checkBox = literalTrue(r, QStringLiteral("checkBox"));
    row.isNewRow = literalTrue(r, QStringLiteral("isNewRow"));
    row.saved = literalTrue(r, QStringLiteral("saved"));
    row.sellLoose = literalTrue(r, QStringLiteral("sellLoose"));
    row.returned = literalTrue(r, QStringLiteral("returned"));
    row.editorVisibility = literalTrue(r, QStringLiteral("editorVisibility"));
    row.supplierEditorVisibility = literalTrue(r, QStringLiteral("supplierEditorVisibility"));
    row.purchaseDateEditorVisibility = literalTrue(r, QStringLiteral("purchaseDateEditorVisibility"));
    return row;
}

QList<QPair<QString, QJsonValue>> InventoryEditRowData::toJsonFields() const
{
    // Must follow jsonKeys() entry for entry. Only the values passed through figure change from
    // text to number: an mrp of "12" leaves as 12, a regLD of "12" as the string "12".
    const QList<QJsonValue> values{purchaseDate,
                                   supplierName,
                                   batchNo,
                                   expDate,
                                   figure(mrp),
                                   figure(quantity),
                                   figure(tablets),
                                   figure(effectivePurchasePrice),
                                   figure(margin),
                                   regLD,
                                   regBD,
                                   preLD,
                                   preBD,
                                   regLooseSPrice,
                                   regBulkSPrice,
                                   preLooseSPrice,
                                   preBulkSPrice,
                                   inventoryID,
                                   skuID,
                                   medicineName,
                                   skuName,
                                   supplierID,
                                   pack,
                                   packagingType,
                                   category,
                                   aux,
                                   main,
                                   inventoryStatus,
                                   originalInventoryStatus,
                                   originalQuantity,
                                   originalTablets,
                                   checkBox,
                                   isNewRow,
                                   saved,
                                   sellLoose,
                                   returned,
                                   editorVisibility,
                                   supplierEditorVisibility,
                                   purchaseDateEditorVisibility};
    QList<QPair<QString, QJsonValue>> fields;
    const QStringList &keys = jsonKeys();
    // The loop is driven by the keys, so a value list that is too short would be read past its end
    // and surplus values would be dropped silently.
    for (qsizetype i = 0; i < keys.size(); ++i)
        fields.append({keys.at(i), values.at(i)});
    return fields;
}

// QJsonObject keeps its keys sorted, so the order of toJsonFields is lost here; toJsonText is the
// one to use where the written order counts.
QJsonObject InventoryEditRowData::toJson() const
{
    QJsonObject record;
    for (const auto &[key, value] : toJsonFields())
        record.insert(key, value);
    return record;
}

QByteArray InventoryEditRowData::toJsonText() const
{
    QByteArray text("{");
    bool first = true;
    for (const auto &[key, value] : toJsonFields()) {
        if (!first)
            text += ',';
        first = false;
        // Each pair written through a one-key object keeps the escaping of QJsonDocument.
        QByteArray pair = QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Compact);
        // Strips the outer braces: {"mrp":12} is 10 bytes, so mid(1, 8) leaves "mrp":12, ready to
        // be joined by commas inside the single outer pair.
        text += pair.mid(1, pair.size() - 2);
    }
    return text + '}';
}

} // namespace InventoryBySku
