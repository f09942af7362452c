#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>

class PurchaseInvoiceProvider;
class QWidget;

// Server drafts of the purchase invoice: the drafts list, opening one and
// saving the open invoice. Bound to the invoice state for one call; keeps
// nothing of its own.
class PurchaseDraftController {
public:
    static inline const QString kSelectSupplier = QStringLiteral("Please select supplier to save draft.");

    explicit PurchaseDraftController(PurchaseInvoiceProvider *provider = nullptr) : m_provider(provider) {}
    void setProvider(PurchaseInvoiceProvider *provider) { m_provider = provider; }

    // Refills the invoice's drafts list; no reply leaves it empty.
    QCoro::Task<void> fetchAllDrafts(QWidget *context);
    // Fetches one draft (at the online service for "aiUpload") and starts its
    // loading, "draftUpload" for the screen's own drafts, else "aiUpload".
    QCoro::Task<void> setDraftDataToView(QString draftID, QString draftType, QWidget *context);
    // Saves the open invoice as a draft and takes over the identity the
    // server gives it. Without a supplier nothing is sent and the warning is
    // thrown as a std::runtime_error.
    QCoro::Task<void> savePurchaseDraft(QWidget *context);

private:
    QPointer<PurchaseInvoiceProvider> m_provider;
};
