// Saving a bill tab as a main-sales draft.
#include "sales/controllers/main_sales_controllers.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/calculations/money.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_draft_model.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"

#include <QPointer>

// Turns a bill tab into an ordered JSON record and sends it through SalesServices.
// arrangeDataToSubmitDraft joins the medicine lines, payments and customer details, each built by
// its own method from the tab without changing it. saveEditSalesDraft turns that record into text
// before it waits for the reply, then writes the returned draft ID back to the tab, so that the
// next save of the same tab carries it.
const QStringList &MainSalesControllers::draftPaymentOrder()
{
    // Built once on first use, so the returned reference stays valid between calls. The position
    // in this list is the position in the draft's payment array, and a mode missing here is not
    // sent at all. setBackendPaymentData compares against these same spellings, so a change to one
    // needs the same change there.
    static const QStringList order{QStringLiteral("Online Discount"), QStringLiteral("Advances"), QStringLiteral("UPI"),
                                   QStringLiteral("Cash"),            QStringLiteral("Card"),     QStringLiteral("Credit"),
                                   QStringLiteral("Voucher"),         QStringLiteral("HVVoucher"),
                                   QStringLiteral("Add Balance"),     QStringLiteral("To Return"),
                                   QStringLiteral("Write Off")};
    return order;
}

QList<OrderedJsonObject> MainSalesControllers::arrangeMedicineArrayDataToSubmitDraft(const SalesTabModel &tab)
{
    QList<OrderedJsonObject> lines;
    for (const std::shared_ptr<SalesGridData> &row : tab.itemsList) {
        // A row without a SKU, such as a free row still waiting for an item, adds nothing to the
        // draft.
        if (row->skuID.isEmpty())
            continue;
        const SalesItemSearchModel &item = row->selectedItem;
        // GST on the row wins over the item's own: a row with "5" on an item with "12" sends 5,
        // and an empty row value sends 12.
        const QString gstText = row->gst.isEmpty() ? item.gst : row->gst;
        // Each batch becomes a line of its own with the item's fields repeated, so a row split
        // over two batches gives two lines and a row without batches gives none.
        for (const std::shared_ptr<SalesMultipleBatchGridData> &batch : row->multipleBatches) {
            OrderedJsonObject line;
            line.insert(QStringLiteral("skuID"), item.skuID);
            line.insert(QStringLiteral("quantity"), CommonSalesController::convertToInt(batch->quantityBulk));
            line.insert(QStringLiteral("tablets"), CommonSalesController::convertToInt(batch->quantityLoose));
            line.insert(QStringLiteral("unitPrice"), CommonSalesController::convertToDouble(batch->sellRate));
            line.insert(QStringLiteral("batchNo"), batch->batchNo);
            line.insert(QStringLiteral("mrp"), CommonSalesController::convertToDouble(batch->mrp));
            line.insert(QStringLiteral("pack"), item.pack);
            line.insert(QStringLiteral("expDate"), batch->expiry);
            line.insert(QStringLiteral("originalExpiryDate"), batch->originalExpiryDate);
            line.insert(QStringLiteral("discount"), CommonSalesController::convertToDouble(batch->discount));
            line.insert(QStringLiteral("medicineName"), item.medicineName);
            line.insert(QStringLiteral("gst"), CommonSalesController::convertToDouble(gstText));
            line.insert(QStringLiteral("hsn"), item.hsn);
            line.insert(QStringLiteral("sellLoose"), item.sellLoose);
            line.insert(QStringLiteral("totalAmount"), batch->amount.toDouble());
            // These three flags belong to the row, so every batch line of one row carries the same
            // values.
            line.insert(QStringLiteral("isReturnRow"), row->isReturnRow);
            line.insert(QStringLiteral("isManualReturn"), row->isManualReturn);
            line.insert(QStringLiteral("isNegativeInventoryEnabled"), row->isNegativeInventoryEnabled);
            // The batch sold from, so a reopened draft sells from the same stock record.
            line.insert(QStringLiteral("inventoryID"), batch->batchInventory.inventoryID);
            lines.append(line);
        }
    }
    return lines;
}

// Walks the fixed order and looks each mode up in the tab's amounts, so the result does not depend
// on how the map is ordered.
QList<OrderedJsonObject> MainSalesControllers::arrangePaymentDataForDraftToSend(const SalesTabModel &tab)
{
    QList<OrderedJsonObject> payments;
    for (const QString &method : draftPaymentOrder()) {
        const auto it = tab.paymentModeAmounts.constFind(method);
        // Presence decides, not size: a mode stored with an amount of zero is still sent.
        if (it == tab.paymentModeAmounts.cend())
            continue;
        OrderedJsonObject payment;
        payment.insert(QStringLiteral("paymentMethod"), method);
        payment.insert(QStringLiteral("paymentAmount"), it.value());
        payments.append(payment);
    }
    return payments;
}

// Mixes two sources: most values come from the selected customer, while the doctor, patient name
// and GSTIN come from the tab's own input fields and so include what was typed there.
OrderedJsonObject MainSalesControllers::arrangeCustomerDataToSubmit(const SalesTabModel &tab)
{
    const SalesCustomerSearchData &c = tab.selectedCustomer;
    OrderedJsonObject user;
    user.insert(QStringLiteral("name"), c.name);
    user.insert(QStringLiteral("mobileNo"), c.phoneNo);
    user.insert(QStringLiteral("patienWhNo"), c.whatsappNo);
    user.insert(QStringLiteral("abhaNumber"), c.abhaNumber);
    user.insert(QStringLiteral("doctorRegNo"), tab.doctorRegNoController);
    user.insert(QStringLiteral("doctorName"), tab.doctorNameController);
    user.insert(QStringLiteral("patientName"), tab.customerNameController);
    // The same flag goes out under two keys; setBackendCustomerDataToView reads "premium".
    user.insert(QStringLiteral("neighbour"), c.isPremium);
    user.insert(QStringLiteral("premium"), c.isPremium);
    user.insert(QStringLiteral("userID"), c.userID);
    user.insert(QStringLiteral("address"), c.address);
    user.insert(QStringLiteral("dob"), c.dateOfBirth);
    user.insert(QStringLiteral("pinCode"), c.pinCode);
    user.insert(QStringLiteral("gender"), c.gender);
    user.insert(QStringLiteral("age"), c.age);
    user.insert(QStringLiteral("city"), c.city);
    user.insert(QStringLiteral("profession"), c.profession);
    user.insert(QStringLiteral("counterpartyGSTIN"), tab.gstinController);
    return user;
}

OrderedJsonObject MainSalesControllers::arrangeDataToSubmitDraft(const SalesTabModel &tab)
{
    OrderedJsonObject record;
    record.insert(QStringLiteral("draftID"), tab.draftID);
    record.insert(QStringLiteral("invoiceDate"), tab.invoiceDateController);
    record.insert(QStringLiteral("medicineArray"), arrangeMedicineArrayDataToSubmitDraft(tab));
    record.insert(QStringLiteral("paymentArray"), arrangePaymentDataForDraftToSend(tab));
    record.insert(QStringLiteral("userDetails"), arrangeCustomerDataToSubmit(tab));
    return record;
}

QCoro::Task<bool> MainSalesControllers::saveEditSalesDraft(std::shared_ptr<SalesTabModel> tab, QWidget *context)
{
    Logger::writeLog(QStringLiteral("SALES      |  arranging data to send to backend for saving draft"));
    // Taken before the wait, so edits made while the request runs are not part of this draft.
    const QString record = arrangeDataToSubmitDraft(*tab).toJsonText();
    const std::weak_ptr<SalesTabModel> weakTab = tab;
    // Drops this coroutine's share of the tab, so that a tab closed during the request can be
    // freed; weakTab tells afterwards whether it still exists.
    tab.reset();
    const QPointer<QWidget> screen(context);
    // Fixed before the wait, so a new draft is listed in the session that started the save, and
    // the pointer reads null if that session has gone.
    const QPointer<SalesModel> session = SalesModel::current();

    const std::optional<QJsonObject> reply = co_await SalesServices::saveEditMainSalesDraftService(record, context);
    const std::shared_ptr<SalesTabModel> live = weakTab.lock();
    if (!live) {
        Logger::writeLog(QStringLiteral("SALES      |  draft reply dropped: its tab was closed"));
        co_return false;
    }
    if (reply) {
        // Has to be read before the next line overwrites the ID, as it tells a first save from a
        // repeated one.
        const bool hadDraft = !live->draftID.isEmpty();
        live->draftID = NumberText::textOf(reply->value(QLatin1String("draftID")));
        // Just a first save adds a list entry; saving an existing draft again would otherwise list
        // it twice.
        if (!hadDraft && session) {
            const SalesCustomerSearchData &c = live->selectedCustomer;
            session->salesDrafts.append(SalesDraftModel::setDataFromJson(QJsonObject{
                {QStringLiteral("draftID"), live->draftID},
                {QStringLiteral("userDetails"),
                 QJsonObject{{QStringLiteral("name"), c.name},
                             {QStringLiteral("mobileNo"), c.phoneNo},
                             {QStringLiteral("address"), c.address}}}}));
        }
        live->isViewMode = true;
        showSuccessFlashBar(screen, QStringLiteral("Draft saved successfully!"));
    }
    // Reached with or without a reply, so a failed save also ends the loading state; the tab then
    // keeps its old draft ID and view mode.
    live->isLoading = false;
    co_return reply.has_value();
}
