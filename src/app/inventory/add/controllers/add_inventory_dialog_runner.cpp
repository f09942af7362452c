/*
 * Holds one process-wide set of dialog functions and runs them for callers that wait on an answer.
 * set() replaces the whole set, so a function left empty in the new value is gone, and a run
 * without its function logs a line and answers with nothing.
 */
#include "inventory/add/controllers/add_inventory_dialog_runner.h"

#include "core/logging/logger.h"

namespace {

AddInventoryDialogRunner &runner()
{
    static AddInventoryDialogRunner instance;
    return instance;
}

} // namespace

void AddInventoryDialogRunner::set(AddInventoryDialogRunner value)
{
    runner() = std::move(value);
}

const AddInventoryDialogRunner &AddInventoryDialogRunner::get()
{
    return runner();
}

QCoro::Task<std::optional<bool>> AddInventoryDialogRunner::runNegativeStock(QWidget *context, double width,
                                                                           UpdateAction onUpdate)
{
    // Copied before waiting: set() may replace the stored function while the dialog is open, and
    // the copy lives as long as this coroutine.
    const NegativeStock negativeStock = runner().negativeStock;
    if (!negativeStock) {
        Logger::writeLog(QStringLiteral("INVENTORY  |  no negative-stock dialog is set; nothing is sent"));
        co_return std::nullopt;
    }
    co_return co_await negativeStock(context, width, std::move(onUpdate));
}

QCoro::Task<std::optional<QVariantMap>> AddInventoryDialogRunner::runCreateNewSku(QWidget *context,
                                                                                 QString productName)
{
    const CreateNewSku createNewSku = runner().createNewSku;
    if (!createNewSku) {
        Logger::writeLog(QStringLiteral("INVENTORY  |  no create-new-SKU dialog is set"));
        co_return std::nullopt;
    }
    co_return co_await createNewSku(context, std::move(productName));
}
