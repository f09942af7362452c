#pragma once

#include "core/change_notifier.h"
#include "purchase/models/purchase_invoice_row_data.h"
#include "purchase/models/supplier_search_model.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

class ExcelFormatProvider;
class PurchaseInvoiceProvider;
class QWidget;

// Supplier section of the purchase invoice being entered: the supplier
// choice, the Aux checkbox and whether the section is expanded.
class PurchaseSupplierProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    void setExcelFormatProvider(ExcelFormatProvider *provider);
    ExcelFormatProvider *excelFormatProvider() const;
    void setInvoiceProvider(PurchaseInvoiceProvider *provider);
    PurchaseInvoiceProvider *invoiceProvider() const;

    bool isSupplierSectionExpanded() const { return m_expanded; }
    void toggleSupplierExpandedView();
    // Notifies also when it was expanded already.
    void expandSupplierSection();
    void refreshAfterSupplierRegistration() { notifyListeners(); }

    // Applies the chosen supplier to the wired invoice; errors are dropped.
    QCoro::Task<void> selectSupplier(SupplierSearchModel supplier, QWidget *context);
    // Aux on empties the GST cell of every row with an item, keeping the
    // SKU's GST in skuGst; aux off puts skuGst back. Without a wired invoice
    // the session's fallback rows are changed.
    void handleAuxCheckboxChange(bool value);

    // The GST cells of the rows with an item, as aux mode on or off wants them.
    static void applyAuxToRows(QList<PurchaseInvoiceRowData> &rows, bool aux);

private:
    QPointer<ExcelFormatProvider> m_excelFormat;
    QPointer<PurchaseInvoiceProvider> m_invoice;
    bool m_expanded = true;
};
