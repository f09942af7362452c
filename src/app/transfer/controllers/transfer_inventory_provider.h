#pragma once

#include "core/change_notifier.h"

// State of the stock transfer screen.
class TransferInventoryProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
