/*
 * Works out what a row's entries settle and what remains, from the row's counts and its two entry
 * texts. proposeEntries is the step that writes to rows; the balances, the error checks and
 * isValid only read them, so they can be repeated after each keystroke. All of them read the texts
 * through entryValue, so a blank or unreadable entry settles nothing.
 */
#include "widgets/dialogs/negative_inventory_adjustment.h"

#include "core/logging/logger.h"

#include <algorithm>

namespace {

QString batchOf(const DummyBatchInventory &row)
{
    return row.medicineName + QStringLiteral(" (Batch: ") + row.batchNo + QStringLiteral(")");
}

} // namespace

// Surrounding spaces are ignored, so " 7 " gives 7. An empty text, "12a" or a number too large for
// 64 bits fails the conversion and gives 0.
qint64 NegativeInventoryAdjustment::entryValue(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// With 10 packs bought and 4 packs and 5 units negative, it proposes 4 and 5. With only 4 bought,
// all of them go to the negative packs and none is left to open, so it proposes 4 and 0.
NegativeInventoryAdjustment::Quantities NegativeInventoryAdjustment::proposal(const DummyBatchInventory &row)
{
    Quantities q;
    q.bulk = std::min(row.boughtQuantity, row.quantityToAdjust);
    if (row.tabletsToAdjust >= 1 && row.boughtQuantity > row.quantityToAdjust)
        q.loose = row.tabletsToAdjust;
    return q;
}

void NegativeInventoryAdjustment::proposeEntries(QList<DummyBatchInventory> &rows)
{
    for (DummyBatchInventory &row : rows) {
        if (row.tabletsToAdjust >= 1)
            Logger::writeLog(QStringLiteral("Loose negative adjustment needed for ") + batchOf(row)
                                 + QStringLiteral(": ") + QString::number(row.tabletsToAdjust),
                             true);
        const Quantities q = proposal(row);
        Logger::writeLog(QStringLiteral("Setting bulk adjustment to ") + QString::number(q.bulk)
                             + QStringLiteral(" & loose adjustment to ") + QString::number(q.loose)
                             + QStringLiteral(" for ") + batchOf(row),
                         true);
        row.bulkAdjustController = QString::number(q.bulk);
        row.looseAdjustController = QString::number(q.loose);
    }
}

NegativeInventoryAdjustment::Quantities NegativeInventoryAdjustment::negativeBalance(const DummyBatchInventory &row)
{
    // The clamp hides an excess: 6 entered against 4 shows 0, not -2. Reporting the excess is left
    // to bulkError and looseError.
    return {std::max<qint64>(0, row.quantityToAdjust - entryValue(row.bulkAdjustController)),
            std::max<qint64>(0, row.tabletsToAdjust - entryValue(row.looseAdjustController))};
}

NegativeInventoryAdjustment::Quantities NegativeInventoryAdjustment::incomingBalance(const DummyBatchInventory &row)
{
    const qint64 bought = row.boughtQuantity;
    const qint64 bulk = entryValue(row.bulkAdjustController);
    const qint64 loose = entryValue(row.looseAdjustController);
    // Without loose units no pack is opened, so this case must leave before the extra pack is
    // counted below.
    if (loose == 0)
        return {std::max<qint64>(0, bought - bulk), 0};
    // With 10 bought, 4 packs and 5 units entered and 10 units to a pack, 5 packs are used up and
    // 5 units remain of the opened one: 5 | 5. The cap at bought covers the case of no pack left
    // to open: 4 bought and 4 entered gives 0 | 0.
    const qint64 opened = std::min(bulk + 1, bought);
    const qint64 left = bought > bulk ? row.packInt() - loose : 0;
    return {std::max<qint64>(0, bought - opened), std::max<qint64>(0, left)};
}

// The negative stock is tested first, so an entry over both limits gets that message. With 5
// negative and 3 bought, 6 reports the negative limit, 4 the purchased one, and 3 passes.
std::optional<QString> NegativeInventoryAdjustment::bulkError(const DummyBatchInventory &row)
{
    const qint64 bulk = entryValue(row.bulkAdjustController);
    if (bulk > 0 && bulk > row.quantityToAdjust)
        return QStringLiteral("Error: quantity exceeds Negative Inventory");
    if (bulk >= 1 && bulk > row.boughtQuantity)
        return QStringLiteral("Error: quantity exceeds Purchased Quantity");
    return std::nullopt;
}

std::optional<QString> NegativeInventoryAdjustment::looseError(const DummyBatchInventory &row)
{
    const qint64 loose = entryValue(row.looseAdjustController);
    if (loose > 0 && loose > row.tabletsToAdjust)
        return QStringLiteral("Error: cannot be more than tablets in Negative Inventory");
    return std::nullopt;
}

bool NegativeInventoryAdjustment::isValid(const DummyBatchInventory &row)
{
    return !bulkError(row) && !looseError(row);
}

QString NegativeInventoryAdjustment::pairText(const Quantities &q)
{
    return QString::number(q.bulk) + QStringLiteral(" | ") + QString::number(q.loose);
}
