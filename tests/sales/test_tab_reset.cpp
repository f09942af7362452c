// Starting a bill tab over (new customer, after a submission), copying it for
// the message after a sale, and the tab provider the grid works through.
#include "core/calculations/calculation_clock.h"
#include "sales/model/sales_tab_model.h"
#include "sales/grid/sales_tab_provider_wrapper.h"
#include "sales/model/sales_tab_provider.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A batch line whose figures fit together: 50.00 less 10% is 45.00, and 2 packs plus 3 loose out
// of 10 make 90 + 13.5 = 103.5. The previous batch number and the saved quantities differ from the
// current ones, so a clone that mixed them up would be noticed.
std::shared_ptr<SalesMultipleBatchGridData> batchRow(const QString &batchNo)
{
    auto batch = std::make_shared<SalesMultipleBatchGridData>();
    batch->batchNo = batchNo;
    batch->previousBatchNo = "OLD-" + batchNo;
    batch->expiry = "Mar-28";
    batch->originalExpiryDate = "25/03/2028";
    batch->quantityBulk = "2";
    batch->quantityLoose = "3";
    batch->mrp = "50.00";
    batch->discount = "10.00";
    batch->gst = "12";
    batch->sellRate = "45.00";
    batch->amount = Money::fromDouble(103.5);
    batch->savedQuantityBulk = 3;
    batch->savedQuantityLoose = 1;
    batch->isDiscountBased = false;
    // The stock batch is filled so that batchRowCloneHasAnEmptyStockBatch can tell a dropped value
    // from one that was never there.
    batch->batchInventory.inventoryID = "INV-" + batchNo;
    batch->batchInventory.batchNo = batchNo;
    return batch;
}

// Sets the row's cells and marks to values an empty row does not have, so that a clear or a clone
// that misses a field shows up. The sums follow the two batch lines: 2 + 2 packs, 3 + 3 loose and
// 2 x 103.5 = 207.
std::shared_ptr<SalesGridData> itemRow(const QString &name)
{
    auto row = std::make_shared<SalesGridData>();
    row->itemName = name;
    row->skuID = "SKU-" + name;
    row->pack = "1x10";
    row->packController = "1x10";
    row->batchNo = "*";
    row->previousBatchNo = "B0";
    row->expiry = "*";
    row->quantityBulk = "4";
    row->quantityLoose = "6";
    row->mrp = "*";
    row->discount = "*";
    row->gst = "12";
    row->sellRate = "45.00";
    row->originalExpiryDate = "25/03/2028";
    row->rowAmount = Money::fromDouble(207);
    row->isReturnRow = true;
    row->isManualReturn = true;
    row->isManualBatching = true;
    row->hasMultipleBatches = true;
    row->isFromPastSale = true;
    // False is the telling value here: rowCloneCopiesCellsAndMarksOnly expects true in the copy,
    // which it could not distinguish if the source were true as well.
    row->isDiscountBased = false;
    row->isManualDiscount = true;
    row->isDroppedRow = true;
    row->isNegativeInventoryEnabled = true;
    row->isDuplicateSku = true;
    row->isAuxSale = true;
    row->totalAmount = Money::fromDouble(207);
    row->pastSaleBatches = QJsonArray{QJsonObject{{"batchNo", "B1"}}};
    row->selectedItem.skuID = row->skuID;
    row->selectedItem.medicineName = name;
    row->selectedItem.schedule = "H";
    row->multipleBatches = {batchRow("B1"), batchRow("B2")};
    // Empty entries are enough for these lists, because the tests check whether the lists are
    // empty and not what they hold.
    row->sellableBatches.append(SalesInventoryItemData{});
    row->allBatches.append(SalesInventoryItemData{});
    AlternativeMedicineData alternate;
    alternate.skuID = "ALT";
    row->alternativeMedicines.append(alternate);
    row->returnMedicines.append(ReturnMedicineModel{});
    return row;
}

// A tab as a bill leaves it just before it is submitted.
void fillTab(SalesTabModel &tab, int rows)
{
    tab.itemsList.clear();
    // Rows are named "0", "1" and so on, which makes the first SKU "SKU-0". The batch preferences
    // and the user-change marks set at the end use that same key.
    for (int i = 0; i < rows; ++i)
        tab.itemsList.append(itemRow(QString::number(i)));
    tab.customerNameController = "Vikram Nair";
    tab.mobileNumberController = "9000001002";
    tab.abhaNumberController = "ABHA-1";
    tab.addressController = "357, Patil Main Road";
    tab.doctorRegNoController = "KMC-68559";
    tab.doctorNameController = "Ananya Nair";
    tab.nameInInvoiceController = "V Nair";
    // Deliberately not the date of the test clock, so that a date reset to today can be told from
    // one that was kept or copied.
    tab.invoiceDateController = "2026-01-02";
    tab.gstinController = "29ABCDE1234F1Z5";
    tab.showGstinField = true;
    tab.isPremiumCustomer = true;
    tab.selectedCustomer.userID = "CUS-0002";
    tab.selectedCustomer.name = "Vikram Nair";
    tab.selectedCustomer.phoneNo = "9000001002";
    tab.selectedCustomer.advanceBalance = 250;
    tab.selectedDoctor.registrationNumber = "KMC-68559";
    tab.selectedDoctor.firstName = "Ananya";
    tab.customerSearchList.append(tab.selectedCustomer);
    tab.doctorSearchList.append(tab.selectedDoctor);
    tab.itemsSearchList.append(SalesItemSearchModel{});
    tab.isPrescriptionAttached = true;
    tab.attachedPrescription = "JVBERi0=";
    tab.isLoading = true;
    tab.isHomeDelivery = true;
    // This flag and showCashMngmt are set to false because true is their reset value; most other
    // flags here go the opposite way.
    tab.isCustomerSectionExpanded = false;
    tab.errorProvider->addError("Row-1 something");
    tab.draftID = "SDR-0001";
    tab.invoiceID = "BRI26MG0009";
    tab.isSubmitLoading = true;
    tab.isExternalWindowOpen = true;
    // Numbers the sixteen totals 1 to 16 in list order, so totalGSTValue is 4 and totalAmountNet
    // is 14. With no two alike, a clone that swaps a pair of them fails.
    qint64 value = 1;
    for (Money *total : {&tab.totalAmount, &tab.goodsValue, &tab.totalDiscountValue, &tab.totalGSTValue,
                          &tab.totalAmountAux, &tab.goodsValueAux, &tab.totalDiscountValueAux, &tab.totalAmountReturn,
                          &tab.goodsValueReturn, &tab.totalDiscountValueReturn, &tab.totalAmountReturnAux,
                          &tab.goodsValueReturnAux, &tab.totalDiscountValueReturnAux, &tab.totalAmountNet,
                          &tab.goodsValueNet, &tab.totalDiscountValueNet})
        *total = Money::fromRupees(value++);
    tab.previousCreditAmount = 40;
    tab.tabLabel = "Vikram Nair";
    tab.saleType = "sales";
    tab.showCashMngmt = false;
    tab.showAlternateOnly = true;
    tab.isPastSales = true;
    tab.isViewMode = true;
    tab.isMedicineEdited = true;
    tab.premiumSavings = Money::fromDouble(12.5);
    tab.premiumSavingsOriginal = Money::fromDouble(13.5);
    tab.salesInvoiceNumber = "MG/S/0009";
    tab.posID = "POS-0001";
    tab.hasSalesBill = tab.hasAuxBill = tab.hasReturnBill = tab.hasReturnAuxBill = true;
    tab.isAuxSale = true;
    tab.whatsappBillName = "PRODUCT INFORMATION";
    tab.customerBillInfo->name = "Vikram Nair";
    tab.customerBillInfo->phoneNumber = "9000001002";
    // Four different numbers, one for each bill model, so that a clone that crosses two models is
    // caught.
    tab.salesBillModel->paymentData.invoiceNumber = "BRI26MG0009";
    tab.salesAuxBillModel->paymentData.invoiceNumber = "BRIA26MG0009";
    tab.salesReturnBillModel->paymentData.invoiceNumber = "RET26MG0009";
    tab.salesReturnAuxBillModel->paymentData.invoiceNumber = "RETA26MG0009";
    tab.upiAmountController = "100";
    tab.cashAmountController = "50";
    tab.toReturnAmountController = "7";
    tab.voucherCodeController = "V-1";
    tab.isOnlineDiscountSelected = true;
    tab.paymentModeAmounts.insert("UPI", 100);
    tab.remainingBalance = 5;
    tab.unsettledBalance = 5;
    tab.paymentArray = QJsonArray{QJsonObject{{"paymentMethod", "Cash"}, {"paymentAmount", 150}}};
    tab.draftResponse = QJsonObject{{"draftID", "SDR-0001"}};
    tab.userBatchPreferences.insert("SKU-0", SkuBatchPreferences());
    tab.hasUserMadeChanges.insert("SKU-0", true);
}

// Lists the totals in the same order as fillTab. A new total has to be added in both places, and
// the count of 16 in clearAllDataLeavesOneEmptyRowWithItsFocus has to grow with it.
QList<double> totalsOf(const SalesTabModel &tab)
{
    QList<double> totals;
    for (const Money m : {tab.totalAmount, tab.goodsValue, tab.totalDiscountValue, tab.totalGSTValue,
                          tab.totalAmountAux, tab.goodsValueAux, tab.totalDiscountValueAux, tab.totalAmountReturn,
                          tab.goodsValueReturn, tab.totalDiscountValueReturn, tab.totalAmountReturnAux,
                          tab.goodsValueReturnAux, tab.totalDiscountValueReturnAux, tab.totalAmountNet,
                          tab.goodsValueNet, tab.totalDiscountValueNet})
        totals << m.toDouble();
    return totals;
}

// The part of a reset that clearCustomerData and clearAllData have in common. A failed check
// returns from this helper only: the test is marked as failed, but it continues with the caller's
// next line.
void verifyPartyCleared(const SalesTabModel &tab)
{
    for (const QString &text : {tab.customerNameController, tab.mobileNumberController, tab.abhaNumberController,
                                tab.addressController, tab.doctorRegNoController, tab.doctorNameController,
                                tab.nameInInvoiceController, tab.gstinController})
        QVERIFY(text.isEmpty());
    // The date is not emptied but set to the current day, which init() fixes at 7 March 2026. This
    // check therefore depends on the test clock.
    QCOMPARE(tab.invoiceDateController, QStringLiteral("2026-03-07"));
    QVERIFY(!tab.showGstinField);
    QVERIFY(!tab.isPremiumCustomer);
    QVERIFY(!tab.isLoading);
    QVERIFY(tab.customerSearchList.isEmpty());
    // Compares the whole record with a new one, so a leftover in a field that takes part in the
    // comparison fails, not just a leftover ID or name.
    QCOMPARE(tab.selectedCustomer, SalesCustomerSearchData());
    QCOMPARE(tab.selectedDoctor, SalesDoctorSearchData());
    QVERIFY(tab.isCustomerSectionExpanded);
    QCOMPARE(tab.previousCreditAmount, 0);
    QCOMPARE(tab.premiumSavings.toDouble(), 0.0);
    QCOMPARE(tab.premiumSavingsOriginal.toDouble(), 0.0);
    QVERIFY(!tab.isAuxSale);
    // Payments reset.
    QVERIFY(tab.upiAmountController.isEmpty());
    QVERIFY(tab.cashAmountController.isEmpty());
    QVERIFY(tab.toReturnAmountController.isEmpty());
    QVERIFY(tab.voucherCodeController.isEmpty());
    QVERIFY(!tab.isOnlineDiscountSelected);
    QVERIFY(tab.paymentModeAmounts.isEmpty());
    QCOMPARE(tab.unsettledBalance, 0);
    // A new party record for the bills, the four models on it, no invoice numbers.
    QVERIFY(tab.customerBillInfo->name.isEmpty());
    // Compares pointers, not contents: the bill models must refer to the tab's current party
    // record. A model still holding the old one would keep the previous customer.
    QCOMPARE(tab.salesBillModel->customerData, tab.customerBillInfo);
    QCOMPARE(tab.salesReturnAuxBillModel->customerData, tab.customerBillInfo);
    QVERIFY(tab.salesBillModel->paymentData.invoiceNumber.isEmpty());
    QVERIFY(tab.salesReturnAuxBillModel->paymentData.invoiceNumber.isEmpty());
}

} // namespace

class TestTabReset : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixes the time before each test, because a reset writes the current date into the tab. With
    // the real clock the expected date would be right on one day only.
    void init()
    {
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 3, 7), QTime(10, 0)); });
    }
    // QtTest calls this after a failed test too, so the fixed time does not outlast the test that
    // needed it.
    void cleanup() { CalculationClock::reset(); }

    void clearCustomerDataKeepsRowsAndTotals()
    {
        SalesTabModel tab;
        fillTab(tab, 3);
        // Copies the list but not the rows, as its elements are shared pointers. Comparing it
        // later proves that the tab still holds the same row objects in the same order.
        const QList<std::shared_ptr<SalesGridData>> rows = tab.itemsList;
        const QList<double> totals = totalsOf(tab);
        tab.clearCustomerData();

        verifyPartyCleared(tab);
        QCOMPARE(tab.itemsList, rows);
        // The list comparison can't see a row that was emptied in place, so the name of the first
        // row is checked as well.
        QCOMPARE(tab.itemsList.first()->itemName, QStringLiteral("0"));
        QCOMPARE(totalsOf(tab), totals);
        // Kept as they were.
        QCOMPARE(tab.itemsSearchList.size(), 1);
        // The doctor search results stay although the selected doctor is cleared, whereas the
        // customer search results are emptied along with the customer.
        QCOMPARE(tab.doctorSearchList.size(), 1);
        QVERIFY(tab.isPrescriptionAttached);
        QCOMPARE(tab.attachedPrescription, QStringLiteral("JVBERi0="));
        QVERIFY(tab.isHomeDelivery);
        QVERIFY(tab.errorProvider->hasErrors());
        // Draft and invoice ID stay because the rows do: changing the customer does not make it a
        // different bill.
        QCOMPARE(tab.draftID, QStringLiteral("SDR-0001"));
        QCOMPARE(tab.invoiceID, QStringLiteral("BRI26MG0009"));
        QVERIFY(tab.isSubmitLoading);
        QCOMPARE(tab.tabLabel, QStringLiteral("Vikram Nair"));
        QCOMPARE(tab.saleType, QStringLiteral("sales"));
        QVERIFY(tab.isPastSales);
        QVERIFY(tab.isViewMode);
        QCOMPARE(tab.salesInvoiceNumber, QStringLiteral("MG/S/0009"));
        QCOMPARE(tab.posID, QStringLiteral("POS-0001"));
        QVERIFY(tab.hasSalesBill);
        // The payment array outlives the reset even though the amounts per mode are emptied, so
        // the two can disagree after this call.
        QCOMPARE(tab.paymentArray.size(), 1);
        QVERIFY(!tab.draftResponse.isEmpty());
        QVERIFY(tab.hasUserMadeChanges.contains("SKU-0"));
    }

    void clearAllDataLeavesOneEmptyRowWithItsFocus()
    {
        SalesTabModel tab;
        fillTab(tab, 5);
        QLineEdit firstEditor;
        QLineEdit otherEditor;
        // Holds two rows by shared pointer across the clear. The fourth row leaves the list, and
        // without this pointer it could not be examined afterwards.
        const std::shared_ptr<SalesGridData> first = tab.itemsList.first();
        const std::shared_ptr<SalesGridData> fourth = tab.itemsList.at(3);
        first->itemSearchTextFocus.bind(&firstEditor);
        fourth->itemSearchTextFocus.bind(&otherEditor);
        tab.clearAllData();

        QCOMPARE(tab.itemsList.size(), 1);
        QCOMPARE(tab.itemsList.first(), first); // the same object: the cursor can return to it
        QCOMPARE(first->itemSearchTextFocus.widget(), &firstEditor);
        // A row that leaves the list must let go of its editor, while the first row keeps the
        // editor it is bound to.
        QVERIFY(!fourth->itemSearchTextFocus.isBound()); // released
        const SalesGridData &row = *first;
        // The first row is kept as an object and emptied in place, so its cells, lists and marks
        // each have to be reset. That is why they are checked one by one.
        QVERIFY(row.itemName.isEmpty() && row.skuID.isEmpty() && row.quantityBulk.isEmpty() && row.gst.isEmpty());
        QVERIFY(row.multipleBatches.isEmpty());
        QVERIFY(row.alternativeMedicines.isEmpty());
        QVERIFY(row.sellableBatches.isEmpty() && row.allBatches.isEmpty() && row.returnMedicines.isEmpty());
        // The past-sale batches are optional: after a clear there must be no value, which is not
        // the same as an empty array.
        QVERIFY(!row.pastSaleBatches.has_value());
        QVERIFY(!row.isReturnRow && !row.isManualReturn && !row.isManualBatching && !row.hasMultipleBatches);
        QVERIFY(!row.isFromPastSale && !row.isDroppedRow && !row.isNegativeInventoryEnabled);
        QCOMPARE(row.selectedItem, SalesItemSearchModel());

        verifyPartyCleared(tab);
        QCOMPARE(tab.tabLabel, QStringLiteral("New Sell"));
        // One zero for each of the sixteen totals that totalsOf lists.
        QCOMPARE(totalsOf(tab), QList<double>(16, 0.0));
        QVERIFY(tab.itemsSearchList.isEmpty());
        QVERIFY(!tab.isPrescriptionAttached);
        QVERIFY(tab.attachedPrescription.isEmpty());
        QVERIFY(!tab.isHomeDelivery);
        QVERIFY(!tab.errorProvider->hasErrors());
        QVERIFY(tab.draftID.isEmpty() && tab.invoiceID.isEmpty());
        QVERIFY(!tab.isSubmitLoading && !tab.isExternalWindowOpen);
        QVERIFY(tab.saleType.isEmpty());
        // Starting over turns this back on; fillTab had switched it off.
        QVERIFY(tab.showCashMngmt);
        QVERIFY(!tab.showAlternateOnly);
        QVERIFY(!tab.isPastSales);
        QVERIFY(!tab.isMedicineEdited);
        QVERIFY(tab.salesInvoiceNumber.isEmpty() && tab.posID.isEmpty());
        QVERIFY(!tab.hasSalesBill && !tab.hasAuxBill && !tab.hasReturnBill && !tab.hasReturnAuxBill);
        QVERIFY(tab.draftResponse.isEmpty());
        QVERIFY(tab.userBatchPreferences.isEmpty() && tab.hasUserMadeChanges.isEmpty());
        // Left as they were.
        QVERIFY(tab.isViewMode);
        // View mode, the doctor search results, the payment array and the bill name survive even a
        // full clear. Code that reuses a tab has to set them itself if it needs other values.
        QCOMPARE(tab.doctorSearchList.size(), 1);
        QCOMPARE(tab.paymentArray.size(), 1);
        QCOMPARE(tab.whatsappBillName, QStringLiteral("PRODUCT INFORMATION"));
    }

    void clearAllDataOfATabWithoutRowsGivesOneRow()
    {
        SalesTabModel tab;
        // Removes the rows a new tab may start with, so there is no first row for the clear to
        // keep. It then has to create one, as the grid is left with one empty row either way.
        tab.itemsList.clear();
        tab.clearAllData();
        QCOMPARE(tab.itemsList.size(), 1);
        QVERIFY(tab.itemsList.first()->itemName.isEmpty());
    }

    // Checks field by field what a copy takes over and what starts afresh. Since fillTab sets
    // nearly everything to an unusual value, a field that was not copied shows its initial value
    // instead.
    void cloneCopiesTheBillAsSubmitted()
    {
        SalesTabModel tab;
        fillTab(tab, 2);
        const std::shared_ptr<SalesTabModel> copy = tab.clone();

        QCOMPARE(copy->itemsList.size(), 2);
        QCOMPARE(copy->customerNameController, tab.customerNameController);
        QCOMPARE(copy->mobileNumberController, tab.mobileNumberController);
        QCOMPARE(copy->abhaNumberController, tab.abhaNumberController);
        QCOMPARE(copy->addressController, tab.addressController);
        QCOMPARE(copy->doctorRegNoController, tab.doctorRegNoController);
        QCOMPARE(copy->doctorNameController, tab.doctorNameController);
        QCOMPARE(copy->nameInInvoiceController, tab.nameInInvoiceController);
        // The date of the source, not 7 March from the test clock: a copy describes the bill as it
        // was made out.
        QCOMPARE(copy->invoiceDateController, QStringLiteral("2026-01-02"));
        QCOMPARE(copy->gstinController, tab.gstinController);
        QVERIFY(copy->showGstinField);
        QVERIFY(copy->isPremiumCustomer);
        QCOMPARE(copy->selectedCustomer, tab.selectedCustomer);
        QCOMPARE(copy->selectedDoctor, tab.selectedDoctor);
        QCOMPARE(totalsOf(*copy), totalsOf(tab));
        QCOMPARE(copy->tabLabel, tab.tabLabel);
        QCOMPARE(copy->saleType, tab.saleType);
        QVERIFY(copy->isPastSales);
        QCOMPARE(copy->premiumSavings.toDouble(), 12.5);
        QCOMPARE(copy->premiumSavingsOriginal.toDouble(), 13.5);
        QCOMPARE(copy->salesInvoiceNumber, tab.salesInvoiceNumber);
        QCOMPARE(copy->posID, tab.posID);
        QCOMPARE(copy->whatsappBillName, tab.whatsappBillName);
        // The four invoice numbers, on a party record of its own.
        QCOMPARE(copy->salesBillModel->paymentData.invoiceNumber, QStringLiteral("BRI26MG0009"));
        QCOMPARE(copy->salesAuxBillModel->paymentData.invoiceNumber, QStringLiteral("BRIA26MG0009"));
        QCOMPARE(copy->salesReturnBillModel->paymentData.invoiceNumber, QStringLiteral("RET26MG0009"));
        QCOMPARE(copy->salesReturnAuxBillModel->paymentData.invoiceNumber, QStringLiteral("RETA26MG0009"));
        QCOMPARE(copy->customerBillInfo->name, QStringLiteral("Vikram Nair"));
        // The party record is equal in content but a separate object, and the copy's four models
        // must point to that new object. Otherwise clearing or editing the source tab would reach
        // into the copy's bills.
        QVERIFY(copy->customerBillInfo != tab.customerBillInfo);
        QCOMPARE(copy->salesBillModel->customerData, copy->customerBillInfo);
        QCOMPARE(copy->salesAuxBillModel->customerData, copy->customerBillInfo);
        QCOMPARE(copy->salesReturnBillModel->customerData, copy->customerBillInfo);
        QCOMPARE(copy->salesReturnAuxBillModel->customerData, copy->customerBillInfo);
        QCOMPARE(copy->salesAuxBillModel->getBillName(), tab.salesAuxBillModel->getBillName());

        // Not copied.
        QVERIFY(copy->draftID.isEmpty());
        // The bill message reads the bill's ID and its UPI amount from the copy.
        QCOMPARE(copy->invoiceID, QStringLiteral("BRI26MG0009"));
        // The source is in view mode, so false here means the flag was left behind, not that there
        // was nothing to copy.
        QVERIFY(!copy->isViewMode);
        QVERIFY(!copy->isPrescriptionAttached && copy->attachedPrescription.isEmpty());
        QVERIFY(!copy->isLoading && !copy->isSubmitLoading && !copy->isExternalWindowOpen);
        QVERIFY(copy->itemsSearchList.isEmpty() && copy->customerSearchList.isEmpty() && copy->doctorSearchList.isEmpty());
        QVERIFY(!copy->isHomeDelivery);
        QVERIFY(copy->isCustomerSectionExpanded);
        QVERIFY(!copy->errorProvider->hasErrors());
        QCOMPARE(copy->previousCreditAmount, 0);
        QVERIFY(copy->showCashMngmt && !copy->showAlternateOnly);
        QVERIFY(!copy->isMedicineEdited && !copy->isAuxSale);
        QVERIFY(!copy->hasSalesBill && !copy->hasAuxBill && !copy->hasReturnBill && !copy->hasReturnAuxBill);
        // The typed UPI and cash fields stay empty in the copy, while the amounts per mode and the
        // amount to return are carried over. Code working on a copy should read the UPI amount
        // from paymentModeAmounts.
        QVERIFY(copy->upiAmountController.isEmpty() && copy->cashAmountController.isEmpty());
        QCOMPARE(copy->toReturnAmountController, QStringLiteral("7"));
        QCOMPARE(copy->paymentModeAmounts, tab.paymentModeAmounts);
        QVERIFY(copy->paymentArray.isEmpty());
        QVERIFY(!copy->isOnlineDiscountSelected);
        QVERIFY(copy->draftResponse.isEmpty());
        QVERIFY(copy->userBatchPreferences.isEmpty() && copy->hasUserMadeChanges.isEmpty());
    }

    void cloneSharesNothingWithItsSource()
    {
        SalesTabModel tab;
        fillTab(tab, 2);
        QLineEdit editor;
        tab.itemsList.first()->itemSearchTextFocus.bind(&editor);
        const std::shared_ptr<SalesTabModel> copy = tab.clone();

        // Compares pointers at both levels, rows and the batch lines inside them. Copying the list
        // alone would share the rows, and copying the rows alone would share their batch lines.
        QVERIFY(copy->itemsList.first() != tab.itemsList.first());
        // The editor stays with the source row; a copied row is bound to no widget.
        QVERIFY(!copy->itemsList.first()->itemSearchTextFocus.isBound());
        QVERIFY(copy->itemsList.first()->multipleBatches.first() != tab.itemsList.first()->multipleBatches.first());

        // Changes the copy at each depth in turn, from a plain field over row, batch line,
        // customer and party record to a bill model, and then clears it completely. The source
        // must show none of it.
        copy->customerNameController = "Someone else";
        copy->itemsList.first()->quantityBulk = "99";
        copy->itemsList.first()->multipleBatches.first()->quantityBulk = "98";
        copy->selectedCustomer.name = "Changed";
        copy->customerBillInfo->name = "Changed";
        copy->salesBillModel->paymentData.invoiceNumber = "X";
        copy->clearAllData();
        QCOMPARE(tab.customerNameController, QStringLiteral("Vikram Nair"));
        QCOMPARE(tab.itemsList.size(), 2);
        // The row holds "4" and its batch line "2", the values from itemRow and batchRow, so a
        // change that came through from "99" or "98" can be traced to its level.
        QCOMPARE(tab.itemsList.first()->quantityBulk, QStringLiteral("4"));
        QCOMPARE(tab.itemsList.first()->multipleBatches.first()->quantityBulk, QStringLiteral("2"));
        QCOMPARE(tab.selectedCustomer.name, QStringLiteral("Vikram Nair"));
        QCOMPARE(tab.customerBillInfo->name, QStringLiteral("Vikram Nair"));
        QCOMPARE(tab.salesBillModel->paymentData.invoiceNumber, QStringLiteral("BRI26MG0009"));
        QCOMPARE(tab.itemsList.first()->itemSearchTextFocus.widget(), &editor);

        // And the other way round: clearing the source leaves the copy whole.
        const std::shared_ptr<SalesTabModel> second = tab.clone();
        // Uses a second copy because the first has just been cleared. This is the order of events
        // after a submission: the tab starts over while the copy still serves the message.
        tab.clearAllData();
        QCOMPARE(second->itemsList.size(), 2);
        QCOMPARE(second->itemsList.at(1)->itemName, QStringLiteral("1"));
        QCOMPARE(second->selectedCustomer.userID, QStringLiteral("CUS-0002"));
        QCOMPARE(second->salesReturnBillModel->paymentData.invoiceNumber, QStringLiteral("RET26MG0009"));
    }

    void rowCloneCopiesCellsAndMarksOnly()
    {
        const std::shared_ptr<SalesGridData> row = itemRow("A");
        // Makes the pack cell differ from the pack text, since itemRow sets both to "1x10". The
        // copy can then show which of the two its cell was filled from, and the typed text is
        // lost.
        row->packController = "typed pack";
        const std::shared_ptr<SalesGridData> copy = row->clone();
        QCOMPARE(copy->itemName, row->itemName);
        QCOMPARE(copy->batchNo, row->batchNo);
        QCOMPARE(copy->expiry, row->expiry);
        QCOMPARE(copy->quantityBulk, row->quantityBulk);
        QCOMPARE(copy->quantityLoose, row->quantityLoose);
        QCOMPARE(copy->mrp, row->mrp);
        QCOMPARE(copy->discount, row->discount);
        QCOMPARE(copy->gst, row->gst);
        QCOMPARE(copy->sellRate, row->sellRate);
        QCOMPARE(copy->pack, QStringLiteral("1x10"));
        QCOMPARE(copy->packController, QStringLiteral("1x10")); // the pack text goes into the pack cell
        QCOMPARE(copy->skuID, row->skuID);
        QCOMPARE(copy->previousBatchNo, row->previousBatchNo);
        // Both rowAmount and totalAmount are 207 in the source. The copy takes over the first,
        // while the second goes back to zero, as checked further down.
        QCOMPARE(copy->rowAmount.toDouble(), 207.0);
        QVERIFY(copy->isReturnRow && copy->isManualReturn && copy->isManualBatching && copy->hasMultipleBatches);
        QVERIFY(copy->isFromPastSale);
        QCOMPARE(copy->selectedItem, row->selectedItem);
        QCOMPARE(copy->multipleBatches.size(), 2);
        // Not copied.
        QVERIFY(copy->originalExpiryDate.isEmpty());
        // The source row has false, so true shows that the copy starts with the initial value. The
        // other marks checked next were true in the source and must come out false.
        QVERIFY(copy->isDiscountBased);
        QVERIFY(!copy->isManualDiscount && !copy->isDroppedRow && !copy->isNegativeInventoryEnabled);
        QVERIFY(!copy->isDuplicateSku && !copy->isAuxSale);
        QCOMPARE(copy->totalAmount.toDouble(), 0.0);
        // The stock lists are left behind, so a copied row has its batch lines but no batches to
        // choose from.
        QVERIFY(copy->sellableBatches.isEmpty() && copy->allBatches.isEmpty());
        QVERIFY(!copy->pastSaleBatches.has_value());
        QVERIFY(copy->alternativeMedicines.isEmpty() && copy->returnMedicines.isEmpty());
    }

    // A cloned batch line keeps its cells but loses the link to stock: inventory ID and batch
    // number of the stock batch are empty. Code that needs the stock entry has to take it from the
    // source line.
    void batchRowCloneHasAnEmptyStockBatch()
    {
        const std::shared_ptr<SalesMultipleBatchGridData> batch = batchRow("B7");
        QLineEdit editor;
        batch->quantityBulkFocus.bind(&editor);
        const std::shared_ptr<SalesMultipleBatchGridData> copy = batch->clone();
        QCOMPARE(copy->batchNo, QStringLiteral("B7"));
        QCOMPARE(copy->previousBatchNo, QStringLiteral("OLD-B7"));
        QCOMPARE(copy->expiry, batch->expiry);
        // Kept here, whereas the clone of a whole row drops the row's own original expiry date.
        QCOMPARE(copy->originalExpiryDate, batch->originalExpiryDate);
        QCOMPARE(copy->quantityBulk, batch->quantityBulk);
        QCOMPARE(copy->quantityLoose, batch->quantityLoose);
        QCOMPARE(copy->mrp, batch->mrp);
        QCOMPARE(copy->discount, batch->discount);
        QCOMPARE(copy->gst, batch->gst);
        QCOMPARE(copy->sellRate, batch->sellRate);
        QCOMPARE(copy->amount.toDouble(), 103.5);
        // The saved quantities are 3 and 1 against current ones of 2 and 3, so a copy made from
        // the wrong pair would fail.
        QCOMPARE(copy->savedQuantityBulk, 3);
        QCOMPARE(copy->savedQuantityLoose, 1);
        QVERIFY(!copy->isDiscountBased);
        QCOMPARE(copy->batchInventory.inventoryID, QString());
        QCOMPARE(copy->batchInventory.batchNo, QString());
        QVERIFY(!copy->quantityBulkFocus.isBound());
        // Writes to the copy to show that the source line keeps its own price.
        copy->mrp = "1.00";
        QCOMPARE(batch->mrp, QStringLiteral("50.00"));
    }

    void providerReadsAndChangesItsTab()
    {
        auto tab = std::make_shared<SalesTabModel>();
        fillTab(*tab, 3);
        // fillTab turned these on. They are switched off again so that the effect of the
        // provider's setters below is visible.
        tab->isPrescriptionAttached = false;
        tab->attachedPrescription.clear();
        tab->isSubmitLoading = false;
        tab->isExternalWindowOpen = false;
        tab->isMedicineEdited = false;
        SalesTabProvider provider(tab);
        // The spy has to be in place before the first setter, because it counts only the signals
        // sent after it was created.
        QSignalSpy changed(&provider, &ChangeNotifier::changed);
        QCOMPARE(provider.getTabModel(), tab);
        QCOMPARE(provider.itemsList().size(), 3);
        QCOMPARE(provider.totalAmountNet(), tab->totalAmountNet);
        QCOMPARE(provider.totalDiscountValueNet(), tab->totalDiscountValueNet);
        QCOMPARE(provider.paymentModeAmounts().value("UPI"), 100);
        QCOMPARE(provider.selectedCustomer().userID, QStringLiteral("CUS-0002"));
        QVERIFY(provider.isPastSales() && provider.isViewMode());

        // One call sets the flag and stores the content, and counts as a single change.
        provider.setPrescriptionAttached("QUJD");
        QVERIFY(tab->isPrescriptionAttached);
        QCOMPARE(provider.attachedPrescription(), QStringLiteral("QUJD"));
        provider.setExternalWindowOpen(true);
        QVERIFY(provider.isExternalWindowOpen());
        provider.setMedicineEdited();
        QVERIFY(tab->isMedicineEdited);
        provider.setSubmitLoading(true);
        QVERIFY(provider.isSubmitLoading());
        // Four setter calls give four signals: each change notifies once, so listeners neither
        // miss one nor refresh twice.
        QCOMPARE(changed.size(), 4);

        QLineEdit editor;
        // Keeps the old row alive after it leaves the tab, so that its focus binding can still be
        // checked.
        const std::shared_ptr<SalesGridData> old = tab->itemsList.first();
        old->itemSearchTextFocus.bind(&editor);
        provider.clearAllRows();
        QCOMPARE(changed.size(), 5);
        QCOMPARE(tab->itemsList.size(), 1);
        // Unlike clearAllData, which empties the first row in place, this puts a new row object in
        // the list. The old one must therefore release its editor.
        QVERIFY(tab->itemsList.first() != old);
        QVERIFY(tab->itemsList.first()->itemName.isEmpty());
        QVERIFY(!old->itemSearchTextFocus.isBound());
    }

    void wrapperProvidesANewProviderToItsSection()
    {
        auto tab = std::make_shared<SalesTabModel>();
        // Created on the heap without a parent, because the wrapper becomes its parent and in Qt a
        // parent deletes its children. On the stack it would be destroyed twice or out of order.
        auto *section = new QWidget;
        auto *cell = new QLineEdit(section);
        SalesTabProviderWrapper wrapper(tab, section);
        // The lookup starts from a widget inside the section, so a cell can find its tab's
        // provider without being handed a pointer to it.
        SalesTabProvider *provider = SalesTabProviderWrapper::providerOf(cell);
        QVERIFY(provider);
        QCOMPARE(provider, wrapper.provider());
        QCOMPARE(provider->getTabModel(), tab);
        QCOMPARE(section->parentWidget(), &wrapper);
        // Wraps the same tab a second time: the model is shared, but the provider belongs to the
        // wrapper.
        SalesTabProviderWrapper other(tab, new QWidget);
        QVERIFY(other.provider() != provider); // one provider per wrapper
        // A widget outside a wrapper gets null, so callers have to check the result before using
        // it.
        QLineEdit outside;
        QVERIFY(!SalesTabProviderWrapper::providerOf(&outside));
    }

    // Works on the model directly, without a provider, so no change signal is involved here.
    void markMedicineAsEdited()
    {
        SalesTabModel tab;
        QVERIFY(!tab.isMedicineEdited);
        tab.markMedicineAsEdited();
        QVERIFY(tab.isMedicineEdited);
    }
};

// The tests create line edits and other widgets, which need a QApplication. QTEST_MAIN sets one up
// when the Qt Widgets module is in use.
QTEST_MAIN(TestTabReset)
#include "test_tab_reset.moc"
