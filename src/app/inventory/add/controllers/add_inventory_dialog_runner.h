#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class QWidget;

// The dialogs adding inventory waits on, opened through the functions the
// application sets at start (tests set their own answers). Until one is set, the
// dialog counts as dismissed.
struct AddInventoryDialogRunner {
    // The negative-stock review over NegativeinventoryProvider's rows, as wide as the
    // screen. Its update button runs `onUpdate` with the dialog as context: true
    // closes the dialog with true, false keeps it open with what was typed. Nothing
    // when it is closed without a successful update.
    using UpdateAction = std::function<QCoro::Task<bool>(QWidget *dialogContext)>;
    using NegativeStock =
        std::function<QCoro::Task<std::optional<bool>>(QWidget *context, double width, UpdateAction onUpdate)>;
    // The create-new-SKU dialog, its product name filled in: the created SKU's details
    // ("skuName", "skuID", "pack", "packagingType"), nothing when cancelled.
    using CreateNewSku = std::function<QCoro::Task<std::optional<QVariantMap>>(QWidget *context, QString productName)>;

    NegativeStock negativeStock;
    CreateNewSku createNewSku;

    static void set(AddInventoryDialogRunner runner);
    static const AddInventoryDialogRunner &get();

    static QCoro::Task<std::optional<bool>> runNegativeStock(QWidget *context, double width, UpdateAction onUpdate);
    static QCoro::Task<std::optional<QVariantMap>> runCreateNewSku(QWidget *context, QString productName);
};
