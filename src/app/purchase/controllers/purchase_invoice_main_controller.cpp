/*
 * Turns the invoice held by the provider into its totals and into the JSON sent for a purchase or
 * a draft. arrangeDataToSubmit first runs the full calculation, which writes computed prices into
 * the rows and totals into the provider, then reads both back while it builds the document. A
 * purchase and a draft share the row entries but fill different bodies, and isDraft later tells
 * text which one to write out. With the provider gone, the methods do nothing or return empty
 * results.
 */
#include "purchase/controllers/purchase_invoice_main_controller.h"

#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "purchase/controllers/purchase_invoice_calculation.h"
#include "purchase/controllers/purchase_invoice_provider.h"

#include <QJsonArray>
#include <cmath>

namespace {

const QString kModuleTag = QStringLiteral("PURCHASE   | ");

// An infinite or NaN value is written as 0, so the text sent is a plain number.
QString numberText(double x)
{
    return NumberText::shortestWithFraction(std::isfinite(x) ? x : 0.0);
}

QString zeroWhenEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// A blank cell gives an empty text and does not reach the formatter. Otherwise inputFormat says
// how to read what was typed: dd-MMM-yy for the invoice date, dd/MM/yy for a row's expiry.
QString isoDate(const QString &text, const QString &inputFormat)
{
    if (text.trimmed().isEmpty())
        return QString();
    UniversalDateFormatOptions options;
    options.inputFormat = inputFormat;
    return UniversalDateFormatter::format(text, QStringLiteral("yyyy-MM-dd"), options);
}

} // namespace

QString PurchaseSubmissionDocument::text() const
{
    // isDraft alone picks the body, so the skuIDsList collected for a draft is not written out.
    if (isDraft)
        return draft.text();
    PurchaseRequest::OrderedJson document;
    document.add(QStringLiteral("purchaseData"), purchaseData);
    document.add(QStringLiteral("skuIDsList"), QJsonArray::fromStringList(skuIDsList));
    return document.text();
}

void PurchaseInvoiceMainController::completeCalculationFunction(bool isFinalSubmission)
{
    if (!m_provider)
        return;
    // computeInvoice works on the provider's own rows, so their prices are updated in place before
    // any total is set. The five setters below notify one by one: a listener called by an early
    // one still sees the older values of the later totals.
    const PurchaseInvoiceCalculation::Totals totals =
        PurchaseInvoiceCalculation::computeInvoice(m_provider->itemsList(), m_provider->isAux(), isFinalSubmission);
    m_provider->setTotalAmount(totals.totalAmount);
    m_provider->setTotalGoodsValue(totals.totalGoodsValue);
    m_provider->setTotalTaxes(totals.totalTaxes);
    m_provider->setTotalDiscount(totals.totalDiscount);
    m_provider->setTotalTaxableAmount(totals.totalTaxableAmount);
}

QList<PurchaseRequest::OrderedJson> PurchaseInvoiceMainController::additionalCostsJson() const
{
    QList<PurchaseRequest::OrderedJson> costs;
    if (!m_provider)
        return costs;
    for (const AdditionalCost &cost : m_provider->additionalCosts()) {
        PurchaseRequest::OrderedJson entry;
        // The amount goes out as the text typed. ByQuantity becomes "quantity"; any other value
        // becomes "rupee_value".
        entry.add(QStringLiteral("name"), cost.name)
            .add(QStringLiteral("amount"), cost.amount)
            .add(QStringLiteral("distributeBy"), cost.distributeBy == AdditionalCost::ByQuantity
                                                     ? QStringLiteral("quantity")
                                                     : QStringLiteral("rupee_value"));
        costs.append(entry);
    }
    return costs;
}

PurchaseSubmissionDocument PurchaseInvoiceMainController::arrangeDataToSubmit(bool editPurchase, bool savingDraft)
{
    PurchaseSubmissionDocument document;
    // Set before the provider check, so an empty result still tells which kind it is.
    document.isDraft = savingDraft;
    if (!m_provider)
        return document;
    PurchaseInvoiceProvider &invoice = *m_provider;
    invoice.validationErrors().clear();
    const QString invoiceDate = isoDate(invoice.invoiceDateController(), QStringLiteral("dd-MMM-yy"));
    // Must come before the loop and the totals below, which read the effective price, the sale
    // prices and the sums this call has just written. A draft passes false, so its empty sale
    // discounts give a price of 0.
    completeCalculationFunction(!savingDraft);

    const bool aux = invoice.isAux();
    const SupplierSearchModel &supplier = invoice.selectedSupplier();
    QList<PurchaseInvoiceRowData> &rows = invoice.itemsList();
    QList<PurchaseRequest::OrderedJson> inventory;
    for (PurchaseInvoiceRowData &row : rows) {
        // A row with an empty skuID but the item text "abc" is kept in a draft and skipped in a
        // purchase. A row with neither is skipped in both.
        if (row.skuID.isEmpty() && !(savingDraft && !row.itemSearchText.trimmed().isEmpty()))
            continue;
        // row is a reference into the provider's list, so the "0" stays in the invoice after the
        // document is built.
        if (row.disc1.isEmpty())
            row.disc1 = QStringLiteral("0");
        if (row.disc2.isEmpty())
            row.disc2 = QStringLiteral("0");
        // computeRow writes into the row it is given. It gets a copy because just the returned
        // discount is wanted here, and the same two flags keep that discount in line with the
        // calculation above.
        PurchaseInvoiceRowData copy = row;
        const PurchaseInvoiceCalculation::RowShare share =
            PurchaseInvoiceCalculation::computeRow(copy, aux, !savingDraft);

        PurchaseRequest::OrderedJson entry;
        // The prices come from row, not from the copy. A GST text that is no number is sent as 0,
        // while aux mode sends an empty text instead. A row without a last margin sends null,
        // which keeps "unknown" apart from a margin of 0.
        entry.add(QStringLiteral("skuID"), row.skuID)
            .add(QStringLiteral("skuName"), row.itemSearchText)
            .add(QStringLiteral("packagingType"), row.packagingType)
            .add(QStringLiteral("sellLoose"), row.sellLoose)
            .add(QStringLiteral("expiryDate"), isoDate(row.expiry, QStringLiteral("dd/MM/yy")))
            .add(QStringLiteral("batchNo"), row.batch)
            .add(QStringLiteral("hsn"), row.skuHsn)
            .add(QStringLiteral("pack"), row.pack)
            .add(QStringLiteral("MRP"), row.mrp)
            .add(QStringLiteral("purchaseScheme"), QStringLiteral("Scheme123"))
            .add(QStringLiteral("purchasedQuantity"), row.quantity)
            .add(QStringLiteral("freeQuantity"), zeroWhenEmpty(row.free))
            .add(QStringLiteral("purchasedPrice"), row.pRate)
            .add(QStringLiteral("purchaseDiscountPercent"), row.disc1)
            .add(QStringLiteral("purchaseDiscountPercent2"), row.disc2)
            .add(QStringLiteral("purchaseDiscountAmount"), numberText(share.totalDiscount.toDouble()))
            .add(QStringLiteral("effectivePurchasedPrice"),
                 std::isfinite(row.effectivePurchasePrice) ? row.effectivePurchasePrice : 0.0)
            .add(QStringLiteral("purchaseNotes"), QStringLiteral("This is a sample note."))
            .add(QStringLiteral("gst"), aux ? QString() : numberText(NumberText::toDouble(row.gst).value_or(0.0)))
            .add(QStringLiteral("PRatexGST"), row.pRate)
            .add(QStringLiteral("gstPackFlag"), row.gstPackFlag)
            .add(QStringLiteral("Reg_Loose_S_Price"), numberText(row.regLoosePrice))
            .add(QStringLiteral("Reg_Bulk_S_Price"), numberText(row.regBulkPrice))
            .add(QStringLiteral("Pre_Loose_S_Price"), numberText(row.preLoosePrice))
            .add(QStringLiteral("Pre_Bulk_S_Price"), numberText(row.preBulkPrice))
            .add(QStringLiteral("regLD"), zeroWhenEmpty(row.regLooseDiscount))
            .add(QStringLiteral("regBD"), zeroWhenEmpty(row.regBulkDiscount))
            .add(QStringLiteral("preLD"), zeroWhenEmpty(row.preLooseDiscount))
            .add(QStringLiteral("preBD"), zeroWhenEmpty(row.preBulkDiscount))
            .add(QStringLiteral("forcedInsertion"), row.forcedInsertion)
            .add(QStringLiteral("bill_product"), row.billProduct)
            .add(QStringLiteral("lastMargin"), row.lastMargin ? QJsonValue(*row.lastMargin) : QJsonValue());
        if (editPurchase) {
            entry.add(QStringLiteral("oldBatchNo"), row.oldBatchNo)
                .add(QStringLiteral("inventoryID"), row.inventoryID)
                .add(QStringLiteral("isRowEdited"), row.isRowEdited)
                .add(QStringLiteral("isNewRowAdded"), row.isNewRowAdded);
        }
        inventory.append(entry);
        // Appended together with the entry, so position n in the list belongs to entry n of the
        // inventory.
        document.skuIDsList.append(row.skuID);
    }

    // The draft leaves here with purchaseData still empty; the row entries are the ones a purchase
    // would carry.
    if (savingDraft) {
        Logger::writeLog(kModuleTag + QStringLiteral(" inside saving draft"));
        document.draft.add(QStringLiteral("gstin"), supplier.gstin)
            .add(QStringLiteral("invoiceDate"), invoiceDate)
            .add(QStringLiteral("invoiceNo"), invoice.invoiceNoController())
            .add(QStringLiteral("supplierID"), supplier.supplierID)
            .add(QStringLiteral("supplierName"), invoice.supplierSearchTextController())
            .add(QStringLiteral("lineItems"), inventory)
            .add(QStringLiteral("draftID"), invoice.draftID())
            // Kept so a reopened draft has its extra costs and payment mode back.
            .add(QStringLiteral("additionalCosts"), additionalCostsJson())
            .add(QStringLiteral("paymentType"), invoice.purchaseMode());
        return document;
    }

    // The total is split evenly for SGST and CGST: 180.00 gives 90 and 90, while the IGST and
    // total keys carry the whole 180.
    const double taxes = invoice.totalTaxes().toDouble();
    PurchaseRequest::OrderedJson &data = document.purchaseData;
    // noOfItems is one less than the rows of the grid, with 0 as the floor: the single blank row
    // left by clearAllData gives 0, four rows give 3. is_ai_upload is true when the invoice has a
    // draft ID and its draft type is anything but "purchaseCustomSave", the type loadDraft passes
    // on.
    data.add(QStringLiteral("invoiceNo"), invoice.invoiceNoController())
        .add(QStringLiteral("invoiceDate"), invoiceDate)
        .add(QStringLiteral("supplierID"), supplier.supplierID)
        .add(QStringLiteral("noOfItems"), qMax(0, int(rows.size()) - 1))
        .add(QStringLiteral("valueOfGoods"), invoice.totalGoodsValue().toDouble())
        .add(QStringLiteral("purchaseDiscountAmount"), invoice.totalDiscount().toDouble())
        .add(QStringLiteral("SGSTAmount"), taxes / 2)
        .add(QStringLiteral("CGSTAmount"), taxes / 2)
        .add(QStringLiteral("IGSTAmount"), taxes)
        .add(QStringLiteral("totalGSTAmount"), taxes)
        .add(QStringLiteral("invoiceAmount"), invoice.totalAmount().toDouble())
        .add(QStringLiteral("paymentType"), invoice.purchaseMode())
        .add(QStringLiteral("GSTIN"), supplier.gstin)
        .add(QStringLiteral("paymentStatus"), invoice.paymentStatus())
        .add(QStringLiteral("purchaseCreditPeriod"), 30)
        .add(QStringLiteral("purchaseInventory"), inventory)
        .add(QStringLiteral("aux"), aux)
        .add(QStringLiteral("oldAux"), invoice.isAuxOriginal())
        .add(QStringLiteral("is_ai_upload"),
             !invoice.draftID().isEmpty() && invoice.draftType() != QLatin1String("purchaseCustomSave"))
        .add(QStringLiteral("force"), false);
    // An edit also names the stored purchase and the supplier it had before.
    if (editPurchase) {
        data.add(QStringLiteral("purchaseID"), invoice.purchaseID())
            .add(QStringLiteral("oldSupplierID"), invoice.oldSupplierID());
    }
    return document;
}
