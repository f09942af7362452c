/*
 * Marks the return as auxiliary and withholds the GST summary that SalesDocumentModel would
 * otherwise give.
 */
#include "printing/models/sales_return_aux_bill_model.h"

bool SalesReturnAuxBillModel::isAuxBill() const { return true; }

PrintAnswer<QString> SalesReturnAuxBillModel::getAggregatedGSTInfo() const
{
    return PrintAnswer<QString>::unsupported(QStringLiteral("getAggregatedGSTInfo"));
}
