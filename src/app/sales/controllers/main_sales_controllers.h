#pragma once

#include "core/change_notifier.h"

class SalesTabBase;

// Controller of the main sales screen.
class MainSalesControllers : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    // Bill tabs.
    // Focuses the item cell of the tab's first row with no item, batch or
    // quantity typed (row 0 when every row is filled); returns that row, or
    // -1 when the tab has no rows.
    int focusOnFirstEmptyRow(SalesTabBase &tab);
};
