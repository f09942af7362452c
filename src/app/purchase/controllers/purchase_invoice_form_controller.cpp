/*
 * Holds the typed header texts of the purchase invoice and mirrors them into PurchaseInvoiceData.
 * The constructor reads the session's copies into the fields; from then on the setters send a new
 * text through push, which writes the field and its copy together. After dispose the fields can
 * still change, but the copies no longer follow.
 */
#include "purchase/controllers/purchase_invoice_form_controller.h"

#include "purchase/models/purchase_invoice_data.h"

PurchaseInvoiceFormController::PurchaseInvoiceFormController(QObject *parent) : ChangeNotifier(parent)
{
    syncFromStatic();
}

PurchaseInvoiceFormController::~PurchaseInvoiceFormController() = default;

void PurchaseInvoiceFormController::syncFromStatic()
{
    m_invoiceNo = PurchaseInvoiceData::invoiceNo();
    m_invoiceDate = PurchaseInvoiceData::invoiceDate();
    m_supplierSearchText = PurchaseInvoiceData::supplierSearchText();
    // Only changes made from now on go back to the copies.
    m_pushing = true;
}

// copy is a function returning a reference to the session's text, so assigning to its result
// changes the session itself. While m_pushing is false, the field alone is written.
void PurchaseInvoiceFormController::push(QString &field, QString &(*copy)(), const QString &text)
{
    field = text;
    if (m_pushing)
        copy() = text;
}

void PurchaseInvoiceFormController::setInvoiceNoText(const QString &text)
{
    push(m_invoiceNo, &PurchaseInvoiceData::invoiceNo, text);
}

void PurchaseInvoiceFormController::setInvoiceDateText(const QString &text)
{
    push(m_invoiceDate, &PurchaseInvoiceData::invoiceDate, text);
}

void PurchaseInvoiceFormController::setSupplierSearchText(const QString &text)
{
    push(m_supplierSearchText, &PurchaseInvoiceData::supplierSearchText, text);
}

void PurchaseInvoiceFormController::clearAll()
{
    setInvoiceNoText(QString());
    setInvoiceDateText(QString());
    setSupplierSearchText(QString());
    notifyListeners();
}

void PurchaseInvoiceFormController::dispose()
{
    m_pushing = false;
    for (FocusHandle *handle : {&supplierParentFocus, &supplierTextFocus, &editButtonFocus, &submitButtonFocus,
                                &auxCheckBox, &invoiceDateFocus, &invoiceNoFocus, &paymentModeFocus, &ownFormatFocus,
                                &viewFocus, &uploadFileFocus, &processFileFocus})
        handle->unbind();
    // Null receiver and slot cut all listeners of changed at once.
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}
