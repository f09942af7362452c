#pragma once

#include "printing/models/sales_return_bill_model.h"

// The auxiliary bill of the return: printed without GST details.
class SalesReturnAuxBillModel : public SalesReturnBillModel {
public:
    using SalesReturnBillModel::SalesReturnBillModel;

    bool isAuxBill() const override;
    // An auxiliary bill has no GST summary.
    PrintAnswer<QString> getAggregatedGSTInfo() const override;
};
