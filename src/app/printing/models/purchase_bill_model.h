#pragma once

#include "printing/models/abstract_print_data_model.h"
#include "printing/models/bill_purchase_grid_data.h"
#include "printing/models/bill_purchase_party_data.h"
#include "printing/models/bill_purchase_payment_data.h"

#include <QList>

// The A5 purchase invoice. Only the A5 generator reads it, through its three
// records; it is never previewed, laid out as an A4 bill or shared. So of
// the printable-bill operations it answers only its name and that it is a
// purchase bill: the others give nothing (false, "", 0, no rows) or, where
// they can, an unsupported result.
class PurchaseBillModel : public AbstractPrintDataModel {
public:
    PurchaseBillModel();

    bool isReturnBill() const override;
    bool isPurchaseBill() const override;
    QString getCounterPartyName() const override;
    QList<const BillGridItemModel *> getBillGridItems() const override;
    QString getInvoiceId() const override;
    // Never uploaded.
    bool supportsCloudUpload() const override;
    bool isOnlineDiscountSelected() const override;
    QString getCounterPartyWhatsappNumber() const override;
    QString getBillName() const override;
    PrintAnswer<QString> getVoucherAmount() const override;
    bool isAuxBill() const override;
    QString getBillDateTime() const override;
    PrintAnswer<double> getPremiumSavings() const override;
    double getNetTotalAmount() const override;
    PrintAnswer<QString> getAggregatedGSTInfo() const override;
    QString getDoctorRegistrationNumber() const override;
    QString getDoctorName() const override;
    QString getPosName() const override;
    PrintAnswer<bool> isCustomerPremium() const override;
    double getTotalBillAmount() const override;
    QString getCounterPartyAddress() const override;
    double getTotalSavings() const override;
    QString getCounterPartyGSTIN() const override;
    QString getCounterPartyPhoneNumber() const override;

    BillPurchasePartyData party;
    BillPurchasePaymentData payment;
    QList<BillPurchaseGridData> rows;
};
