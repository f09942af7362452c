/*
 * Names match exactly, and a refused name leaves the record unchanged.
 */
#include "printing/models/bill_purchase_payment_data.h"

bool BillPurchasePaymentData::setField(const QString &name, const QString &value)
{
    if (name != QLatin1String("totalAmount"))
        return false;
    totalAmount = value;
    return true;
}
