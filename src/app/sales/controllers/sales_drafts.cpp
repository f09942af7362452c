// Main-sales drafts: the record a tab is saved as, saving it, the drafts list,
// opening a draft in a tab of its own and deleting one.
#include "sales/controllers/sales_drafts.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/utils/json_values.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/bill_party_lookup.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"

#include <QJsonDocument>
#include <QPointer>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

qsizetype indexOfDraft(const QList<SalesDraftModel> &drafts, const QString &draftID)
{
    for (qsizetype i = 0; i < drafts.size(); ++i)
        if (drafts.at(i).draftID == draftID)
            return i;
    return -1;
}

} // namespace

namespace SalesDrafts {

// Fixes both which payment methods a draft stores and their order:
// arrangePaymentDataForDraftToSend looks each of these names up in the tab's amounts, so a method
// missing here, or spelled otherwise than its key there, is left out of the draft. The list is
// built once and lives to the end of the program, which keeps the returned reference valid.
const QStringList &draftPaymentOrder()
{
    static const QStringList order{QStringLiteral("Online Discount"), QStringLiteral("Advances"), QStringLiteral("UPI"),
                                   QStringLiteral("Cash"),            QStringLiteral("Card"),     QStringLiteral("Credit"),
                                   QStringLiteral("Voucher"),         QStringLiteral("HVVoucher"),
                                   QStringLiteral("Add Balance"),     QStringLiteral("To Return"),
                                   QStringLiteral("Write Off")};
    return order;
}

// Flattens the grid to one line per batch. A row sold from two batches gives two lines that repeat
// the item's name, pack and HSN and the row's return flags, each with its own quantities, prices
// and expiry; a row without batch rows gives none.
QList<OrderedJsonObject> arrangeMedicineArrayDataToSubmitDraft(const SalesTabModel &tab)
{
    QList<OrderedJsonObject> lines;
    for (const std::shared_ptr<SalesGridData> &row : tab.itemsList) {
        if (row->skuID.isEmpty())
            continue;
        const SalesItemSearchModel &item = row->selectedItem;
        // The row's own GST text wins and the item's is only the fallback: a row at "12" whose
        // item says "5" is stored as 12.
        const QString gstText = row->gst.isEmpty() ? item.gst : row->gst;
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

// Walks the fixed order instead of the map, because a QMap yields its keys sorted and would put
// "Add Balance" before "UPI". A method whose key is present is written even with an amount of 0.
QList<OrderedJsonObject> arrangePaymentDataForDraftToSend(const SalesTabModel &tab)
{
    QList<OrderedJsonObject> payments;
    for (const QString &method : draftPaymentOrder()) {
        const auto it = tab.paymentModeAmounts.constFind(method);
        if (it == tab.paymentModeAmounts.cend())
            continue;
        OrderedJsonObject payment;
        payment.insert(QStringLiteral("paymentMethod"), method);
        payment.insert(QStringLiteral("paymentAmount"), it.value());
        payments.append(payment);
    }
    return payments;
}

// Joins two sources: identity and contact details come from the customer picked for the tab, while
// doctor, patient name and GSTIN come from the tab's own texts. "name" and "patientName" can
// therefore differ.
OrderedJsonObject arrangeCustomerDataToSubmit(const SalesTabModel &tab)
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

OrderedJsonObject arrangeDataToSubmitDraft(const SalesTabModel &tab)
{
    OrderedJsonObject record;
    record.insert(QStringLiteral("draftID"), tab.draftID);
    record.insert(QStringLiteral("invoiceDate"), tab.invoiceDateController);
    record.insert(QStringLiteral("medicineArray"), arrangeMedicineArrayDataToSubmitDraft(tab));
    record.insert(QStringLiteral("paymentArray"), arrangePaymentDataForDraftToSend(tab));
    record.insert(QStringLiteral("userDetails"), arrangeCustomerDataToSubmit(tab));
    return record;
}

// Freezes the tab into text, waits for the server with only a weak hold on the tab and then, if
// the tab is still open, writes the outcome to it and to the session's list.
QCoro::Task<bool> saveEditSalesDraft(std::shared_ptr<SalesTabModel> tab, QWidget *context)
{
    Logger::writeLog(QStringLiteral("SALES      |  arranging data to send to backend for saving draft"));
    // Edits made while the request runs are in neither the stored draft nor the list entry, as
    // both come from this text.
    const QString record = arrangeDataToSubmitDraft(*tab).toJsonText();
    const std::weak_ptr<SalesTabModel> weakTab = tab;
    // Without this the coroutine would itself hold the tab through the request, and the lock()
    // below could not tell that it was closed.
    tab.reset();
    const QPointer<QWidget> screen(context);
    const QPointer<SalesModel> session = SalesModel::current();

    const std::optional<QJsonObject> reply = co_await SalesServices::saveEditMainSalesDraftService(record, context);
    const std::shared_ptr<SalesTabModel> live = weakTab.lock();
    if (!live) {
        Logger::writeLog(QStringLiteral("SALES      |  draft reply dropped: its tab was closed"));
        co_return false;
    }
    if (reply) {
        // Must be read before the next line overwrites the ID, or a new draft would pass for a
        // stored one and never be appended.
        const bool hadDraft = !live->draftID.isEmpty();
        live->draftID = NumberText::textOf(reply->value(QLatin1String("draftID")));
        if (session) {
            // The list's entry reads what was stored: the customer, the lines and their amounts.
            QJsonObject stored = QJsonDocument::fromJson(record.toUtf8()).object();
            // The text was made before the server gave an ID, so a new draft's record needs it put
            // in before it becomes a list entry.
            stored.insert(QStringLiteral("draftID"), live->draftID);
            const SalesDraftModel entry = SalesDraftModel::setDataFromJson(stored);
            // A draft saved again replaces its entry in place and keeps its position; if the list
            // does not hold it, nothing is added. Only a draft new to the tab is appended.
            const qsizetype listed = hadDraft ? indexOfDraft(session->salesDrafts, live->draftID) : -1;
            if (listed >= 0)
                session->salesDrafts[listed] = entry;
            else if (!hadDraft)
                session->salesDrafts.append(entry);
        }
        live->isViewMode = true;
        showSuccessFlashBar(screen, QStringLiteral("Draft saved successfully!"));
    }
    // Reached after success and failure alike, so the tab does not stay marked as loading.
    live->isLoading = false;
    co_return reply.has_value();
}

QCoro::Task<bool> fetchAllMainSalesDrafts(QWidget *context)
{
    const QPointer<SalesModel> session = SalesModel::current();
    if (!session)
        co_return false;
    session->salesDrafts.clear();
    const std::optional<QJsonObject> reply = co_await SalesServices::getSalesDraftService(context);
    // Another store's drafts stay out of a session that began meanwhile.
    if (!session)
        co_return false;
    // A second fetch that ran meanwhile has filled the list already.
    session->salesDrafts.clear();
    if (reply) {
        // toArray() of anything but an array is empty, so a reply of another shape is logged and
        // leaves the list empty.
        const QJsonValue drafts = reply->value(QLatin1String("drafts"));
        if (!drafts.isArray())
            Logger::writeLog(kSalesTag + QStringLiteral(" drafts reply without a \"drafts\" list"));
        for (const QJsonValue &draft : drafts.toArray())
            session->salesDrafts.append(SalesDraftModel::setDataFromJson(draft.toObject()));
    }
    co_return true;
}

// The draft is taken by value: a reference could outlive its object while the coroutine waits, for
// instance when the list it came from is cleared.
QCoro::Task<std::optional<QJsonObject>> onSelectDraft(SalesDraftModel draft, QWidget *context)
{
    QJsonObject body;
    body.insert(QStringLiteral("draftID"), draft.draftID);
    co_return co_await SalesServices::getDraftByIDService(body, context);
}

// Only stores the fetched record in the new tab's draftResponse; loadDraftsOnNewTab has to follow
// to fill the tab from it.
QCoro::Task<std::shared_ptr<SalesTabModel>> openDraftOnNewTab(SalesDraftModel draft, QWidget *context)
{
    const QPointer<QWidget> screen(context);
    const QPointer<SalesModel> session = SalesModel::current();
    const std::optional<QJsonObject> reply = co_await onSelectDraft(draft, context);
    // A draft asked for in a session that has ended is not opened in the next.
    if (!reply || !session)
        co_return std::shared_ptr<SalesTabModel>();
    const QJsonValue record = reply->value(QLatin1String("draft"));
    if (!record.isObject() || record.toObject().isEmpty()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" draft reply without a draft: ") + draft.draftID);
        co_return std::shared_ptr<SalesTabModel>();
    }
    if (!CommonSalesController::newTab(screen.data()))
        co_return std::shared_ptr<SalesTabModel>();
    // Takes the last tab for the one newTab has just added, with no wait between the two. The
    // result is null if that tab holds no main sale.
    const std::shared_ptr<SalesTabModel> tab = SalesModel::session().salesViewModel().last().sales;
    if (tab)
        tab->draftResponse = record.toObject();
    co_return tab;
}

// Loads in two requests, the bill first and the customer's balance second, because the balance is
// asked for with the user ID found in the tab after the first. Each wait is followed by a fresh
// lock() of the tab.
QCoro::Task<bool> loadDraftsOnNewTab(std::shared_ptr<SalesTabModel> tab, QWidget *context)
{
    // The screen may go while a request runs; a gone one is not touched again.
    const QPointer<QWidget> screen(context);
    const QJsonObject draft = tab->draftResponse;
    const std::weak_ptr<SalesTabModel> weakTab = tab;
    const bool loaded =
        co_await MainSalesControllers::setBackendDataToView(tab, draft, QStringLiteral("mainSalesDraft"), screen.data());
    // The tab was held while it was being filled; letting go of it before the lock() shows whether
    // anyone else still has it open.
    tab.reset();
    std::shared_ptr<SalesTabModel> live = weakTab.lock();
    if (!loaded || !live) {
        Logger::writeLog(kSalesTag + QStringLiteral(" draft not loaded: ") + jsonText(draft.value(QLatin1String("draftID"))));
        co_return false;
    }
    // The message after a sale needs the ten digits of a stored "+91" number.
    live->selectedCustomer.phoneNo = BillPartyLookup::tenDigitMobileNumber(live->selectedCustomer.phoneNo);
    live->selectedCustomer.whatsappNo = BillPartyLookup::tenDigitMobileNumber(live->selectedCustomer.whatsappNo);
    live->mobileNumberController = BillPartyLookup::tenDigitMobileNumber(live->mobileNumberController);
    const QString userID = live->selectedCustomer.userID;
    live.reset();

    const qint64 balance = co_await SalesServices::getCustomerBalanceService(userID, screen.data());
    live = weakTab.lock();
    if (!live) {
        Logger::writeLog(kSalesTag + QStringLiteral(" draft not loaded: its tab was closed"));
        co_return false;
    }
    // The customer may have changed during the request, and a balance belongs only to the user it
    // was asked for.
    if (live->selectedCustomer.userID == userID)
        live->selectedCustomer.advanceBalance = balance;
    // The ID and view mode are set only once both requests are over, so a tab whose loading
    // stopped half-way gets neither here.
    live->draftID = jsonText(draft.value(QLatin1String("draftID")));
    live->isViewMode = true;
    Logger::writeLog(kSalesTag + QStringLiteral(" draft: ") + live->draftID + QStringLiteral(" is set to view."));
    co_return true;
}

QCoro::Task<bool> deleteMainSalesDraft(SalesDraftModel draft, QWidget *context)
{
    QJsonObject body;
    body.insert(QStringLiteral("draftID"), draft.draftID);
    const QPointer<SalesModel> session = SalesModel::current();
    const std::optional<QJsonDocument> reply = co_await SalesServices::deleteMainSalesDraftService(body, context);
    if (!reply)
        co_return false;
    // Searches by ID after the wait, since the list may have been refilled meanwhile and a
    // remembered position would no longer fit. Without a reply the entry stays listed.
    if (session)
        session->salesDrafts.removeIf([&draft](const SalesDraftModel &entry) { return entry.draftID == draft.draftID; });
    co_return true;
}

} // namespace SalesDrafts
