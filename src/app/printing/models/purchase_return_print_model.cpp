/*
 * Answers the printable-bill questions for goods sent back to a supplier, out of one
 * SupplierBillData record and a list of rows. Both are public and filled from outside, so reset()
 * comes before each filling and the getters read what is there when they are called. Amounts are
 * held as texts and go through parsed() on the way out. Questions that have no meaning for a
 * supplier give a placeholder, an empty text or an unsupported answer.
 */
#include "printing/models/purchase_return_print_model.h"

namespace {
// Shown where a supplier bill has no such party value.
const QString kNoValue = QStringLiteral("###");
} // namespace

PurchaseReturnPrintModel::PurchaseReturnPrintModel()
    : AbstractPrintDataModel(QStringLiteral("PURCHASE RETURN INVOICE"))
{
}

void PurchaseReturnPrintModel::reset(bool isExpiryReturn)
{
    supplierData = SupplierBillData();
    // The parameter hides the field of the same name; without this-> the line would assign the
    // parameter to itself.
    this->isExpiryReturn = isExpiryReturn;
    gridItems.clear();
}

// True together with isPurchaseBill(): the pair marks a return on the supplier side, where a sales
// return answers true here and false there.
bool PurchaseReturnPrintModel::isReturnBill() const { return true; }
bool PurchaseReturnPrintModel::isPurchaseBill() const { return true; }
QString PurchaseReturnPrintModel::getCounterPartyName() const { return supplierData.name; }

// Rows leave as base-class pointers, so the supplier invoice number, purchase rate and free
// quantity are reached only by casting back to PurchaseGridData.
QList<const BillGridItemModel *> PurchaseReturnPrintModel::getBillGridItems() const { return rowsOf(gridItems); }

QString PurchaseReturnPrintModel::getInvoiceId() const { return supplierData.returnNumber; }
bool PurchaseReturnPrintModel::supportsCloudUpload() const { return false; }
bool PurchaseReturnPrintModel::isOnlineDiscountSelected() const { return false; }
QString PurchaseReturnPrintModel::getCounterPartyWhatsappNumber() const { return kNoValue; }

QString PurchaseReturnPrintModel::getBillName() const
{
    // The second text repeats the title the constructor gives the base class; change both
    // together.
    return isExpiryReturn ? QStringLiteral("PURCHASE EXPIRY RETURN INVOICE")
                          : QStringLiteral("PURCHASE RETURN INVOICE");
}

PrintAnswer<QString> PurchaseReturnPrintModel::getVoucherAmount() const
{
    // An unsupported answer carries the method's name and stays distinct from a voucher that is
    // merely empty.
    return PrintAnswer<QString>::unsupported(QStringLiteral("getVoucherAmount"));
}

bool PurchaseReturnPrintModel::isAuxBill() const { return false; }
QString PurchaseReturnPrintModel::getBillDateTime() const { return supplierData.dateTime; }

PrintAnswer<double> PurchaseReturnPrintModel::getPremiumSavings() const
{
    return PrintAnswer<double>::unsupported(QStringLiteral("getPremiumSavings"));
}

double PurchaseReturnPrintModel::getNetTotalAmount() const { return parsed(supplierData.netTotalAmount); }
PrintAnswer<QString> PurchaseReturnPrintModel::getAggregatedGSTInfo() const { return supplierData.aggregatedGSTInfo; }
QString PurchaseReturnPrintModel::getDoctorRegistrationNumber() const { return kNoValue; }
QString PurchaseReturnPrintModel::getDoctorName() const { return kNoValue; }
QString PurchaseReturnPrintModel::getPosName() const { return QString(); }

PrintAnswer<bool> PurchaseReturnPrintModel::isCustomerPremium() const
{
    return PrintAnswer<bool>::unsupported(QStringLiteral("isCustomerPremium"));
}

double PurchaseReturnPrintModel::getTotalBillAmount() const { return parsed(supplierData.totalBillAmount); }
QString PurchaseReturnPrintModel::getCounterPartyAddress() const { return supplierData.address; }
double PurchaseReturnPrintModel::getTotalSavings() const { return parsed(supplierData.totalSavings); }
// Empty, while the phone and WhatsApp numbers give kNoValue, so a test for emptiness works here
// but not on those two.
QString PurchaseReturnPrintModel::getCounterPartyGSTIN() const { return QString(); }
QString PurchaseReturnPrintModel::getCounterPartyPhoneNumber() const { return kNoValue; }
