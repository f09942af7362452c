/*
 * Maps a bill-type text to its layout by exact, case-sensitive comparison, so a differently
 * spelled text ends up as PurchaseReturn.
 */
#include "printing/views/bill_layout_kind.h"

BillLayoutKind billLayoutKindOf(const QString &billType)
{
    if (billType == QLatin1String("GST INVOICE") || billType == QLatin1String("RETURN INVOICE"))
        return BillLayoutKind::Sales;
    if (billType == QLatin1String("PRODUCT INFORMATION") || billType == QLatin1String("RETURN PRODUCT INFORMATION"))
        return BillLayoutKind::Auxiliary;
    return BillLayoutKind::PurchaseReturn;
}
