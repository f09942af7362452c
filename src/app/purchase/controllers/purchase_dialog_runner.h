#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The dialogs a purchase invoice waits on, opened through the functions the
// application sets at start (tests set their own answers). Until one is set,
// the dialog counts as declined.
struct PurchaseDialogRunner {
    // The confirmation before a purchase is sent: true only for its proceed button.
    using Confirm = std::function<QCoro::Task<bool>(QWidget *context, QString title, QString message)>;
    // The negative-stock review over NegativeinventoryProvider's rows, as wide
    // as the screen. Its update button runs `onUpdate` with the dialog as context
    // and closes the dialog with that result; nothing when closed without it.
    using UpdateAction = std::function<QCoro::Task<bool>(QWidget *dialogContext)>;
    using NegativeStock =
        std::function<QCoro::Task<std::optional<bool>>(QWidget *context, double width, UpdateAction onUpdate)>;

    Confirm confirm;
    NegativeStock negativeStock;

    static void set(PurchaseDialogRunner runner);
    static const PurchaseDialogRunner &get();

    // Each falls back to "declined" when no function is set.
    static QCoro::Task<bool> runConfirm(QWidget *context, QString title, QString message);
    static QCoro::Task<std::optional<bool>> runNegativeStock(QWidget *context, double width, UpdateAction onUpdate);
};
