/*
 * Marks the bill as auxiliary and withholds the GST summary that SalesDocumentModel would give
 * from paymentData.
 */
#include "printing/models/sales_aux_bill_model.h"

bool SalesAuxBillModel::isAuxBill() const { return true; }

PrintAnswer<QString> SalesAuxBillModel::getAggregatedGSTInfo() const
{
    return PrintAnswer<QString>::unsupported(QStringLiteral("getAggregatedGSTInfo"));
}
