/*
 * Holds one return to a supplier in public fields and serves it through the common printable-bill
 * interface. One object can print many returns in turn: reset() starts each, the filler then
 * writes supplierData and gridItems, and the getters are read last. The getters compute from the
 * fields at each call, so there is no cached state to refresh.
 */
#pragma once

#include "printing/models/abstract_print_data_model.h"
#include "printing/models/purchase_grid_data.h"
#include "printing/models/supplier_bill_data.h"

#include <QList>

// A purchase return or expiry return to a supplier.
class PurchaseReturnPrintModel : public AbstractPrintDataModel {
public:
    PurchaseReturnPrintModel();

    // Before each filling: a fresh party record, the kind of return, and the
    // same row list emptied.
    void reset(bool isExpiryReturn);

    bool isReturnBill() const override;
    bool isPurchaseBill() const override;
    QString getCounterPartyName() const override;
    QList<const BillGridItemModel *> getBillGridItems() const override;
    QString getInvoiceId() const override;
    bool supportsCloudUpload() const override;
    bool isOnlineDiscountSelected() const override;
    QString getCounterPartyWhatsappNumber() const override;
    // Follows isExpiryReturn; billName is not read.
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

    // Replaced whole by reset(), so no value of the return before can linger in a field the filler
    // leaves out.
    SupplierBillData supplierData;
    // Rows not cleared before a new filling would stay in the list and be printed among the new
    // ones.
    QList<PurchaseGridData> gridItems;
    // Changes the title only; the other answers are the same for both kinds of return.
    bool isExpiryReturn = false;
};
