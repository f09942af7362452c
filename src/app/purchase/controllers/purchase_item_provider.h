#pragma once

#include "core/change_notifier.h"

#include <QPointer>

class PurchaseInvoiceProvider;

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

private:
    QPointer<PurchaseInvoiceProvider> m_invoice;
};
