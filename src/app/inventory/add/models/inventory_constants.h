/*
 * Gives the fifteen column titles of the add-inventory grid as a list built anew on each call. A
 * title is tied to its column by position alone, and the last one holds a line break.
 */
#pragma once

#include <QString>
#include <QStringList>

namespace InventoryAdd {

// Column titles of the add-inventory grid, in its order.
inline QStringList addInventoryItemHeaders()
{
    return {QStringLiteral("S.No."),        QStringLiteral("Aux"),       QStringLiteral("Item Name"),
            QStringLiteral("Pack"),         QStringLiteral("Purchase Date"), QStringLiteral("Supplier"),
            QStringLiteral("Batch"),        QStringLiteral("Mfg. Date"), QStringLiteral("Exp. Date"),
            QStringLiteral("Quantity"),     QStringLiteral("MRP"),       QStringLiteral("Status"),
            QStringLiteral("Eff.P.Price"),  QStringLiteral("Margin"),    QStringLiteral("Sales\nDisc./Prices")};
}

} // namespace InventoryAdd
