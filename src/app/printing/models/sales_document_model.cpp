/*
 * Answers for sales bills and sales returns alike, reading the party from the shared customerData
 * and the amounts from the bill's own paymentData. Amounts are stored as texts and are parsed at
 * each call, so a later change to either record shows in the next answer. The return and auxiliary
 * flags are left to the derived classes.
 */
#include "printing/models/sales_document_model.h"

#include <utility>

// Inside the parentheses customerData is the parameter, tested before it is moved from. The field
// therefore is not null after construction, which lets the getters use it without a check.
SalesDocumentModel::SalesDocumentModel(std::shared_ptr<CustomerBillData> customerData, QString billName)
    : AbstractPrintDataModel(std::move(billName)),
      customerData(customerData ? std::move(customerData) : std::make_shared<CustomerBillData>())
{
}

bool SalesDocumentModel::isPurchaseBill() const { return false; }
QString SalesDocumentModel::getCounterPartyName() const { return customerData->name; }

QList<const BillGridItemModel *> SalesDocumentModel::getBillGridItems() const { return rowsOf(gridItems); }

// The number comes from the payment record, not the party record: the party is shared between
// bills, while each bill has a number of its own.
QString SalesDocumentModel::getInvoiceId() const { return paymentData.invoiceNumber; }
bool SalesDocumentModel::supportsCloudUpload() const { return true; }
bool SalesDocumentModel::isOnlineDiscountSelected() const { return paymentData.onlineDiscountSelected; }
QString SalesDocumentModel::getCounterPartyWhatsappNumber() const { return customerData->whatsappNumber; }
// The title given at construction is what prints, unlike the purchase return, which works its
// title out from a flag.
QString SalesDocumentModel::getBillName() const { return billName; }
PrintAnswer<QString> SalesDocumentModel::getVoucherAmount() const { return paymentData.voucherAmount; }
QString SalesDocumentModel::getBillDateTime() const { return customerData->billDateTime; }
PrintAnswer<double> SalesDocumentModel::getPremiumSavings() const { return parsed(paymentData.premiumSavings); }
double SalesDocumentModel::getNetTotalAmount() const { return parsed(paymentData.netTotalAmount); }
PrintAnswer<QString> SalesDocumentModel::getAggregatedGSTInfo() const { return paymentData.aggregatedGSTInfo; }
QString SalesDocumentModel::getDoctorRegistrationNumber() const { return customerData->doctorRegistrationNumber; }
QString SalesDocumentModel::getDoctorName() const { return customerData->doctorName; }
QString SalesDocumentModel::getPosName() const { return customerData->posName; }
PrintAnswer<bool> SalesDocumentModel::isCustomerPremium() const { return customerData->isPremium; }
double SalesDocumentModel::getTotalBillAmount() const { return parsed(paymentData.totalBillAmount); }
QString SalesDocumentModel::getCounterPartyAddress() const { return customerData->address; }
double SalesDocumentModel::getTotalSavings() const { return parsed(paymentData.totalSavings); }
QString SalesDocumentModel::getCounterPartyGSTIN() const { return customerData->gstin; }
QString SalesDocumentModel::getCounterPartyPhoneNumber() const { return customerData->phoneNumber; }

double SalesDocumentModel::getAmountToPay() const
{
    // Empty means unknown, which is not the same as zero: "0.00" is not empty, so it is parsed and
    // a bill with nothing left to pay does not fall back to the base class's amount.
    if (paymentData.amountToPay.isEmpty())
        return AbstractPrintDataModel::getAmountToPay();
    return parsed(paymentData.amountToPay);
}
