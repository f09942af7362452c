#pragma once

#include "core/change_notifier.h"

#include <QStringList>

// A state object whose validation messages the error indicator shows. It
// notifies (changed()) whenever its messages change.
class ErrorProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
    virtual bool hasErrors() const = 0;
    // The messages in the provider's order.
    virtual QStringList getErrors() const = 0;
};
