#include "core/models/dummy_batch_inventory.h"

#include "core/calculations/number_text.h"
#include "core/calculations/sku_utils.h"
#include "core/utils/rounding.h"

#include <cmath>

namespace {

qint64 wholeOf(const QJsonValue &value)
{
    const std::optional<double> number = NumberText::toDouble(NumberText::textOf(value));
    if (!number || std::fabs(*number) >= 9.2e18)
        return 0;
    return Rounding::roundHalfAwayFromZero(*number);
}

} // namespace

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
    row.boughtQuantity = std::isfinite(incomingQuantity) && std::fabs(incomingQuantity) < 9.2e18
        ? Rounding::roundHalfAwayFromZero(incomingQuantity)
        : 0;
    return row;
}
