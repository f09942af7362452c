/*
 * An ordinary sale, titled "GST INVOICE" unless the caller passes another name, with its data and
 * other answers inherited from SalesDocumentModel.
 */
#pragma once

#include "printing/models/sales_document_model.h"

class SalesBillModel : public SalesDocumentModel {
public:
    explicit SalesBillModel(std::shared_ptr<CustomerBillData> customerData,
                  QString billName = QStringLiteral("GST INVOICE"));

    bool isReturnBill() const override;
    bool isAuxBill() const override;
};
