// The four bills of a tab filled from its rows and totals, without I/O.
#include "sales/controllers/bill_print_filler.h"

#include "core/calculations/money.h"
#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "printing/models/sales_bill_grid_data.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/payment_settlement.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"

#include <QJsonObject>
#include <QVariant>

namespace {

const QString kTag = QStringLiteral("SALES      | ");
// Stands in for a batch that is not known; setGridDataToModel prints such a row with batch number
// and expiry blank.
const QString kPlaceholderBatch = QStringLiteral("Dummy001");

QString text(const QVariant &value)
{
    return NumberText::textOf(value);
}

// Used for the log only; the printed bill does not depend on this text.
QString describe(const SalesBillGridData &row)
{
    return QStringLiteral("{itemName: ") + text(row.itemName) + QStringLiteral(", hsnCode: ") + text(row.hsnCode)
           + QStringLiteral(", quantity: ") + row.quantity + QStringLiteral(", looseQuantity: ") + row.looseQuantity
           + QStringLiteral(", batchNumber: ") + text(row.batchNumber) + QStringLiteral(", expiry: ")
           + text(row.expiry) + QStringLiteral(", mrp: ") + text(row.mrp) + QStringLiteral(", discount: ")
           + text(row.discount) + QStringLiteral(", cgst: ") + row.cgst + QStringLiteral(", sgst: ") + row.sgst
           + QStringLiteral(", totalAmount: ") + row.totalAmount + QStringLiteral("}");
}

QString describe(const QList<SalesBillGridData> &rows)
{
    QStringList parts;
    parts.reserve(rows.size());
    for (const SalesBillGridData &row : rows)
        parts.append(describe(row));
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// A pack count as printed: a negative whole number without its sign, any
// other text as typed.
QString printedQuantity(const QString &typed)
{
    // A count of "-3" prints as "3", while "3" is returned as typed.
    if (const auto count = NumberText::toWhole(typed); count && *count < 0)
        return QString::number(-*count);
    return typed;
}

// The kind of stored bill the tab holds: a past return's ID begins "RET".
enum class StoredKind { None, Sale, Return };

StoredKind storedKindOf(const SalesTabModel &tab)
{
    // A number alone is not enough for a tab that is no past sale: it needs an invoice ID too. A
    // past sale with a number but no ID counts as Sale, since an empty ID does not begin with
    // "RET".
    if (tab.salesInvoiceNumber.isEmpty() || (!tab.isPastSales && tab.invoiceID.isEmpty()))
        return StoredKind::None;
    return tab.invoiceID.startsWith(QStringLiteral("RET")) ? StoredKind::Return : StoredKind::Sale;
}

// What is still to pay on a sale bill: the net it charges less what its
// payments cover; credit is owed, so it is still to pay.
QString amountToPay(const Money &net, const QJsonArray &payments)
{
    // With a net of 500, 200 in cash and 300 on credit, paid reaches 200 and the bill prints
    // "300.00" as still to pay.
    Money paid;
    for (const QJsonValue &value : payments) {
        const QJsonObject payment = value.toObject();
        if (payment.value(QLatin1String("paymentMethod")).toString() == QLatin1String("Credit"))
            continue;
        // Payments are counted in whole rupees, which is why the net is rounded to the rupee
        // before they are taken off.
        paid += Money::fromRupees(CommonSalesController::convertToInt(payment.value(QLatin1String("paymentAmount"))));
    }
    const Money due = net.roundedToRupee() - paid;
    // Payments above the net print as zero, not as a negative amount.
    return (due > Money() ? due : Money()).toText(2);
}

} // namespace

// Only the rows are emptied. The payment data stays, and with it the invoice numbers that
// startingNumbers reads from these models.
void BillPrintFiller::clearGridBillModels(SalesTabModel &tab)
{
    tab.salesBillModel->gridItems.clear();
    tab.salesAuxBillModel->gridItems.clear();
    tab.salesReturnBillModel->gridItems.clear();
    tab.salesReturnAuxBillModel->gridItems.clear();
}

SalesBillGridData BillPrintFiller::setGridDataToModel(const SalesMultipleBatchGridData &batchRow,
                                                      const SalesGridData &row, bool isReturn)
{
    SalesBillGridData printed;
    printed.itemName = row.selectedItem.medicineName;
    printed.hsnCode = row.selectedItem.hsn;
    printed.quantity = printedQuantity(batchRow.quantityBulk);
    // A return prints no loose units, whatever the batch row holds.
    printed.looseQuantity = isReturn ? QStringLiteral("0") : batchRow.quantityLoose;
    const bool placeholder = batchRow.batchNo == kPlaceholderBatch;
    printed.batchNumber = placeholder ? QString() : batchRow.batchNo;
    printed.expiry = placeholder ? QString() : batchRow.expiry;
    printed.mrp = batchRow.mrp;
    printed.discount = batchRow.discount;
    // CGST and SGST print the same figure, both taken from the one GST value of the batch row.
    printed.cgst = CommonSalesController::getotherGST(batchRow.gst);
    printed.sgst = printed.cgst;
    // Printed without a sign, so a negative amount on a return row appears as a positive figure.
    printed.totalAmount = batchRow.amount.abs().toShortText();
    Logger::writeLog(kTag + QStringLiteral(" bill grid data : ") + describe(printed));
    return printed;
}

SalesBillGridData BillPrintFiller::setAuxGridDataToModel(const SalesMultipleBatchGridData &batchRow,
                                                         const SalesGridData &row, bool isReturn)
{
    // HSN code, batch number, expiry and the two tax figures are left at their defaults, so an
    // auxiliary row carries none of them. Quantities, MRP, discount and amount follow the same
    // rules as on the main bill.
    SalesBillGridData printed;
    printed.itemName = row.selectedItem.medicineName;
    printed.quantity = printedQuantity(batchRow.quantityBulk);
    printed.looseQuantity = isReturn ? QStringLiteral("0") : batchRow.quantityLoose;
    printed.mrp = batchRow.mrp;
    printed.discount = batchRow.discount;
    printed.totalAmount = batchRow.amount.abs().toShortText();
    Logger::writeLog(kTag + QStringLiteral(" aux bill grid data : ") + describe(printed));
    return printed;
}

void BillPrintFiller::fillPartyAndRows(SalesTabModel &tab, const QString &posName)
{
    // Rows are only appended below, so without this step filling the same tab twice would print
    // each item twice.
    clearGridBillModels(tab);
    CustomerBillData &party = *tab.customerBillInfo;
    party.name = tab.nameInInvoiceController;
    party.phoneNumber = tab.mobileNumberController;
    // The bill takes the mobile number for WhatsApp as well; a separate WhatsApp number of the
    // selected customer is not used here.
    party.whatsappNumber = tab.mobileNumberController;
    party.address = tab.addressController;
    party.doctorRegistrationNumber = tab.doctorRegNoController;
    party.doctorName = tab.doctorNameController;
    party.billDateTime = tab.invoiceDateController;
    party.posName = posName;
    party.gstin = tab.gstinController;
    party.isPremium = tab.isPremiumCustomer;

    for (const std::shared_ptr<SalesGridData> &rowPtr : tab.itemsList) {
        const SalesGridData &row = *rowPtr;
        // Rows without an SKU and dropped rows print on none of the four bills.
        if (row.skuID.isEmpty() || row.isDroppedRow)
            continue;
        if (row.isManualReturn) {
            Logger::writeLog(kTag + QStringLiteral(" preparing bill data for manual return"));
            // The grid gives a manual return its own batch row, which prints
            // below; only a row still without one prints from its own cells.
            if (row.multipleBatches.isEmpty()) {
                // Built from the row itself and always put on the plain return bill, without the
                // auxiliary test that batch rows go through. The loop below then has nothing to
                // add, so the item prints once.
                SalesBillGridData printed;
                printed.itemName = row.selectedItem.medicineName;
                printed.hsnCode = row.selectedItem.hsn;
                printed.quantity = row.quantityBulk;
                printed.batchNumber = row.batchNo;
                printed.expiry = CommonSalesController::convertStringToDate(row.expiry);
                printed.mrp = row.mrp;
                const auto discount = Decimal::parse(row.discount);
                // A discount that does not parse as a number is printed as typed instead of being
                // lost.
                printed.discount = discount ? discount->toText(1) : row.discount;
                printed.cgst = CommonSalesController::getotherGST(row.gst);
                printed.sgst = printed.cgst;
                printed.totalAmount = row.rowAmount.toText(2);
                printed.looseQuantity = QStringLiteral("0");
                tab.salesReturnBillModel->gridItems.append(printed);
            }
        }
        // Printing goes by batch: an item with three batches gives three lines, and apart from the
        // manual return above, a row without batches gives none.
        for (const std::shared_ptr<SalesMultipleBatchGridData> &batchPtr : row.multipleBatches) {
            const SalesMultipleBatchGridData &batch = *batchPtr;
            // Decided for each batch, so the batches of one item can end up on different bills.
            // Together with isReturnRow this picks one of four bills, and each batch is printed
            // exactly once.
            const bool aux = CommonSalesController::isAuxBatchRow(tab, row, batch);
            if (row.isReturnRow) {
                if (aux) {
                    tab.salesReturnAuxBillModel->gridItems.append(setAuxGridDataToModel(batch, row, true));
                    Logger::writeLog(kTag + QStringLiteral(" grid bill model for return bill : ")
                                     + describe(tab.salesReturnAuxBillModel->gridItems));
                } else {
                    tab.salesReturnBillModel->gridItems.append(setGridDataToModel(batch, row, true));
                    Logger::writeLog(kTag + QStringLiteral(" grid bill model for return bill : ")
                                     + describe(tab.salesReturnBillModel->gridItems));
                }
            } else if (aux) {
                tab.salesAuxBillModel->gridItems.append(setAuxGridDataToModel(batch, row));
                Logger::writeLog(kTag + QStringLiteral(" grid bill model for aux bill : ")
                                 + describe(tab.salesAuxBillModel->gridItems));
            } else {
                tab.salesBillModel->gridItems.append(setGridDataToModel(batch, row));
                Logger::writeLog(kTag + QStringLiteral(" grid bill model for main bill : ")
                                 + describe(tab.salesBillModel->gridItems));
            }
        }
    }
}

void BillPrintFiller::fillSaleTotals(SalesTabModel &tab, const GstByRate &sums)
{
    // Writes through a reference into the bill's own payment data. The invoice number is logged
    // below but not set here, so whatever it held before is kept.
    SalesPaymentBillData &record = tab.salesBillModel->paymentData;
    record.aggregatedGSTInfo = GstSummary::text(sums);
    record.netTotalAmount = tab.totalAmount.toText(2);
    record.totalBillAmount = tab.goodsValue.toText(2);
    record.totalSavings = tab.totalDiscountValue.toShortText();
    // Premium savings are cut down to whole rupees, so 12.90 is recorded as 12, never as more than
    // was saved.
    record.premiumSavings = tab.premiumSavings.floorToRupee().toText(0);
    record.voucherAmount = tab.voucherAmountController;
    record.onlineDiscountSelected = tab.isOnlineDiscountSelected;
    // Only the entries filed under "main" count, so what was paid towards the auxiliary bill does
    // not lower the amount due on this one.
    record.amountToPay = amountToPay(tab.totalAmount, PaymentSettlement::saleEntries(tab).value(QStringLiteral("main")));
    tab.hasSalesBill = true;
    Logger::writeLog(kTag + QStringLiteral(" payment bill model for main bill : ") + QStringLiteral("{invoiceNumber: ")
                     + record.invoiceNumber + QStringLiteral(", netTotalAmount: ") + record.netTotalAmount
                     + QStringLiteral(", totalBillAmount: ") + record.totalBillAmount
                     + QStringLiteral(", aggregatedGSTInfo: ") + record.aggregatedGSTInfo + QStringLiteral("}"));
}

// Net is written without decimals and the goods value with two. BillMessage::billToUpload writes
// the same three figures before an upload, so a change of format has to be made in both places.
void BillPrintFiller::setAuxBillFigures(SalesTabModel &tab)
{
    SalesPaymentBillData &record = tab.salesAuxBillModel->paymentData;
    record.netTotalAmount = tab.totalAmountAux.toText(0);
    record.totalBillAmount = tab.goodsValueAux.toText(2);
    record.totalSavings = tab.totalDiscountValueAux.toShortText();
}

void BillPrintFiller::fillAuxTotals(SalesTabModel &tab)
{
    setAuxBillFigures(tab);
    // The counterpart of the main bill's figure: the auxiliary total less the entries under "aux",
    // with credit again left as due.
    tab.salesAuxBillModel->paymentData.amountToPay =
        amountToPay(tab.totalAmountAux, PaymentSettlement::saleEntries(tab).value(QStringLiteral("aux")));
    tab.hasAuxBill = true;
}

void BillPrintFiller::fillReturnTotals(SalesTabModel &tab)
{
    // The return total is printed without its sign. Net amount, savings and amount to pay are not
    // written for a return bill.
    tab.salesReturnBillModel->paymentData.totalBillAmount = tab.totalAmountReturn.abs().toText(2);
    tab.hasReturnBill = true;
}

void BillPrintFiller::fillReturnAuxTotals(SalesTabModel &tab)
{
    // Same rule as for the plain return bill, but from the auxiliary return total, so the two
    // amounts stay apart.
    tab.salesReturnAuxBillModel->paymentData.totalBillAmount = tab.totalAmountReturnAux.abs().toText(2);
    tab.hasReturnAuxBill = true;
}

BillPrintFiller::StartingNumbers BillPrintFiller::startingNumbers(const SalesTabModel &tab)
{
    // Sale and auxiliary bills share one running number, return and
    // auxiliary return bills another.
    const StoredKind stored = storedKindOf(tab);
    // A number already on either bill of the pair wins, the first bill before the second.
    // Otherwise the tab's stored number is used, but only for the pair it belongs to, and the
    // result is empty when there is none.
    const auto startOf = [&tab, stored](const SalesDocumentModel &first, const SalesDocumentModel &second,
                                        StoredKind kind) {
        if (!first.paymentData.invoiceNumber.isEmpty())
            return first.paymentData.invoiceNumber;
        if (!second.paymentData.invoiceNumber.isEmpty())
            return second.paymentData.invoiceNumber;
        return stored == kind ? tab.salesInvoiceNumber : QString();
    };
    // For a stored return whose bills carry no numbers yet, the sale number comes out empty and
    // the return number is the tab's salesInvoiceNumber; for a stored sale it is the other way
    // round.
    return {startOf(*tab.salesBillModel, *tab.salesAuxBillModel, StoredKind::Sale),
            startOf(*tab.salesReturnBillModel, *tab.salesReturnAuxBillModel, StoredKind::Return)};
}

