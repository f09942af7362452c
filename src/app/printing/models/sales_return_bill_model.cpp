/*
 * Settles that the bill is a return and not auxiliary; SalesDocumentModel answers the rest, and
 * SalesReturnAuxBillModel overrides the second flag.
 */
#include "printing/models/sales_return_bill_model.h"

#include <utility>

SalesReturnBillModel::SalesReturnBillModel(std::shared_ptr<CustomerBillData> customerData, QString billName)
    : SalesDocumentModel(std::move(customerData), std::move(billName))
{
}

bool SalesReturnBillModel::isReturnBill() const { return true; }
bool SalesReturnBillModel::isAuxBill() const { return false; }
