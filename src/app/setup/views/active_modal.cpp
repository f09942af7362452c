/*
 * Shows the terminal registration screen as a card in an overlay dialog and suspends the caller
 * until that dialog closes.
 */
#include "setup/views/active_modal.h"

#include "core/navigation/screen_factory.h"
#include "core/utils/dialog_await.h"
#include "widgets/dialogs/overlay_dialog.h"

QCoro::Task<void> ActiveModal::showEditSystemDialog(QPointer<QWidget> context, int index)
{
    if (!context)
        co_return;
    auto *dialog = new OverlayDialog(context.data());
    dialog->setObjectName(QStringLiteral("editSystemDialog"));
    dialog->setCard(ScreenFactory::create(QStringLiteral("POSSetup"), {index, true}));
    // The dialog may be deleted during the wait, for instance along with its parent.
    QPointer<OverlayDialog> guard(dialog);
    auto closing = awaitDialog(dialog);
    co_await std::move(closing);
    if (guard)
        guard->deleteLater();
}
