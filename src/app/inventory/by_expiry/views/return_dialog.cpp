/*
 * Runs the return of whole packs from one batch, for two kinds of row carried in one variant. open
 * builds the title and message from the item and gives the input dialog a callback; each
 * submission goes through submit, which parses the text and hands over to the coroutine for that
 * kind of row. A by-expiry return is sent from here and then lowers the record's pack count, while
 * an edit-by-SKU return is left to the row's own handler. Both coroutines check the quantity
 * before they wait, and afterwards reach dialog and page through guarded pointers, since either
 * may be gone.
 */
#include "inventory/by_expiry/views/return_dialog.h"

#include "core/calculations/money.h"
#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "inventory/by_expiry/models/inventory_model.h"
#include "inventory/services/inventory_services.h"
#include "widgets/dialogs/single_input_dialog_content.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <exception>

namespace InventoryByExpiry {

namespace {

// A decimal as the by-expiry message shows it: the shortest text with a fraction digit ("12.0").
QString packsText(double packs)
{
    // The fixed one-decimal format is only the fallback for a number that Decimal gives no value
    // for.
    if (const std::optional<Decimal> exact = Decimal::fromDouble(packs))
        return exact->toShortText();
    return QString::number(packs, 'f', 1);
}

// Accepts null, which is what a guarded pointer yields once the dialog is destroyed, and leaves
// alone a dialog that is already hidden.
void closeDialog(SingleInputDialogContent *dialog)
{
    if (dialog && dialog->isVisible())
        dialog->accept();
}

// A message shown over the dialog would go with it: the page shows it on once it has closed.
void carryFlashBar(SingleInputDialogContent *dialog, QWidget *page)
{
    // The bar is looked up on the dialog itself, so this has to run while the dialog is still
    // open.
    FlashBar *bar = dialog ? FlashBar::current(dialog) : nullptr;
    if (!bar || !page)
        return;
    const QString text = bar->text();
    if (bar->kind() == FlashBar::Kind::Success)
        showSuccessFlashBar(page, text);
    else if (bar->kind() == FlashBar::Kind::Warning)
        showWarningFlashBar(page, text);
    else
        showPlainFlashBar(page, text);
}

QCoro::Task<void> submitByExpiry(ByExpiryReturnItem item, qint64 packs, SingleInputDialogContent *dialog)
{
    const InventoryRecordPtr record = item.record;
    if (!record)
        co_return;
    // A missing count is taken as 0, so the return is then refused. With 2.5 packs held, 2 passes
    // and would leave 0.5, while 3 is refused and the dialog stays open.
    if (record->quantityBulk.value_or(0.0) < double(packs)) {
        showWarningFlashBar(dialog, QStringLiteral("ERROR: Quantity entered for return exceeds available quantity"));
        co_return;
    }
    // The user can close the dialog or leave the page while the request runs; these pointers turn
    // null then instead of dangling.
    const QPointer<SingleInputDialogContent> self(dialog);
    const QPointer<QWidget> page(dialog->context());
    try {
        const QJsonObject body = ReturnDialog::returnBody(*record, packs);
        const bool returned = co_await InventoryServices::updateReturnListBatch(body, dialog);
        if (!returned)
            co_return; // the service told the user; the typed number stays for another try
        // The packs have left the batch on the server: the record says so whatever happened to
        // the dialog meanwhile.
        const InventoryRecordPtr onReturn = ReturnDialog::returnedRecord(*record, packs);
        // The count is read again after the wait, so a change made meanwhile is kept. Returning 5
        // of 12 packs leaves 7.0 here and puts 5.0 on the new record.
        record->quantityBulk = record->quantityBulk.value_or(0.0) - double(packs);
        // The message has to be carried over before the dialog closes.
        carryFlashBar(self, page);
        closeDialog(self);
        // The table takes it in only while its page is still there.
        if (page && item.onComplete)
            item.onComplete(onReturn);
    } catch (const std::exception &error) {
        // An exception from the request arrives here before the record is changed or the dialog
        // closed, so the count stays as it was.
        Logger::writeLog(QStringLiteral("Error in return dialog: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> submitEditBySku(EditBySkuReturnItem item, QString typed, qint64 packs,
                                  SingleInputDialogContent *dialog)
{
    // The row's field is parsed by the same rule as the typed text, so a blank field counts as 0
    // packs and any return is refused.
    const qint64 available = ReturnDialog::typedPacks(item.quantityText);
    if (available < packs) {
        showWarningFlashBar(dialog, QStringLiteral("ERROR: Quantity entered for return (") + QString::number(packs) +
                                        QStringLiteral(") exceeds available quantity (") +
                                        QString::number(available) + QStringLiteral(")"));
        co_return;
    }
    const QPointer<SingleInputDialogContent> self(dialog);
    const QPointer<QWidget> page(dialog->context());
    bool returned = false;
    try {
        // Without a handler the result stays false and the user gets the failure message.
        if (item.handleReturn)
            returned = co_await item.handleReturn(typed);
    } catch (const std::exception &error) {
        // Nothing is known to have been returned: the dialog stays for another try.
        Logger::writeLog(QStringLiteral("Error in return dialog: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    // Unlike the by-expiry path, this closes the dialog even when the handler answers false; the
    // outcome is then shown on the page.
    closeDialog(self);
    if (returned)
        showSuccessFlashBar(page, QStringLiteral("Item returned successfully!"));
    else
        showWarningFlashBar(page, QStringLiteral("Failed to return item. This item may not be eligible for return."));
}

} // namespace

// Spaces around the number are ignored: " 12 " gives 12. "2.5", letters, an empty text and a
// number too large for 64 bits all give 0. A minus sign is parsed, so "-3" gives -3 and callers
// have to check the sign.
qint64 ReturnDialog::typedPacks(const QString &typed)
{
    bool ok = false;
    const qint64 packs = typed.trimmed().toLongLong(&ok, 10);
    return ok ? packs : 0;
}

// A null record and a record without a pack count both read as 0.
double ReturnDialog::availablePacks(const ReturnItem &item)
{
    if (const auto *row = std::get_if<EditBySkuReturnItem>(&item))
        return double(typedPacks(row->quantityText));
    const InventoryRecordPtr &record = std::get<ByExpiryReturnItem>(item).record;
    return record ? record->quantityBulk.value_or(0.0) : 0.0;
}

QString ReturnDialog::titleFor(const ReturnItem &item)
{
    // The SKU name wins over the medicine name; if no name is found the title becomes "Returning
    // Item".
    QString name;
    if (const auto *row = std::get_if<EditBySkuReturnItem>(&item))
        name = !row->skuName.isEmpty() ? row->skuName : row->medicineName;
    else if (const InventoryRecordPtr &record = std::get<ByExpiryReturnItem>(item).record)
        name = record->itemName();
    return QStringLiteral("Returning ") + (name.isEmpty() ? QStringLiteral("Item") : name);
}

QString ReturnDialog::messageFor(const ReturnItem &item)
{
    // The two kinds differ in format: 12 packs show as "12" for an edit-by-SKU row and as "12.0"
    // for a by-expiry record.
    const double available = availablePacks(item);
    const QString packs = std::holds_alternative<EditBySkuReturnItem>(item) ? QString::number(qint64(available))
                                                                             : packsText(available);
    return QStringLiteral("Enter quantity to return (Available: ") + packs + QStringLiteral(")?");
}

QJsonObject ReturnDialog::returnBody(const InventoryModel &record, qint64 packs)
{
    // Every key is sent even when the record lacks the value: a missing inventory or supplier ID
    // becomes an empty string, a missing SKU ID or batch an explicit null.
    const QJsonObject entry{
        {QStringLiteral("inventoryID"), record.inventoryID.value_or(QString())},
        {QStringLiteral("supplierID"), record.supplier ? record.supplier->supplierID.value_or(QString()) : QString()},
        {QStringLiteral("skuName"), record.itemName()},
        {QStringLiteral("skuID"),
         record.sku && record.sku->skuID ? QJsonValue(*record.sku->skuID) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("quantityReturning"), packs},
        {QStringLiteral("batchNo"), record.batch ? QJsonValue(*record.batch) : QJsonValue(QJsonValue::Null)},
    };
    return QJsonObject{{QStringLiteral("items"), QJsonArray{entry}}};
}

InventoryRecordPtr ReturnDialog::returnedRecord(const InventoryModel &record, qint64 packs)
{
    // Works on a new record copied from the batch, so the changes below leave the original's own
    // fields as they are.
    const InventoryRecordPtr onReturn = InventoryRecordPtr::create(record);
    onReturn->quantityBulk = double(packs);
    onReturn->quantityLoose = 0.0;
    onReturn->status = QStringLiteral("Being Returned");
    onReturn->inventoryStatus = 5;
    onReturn->regLooseDiscount = QStringLiteral("0.0");
    onReturn->regBulkDiscount = QStringLiteral("0.0");
    onReturn->preLooseDiscount = QStringLiteral("0.0");
    onReturn->preBulkDiscount = QStringLiteral("0.0");
    onReturn->isSelected = false;
    onReturn->isViewMode = true;
    return onReturn;
}

QCoro::Task<void> ReturnDialog::submit(ReturnItem item, QString typed, SingleInputDialogContent *dialog)
{
    // Zero stands for unreadable text as well, so one test turns away bad input, 0 and negative
    // numbers, and the coroutines below can rely on at least 1 pack.
    const qint64 packs = typedPacks(typed);
    if (packs <= 0) {
        showWarningFlashBar(dialog, QStringLiteral("Invalid quantity entered"));
        co_return;
    }
    if (auto *row = std::get_if<EditBySkuReturnItem>(&item))
        co_await submitEditBySku(std::move(*row), typed, packs, dialog);
    else
        co_await submitByExpiry(std::get<ByExpiryReturnItem>(std::move(item)), packs, dialog);
}

void ReturnDialog::show(QWidget *context, ReturnItem item)
{
    // The task is handed off rather than awaited, which lets this return while the dialog is still
    // open.
    fireAndForget(open(context, std::move(item)), QStringLiteral("return dialog"));
}

void ReturnDialog::show(QWidget *context, InventoryRecordPtr record,
                        std::function<void(InventoryRecordPtr returned)> onComplete)
{
    show(context, ReturnItem(ByExpiryReturnItem{std::move(record), std::move(onComplete)}));
}

QCoro::Task<void> ReturnDialog::open(QWidget *context, ReturnItem item)
{
    // Title and message are fixed when the dialog opens; the check at submission reads the
    // record's count again.
    const QString title = titleFor(item);
    const QString message = messageFor(item);
    // Each submission takes its own copy of the item into its frame.
    SingleInputDialogContent::SubmitCallback onSubmit = [item](QString typed, SingleInputDialogContent *dialog) {
        return submit(item, std::move(typed), dialog);
    };
    co_await SingleInputDialogContent::show(context, title, message, std::move(onSubmit), QStringLiteral("Proceed"));
}

} // namespace InventoryByExpiry
