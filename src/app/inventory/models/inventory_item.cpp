/*
 * Turns one JSON stock summary into an item, keeping the totals as text and the detail rows as raw
 * JSON.
 */
#include "inventory/models/inventory_item.h"

#include <QLocale>
#include <stdexcept>

namespace {

// A number as the service wrote it (12, 12.5), never in the user's locale; a text as it is.
QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, a missing key, a list or an object gives a null string, so an absent total does not
    // fail the summary.
    return {};
}

} // namespace

InventoryItem InventoryItem::fromResult(const QJsonObject &result)
{
    // Only the month and the list are required, and each is checked for its type before an item is
    // built; an empty text or list passes.
    const QJsonValue month = result.value(QLatin1String("month"));
    if (!month.isString())
        throw std::runtime_error("the stock summary has no \"month\" text");
    const QJsonValue details = result.value(QLatin1String("inventoryDetails"));
    if (!details.isArray())
        throw std::runtime_error("the stock summary has no \"inventoryDetails\" list");
    InventoryItem item;
    item.month = month.toString();
    item.totalValue = textOf(result.value(QLatin1String("total_value")));
    item.totalQuantity = textOf(result.value(QLatin1String("total_quantity")));
    item.totalTablets = textOf(result.value(QLatin1String("total_tablets")));
    item.inventoryDetails = details.toArray();
    return item;
}
