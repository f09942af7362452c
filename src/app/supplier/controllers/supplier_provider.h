#pragma once

#include "core/change_notifier.h"

// Shared state of the supplier screens: set while a settlement's payment is sent and the
// outstanding list reloaded, so the list and the supplier view show their spinners.
class SupplierProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
    bool isLoading() const { return m_isLoading; }
    // Notifies the listeners on every call, as the screens rebuild on each.
    void setIsLoading(bool loading);

private:
    bool m_isLoading = false;
};
