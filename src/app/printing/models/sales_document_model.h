/*
 * Joins the printable-bill interface to the records behind a sales document. A filler writes the
 * public members and the getters then read them; derived classes add the return and auxiliary
 * flags, and the auxiliary ones also drop the GST summary.
 */
#pragma once

#include "printing/models/abstract_print_data_model.h"
#include "printing/models/customer_bill_data.h"
#include "printing/models/sales_bill_grid_data.h"
#include "printing/models/sales_payment_bill_data.h"

#include <QList>
#include <memory>

// What the four bills of a sales tab answer alike: the shared party record,
// their own totals and rows.
class SalesDocumentModel : public AbstractPrintDataModel {
public:
    // A missing party record is replaced by an empty one of the model's own.
    SalesDocumentModel(std::shared_ptr<CustomerBillData> customerData, QString billName);

    // False for the derived bills too, as none of them overrides it.
    bool isPurchaseBill() const override;
    QString getCounterPartyName() const override;
    QList<const BillGridItemModel *> getBillGridItems() const override;
    QString getInvoiceId() const override;
    bool supportsCloudUpload() const override;
    bool isOnlineDiscountSelected() const override;
    QString getCounterPartyWhatsappNumber() const override;
    QString getBillName() const override;
    PrintAnswer<QString> getVoucherAmount() const override;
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
    // Uses paymentData.amountToPay when it has a text and the base class's answer when it is
    // empty.
    double getAmountToPay() const override;

    // Several models may hold the same record, so a change made through one shows in the others.
    // It must not be set to null, because the getters use it unchecked.
    std::shared_ptr<CustomerBillData> customerData;
    // Belongs to this bill alone, so a sale and a return for one customer keep separate numbers
    // and totals.
    SalesPaymentBillData paymentData;
    QList<SalesBillGridData> gridItems;
};
