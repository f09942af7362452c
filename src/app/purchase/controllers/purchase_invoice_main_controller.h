#pragma once

#include "purchase/services/purchase_request.h"

#include <QPointer>
#include <QStringList>

class PurchaseInvoiceProvider;

// What a submission or a draft save sends, with its keys in the server's order.
struct PurchaseSubmissionDocument {
    PurchaseRequest::OrderedJson purchaseData;
    QStringList skuIDsList;
    // The draft body, when built for a draft.
    PurchaseRequest::OrderedJson draft;
    bool isDraft = false;

    // {"purchaseData", "skuIDsList"}, or the draft body.
    QString text() const;
};

// The invoice's full calculation and its documents, bound to the invoice
// state for one call.
class PurchaseInvoiceMainController {
public:
    explicit PurchaseInvoiceMainController(PurchaseInvoiceProvider *provider) : m_provider(provider) {}

    // Every row's numbers and the five totals, set in the order amount, goods
    // value, taxes, discount, taxable amount. isFinalSubmission only when a
    // purchase (not a draft) is about to be sent: empty sale discounts then
    // give the full price.
    void completeCalculationFunction(bool isFinalSubmission = false);

    // Recalculates and builds the document. Empty purchase discount cells
    // become "0" on the way, as the server stores them. Rows without an
    // item are left out, except, in a draft, rows whose item was typed.
    PurchaseSubmissionDocument arrangeDataToSubmit(bool editPurchase = false, bool savingDraft = false);

    // The extra costs as the documents carry them.
    QList<PurchaseRequest::OrderedJson> additionalCostsJson() const;

private:
    QPointer<PurchaseInvoiceProvider> m_provider;
};
