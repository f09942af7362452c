/*
 * Carries a supplier choice or a change of the Aux checkbox from the supplier section into the
 * invoice and tells the section to redraw. The choice itself is made by PurchaseDataController;
 * afterwards the Excel formats it left in the invoice are copied to the section's own format
 * provider. Both providers have to be set beforehand, and they are held by weak pointers, so
 * either may disappear first.
 */
#include "purchase/controllers/purchase_supplier_provider.h"

#include "purchase/controllers/excel_format_provider.h"
#include "purchase/controllers/purchase_data_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/models/purchase_invoice_data.h"

#include <exception>
#include <stdexcept>

void PurchaseSupplierProvider::setExcelFormatProvider(ExcelFormatProvider *provider)
{
    m_excelFormat = provider;
}

ExcelFormatProvider *PurchaseSupplierProvider::excelFormatProvider() const
{
    return m_excelFormat;
}

void PurchaseSupplierProvider::setInvoiceProvider(PurchaseInvoiceProvider *provider)
{
    m_invoice = provider;
}

PurchaseInvoiceProvider *PurchaseSupplierProvider::invoiceProvider() const
{
    return m_invoice;
}

void PurchaseSupplierProvider::toggleSupplierExpandedView()
{
    m_expanded = !m_expanded;
    notifyListeners();
}

void PurchaseSupplierProvider::expandSupplierSection()
{
    m_expanded = true;
    notifyListeners();
}

QCoro::Task<void> PurchaseSupplierProvider::selectSupplier(SupplierSearchModel supplier, QWidget *context)
{
    // This object can be deleted during the wait, so its members are used afterwards only while
    // self is still set.
    QPointer<PurchaseSupplierProvider> self(this);
    notifyListeners();
    try {
        QPointer<PurchaseInvoiceProvider> invoice = m_invoice;
        if (!invoice)
            throw std::runtime_error("the supplier section has no invoice");
        co_await PurchaseDataController(invoice).onSelectSupplier(supplier, context);
        if (self && invoice && m_excelFormat) {
            m_excelFormat->setLocalFormat(invoice->excelLocalFormat());
            m_excelFormat->setGlobalFormat(invoice->excelGlobalFormat());
            ExcelFormatProvider *own = invoice->excelFormatProvider();
            m_excelFormat->setOwnFormatSelected(own && own->ownFormatSelected());
        }
    } catch (const std::exception &) {
        // The choice reports its own failures; the section only redraws.
    }
    if (self)
        notifyListeners();
}

void PurchaseSupplierProvider::applyAuxToRows(QList<PurchaseInvoiceRowData> &rows, bool aux)
{
    for (PurchaseInvoiceRowData &row : rows) {
        if (row.skuID.isEmpty())
            continue;
        if (aux) {
            // An already kept rate is not overwritten, so switching aux on twice does no harm. A
            // gst of "18" moves to skuGst, a second pass changes nothing, and aux off puts "18"
            // back.
            if (row.skuGst.isEmpty())
                row.skuGst = row.gst;
            row.gst.clear();
        } else if (!row.skuGst.isEmpty()) {
            row.gst = row.skuGst;
        }
    }
}

void PurchaseSupplierProvider::handleAuxCheckboxChange(bool value)
{
    if (m_invoice)
        m_invoice->setIsAux(value);
    applyAuxToRows(m_invoice ? m_invoice->itemsList() : PurchaseInvoiceData::itemsList(), value);
    notifyListeners();
}
