#pragma once

#include "core/change_notifier.h"

// Item rows of the purchase invoice being entered.
class PurchaseItemProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
