#pragma once

#include <QPointer>
#include <QStringList>

class PurchaseInvoiceProvider;
struct PurchaseInvoiceRowData;

// The check before an invoice is submitted or a saved purchase updated. It
// collects every problem as a message in the invoice state's list, in the
// order found, and throws nothing. Rows are named by their number from 1.
class PurchaseValidationController {
public:
    explicit PurchaseValidationController(PurchaseInvoiceProvider *provider) : m_provider(provider) {}

    // The whole check: the form's validators, then items, supplier, invoice
    // date and number, extra costs. True when submission may go ahead.
    bool validationBeforePurchaseFunction();

    // One row: false only for an item typed but not chosen; the other checks
    // add their messages without changing the result.
    bool validateItemRow(const PurchaseInvoiceRowData &row, int index);

    bool validateQuantity(const PurchaseInvoiceRowData &row, int index);
    bool validateMRP(const PurchaseInvoiceRowData &row, int index);
    bool validatePurchaseRate(const PurchaseInvoiceRowData &row, int index);
    bool validateHSN(const PurchaseInvoiceRowData &row, int index);
    bool validateGST(const PurchaseInvoiceRowData &row, int index);
    bool validateExpiry(const PurchaseInvoiceRowData &row, int index);

    // The invoice state's own list.
    QStringList &getValidationErrors();

    // Whether an invoice date text reads as a date.
    static bool isReadableDate(const QString &text);

private:
    void add(const QString &message);

    QPointer<PurchaseInvoiceProvider> m_provider;
    QStringList m_detached;
};
