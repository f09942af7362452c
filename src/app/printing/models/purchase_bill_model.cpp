/*
 * Answers the general questions about a bill for a purchase invoice, which carries none of that
 * data here. Plain getters return empty texts, false, zero or an empty list, while the ones
 * returning a PrintAnswer report themselves as unsupported, so a caller can tell a missing answer
 * from a real zero. The answers are fixed, apart from the bill name.
 */
#include "printing/models/purchase_bill_model.h"

PurchaseBillModel::PurchaseBillModel()
    : AbstractPrintDataModel(QStringLiteral("PURCHASE INVOICE"))
{
}

bool PurchaseBillModel::isReturnBill() const { return false; }
bool PurchaseBillModel::isPurchaseBill() const { return true; }
QString PurchaseBillModel::getCounterPartyName() const { return QString(); }
QList<const BillGridItemModel *> PurchaseBillModel::getBillGridItems() const { return {}; }
QString PurchaseBillModel::getInvoiceId() const { return QString(); }
bool PurchaseBillModel::supportsCloudUpload() const { return false; }
bool PurchaseBillModel::isOnlineDiscountSelected() const { return false; }
QString PurchaseBillModel::getCounterPartyWhatsappNumber() const { return QString(); }
// Reads the public billName of the base, so a name set later is the one returned.
QString PurchaseBillModel::getBillName() const { return billName; }

PrintAnswer<QString> PurchaseBillModel::getVoucherAmount() const
{
    return PrintAnswer<QString>::unsupported(QStringLiteral("getVoucherAmount"));
}

bool PurchaseBillModel::isAuxBill() const { return false; }
QString PurchaseBillModel::getBillDateTime() const { return QString(); }

PrintAnswer<double> PurchaseBillModel::getPremiumSavings() const
{
    return PrintAnswer<double>::unsupported(QStringLiteral("getPremiumSavings"));
}

// With a net of 0 the base class finds no rounding and nothing to pay.
double PurchaseBillModel::getNetTotalAmount() const { return 0.0; }

PrintAnswer<QString> PurchaseBillModel::getAggregatedGSTInfo() const
{
    return PrintAnswer<QString>::unsupported(QStringLiteral("getAggregatedGSTInfo"));
}

QString PurchaseBillModel::getDoctorRegistrationNumber() const { return QString(); }
QString PurchaseBillModel::getDoctorName() const { return QString(); }
QString PurchaseBillModel::getPosName() const { return QString(); }

// Being unsupported, this also makes getPremiumSavingsMessage unsupported and
// BillMessageFigures::of return nothing.
PrintAnswer<bool> PurchaseBillModel::isCustomerPremium() const
{
    return PrintAnswer<bool>::unsupported(QStringLiteral("isCustomerPremium"));
}

double PurchaseBillModel::getTotalBillAmount() const { return 0.0; }
QString PurchaseBillModel::getCounterPartyAddress() const { return QString(); }
double PurchaseBillModel::getTotalSavings() const { return 0.0; }
QString PurchaseBillModel::getCounterPartyGSTIN() const { return QString(); }
QString PurchaseBillModel::getCounterPartyPhoneNumber() const { return QString(); }
