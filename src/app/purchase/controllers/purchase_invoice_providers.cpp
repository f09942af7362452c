#include "purchase/controllers/purchase_invoice_providers.h"

#include "core/state/shared_states.h"
#include "purchase/controllers/excel_format_provider.h"
#include "purchase/controllers/purchase_file_provider.h"
#include "purchase/controllers/purchase_history_provider.h"
#include "purchase/controllers/purchase_invoice_form_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "purchase/controllers/purchase_supplier_provider.h"

#include <QWidget>

PurchaseInvoiceMultiProvider::PurchaseInvoiceMultiProvider(QWidget *screen, QString draftID)
    : QObject(screen), m_draftID(std::move(draftID)), m_form(new PurchaseInvoiceFormController(this))
{
    invoice()->setFormController(m_form);
}

PurchaseInvoiceMultiProvider::~PurchaseInvoiceMultiProvider()
{
    if (m_invoice)
        m_invoice->dispose();
    m_form->dispose();
}

PurchaseInvoiceProvider *PurchaseInvoiceMultiProvider::invoice()
{
    if (!m_invoice)
        m_invoice = new PurchaseInvoiceProvider(this);
    return m_invoice;
}

PurchaseItemProvider *PurchaseInvoiceMultiProvider::item()
{
    if (!m_item)
        m_item = new PurchaseItemProvider(this);
    return m_item;
}

PurchaseFileProvider *PurchaseInvoiceMultiProvider::file()
{
    if (!m_file)
        m_file = new PurchaseFileProvider(this);
    return m_file;
}

PurchaseSupplierProvider *PurchaseInvoiceMultiProvider::supplier()
{
    if (!m_supplier)
        m_supplier = new PurchaseSupplierProvider(this);
    return m_supplier;
}

PurchaseHistoryProvider *PurchaseInvoiceMultiProvider::history()
{
    if (!m_history)
        m_history = new PurchaseHistoryProvider(this);
    return m_history;
}

ExcelFormatProvider *PurchaseInvoiceMultiProvider::excelFormat()
{
    if (!m_excelFormat)
        m_excelFormat = new ExcelFormatProvider(this);
    return m_excelFormat;
}

void PurchaseInvoiceMultiProvider::wire()
{
    PurchaseInvoiceProvider *state = invoice();
    state->setFormController(m_form);
    state->setHistoryProvider(history());
    state->setExcelFormatProvider(excelFormat());
    supplier()->setExcelFormatProvider(excelFormat());
    item()->setInvoiceProvider(state);
    supplier()->setInvoiceProvider(state);
    file();
}

PurchaseInvoiceMultiProvider *PurchaseInvoiceMultiProvider::of(const QWidget *context)
{
    for (const QWidget *widget = context; widget; widget = widget->parentWidget())
        if (auto *bundle = widget->findChild<PurchaseInvoiceMultiProvider *>(QString(), Qt::FindDirectChildrenOnly))
            return bundle;
    return nullptr;
}

PurchaseInvoiceProvider *PurchaseInvoiceProviders::main(const QWidget *context)
{
    PurchaseInvoiceMultiProvider *bundle = PurchaseInvoiceMultiProvider::of(context);
    return bundle ? bundle->invoice() : SharedStates::get<PurchaseInvoiceProvider>();
}

PurchaseItemProvider *PurchaseInvoiceProviders::item(const QWidget *context)
{
    PurchaseInvoiceMultiProvider *bundle = PurchaseInvoiceMultiProvider::of(context);
    return bundle ? bundle->item() : SharedStates::get<PurchaseItemProvider>();
}

PurchaseSupplierProvider *PurchaseInvoiceProviders::supplier(const QWidget *context)
{
    PurchaseInvoiceMultiProvider *bundle = PurchaseInvoiceMultiProvider::of(context);
    return bundle ? bundle->supplier() : SharedStates::get<PurchaseSupplierProvider>();
}

PurchaseFileProvider *PurchaseInvoiceProviders::file(const QWidget *context)
{
    PurchaseInvoiceMultiProvider *bundle = PurchaseInvoiceMultiProvider::of(context);
    return bundle ? bundle->file() : SharedStates::get<PurchaseFileProvider>();
}

ExcelFormatProvider *PurchaseInvoiceProviders::excelFormat(const QWidget *context)
{
    PurchaseInvoiceMultiProvider *bundle = PurchaseInvoiceMultiProvider::of(context);
    return bundle ? bundle->excelFormat() : nullptr;
}

PurchaseHistoryProvider *PurchaseInvoiceProviders::history(const QWidget *context)
{
    PurchaseInvoiceMultiProvider *bundle = PurchaseInvoiceMultiProvider::of(context);
    return bundle ? bundle->history() : nullptr;
}

PurchaseInvoiceFormController *PurchaseInvoiceProviders::form(const QWidget *context)
{
    PurchaseInvoiceMultiProvider *bundle = PurchaseInvoiceMultiProvider::of(context);
    return bundle ? bundle->form() : nullptr;
}
