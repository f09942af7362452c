#pragma once

#include <functional>

class QWidget;

// How the supplier screens open the settlement dialog for SupplierModel's supplier. The
// dialog itself unless a test has set an opener of its own.
class SettlementOpening {
public:
    using Opener = std::function<void(QWidget *context, bool fromSupplierView)>;
    static void setOpener(Opener opener);
    static bool open(QWidget *context, bool fromSupplierView);
};
