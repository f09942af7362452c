#pragma once

#include "core/models/error_provider.h"

#include <QStringList>

// Validation messages of one tab, shown under its rows.
class SalesErrorProvider : public ErrorProvider {
    Q_OBJECT
public:
    using ErrorProvider::ErrorProvider;

    bool hasErrors() const override { return !errors.isEmpty(); }
    QStringList getErrors() const override { return errors; }

    void addError(const QString &message);
    void clearErrors();

    QStringList errors;
};
