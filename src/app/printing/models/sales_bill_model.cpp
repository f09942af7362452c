/*
 * Settles that the bill is neither a return nor auxiliary; SalesDocumentModel answers the rest,
 * and SalesAuxBillModel overrides the second flag.
 */
#include "printing/models/sales_bill_model.h"

#include <utility>

SalesBillModel::SalesBillModel(std::shared_ptr<CustomerBillData> customerData, QString billName)
    : SalesDocumentModel(std::move(customerData), std::move(billName))
{
}

bool SalesBillModel::isReturnBill() const { return false; }
bool SalesBillModel::isAuxBill() const { return false; }
