#include "purchase/controllers/purchase_item_provider.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/universal_date_formatter.h"
#include "purchase/controllers/purchase_invoice_calculation.h"
#include "purchase/controllers/purchase_item_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/models/purchase_invoice_data.h"

void PurchaseItemProvider::completeCalculation()
{
    if (m_invoice) {
        m_invoice->setTotalAmount(PurchaseInvoiceCalculation::computeQuick(m_invoice->itemsList(), m_invoice->isAux()));
    } else {
        PurchaseInvoiceCalculation::computeQuick(PurchaseInvoiceData::itemsList(), false);
    }
    notifyListeners();
}

void PurchaseItemProvider::updateQuantity(int index)
{
    QList<PurchaseInvoiceRowData> &rows = m_invoice ? m_invoice->itemsList() : PurchaseInvoiceData::itemsList();
    if (index >= 0 && index < rows.size() && m_invoice && m_invoice->isPurchaseEdit())
        rows[index].isRowEdited = true;
    completeCalculation();
}

QCoro::Task<void> PurchaseItemProvider::fetchLastMarginsForExistingRows(QWidget *context)
{
    QPointer<PurchaseInvoiceProvider> invoice = m_invoice;
    QPointer<PurchaseItemProvider> self(this);
    if (!invoice || invoice->isLoadingFromSidePanel())
        co_return;
    QStringList skuIDs;
    for (const PurchaseInvoiceRowData &row : invoice->itemsList())
        if (!row.skuID.trimmed().isEmpty() && !skuIDs.contains(row.skuID.trimmed()))
            skuIDs.append(row.skuID.trimmed());
    QString date = invoice->invoiceDateController().trimmed();
    if (!date.isEmpty()) {
        const QString iso = UniversalDateFormatter::format(date, QStringLiteral("yyyy-MM-dd"),
                                                           UniversalDateFormatOptions{.inputFormat = QStringLiteral("dd-MMM-yy")});
        date = iso.isEmpty() ? date : iso;
    } else {
        date = CalculationClock::today().toString(QStringLiteral("yyyy-MM-dd"));
    }
    const QHash<QString, double> margins = co_await PurchaseItemController(invoice).fetchRetailLastMargins(
        skuIDs, invoice->selectedSupplier().supplierID, date, context);
    if (!invoice)
        co_return;
    invoice->lastMarginCache().insert(margins);
    for (PurchaseInvoiceRowData &row : invoice->itemsList()) {
        if (invoice->lastMarginCache().contains(row.skuID))
            row.lastMargin = invoice->lastMarginCache().value(row.skuID);
        row.isLastMarginLoading = false;
    }
    if (self)
        notifyListeners();
}
