/*
 * Builds invoice grid rows from JSON lines, and clears and compares them. Two tables tie line keys
 * to row members, and a hash made from them lets each line be read in a single pass over its own
 * keys. After that pass the expiry is turned into its cell form and the GST and HSN copies are
 * set, since these depend on values the pass has read. Both public loaders here share this route
 * and differ only in whether expiry conversions are remembered between lines.
 */
#include "purchase/models/purchase_invoice_row_data.h"

#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/utils/json_values.h"
#include "core/utils/value_parsing.h"

#include <QHash>
#include <QJsonValue>
#include <iterator>

namespace {

// The row's texts by their line keys; the flags and the margin are read apart.
constexpr struct {
    // A new text needs only an entry here, as the loader writes through the member pointer. "gst"
    // fills skuGst and not the GST cell, which is decided after the pass.
    const char *key;
    QString PurchaseInvoiceRowData::*field;
} kTextKeys[] = {
    {"skuName", &PurchaseInvoiceRowData::itemSearchText},
    {"batchNo", &PurchaseInvoiceRowData::batch},
    {"MRP", &PurchaseInvoiceRowData::mrp},
    {"expiry", &PurchaseInvoiceRowData::expiry},
    {"purchasedQuantity", &PurchaseInvoiceRowData::quantity},
    {"freeQuantity", &PurchaseInvoiceRowData::free},
    {"purchasedPrice", &PurchaseInvoiceRowData::pRate},
    {"purchaseDiscountPercent", &PurchaseInvoiceRowData::disc1},
    {"purchaseDiscountPercent2", &PurchaseInvoiceRowData::disc2},
    {"gst", &PurchaseInvoiceRowData::skuGst},
    {"hsn", &PurchaseInvoiceRowData::hsn},
    {"regLD", &PurchaseInvoiceRowData::regLooseDiscount},
    {"regBD", &PurchaseInvoiceRowData::regBulkDiscount},
    {"preLD", &PurchaseInvoiceRowData::preLooseDiscount},
    {"preBD", &PurchaseInvoiceRowData::preBulkDiscount},
    {"skuID", &PurchaseInvoiceRowData::skuID},
    {"pack", &PurchaseInvoiceRowData::pack},
    {"packagingType", &PurchaseInvoiceRowData::packagingType},
    {"gstPackFlag", &PurchaseInvoiceRowData::gstPackFlag},
    {"inventoryID", &PurchaseInvoiceRowData::inventoryID},
    {"oldBatchNo", &PurchaseInvoiceRowData::oldBatchNo},
    {"bill_product", &PurchaseInvoiceRowData::billProduct},
};

// Kept apart from the texts because these members are bool and their values go through parseBool.
constexpr struct {
    const char *key;
    bool PurchaseInvoiceRowData::*field;
} kFlagKeys[] = {
    {"sellLoose", &PurchaseInvoiceRowData::sellLoose},
    {"isRowEdited", &PurchaseInvoiceRowData::isRowEdited},
    {"isNewRowAdded", &PurchaseInvoiceRowData::isNewRowAdded},
    {"forcedInsertion", &PurchaseInvoiceRowData::forcedInsertion},
};

// Texts take 0 to 21 and flags start at 1000, so -1 can't be mistaken for either.
constexpr int kLastMargin = -1;
// The text table must stay below this many entries. "isRowEdited", the second flag, is stored as
// 1001 and found again as 1001 - 1000 = 1.
constexpr int kFlag = 1000;

// Line key to its entry: a text's index, kFlag + a flag's index, or kLastMargin.
const QHash<QString, int> &fieldsByKey()
{
    // Built on the first call and only read afterwards, so loading many lines pays for it once.
    static const QHash<QString, int> fields = [] {
        QHash<QString, int> map;
        for (int i = 0; i < int(std::size(kTextKeys)); ++i)
            map.insert(QString::fromLatin1(kTextKeys[i].key), i);
        for (int i = 0; i < int(std::size(kFlagKeys)); ++i)
            map.insert(QString::fromLatin1(kFlagKeys[i].key), kFlag + i);
        map.insert(QStringLiteral("lastMargin"), kLastMargin);
        return map;
    }();
    return fields;
}

// An empty expiry stays an empty cell and never reaches the formatter.
QString expiryCell(const QString &expiry)
{
    return expiry.isEmpty() ? QString() : UniversalDateFormatter::format(expiry, QStringLiteral("dd/MM/yy"));
}

// One pass over the line's keys: a draft of thousands of lines would
// otherwise look each of some thirty keys up in every line.
PurchaseInvoiceRowData rowFromJson(const QJsonObject &map, bool isAux, QHash<QString, QString> *expiryCells)
{
    // Members whose key is absent from the line keep the defaults of a new row.
    PurchaseInvoiceRowData row;
    const QHash<QString, int> &fields = fieldsByKey();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const auto found = fields.constFind(it.key());
        // Keys that belong to no row member are skipped without notice.
        if (found == fields.cend())
            continue;
        const QJsonValueConstRef value = it.value();
        // The margin has to be ruled out before the table lookups below, as -1 is not a valid
        // index.
        if (*found == kLastMargin)
            row.lastMargin = NumberText::toDouble(QJsonValue(value));
        else if (*found >= kFlag)
            row.*kFlagKeys[*found - kFlag].field = parseBool(QJsonValue(value));
        else
            row.*kTextKeys[*found].field = value.isString() ? value.toString() : jsonText(value);
    }
    // Still the raw text here. The copy is needed because row.expiry is overwritten below while
    // the raw text serves as the cache key.
    const QString expiry = row.expiry;
    if (!expiryCells) {
        row.expiry = expiryCell(expiry);
    } else if (const auto known = expiryCells->constFind(expiry); known != expiryCells->cend()) {
        // If 200 lines share one raw expiry, the first is formatted and the other 199 end here.
        row.expiry = *known;
    } else {
        row.expiry = expiryCell(expiry);
        // The result depends on the raw text alone, so entries hold for aux and other rows alike.
        expiryCells->insert(expiry, row.expiry);
    }
    // Must follow the pass, when skuGst is known. A line with "gst" of "12" shows "12" in the
    // cell, or an empty cell in aux mode, with skuGst "12" in both cases.
    if (!isAux)
        row.gst = row.skuGst;
    // Starts the sent HSN equal to the cell, whatever order the keys came in.
    row.skuHsn = row.hsn;
    return row;
}

} // namespace

PurchaseInvoiceRowData PurchaseInvoiceRowData::fromJson(const QJsonObject &map, bool isAux)
{
    // Without a cache, the expiry is formatted anew on each call.
    return rowFromJson(map, isAux, nullptr);
}

PurchaseInvoiceRowData PurchaseInvoiceRowData::fromJson(const QJsonObject &map, bool isAux,
                                                        QHash<QString, QString> &expiryCells)
{
    // The map belongs to the caller and grows with each new raw expiry; pass the same one for
    // every line of a load to gain from it.
    return rowFromJson(map, isAux, &expiryCells);
}

void PurchaseInvoiceRowData::clearRowErasingSkuName()
{
    itemSearchText.clear();
    hsn.clear();
    packagingType.clear();
    pack.clear();
    // An empty skuID is what marks the row as having no item, so it must go together with the
    // name.
    skuID.clear();
    skuHsn.clear();
    skuGst.clear();
    sellLoose = false;
    isLastMarginLoading = false;
    // Leaves no value at all, which is different from a last margin of 0.
    lastMargin.reset();
}

bool PurchaseInvoiceRowData::sameData(const PurchaseInvoiceRowData &o) const
{
    // Members are listed by hand, so a new one must be added here or its changes go unnoticed.
    // Texts are compared as typed, so "10" and "10.0" differ, and the computed numbers must match
    // exactly.
    return itemSearchText == o.itemSearchText && batch == o.batch && mrp == o.mrp && expiry == o.expiry
           && quantity == o.quantity && free == o.free && pRate == o.pRate && disc1 == o.disc1 && disc2 == o.disc2
           && gst == o.gst && hsn == o.hsn && regLooseDiscount == o.regLooseDiscount
           && regBulkDiscount == o.regBulkDiscount && preLooseDiscount == o.preLooseDiscount
           && preBulkDiscount == o.preBulkDiscount && skuID == o.skuID && pack == o.pack
           && packagingType == o.packagingType && sellLoose == o.sellLoose && skuHsn == o.skuHsn
           && skuGst == o.skuGst && gstPackFlag == o.gstPackFlag && inventoryID == o.inventoryID
           && oldBatchNo == o.oldBatchNo && billProduct == o.billProduct && lastMargin == o.lastMargin
           && isLastMarginLoading == o.isLastMarginLoading && isRowEdited == o.isRowEdited
           && isNewRowAdded == o.isNewRowAdded && forcedInsertion == o.forcedInsertion && amount == o.amount
           && margin == o.margin && effectivePurchasePrice == o.effectivePurchasePrice
           && regBulkPrice == o.regBulkPrice && regLoosePrice == o.regLoosePrice && preBulkPrice == o.preBulkPrice
           && preLoosePrice == o.preLoosePrice;
}
