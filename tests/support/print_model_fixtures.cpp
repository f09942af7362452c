/*
 * Builds filled print models for tests of the printed documents, with amounts computed from the
 * row index so that a test can predict them. The four sales kinds share one path: a model made
 * with the sample customer goes through salesDocument(), which fills its rows by rowsOf() and
 * derives the payment totals from their sum. Purchase returns have their own row type and supplier
 * block and are filled separately. model() picks the builder for a Kind, for tests that loop over
 * the kinds. Builders return a new model on each call, so a test may change one without touching
 * another.
 */
#include "support/print_model_fixtures.h"

#include "core/calculations/price_calculation_functions.h"
#include "printing/models/purchase_return_print_model.h"
#include "printing/models/sales_aux_bill_model.h"
#include "printing/models/sales_bill_model.h"
#include "printing/models/sales_return_aux_bill_model.h"
#include "printing/models/sales_return_bill_model.h"

namespace print_fixtures {

namespace {

// Computed amounts become text here, through the app's own rounding; sums are kept as doubles and
// formatted last.
QString money(double x) { return PriceCalculationFunctions::applyPrecisionOnStringDouble(x); }

std::shared_ptr<CustomerBillData> customer()
{
    auto c = std::make_shared<CustomerBillData>();
    c->name = QStringLiteral("Asha Verma");
    c->phoneNumber = QStringLiteral("9812345670");
    c->address = QStringLiteral("12 MG Road, Pune");
    c->doctorName = QStringLiteral("Dr. R. Mehta");
    c->doctorRegistrationNumber = QStringLiteral("MCI-4521");
    c->billDateTime = QStringLiteral("15-12-2026 10:30 AM");
    c->posName = QStringLiteral("Counter 1");
    c->whatsappNumber = QStringLiteral("9812345670");
    return c;
}

// Rows priced 100 + 10 i at 12 % GST, two packs each, 5 % off.
template <typename Row>
QList<Row> rowsOf(int count, double *total)
{
    // The row type is a template parameter, so it must have the fields set below. `total` must not
    // be null: it is zeroed here and returns the sum of the unformatted row amounts.
    QList<Row> rows;
    *total = 0;
    for (int i = 0; i < count; ++i) {
        Row row;
        const double mrp = 100 + 10 * i;
        // Two packs less 5 %: row 0 gives 2 * 100 * 0.95 = 190, row 1 gives 2 * 110 * 0.95 = 209.
        const double amount = 2 * mrp * 0.95;
        row.itemName = itemName(i);
        row.hsnCode = QStringLiteral("3004");
        row.quantity = QStringLiteral("2");
        // Numbered from 1 and padded to two digits: B01 for row 0, B10 for row 9.
        row.batchNumber = QStringLiteral("B%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        row.expiry = QStringLiteral("08/28");
        row.mrp = money(mrp);
        row.discount = QStringLiteral("5.00");
        row.cgst = BillGridItemModel::halfGstRateText(12);
        row.sgst = BillGridItemModel::halfGstRateText(12);
        row.totalAmount = money(amount);
        *total += amount;
        rows.append(row);
    }
    return rows;
}

template <typename Model>
std::shared_ptr<Model> salesDocument(std::shared_ptr<Model> model, int rows, const QString &invoice)
{
    // Works for a model type that has gridItems and paymentData; it fills the object passed in and
    // returns the same pointer.
    double total = 0;
    model->gridItems = rowsOf<SalesBillGridData>(rows, &total);
    SalesPaymentBillData &pay = model->paymentData;
    pay.invoiceNumber = invoice;
    // Dividing by 0.95 undoes the row discount. Two rows sum to 190 + 209 = 399, so the bill is
    // 420 before discount and the savings are 21. A change to the 5 % in rowsOf() must be made
    // here too.
    pay.totalBillAmount = money(total / 0.95);
    pay.totalSavings = money(total / 0.95 - total);
    pay.netTotalAmount = money(total);
    // Fixed texts that do not enter the net total above.
    pay.premiumSavings = QStringLiteral("25.00");
    pay.voucherAmount = QStringLiteral("0");
    // The prices include 12 % GST, so a net of 399 has a taxable value of 399 / 1.12 = 356.25 and
    // 21.375 for CGST and SGST alike, before formatting. %2 stands twice and takes the same amount
    // in both places.
    pay.aggregatedGSTInfo = QStringLiteral("GST 12%: Taxable %1, CGST %2, SGST %2")
                                .arg(money(total / 1.12), money(total / 1.12 * 0.06));
    return model;
}

} // namespace

QString billTypeOf(Kind kind)
{
    switch (kind) {
    case Kind::Sale: return QStringLiteral("GST INVOICE");
    // The two auxiliary titles must equal the ones auxSale() and auxReturn() pass to their models.
    case Kind::AuxSale: return QStringLiteral("PRODUCT INFORMATION");
    case Kind::SaleReturn: return QStringLiteral("RETURN INVOICE");
    case Kind::AuxReturn: return QStringLiteral("RETURN PRODUCT INFORMATION");
    case Kind::PurchaseReturn: return QStringLiteral("PURCHASE RETURN INVOICE");
    }
    // Reached for a value outside the enum. The switch has no default, so compilers that check
    // enum switches can warn when a new Kind is left out.
    return {};
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Sale: return QStringLiteral("sale");
    case Kind::AuxSale: return QStringLiteral("auxiliary sale");
    case Kind::SaleReturn: return QStringLiteral("sales return");
    case Kind::AuxReturn: return QStringLiteral("auxiliary return");
    case Kind::PurchaseReturn: return QStringLiteral("purchase return");
    }
    return {};
}

// Counts from 1 for a zero-based index: itemName(0) is "Item 01". Sales and purchase rows both use
// it, so a test can find a row by its index.
QString itemName(int i) { return QStringLiteral("Item %1").arg(i + 1, 2, 10, QLatin1Char('0')); }

std::shared_ptr<SalesBillModel> sale(int rows)
{
    return salesDocument(std::make_shared<SalesBillModel>(customer()), rows, QStringLiteral("INV/24/007"));
}

std::shared_ptr<SalesAuxBillModel> auxSale(int rows)
{
    return salesDocument(std::make_shared<SalesAuxBillModel>(customer(), QStringLiteral("PRODUCT INFORMATION")),
                         rows, QStringLiteral("BRIA/24/003"));
}

std::shared_ptr<SalesReturnBillModel> saleReturn(int rows)
{
    return salesDocument(std::make_shared<SalesReturnBillModel>(customer()), rows, QStringLiteral("RET/24/002"));
}

std::shared_ptr<SalesReturnAuxBillModel> auxReturn(int rows)
{
    return salesDocument(
        std::make_shared<SalesReturnAuxBillModel>(customer(), QStringLiteral("RETURN PRODUCT INFORMATION")), rows,
        QStringLiteral("RETA/24/001"));
}

std::shared_ptr<PurchaseReturnPrintModel> purchaseReturn(int rows, bool isExpiryReturn)
{
    auto model = std::make_shared<PurchaseReturnPrintModel>();
    model->reset(isExpiryReturn);
    // A reference into the model, so the totals written after the loop land in the document too.
    SupplierBillData &s = model->supplierData;
    s.name = QStringLiteral("Shree Pharma Distributors");
    s.address = QStringLiteral("Plot 7, MIDC Bhosari, Pune");
    s.returnNumber = QStringLiteral("PR/24/011");
    s.dateTime = QStringLiteral("15-12-2026 11:00 AM");
    s.additionalInfo = QStringLiteral("Damaged strips");
    double total = 0;
    QList<PurchaseGridData> list;
    for (int i = 0; i < rows; ++i) {
        PurchaseGridData row;
        // The rate rises by 5 a row and three packs are returned: 3 * 60 = 180, then 3 * 65 = 195,
        // so two rows total 375. The MRP is printed but plays no part in the amount.
        const double rate = 60 + 5 * i;
        row.itemName = itemName(i);
        row.hsnCode = QStringLiteral("3004");
        row.quantity = QStringLiteral("3");
        row.batchNumber = QStringLiteral("P%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        row.expiry = QStringLiteral("01/27");
        row.mrp = money(100 + 10 * i);
        row.discount = QStringLiteral("0.00");
        row.cgst = BillGridItemModel::halfGstRateText(12);
        row.sgst = BillGridItemModel::halfGstRateText(12);
        row.purchaseRate = money(rate);
        row.freeQuantity = QStringLiteral("0");
        row.supplierInvoiceNumber = QStringLiteral("SI-%1").arg(900 + i);
        row.totalAmount = money(3 * rate);
        total += 3 * rate;
        list.append(row);
    }
    model->gridItems = list;
    // No discount applies here, so the bill total and the net total are the same sum. For 375 the
    // taxable value is 375 / 1.12, about 334.82.
    s.totalBillAmount = money(total);
    s.totalSavings = QStringLiteral("0.00");
    s.netTotalAmount = money(total);
    s.aggregatedGSTInfo = QStringLiteral("GST 12%: Taxable %1").arg(money(total / 1.12));
    return model;
}

std::shared_ptr<AbstractPrintDataModel> model(Kind kind, int rows)
{
    switch (kind) {
    case Kind::Sale: return sale(rows);
    case Kind::AuxSale: return auxSale(rows);
    case Kind::SaleReturn: return saleReturn(rows);
    case Kind::AuxReturn: return auxReturn(rows);
    // The expiry flag is left at its default; a test that needs to choose it calls
    // purchaseReturn() directly.
    case Kind::PurchaseReturn: return purchaseReturn(rows);
    }
    // A Kind outside the enum gives a null pointer.
    return {};
}

} // namespace print_fixtures
