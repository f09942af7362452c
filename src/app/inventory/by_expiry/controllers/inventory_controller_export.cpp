/*
 * Runs the spreadsheet export of an open table: it raises the loading flag, hands the shown
 * batches to the shared export service and waits, with callbacks that switch the flag on and off.
 * Controller and widget are held by QPointer, as either may be destroyed during the wait.
 */
#include "inventory/by_expiry/controllers/expiry_inventory_services.h"
#include "inventory/by_expiry/controllers/inventory_controller.h"

#include "core/views/flash_bar.h"

#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>

namespace InventoryByExpiry {

QCoro::Task<void> InventoryController::exportInventoryToExcel(QWidget *context)
{
    const QPointer<InventoryController> self(this);
    const QPointer<QWidget> screen(context);
    setLoading(true);
    // The table may close while the file is written: the loading flag goes with it then.
    const std::function<void()> start = [self] {
        if (self)
            self->setLoading(true);
    };
    const std::function<void()> end = [self] {
        if (self)
            self->setLoading(false);
    };
    InventoryExpiryServices *services = useInventoryExpiryServices();
    try {
        QCoro::Task<void> written = services->exportInventoryToExcel(m_inventoryItems, context, start, end);
        co_await std::move(written);
    } catch (const std::exception &error) {
        showWarningFlashBar(screen.data(), QStringLiteral("Error exporting to Excel: ") + QString::fromUtf8(error.what()));
        // Cleared here as well, so an exception does not leave the table loading; a second false
        // only notifies again.
        if (self)
            self->setLoading(false);
    }
}

} // namespace InventoryByExpiry
