#pragma once

#include "core/models/error_provider.h"

#include <QStringList>

// State of the purchase invoice being entered. The invoice's field
// validators fill its list of validation messages while the form validates.
class PurchaseInvoiceProvider : public ErrorProvider {
    Q_OBJECT
public:
    explicit PurchaseInvoiceProvider(QObject *parent = nullptr);

    // The open invoice's validation messages, for its validators to fill;
    // call notifyListeners() after changing them.
    QStringList &validationErrors() { return m_validationErrors; }
    void addValidationError(const QString &message);
    void clearValidationErrors();

    bool hasErrors() const override { return !m_validationErrors.isEmpty(); }
    QStringList getErrors() const override { return m_validationErrors; }

private:
    QStringList m_validationErrors;
};
