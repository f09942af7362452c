#pragma once

#include "core/models/error_provider.h"

#include <QStringList>

// State of the adding-inventory screen: the validation messages of its rows.
class AddInventoryProvider : public ErrorProvider {
    Q_OBJECT
public:
    explicit AddInventoryProvider(QObject *parent = nullptr);

    void addValidationError(const QString &message);
    void clearValidationErrors();

    bool hasErrors() const override { return !m_validationErrors.isEmpty(); }
    // A copy in the order the messages were added: later changes do not reach it.
    QStringList getErrors() const override;

private:
    QStringList m_validationErrors;
};
