#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>
#include <QPointer>

class PurchaseInvoiceProvider;
class QWidget;

// Item rows of the purchase invoice being entered: works on the invoice
// state wired into it, else on the session's fallback rows.
class PurchaseItemProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    void setInvoiceProvider(PurchaseInvoiceProvider *provider) { m_invoice = provider; }
    PurchaseInvoiceProvider *invoiceProvider() const { return m_invoice; }

    // The quick recalculation after a cell edit: every row's numbers and the
    // invoice amount (stored only on a wired invoice state); then notifies.
    void completeCalculation();
    // A numeric or sale-discount cell of the row changed: while a saved
    // purchase is edited the row counts as edited; then recalculates.
    void updateQuantity(int index);
    // Asks for the last margins of every row with an item and writes them
    // into the rows and the invoice's cache.
    QCoro::Task<void> fetchLastMarginsForExistingRows(QWidget *context);

private:
    QPointer<PurchaseInvoiceProvider> m_invoice;
};
