#include "supplier/views/settlement_opening.h"

#include "core/logging/logger.h"

namespace {
SettlementOpening::Opener &opener()
{
    static SettlementOpening::Opener theOpener;
    return theOpener;
}
} // namespace

void SettlementOpening::setOpener(Opener value)
{
    opener() = std::move(value);
}

bool SettlementOpening::open(QWidget *context, bool fromSupplierView)
{
    if (!opener()) {
        Logger::writeLog(QStringLiteral("No settlement dialog to open"));
        return false;
    }
    opener()(context, fromSupplierView);
    return true;
}
