/*
 * A customer's return, titled "RETURN INVOICE" unless the caller passes another name, with its
 * data and other answers inherited from SalesDocumentModel.
 */
#pragma once

#include "printing/models/sales_document_model.h"

class SalesReturnBillModel : public SalesDocumentModel {
public:
    explicit SalesReturnBillModel(std::shared_ptr<CustomerBillData> customerData,
                  QString billName = QStringLiteral("RETURN INVOICE"));

    bool isReturnBill() const override;
    bool isAuxBill() const override;
};
