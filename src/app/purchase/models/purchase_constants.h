#pragma once

#include <QStringList>

namespace PurchaseConstants {

// Column headers of the purchase invoice item grid; the last is the delete icon's.
inline const QStringList purchaseInvoiceItemHeaders{
    QStringLiteral("S.No."),  QStringLiteral("Item Name"), QStringLiteral("Pack"),  QStringLiteral("HSN"),
    QStringLiteral("Batch"),  QStringLiteral("Exp"),       QStringLiteral("Qty"),   QStringLiteral("Free"),
    QStringLiteral("MRP"),    QStringLiteral("P.Rate"),    QStringLiteral("P.Disc1"), QStringLiteral("P.Disc2"),
    QStringLiteral("GST"),    QStringLiteral("Amt"),       QStringLiteral("Margin\nCurr | Last"),
    QStringLiteral("Sales\nDisc./Prices"), QString()};

} // namespace PurchaseConstants
