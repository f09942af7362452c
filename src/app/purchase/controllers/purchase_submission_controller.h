#pragma once

#include "purchase/services/purchase_request.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <functional>
#include <stdexcept>

class PurchaseInvoiceProvider;
class QWidget;

// A refused or unanswered edit of a saved purchase; what() is the server's
// "message", or "Purchase update failed".
class PurchaseEditError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Stores the invoice: a new purchase after the confirmation and the review of
// negative stock, or the changes to a saved purchase; deletes a saved one.
// Bound to the invoice state for one call.
class PurchaseSubmissionController {
public:
    static inline const QString kStoredMessage = QStringLiteral("Purchase successfully uploaded.");
    static inline const QString kUpdatedMessage = QStringLiteral("Purchase Invoice Updated Successfully");
    static inline const QString kNoReplyMessage =
        QStringLiteral("No reply from the server; the purchase was not stored. Please try again.");
    static inline const QString kNoEditRightMessage =
        QStringLiteral("Your role does not allow changing saved purchases.");
    static inline const QString kDeleteFailedMessage = QStringLiteral("The purchase could not be deleted.");

    explicit PurchaseSubmissionController(PurchaseInvoiceProvider *provider) : m_provider(provider) {}

    // Confirmation, negative-stock review and "upsert_purchase/": true when the
    // purchase was stored.
    QCoro::Task<bool> submitPurchase(QWidget *context);
    QCoro::Task<bool> reviewNegativeInventory(QWidget *context);
    // The negative-stock dialog's action: the typed adjustments, then the upsert.
    QCoro::Task<bool> onSubmitPurchaseNegativeInventory(PurchaseRequest::OrderedJson purchaseData, QWidget *context);
    // A 200 counts as stored even when its body does not decode, so a purchase
    // the server took is never offered for booking twice.
    QCoro::Task<bool> upsertPurchase(PurchaseRequest::OrderedJson purchaseData, QWidget *context);
    // "editPurchase/"; throws PurchaseEditError when the purchase was not updated.
    QCoro::Task<void> editPurchase(QWidget *context);
    // "deleteCompletePurchase/": true when the server deleted it; a failure is
    // shown as a warning.
    QCoro::Task<bool> deleteInvoice(QString purchaseID, QString supplierID, QString purchaseDate, bool isAux,
                                    QWidget *context);

    // The lines the server did not insert in the last stored purchase, handed
    // over once.
    QJsonArray takeNotInsertedLines();

    // Resets and reloads the invoice after it was stored.
    using Refresh = std::function<QCoro::Task<void>(QWidget *context)>;
    // The screen's Submit: the submission; after a stored purchase the refresh
    // first, then the refused lines loaded into the fresh invoice, so they stay
    // for correction. Without a refresh the invoice is only cleared.
    static QCoro::Task<bool> submitAndRefresh(PurchaseInvoiceProvider *provider, QWidget *context,
                                              Refresh refresh = {});
    // The screen's Update: the edit, then the refresh; false (the invoice as it
    // was) when the edit failed.
    static QCoro::Task<bool> editAndRefresh(PurchaseInvoiceProvider *provider, QWidget *context,
                                            Refresh refresh = {});

private:
    void showServerErrors(const QJsonValue &errors, bool blankAfterEach);

    QPointer<PurchaseInvoiceProvider> m_provider;
    QJsonArray m_notInserted;
};
