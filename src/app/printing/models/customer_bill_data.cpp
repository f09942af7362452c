/*
 * Copies the record, so later writes to one leave the other alone.
 */
#include "printing/models/customer_bill_data.h"

std::shared_ptr<CustomerBillData> CustomerBillData::clone() const
{
    return std::make_shared<CustomerBillData>(*this);
}
