/*
 * Keeps one process-wide set of dialog functions behind a function-local static, which is built on
 * first use. The two run coroutines look their function up at call time, log and answer as
 * declined when it is empty, and otherwise await its answer.
 */
#include "purchase/controllers/purchase_dialog_runner.h"

#include "core/logging/logger.h"

namespace {

PurchaseDialogRunner &runner()
{
    static PurchaseDialogRunner instance;
    return instance;
}

} // namespace

void PurchaseDialogRunner::set(PurchaseDialogRunner value)
{
    runner() = std::move(value);
}

const PurchaseDialogRunner &PurchaseDialogRunner::get()
{
    return runner();
}

QCoro::Task<bool> PurchaseDialogRunner::runConfirm(QWidget *context, QString title, QString message)
{
    // A copy, so that a set() made while the dialog is open cannot replace the function this
    // coroutine is awaiting.
    const Confirm confirm = runner().confirm;
    if (!confirm) {
        Logger::writeLog(QStringLiteral("PURCHASE   |  no confirmation dialog is set; nothing is sent"));
        co_return false;
    }
    co_return co_await confirm(context, std::move(title), std::move(message));
}

QCoro::Task<std::optional<bool>> PurchaseDialogRunner::runNegativeStock(QWidget *context, double width,
                                                                       UpdateAction onUpdate)
{
    const NegativeStock negativeStock = runner().negativeStock;
    if (!negativeStock) {
        Logger::writeLog(QStringLiteral("PURCHASE   |  no negative-stock dialog is set; nothing is sent"));
        co_return std::nullopt;
    }
    co_return co_await negativeStock(context, width, std::move(onUpdate));
}
