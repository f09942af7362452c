// Resetting a bill tab for the next customer or bill, and copying a tab, a row
// and a batch row.
#include "core/logging/logger.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"

#include <QJsonObject>

namespace {

// Writes the handle's address in hexadecimal, 255 as 0xff, so that log lines can show whether a
// row kept the same handle object.
QString handleIdentity(const FocusHandle &handle)
{
    return QStringLiteral("0x%1").arg(quintptr(&handle), 0, 16);
}

// The cell texts an item row and a batch row both show.
template <typename Row>
void copyCellTexts(const Row &from, Row &to)
{
    // Both row types must name these fields alike for the template to compile. Both clone methods
    // rely on this list, so a cell text missing here is missing from either copy.
    to.batchNo = from.batchNo;
    to.expiry = from.expiry;
    to.quantityBulk = from.quantityBulk;
    to.quantityLoose = from.quantityLoose;
    to.mrp = from.mrp;
    to.discount = from.discount;
    to.gst = from.gst;
    to.sellRate = from.sellRate;
}

} // namespace

// Builds a separate batch row field by field; a member that is not copied here keeps the value a
// new batch row has.
std::shared_ptr<SalesMultipleBatchGridData> SalesMultipleBatchGridData::clone() const
{
    auto copy = std::make_shared<SalesMultipleBatchGridData>();
    copy->previousBatchNo = previousBatchNo;
    copy->originalExpiryDate = originalExpiryDate;
    copy->savedQuantityBulk = savedQuantityBulk;
    copy->savedQuantityLoose = savedQuantityLoose;
    copy->isDiscountBased = isDiscountBased;
    copy->amount = amount;
    copyCellTexts(*this, *copy);
    return copy;
}

// Goes further than clearDataExceptAlternativeMedicines, which it runs first: the alternatives,
// the batch lists, the past-sale batches and the row's flags are reset as well. The row object
// itself stays, so whoever holds a pointer to it still has the tab's row.
void SalesGridData::clearAllData()
{
    clearDataExceptAlternativeMedicines();
    alternativeMedicines.clear();
    allBatches.clear();
    // Also drops the prepared form made from these batches, so the next allocation cannot work on
    // the old ones.
    sellableBatches.clear();
    returnMedicines.clear();
    multipleBatches.clear();
    pastSaleBatches.reset();
    isNegativeInventoryEnabled = false;
    isManualReturn = false;
    isManualBatching = false;
    hasMultipleBatches = false;
    isDroppedRow = false;
    isFromPastSale = false;
    selectedItem = SalesItemSearchModel();
}

// Copies what the row shows, its flags and its batch rows. The alternatives, the return medicines
// and the lists of all, sellable and past-sale batches stay as a new row has them, so the copy
// serves for reading the bill, not for allocating batches again.
std::shared_ptr<SalesGridData> SalesGridData::clone() const
{
    auto copy = std::make_shared<SalesGridData>();
    copy->itemName = itemName;
    copyCellTexts(*this, *copy);
    copy->pack = pack;
    // Filled from pack rather than from this row's packController, so both pack fields of the copy
    // start out equal.
    copy->packController = pack;
    copy->skuID = skuID;
    copy->previousBatchNo = previousBatchNo;
    copy->rowAmount = rowAmount;
    copy->isReturnRow = isReturnRow;
    copy->isFromPastSale = isFromPastSale;
    copy->isManualReturn = isManualReturn;
    copy->isManualBatching = isManualBatching;
    copy->hasMultipleBatches = hasMultipleBatches;
    copy->selectedItem = selectedItem;
    // The list holds shared pointers, so copying it as it is would leave both rows changing the
    // same batch objects. Each batch row is cloned instead, in the same order.
    for (const std::shared_ptr<SalesMultipleBatchGridData> &batch : multipleBatches)
        copy->multipleBatches.append(batch->clone());
    return copy;
}

void SalesTabModel::markMedicineAsEdited()
{
    isMedicineEdited = true;
}

// Leaves the batch choices, the sale type and the draft and invoice IDs in place too, because the
// same bill goes on under another customer; resetBillState is the one that clears those.
void SalesTabModel::clearCustomerData()
{
    clearPartyTexts();
    showGstinField = false;
    isPremiumCustomer = false;
    isLoading = false;
    customerSearchList.clear();
    selectedCustomer = SalesCustomerSearchData();
    selectedDoctor = SalesDoctorSearchData();
    isCustomerSectionExpanded = true;
    previousCreditAmount = 0;
    premiumSavings = Money();
    premiumSavingsOriginal = Money();
    isAuxSale = false;
    rebuildBillModels();
    // The voucher was the customer's.
    redeemedVoucher.reset();
    // Must follow the voucher's reset: it refills the voucher fields from a redeemed voucher still
    // held, which would carry the old customer's voucher over to the next.
    resetPaymentDetails();
}

// Differs from clearAllDataExceptFirstRowFocus in two ways: the first row also loses its
// alternatives, batches and flags, and the selected doctor is reset, which resetBillState does not
// do.
void SalesTabModel::clearAllData()
{
    if (itemsList.isEmpty()) {
        itemsList.append(std::make_shared<SalesGridData>());
    } else {
        itemsList.first()->clearAllData();
        removeRowsAfterFirst();
    }
    const SalesGridData &first = *itemsList.first();
    Logger::writeLog(QStringLiteral("SALES      |  First row focus nodes after clear: item ")
                     + handleIdentity(first.itemSearchTextFocus) + QStringLiteral(", batch ")
                     + handleIdentity(first.batchSearchTextFocus) + QStringLiteral(", quantity ")
                     + handleIdentity(first.quantityBulkFocus));

    resetBillState();
    selectedDoctor = SalesDoctorSearchData();
}

// Starts from a new tab and copies field by field, so whatever is not listed, such as the draft,
// the batch choices, the prescription or the form check, keeps a new tab's value. A field added to
// the tab reaches the copy only when it is added here as well.
std::shared_ptr<SalesTabModel> SalesTabModel::clone() const
{
    auto copy = std::make_shared<SalesTabModel>();
    copy->customerNameController = customerNameController;
    copy->mobileNumberController = mobileNumberController;
    copy->abhaNumberController = abhaNumberController;
    copy->addressController = addressController;
    copy->doctorRegNoController = doctorRegNoController;
    copy->doctorNameController = doctorNameController;
    copy->nameInInvoiceController = nameInInvoiceController;
    copy->invoiceDateController = invoiceDateController;
    copy->gstinController = gstinController;
    copy->toReturnAmountController = toReturnAmountController;
    // The bill message sent from the copy names the bill and asks for its UPI
    // amount: both stay, or the message could never carry its payment link.
    copy->invoiceID = invoiceID;
    copy->paymentModeAmounts = paymentModeAmounts;
    copy->showGstinField = showGstinField;
    copy->isPremiumCustomer = isPremiumCustomer;
    copy->selectedCustomer = selectedCustomer.clone();
    copy->selectedDoctor = selectedDoctor.clone();

    // A new tab already holds one empty row. It is disposed and dropped first, or a bill of three
    // rows would give a copy of four, starting with a blank one.
    for (const std::shared_ptr<SalesGridData> &row : copy->itemsList)
        row->dispose();
    copy->itemsList.clear();
    for (const std::shared_ptr<SalesGridData> &row : itemsList)
        copy->itemsList.append(row->clone());
    // A tab must have at least one row, so the copy of a tab without rows gets a new empty one.
    if (copy->itemsList.isEmpty())
        copy->itemsList.append(std::make_shared<SalesGridData>());

    // The totals are taken over as they stand instead of being worked out from the cloned rows, so
    // the copy shows the same amounts as this tab.
    copy->totalAmount = totalAmount;
    copy->goodsValue = goodsValue;
    copy->totalDiscountValue = totalDiscountValue;
    copy->totalGSTValue = totalGSTValue;
    copy->totalAmountAux = totalAmountAux;
    copy->goodsValueAux = goodsValueAux;
    copy->totalDiscountValueAux = totalDiscountValueAux;
    copy->totalAmountReturn = totalAmountReturn;
    copy->goodsValueReturn = goodsValueReturn;
    copy->totalDiscountValueReturn = totalDiscountValueReturn;
    copy->totalAmountReturnAux = totalAmountReturnAux;
    copy->goodsValueReturnAux = goodsValueReturnAux;
    copy->totalDiscountValueReturnAux = totalDiscountValueReturnAux;
    copy->totalAmountNet = totalAmountNet;
    copy->goodsValueNet = goodsValueNet;
    copy->totalDiscountValueNet = totalDiscountValueNet;

    copy->tabLabel = tabLabel;
    copy->saleType = saleType;
    copy->isPastSales = isPastSales;
    copy->premiumSavings = premiumSavings;
    copy->premiumSavingsOriginal = premiumSavingsOriginal;
    copy->salesInvoiceNumber = salesInvoiceNumber;
    copy->posID = posID;
    copy->whatsappBillName = whatsappBillName;

    // The message after the sale prints from the copy: its own party record,
    // the bills' invoice numbers kept.
    copy->customerBillInfo = customerBillInfo ? customerBillInfo->clone() : std::make_shared<CustomerBillData>();
    // The models are built on the copy's party record, so that record has to be set first. This
    // tab's four bill models are dereferenced unchecked and must exist, whereas its party record
    // may be null and is then replaced by a new one.
    copy->salesBillModel = std::make_shared<SalesBillModel>(copy->customerBillInfo, salesBillModel->getBillName());
    copy->salesReturnBillModel =
        std::make_shared<SalesReturnBillModel>(copy->customerBillInfo, salesReturnBillModel->getBillName());
    copy->salesAuxBillModel = std::make_shared<SalesAuxBillModel>(copy->customerBillInfo, salesAuxBillModel->getBillName());
    copy->salesReturnAuxBillModel =
        std::make_shared<SalesReturnAuxBillModel>(copy->customerBillInfo, salesReturnAuxBillModel->getBillName());
    // The constructors receive only the party record and the bill name, so each invoice number is
    // carried over separately; nothing else of paymentData is copied.
    copy->salesBillModel->paymentData.invoiceNumber = salesBillModel->paymentData.invoiceNumber;
    copy->salesReturnBillModel->paymentData.invoiceNumber = salesReturnBillModel->paymentData.invoiceNumber;
    copy->salesAuxBillModel->paymentData.invoiceNumber = salesAuxBillModel->paymentData.invoiceNumber;
    copy->salesReturnAuxBillModel->paymentData.invoiceNumber = salesReturnAuxBillModel->paymentData.invoiceNumber;
    return copy;
}
