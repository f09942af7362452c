#pragma once

#include "sales/model/sales_draft_model.h"
#include "core/utils/ordered_json_object.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;
class SalesTabModel;

// Main-sales drafts: the record a tab is saved as, saving it, the drafts
// list of the session (SalesModel::salesDrafts), opening a draft in a tab of
// its own and deleting one. The state lives in the session and the tab;
// these only act on it, and tell their caller whether the list changed.
namespace SalesDrafts {

// The draft record: "draftID", "invoiceDate", "medicineArray",
// "paymentArray", "userDetails", in this order.
OrderedJsonObject arrangeDataToSubmitDraft(const SalesTabModel &tab);
// One record per batch row of every item row with an SKU, in grid order,
// ending with the batch row's "inventoryID".
QList<OrderedJsonObject> arrangeMedicineArrayDataToSubmitDraft(const SalesTabModel &tab);
// The entered payments in the fixed order of draftPaymentOrder().
QList<OrderedJsonObject> arrangePaymentDataForDraftToSend(const SalesTabModel &tab);
// The customer part of a draft, a sale or a return.
OrderedJsonObject arrangeCustomerDataToSubmit(const SalesTabModel &tab);
const QStringList &draftPaymentOrder();

// Saves the tab as a draft; on success the tab keeps the draft's ID and
// turns to view mode, and a new draft joins the session's list. Clears
// isLoading in every case the tab is still open. True when the draft was saved.
QCoro::Task<bool> saveEditSalesDraft(std::shared_ptr<SalesTabModel> tab, QWidget *context);
// Replaces the session's drafts with the server's list (empty when the fetch
// fails); false when no session was there to take it.
QCoro::Task<bool> fetchAllMainSalesDrafts(QWidget *context);
// The draft fetched by its ID ({"draft": {...}}), nothing on failure.
QCoro::Task<std::optional<QJsonObject>> onSelectDraft(SalesDraftModel draft, QWidget *context);
// Fetches the draft and opens it in a new tab, to be loaded by the tab's
// screen; nothing when the fetch failed or no tab could be opened.
QCoro::Task<std::shared_ptr<SalesTabModel>> openDraftOnNewTab(SalesDraftModel draft, QWidget *context);
// Fills the tab from its draftResponse, fetches the customer's balance and
// shows the draft read-only. False, the tab not in view mode, when the
// draft could not be loaded or the tab closed meanwhile.
QCoro::Task<bool> loadDraftsOnNewTab(std::shared_ptr<SalesTabModel> tab, QWidget *context);
// Deletes the draft on the server: true when it answered (the entry then
// leaves the session's list), false otherwise.
QCoro::Task<bool> deleteMainSalesDraft(SalesDraftModel draft, QWidget *context);

} // namespace SalesDrafts
