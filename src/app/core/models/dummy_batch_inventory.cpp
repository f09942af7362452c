/*
 * Turns a server record and the details of the incoming batch into one adjustment row. Texts and
 * numbers pass through NumberText, so the row gets its values whatever JSON type they were sent
 * in, as far as that can read them.
 */
#include "core/models/dummy_batch_inventory.h"

#include "core/calculations/number_text.h"
#include "core/calculations/sku_utils.h"

namespace {

// A value that yields no number, or no whole number, becomes 0.
qint64 wholeOf(const QJsonValue &value)
{
    return NumberText::nearestWhole(NumberText::toDouble(value).value_or(0.0)).value_or(0);
}

} // namespace

// Worked out on each call, so it follows later changes to pack.
qint64 DummyBatchInventory::packInt() const
{
    return SKUUtils::packInt(pack);
}

DummyBatchInventory DummyBatchInventory::fromNegativeInventoryRecord(const QJsonObject &record, const QString &batchNo,
                                                                     const QString &pack, double incomingQuantity)
{
    DummyBatchInventory row;
    row.skuID = NumberText::textOf(record.value(QStringLiteral("skuID")));
    row.medicineName = NumberText::textOf(record.value(QStringLiteral("medicineName")));
    row.salesID = NumberText::textOf(record.value(QStringLiteral("salesID")));
    row.userID = NumberText::textOf(record.value(QStringLiteral("userID")));
    row.quantityToAdjust = wholeOf(record.value(QStringLiteral("quantityToAdjust")));
    row.tabletsToAdjust = wholeOf(record.value(QStringLiteral("tabletsToAdjust")));
    row.batchNo = batchNo;
    row.pack = pack;
    // The two adjustment texts are left empty for the user to fill in.
    row.boughtQuantity = NumberText::nearestWhole(incomingQuantity).value_or(0);
    return row;
}
