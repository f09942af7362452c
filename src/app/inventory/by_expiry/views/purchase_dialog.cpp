/*
 * Asks how many packs of a record to buy and hands a valid answer to the controller. show() starts
 * the coroutine open() without waiting; open() awaits the dialog, whose submit step stores the
 * number, and only then places the order.
 */
#include "inventory/by_expiry/views/purchase_dialog.h"

#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "inventory/by_expiry/controllers/inventory_controller.h"
#include "inventory/by_expiry/models/inventory_model.h"
#include "widgets/dialogs/single_input_dialog_content.h"

#include <QPointer>
#include <memory>

namespace InventoryByExpiry {

std::optional<qint64> PurchaseDialog::quantityOf(const QString &typed)
{
    bool ok = false;
    const qint64 packs = typed.trimmed().toLongLong(&ok, 10);
    // " 12 " gives 12, while an empty text, "2.5", "0", "-3" or a number too large for 64 bits
    // gives nothing.
    if (!ok || packs <= 0)
        return std::nullopt;
    return packs;
}

QString PurchaseDialog::titleFor(const InventoryModel &record)
{
    return QStringLiteral("Purchasing ") + record.itemName();
}

void PurchaseDialog::show(QWidget *context, InventoryRecordPtr record, InventoryController *controller)
{
    fireAndForget(open(context, std::move(record), controller), QStringLiteral("purchase dialog"));
}

QCoro::Task<void> PurchaseDialog::open(QWidget *context, InventoryRecordPtr record, InventoryController *controller)
{
    if (!record)
        co_return;
    // The page or the controller may be destroyed while the dialog is open; these pointers then
    // become null instead of dangling.
    const QPointer<QWidget> page(context);
    const QPointer<InventoryController> owner(controller);
    // Filled by the submit that closes the dialog; the order goes out once it has gone.
    auto ordered = std::make_shared<std::optional<qint64>>();
    auto submit = [ordered](QString typed, SingleInputDialogContent *dialog) -> QCoro::Task<void> {
        const std::optional<qint64> packs = quantityOf(typed);
        if (!packs) {
            showWarningFlashBar(dialog, QStringLiteral("Invalid quantity entered"));
            // Returning without accept() leaves the dialog open for another try.
            co_return;
        }
        *ordered = packs;
        dialog->accept();
    };
    co_await SingleInputDialogContent::show(context, titleFor(*record), QStringLiteral("Enter quantity to purchase?"),
                                            submit, QStringLiteral("Proceed"));
    // Still empty when the dialog was closed without a valid quantity, so nothing is ordered.
    if (!*ordered || !owner)
        co_return;
    co_await owner->processAdditionalPurchase(page.data(), record, **ordered);
}

} // namespace InventoryByExpiry
