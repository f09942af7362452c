#pragma once

#include <functional>

class QWidget;

// How the supplier screens open the settlement dialog for SupplierModel's supplier: the
// dialog's owner sets the opener once at start; until then a request is only logged.
class SettlementOpening {
public:
    using Opener = std::function<void(QWidget *context, bool fromSupplierView)>;
    static void setOpener(Opener opener);
    // False when no opener is set.
    static bool open(QWidget *context, bool fromSupplierView);
};
