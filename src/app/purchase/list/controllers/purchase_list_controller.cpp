/*
 * Runs the purchase list: edits go into the shared PurchaseViewModel, and timers later save,
 * search or clear messages. An edit marks its row and starts a debounce; a repeating check also
 * arms the save while dirty rows wait. Moving a row between purchase list, buy later and purchase
 * order means changing its status in the model, announcing it, and sending the status to the
 * server without waiting. Coroutines hold a weak pointer to the controller and stop after a wait
 * if it has gone. Row arguments are positions in the displayed list, not in the model.
 */
#include "purchase/list/controllers/purchase_list_controller.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "inventory/services/inventory_services.h"
#include "purchase/list/models/purchase_function.h"
#include "purchase/models/purchase_order_model.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/services/purchase_services.h"
#include "reports/services/report_services.h"

#include <QJsonArray>
#include <QTimer>
#include <QWidget>

namespace {

const QString kTag = QStringLiteral("PURCHASE   | ");

QString missingSupplierText(int rowNumber)
{
    return QStringLiteral("Supplier is empty in item at S.No. ") + QString::number(rowNumber)
        + QStringLiteral(". Please add first then move the item.");
}

} // namespace

// Binds each entry to the real service or flash bar. The controller calls these only through the
// struct, so the constructor can be given other functions with the same signatures.
PurchaseListController::Services PurchaseListController::Services::standard()
{
    Services s;
    s.getPurchaseList = [](QWidget *c) { return getPurchaseListService(c); };
    s.getSuppliers = [](QWidget *c) { return getSuppliersService(c); };
    s.searchProduct = [](QString text, int n, QWidget *c) { return searchProductForPurchases(std::move(text), n, c); };
    s.saveRow = [](QJsonObject row, QWidget *c) { return InventoryServices::updatePurchaseList(std::move(row), c); };
    s.updateStatus = [](QStringList ids, QString status, QWidget *c) {
        return updatePurchaseListStatusService(std::move(ids), std::move(status), c);
    };
    s.saveDraft = [](PurchaseRequest::OrderedJson draft, QWidget *c) {
        return savePurchaseDraftService(std::move(draft), c);
    };
    s.warn = [](QWidget *c, const QString &text) { showWarningFlashBar(c, text); };
    s.success = [](QWidget *c, const QString &text) { showSuccessFlashBar(c, text); };
    s.showMissingSupplier = [](QWidget *c, int rowNumber) { showWarningFlashBar(c, missingSupplierText(rowNumber)); };
    return s;
}

// The timers are children of the controller and go with it. Only the dirty check repeats; the
// other three fire once per start. Nothing runs until open or an edit starts a timer.
PurchaseListController::PurchaseListController(PurchaseViewModel &model, Services services, Intervals intervals,
                                               QWidget *context, QObject *parent)
    : ChangeNotifier(parent), m_model(model), m_services(std::move(services)), m_intervals(intervals),
      m_context(context), m_dirtyCheckTimer(new QTimer(this)), m_autoSaveDebounce(new QTimer(this)),
      m_searchDebounce(new QTimer(this)), m_messageTimer(new QTimer(this))
{
    m_dirtyCheckTimer->setInterval(m_intervals.dirtyCheckMs);
    m_autoSaveDebounce->setSingleShot(true);
    m_autoSaveDebounce->setInterval(m_intervals.autoSaveMs);
    m_searchDebounce->setSingleShot(true);
    m_searchDebounce->setInterval(m_intervals.searchMs);
    m_messageTimer->setSingleShot(true);
    m_messageTimer->setInterval(m_intervals.messageMs);

    // Only rows shown in the purchase list count. A dirty row under buy later or in a purchase
    // order does not arm the auto-save.
    const auto anyDirtyListed = [this] {
        for (int i : m_model.purchaseOrderList1())
            if (m_model.allPurchaseItems().at(i).isDirty)
                return true;
        return false;
    };
    // Arms the save whenever dirty rows wait and none is pending, not only once.
    connect(m_dirtyCheckTimer, &QTimer::timeout, this, [this, anyDirtyListed] {
        // A running debounce is left alone here. Restarting it at every check would put the save
        // off for ever if the check interval were shorter than the save delay.
        if (anyDirtyListed() && !m_isSaving && !m_autoSaveDebounce->isActive())
            triggerAutoSaveDebounce();
    });
    connect(m_autoSaveDebounce, &QTimer::timeout, this, [this, anyDirtyListed] {
        // The conditions are tested again because rows can be removed or another save can start
        // while the delay runs.
        if (anyDirtyListed() && !m_isSaving)
            fireAndForget(savePurchaseList(), QStringLiteral("savePurchaseList"));
    });
    connect(m_searchDebounce, &QTimer::timeout, this, [this] {
        // Each search gets its own number, which searchProduct later compares with the one in the
        // reply to recognise an answer to older text.
        ++m_searchRequestCounter;
        fireAndForget(searchProduct(m_pendingSearch, m_searchRequestCounter), QStringLiteral("searchProduct"));
        notifyListeners();
    });
    connect(m_messageTimer, &QTimer::timeout, this, [this] {
        m_bottomMessage.clear();
        notifyListeners();
    });
    // A change in the model is passed on as the controller's own signal, so a view needs to listen
    // to the controller only.
    connect(&m_model, &PurchaseViewModel::changed, this, &PurchaseListController::changed);
}

PurchaseListController::~PurchaseListController() = default;

// Items are built only when the model holds none, so opening the list again keeps edits already
// made there.
void PurchaseListController::open()
{
    if (m_model.allPurchaseItems().isEmpty())
        addAllToPurchaseModel();
    fireAndForget(getSuppliersSuggestions(), QStringLiteral("getSuppliersSuggestions"));
    m_dirtyCheckTimer->start();
}

// This also drops a save still waiting in the debounce. Its rows keep their dirty mark in the
// model, and the check started by the next open arms the save again.
void PurchaseListController::close()
{
    m_autoSaveDebounce->stop();
    m_searchDebounce->stop();
    m_dirtyCheckTimer->stop();
    m_messageTimer->stop();
}

bool PurchaseListController::autoSavePending() const
{
    return m_autoSaveDebounce->isActive();
}

// Rebuilds the items from the list data the model already holds, without a request. On false the
// reason has been logged and a warning shown; listeners are told either way.
bool PurchaseListController::addAllToPurchaseModel(bool actionByRefresh)
{
    QString error;
    const bool ok =
        PurchaseFunction::processAllPurchaseItems(m_model, m_model.purchaseListData(), !actionByRefresh, &error);
    if (!ok) {
        Logger::writeLog(kTag + QStringLiteral("purchase list not rebuilt: ") + error);
        m_services.warn(m_context, QStringLiteral("The purchase list could not be read; the previous list is kept."));
    }
    notifyListeners();
    return ok;
}

// Fills two stores from one reply: the names offered while typing, and the ID and GST under each
// name, which onSupplierChosen looks up. A missing reply or one that is not an array leaves no
// names to offer.
QCoro::Task<void> PurchaseListController::getSuppliersSuggestions()
{
    QPointer<PurchaseListController> self(this);
    const Reply reply = co_await m_services.getSuppliers(m_context);
    if (!self)
        co_return;
    Logger::writeLog(kTag + QStringLiteral("existingItems ")
                     + (reply ? NumberText::textOf(*reply) : QStringLiteral("null")));
    m_model.supplierSuggestions().clear();
    if (reply && reply->isArray()) {
        for (const QJsonValue &value : reply->toArray()) {
            const QJsonObject supplier = value.toObject();
            const QString name = NumberText::textOf(supplier.value(QLatin1String("entityName")));
            // The values are stored as text because they are read back with toString, which gives
            // an empty string for a JSON number.
            m_model.supplierDetailsOrder().insert(
                name, QJsonObject{{QStringLiteral("supplierID"), NumberText::textOf(supplier.value(QLatin1String("supplierID")))},
                                  {QStringLiteral("supplierGST"), NumberText::textOf(supplier.value(QLatin1String("GSTIN")))}});
            m_model.supplierSuggestions().append(name);
        }
    }
    notifyListeners();
}

QCoro::Task<void> PurchaseListController::getPurchaseList()
{
    QPointer<PurchaseListController> self(this);
    const Reply reply = co_await m_services.getPurchaseList(m_context);
    // Without a reply the model stays as it was, loading flag included, which is why
    // refreshPurchaseList clears that flag itself.
    if (!self || !reply)
        co_return;
    m_model.takePurchaseListReply(reply->toObject());
    m_model.setPurchaseListLoading(false);
    notifyListeners();
}

QCoro::Task<void> PurchaseListController::refreshPurchaseList()
{
    // The loading flag also guards against a second refresh. It is set before the first wait, so a
    // repeated call returns at once.
    if (m_model.purchaseListLoading())
        co_return;
    m_model.setPurchaseListLoading(true);
    notifyListeners();
    QPointer<PurchaseListController> self(this);
    co_await getPurchaseList();
    if (!self)
        co_return;
    // The rebuild runs even when no reply came, and then works from the data the model held
    // before.
    addAllToPurchaseModel(true);
    // getPurchaseList clears the flag only after a reply, so it is cleared here for the other
    // case; otherwise later refreshes would return at the guard above.
    m_model.setPurchaseListLoading(false);
    notifyListeners();
}

// The index is a position in purchaseOrderList1, whose entries are positions among all items. If
// that list holds 4 and 7, index 1 edits item 7. The other row methods reach their item in the
// same two steps.
void PurchaseListController::onSkuTextChanged(int index, const QString &text)
{
    const QList<int> &listed = m_model.purchaseOrderList1();
    if (index >= 0 && index < listed.size())
        m_model.itemAt(listed.at(index)).medicineNameInput = text;
    // Two characters or more start the search delay afresh, so only the text after a pause is
    // sent. A single character leaves the suggestions alone, and empty text stops the search and
    // clears them.
    if (text.size() >= 2) {
        m_pendingSearch = text;
        m_searchDebounce->start();
    } else if (text.isEmpty()) {
        m_searchDebounce->stop();
        m_model.skuSuggestions().clear();
        Logger::writeLog(kTag + QStringLiteral("Clearing list because input is empty"));
        notifyListeners();
    }
    triggerAutoSaveDebounce();
}

QCoro::Task<void> PurchaseListController::searchProduct(QString text, int requestNumber)
{
    QPointer<PurchaseListController> self(this);
    const QJsonObject reply = co_await m_services.searchProduct(text, requestNumber, m_context);
    if (!self)
        co_return;
    // A failed search answers without a number and leaves the suggestions.
    if (!reply.contains(QLatin1String("requestID")))
        co_return;
    const qint64 number = NumberText::toWhole(reply.value(QLatin1String("requestID"))).value_or(-1);
    m_model.skuSuggestions().clear();
    const QJsonValue result = reply.value(QLatin1String("result"));
    Logger::writeLog(kTag + QStringLiteral("searchResult ") + NumberText::textOf(result));
    // Only the answer to the latest search fills the suggestions: with the counter at 5, a reply
    // numbered 4 adds nothing.
    if (result.isArray() && number == m_searchRequestCounter) {
        for (const QJsonValue &value : result.toArray()) {
            const QJsonObject sku = value.toObject();
            const QString name = NumberText::textOf(sku.value(QLatin1String("medicine_name")));
            // An absent or null field takes the fallback and anything else becomes text, because
            // onSkuChosen reads these fields back with toString, which would turn a JSON number
            // into an empty string.
            const auto orText = [&](const char *key, const QString &fallback) {
                const QJsonValue v = sku.value(QLatin1String(key));
                return v.isUndefined() || v.isNull() ? fallback : NumberText::textOf(v);
            };
            // The details are kept under the product name, since the name is all that onSkuChosen
            // receives when a suggestion is picked.
            m_model.allProductsPR().insert(name, QJsonObject{{QStringLiteral("skuID"), orText("skuID", QString())},
                                                             {QStringLiteral("hsn"), orText("hsn", QString())},
                                                             {QStringLiteral("pack"), orText("pack", QString())},
                                                             {QStringLiteral("gst"), orText("gst", QStringLiteral("0"))}});
            m_model.skuSuggestions().append(name);
        }
    }
    notifyListeners();
}

// Looks through the purchase list, buy later, the purchase order groups and the drafts, in that
// order, and names the first place that holds the SKU. An empty result means it was found in none
// of them.
QString PurchaseListController::duplicatePlaceOf(const QString &skuID) const
{
    const auto in = [&](const QList<int> &indexes) {
        for (int i : indexes)
            if (m_model.allPurchaseItems().at(i).skuID == skuID)
                return true;
        return false;
    };
    if (in(m_model.purchaseOrderList1()))
        return QStringLiteral("purchase list");
    if (in(m_model.buyLaterList()))
        return QStringLiteral("buy later");
    for (const auto &group : m_model.supplierItemMapPurchaseOrder())
        if (in(group.second))
            return QStringLiteral("purchase order");
    if (m_model.draftSkuIds().contains(skuID))
        return QStringLiteral("purchase draft");
    return QString();
}

// Takes the details that searchProduct stored under this name. If the SKU is already somewhere in
// the workflow, the row stays unchanged and only a message appears, so the same item is not
// ordered twice.
void PurchaseListController::onSkuChosen(int index, const QString &name)
{
    const QList<int> &listed = m_model.purchaseOrderList1();
    if (index < 0 || index >= listed.size())
        return;
    const QJsonObject details = m_model.allProductsPR().value(name);
    const QString skuID = details.value(QLatin1String("skuID")).toString();
    const QString place = duplicatePlaceOf(skuID);
    if (!place.isEmpty()) {
        showBottomMessage(QStringLiteral("SKU is already present in ") + place);
        return;
    }
    PurchaseOrderModel &item = m_model.itemAt(listed.at(index));
    item.medicineNameInput = name;
    item.skuID = skuID;
    item.pack = details.value(QLatin1String("pack")).toString();
    item.hsn = details.value(QLatin1String("hsn")).toString();
    item.gst = details.value(QLatin1String("gst")).toString();
    m_model.itemsChanged();
}

// Matches anywhere in the name and ignores case, so "med" finds "City Medico". Empty text is
// contained in each name and therefore offers the full list.
QStringList PurchaseListController::supplierChoicesFor(const QString &typed) const
{
    QStringList choices;
    const QString lower = typed.toLower();
    for (const QString &name : m_model.supplierSuggestions())
        if (name.toLower().contains(lower))
            choices.append(name);
    return choices;
}

void PurchaseListController::onSupplierTextChanged(int index, const QString &text)
{
    const QList<int> &listed = m_model.purchaseOrderList1();
    if (index < 0 || index >= listed.size())
        return;
    m_model.itemAt(listed.at(index)).setSupplierNameText(text);
    m_model.itemsChanged();
    triggerAutoSaveDebounce();
}

// A name without stored details clears the ID and GST of the row, and validationMessage then
// refuses to save it for lack of a supplier.
void PurchaseListController::onSupplierChosen(int index, const QString &name)
{
    const QList<int> &listed = m_model.purchaseOrderList1();
    if (index < 0 || index >= listed.size())
        return;
    const QJsonObject details = m_model.supplierDetailsOrder().value(name);
    PurchaseOrderModel &item = m_model.itemAt(listed.at(index));
    item.supplierID = details.value(QLatin1String("supplierID")).toString();
    item.supplierGST = details.value(QLatin1String("supplierGST")).toString();
    item.setSupplierNameText(name);
    m_model.itemsChanged();
    triggerAutoSaveDebounce();
}

void PurchaseListController::onQuantityTextChanged(int index, const QString &text)
{
    const QList<int> &listed = m_model.purchaseOrderList1();
    if (index < 0 || index >= listed.size())
        return;
    m_model.itemAt(listed.at(index)).setBuyingQuantityText(text);
    m_model.itemsChanged();
    triggerAutoSaveDebounce();
}

// A tick is not among the fields savePurchaseList sends, so no save is armed here.
void PurchaseListController::setRowTicked(int index, bool ticked)
{
    const QList<int> &listed = m_model.purchaseOrderList1();
    if (index < 0 || index >= listed.size())
        return;
    m_model.itemAt(listed.at(index)).isSelected = ticked;
    m_model.itemsChanged();
}

void PurchaseListController::makeAllCheckBoxValueChangeLeft(bool value)
{
    // An empty list returns before the header tick is set, so "select all" cannot stand ticked
    // over no rows.
    if (m_model.purchaseOrderList1().isEmpty())
        return;
    for (int i : m_model.purchaseOrderList1())
        m_model.itemAt(i).isSelected = value;
    m_model.setSelectAllTicked(value);
    m_model.itemsChanged();
}

void PurchaseListController::filterList()
{
    if (m_model.supplierNameToFilter().isEmpty())
        return;
    Logger::writeLog(kTag + QStringLiteral("filtered"));
    m_model.setSupplierFilterApplied(true);
    // setFilters takes both texts at once, so the SKU search is passed along to keep it working
    // together with the supplier filter.
    m_model.setFilters(m_model.supplierNameToFilter(), m_model.skuSearchText());
}

void PurchaseListController::undoFilterList()
{
    Logger::writeLog(kTag + QStringLiteral("filtered undo"));
    m_model.supplierNameToFilter().clear();
    m_model.setSupplierFilterApplied(false);
    m_model.setFilters(QString(), QString());
}

// The search text is cleared on opening as well as on closing, while the supplier filter stays in
// force.
void PurchaseListController::toggleSkuSearch()
{
    m_model.skuSearchQuery().clear();
    m_model.setSkuSearchOpen(!m_model.skuSearchOpen());
    m_model.setFilters(m_model.supplierFilterText(), QString());
}

void PurchaseListController::searchSkuInPurchaseList(const QString &text)
{
    m_model.setFilters(m_model.supplierFilterText(), text);
}

void PurchaseListController::addRow()
{
    // The filters are lifted before the row is added, so that they cannot hide the new, still
    // blank row.
    m_model.setSupplierFilterApplied(false);
    m_model.setFilters(QString(), QString());
    m_model.appendItem(PurchaseOrderModel());
}

void PurchaseListController::triggerAutoSaveDebounce()
{
    // Starting a timer that is already running restarts it, so a series of quick edits ends in one
    // save after the last of them.
    m_autoSaveDebounce->start();
}

// Returns the first problem only, in the order SKU, supplier, quantity; an empty result means the
// row can be saved. A third row with both IDs and the quantity "0" gives "Quantity should be
// greater than 0 at 3."
QString PurchaseListController::validationMessage(const PurchaseOrderModel &item, int rowNumber)
{
    const QString at = QString::number(rowNumber) + QLatin1Char('.');
    if (item.skuID.trimmed().isEmpty())
        return QStringLiteral("Please enter sku name at ") + at;
    if (item.supplierID.trimmed().isEmpty())
        return QStringLiteral("Please enter supplier name at ") + at;
    // Text that does not read as a whole number is refused with the same message as zero or a
    // negative quantity.
    const std::optional<qint64> quantity = NumberText::toWhole(item.buyingQuantityInput.trimmed());
    if (!quantity || *quantity <= 0)
        return QStringLiteral("Quantity should be greater than 0 at ") + at;
    return QString();
}

bool PurchaseListController::finalPurchaseListValidation(const PurchaseOrderModel &item, int rowNumber)
{
    const QString message = validationMessage(item, rowNumber);
    if (message.isEmpty())
        return true;
    m_services.warn(m_context, message);
    return false;
}

// Works in two passes: the first picks the dirty rows that are valid and notes their SKU, the
// second sends them one after another. The notes hold SKUs, not positions or pointers, because the
// list can change during each wait. An invalid row gives a warning and stays behind without
// holding up the others.
QCoro::Task<void> PurchaseListController::savePurchaseList()
{
    // Set before the first wait and cleared at the end, this flag keeps two runs from sending the
    // same rows at once.
    if (m_isSaving)
        co_return;
    m_isSaving = true;
    notifyListeners();
    QPointer<PurchaseListController> self(this);
    // SKUs of the run, fixed at its start; items are found again after each await.
    QList<std::pair<QString, int>> run;
    QList<int> unsent;
    const QList<int> listed = m_model.purchaseOrderList1();
    for (int n = 0; n < listed.size(); ++n) {
        const PurchaseOrderModel &item = m_model.allPurchaseItems().at(listed.at(n));
        if (!item.isDirty)
            continue;
        Logger::writeLog(kTag + QStringLiteral("buying quantity  ") + item.buyingQuantityInput);
        if (!finalPurchaseListValidation(item, n + 1))
            continue;
        run.append({item.skuID, n + 1});
    }
    for (const auto &[skuID, rowNumber] : run) {
        // While an earlier row was being sent, this one may have been deleted, saved or moved to
        // another list, so it is looked up and tested again before its request.
        PurchaseOrderModel *item = m_model.itemOf(skuID);
        if (!item || !item->isDirty || item->status != QLatin1String("BuyNow"))
            continue;
        item->saveUnderWay = true;
        // The values this request carries are recorded in the row, because the user can go on
        // typing in it until the reply comes.
        item->sentBuyingQuantity = item->buyingQuantityInput;
        item->sentSupplierName = item->supplierNameInput;
        const QJsonObject row{{QStringLiteral("supplierID"), item->supplierID},
                              {QStringLiteral("skuID"), item->skuID},
                              {QStringLiteral("medicine_name"), item->medicineNameInput},
                              {QStringLiteral("buyingQuantity"), item->buyingQuantityInput},
                              {QStringLiteral("supplierName"), item->supplierNameInput}};
        co_await m_services.saveRow(row, m_context);
        if (!self)
            co_return;
        // A failed request leaves the row dirty for a later run.
        if (PurchaseOrderModel *after = m_model.itemOf(skuID))
            after->saveUnderWay = false;
    }
    // With the flag down, the dirty check can arm a new run for rows that failed or still carry
    // the dirty mark.
    m_isSaving = false;
    m_model.itemsChanged();
}

// Sends a status the model already shows, so the caller neither waits nor learns the result. An
// empty list, as when no row was ticked, sends nothing.
void PurchaseListController::sendStatus(const QStringList &skuIDs, const QString &status)
{
    if (skuIDs.isEmpty())
        return;
    // The lambda takes all it needs as parameters and captures nothing. Parameters are copied into
    // the coroutine and last as long as it does, whereas captures would be gone with the temporary
    // lambda at its first suspension.
    fireAndForget(
        [](Services services, QStringList ids, QString status, QPointer<QWidget> context) -> QCoro::Task<void> {
            co_await services.updateStatus(ids, status, context);
        }(m_services, skuIDs, status, m_context),
        QStringLiteral("updatePurchaseListStatus"));
}

void PurchaseListController::showBottomMessage(const QString &text)
{
    m_bottomMessage = text;
    // The timer restarts for each message, so a second one shown soon after the first stays for
    // its full time.
    m_messageTimer->start();
    notifyListeners();
}

void PurchaseListController::onBuyLater(int index)
{
    const QList<int> &listed = m_model.purchaseOrderList1();
    if (index < 0 || index >= listed.size())
        return;
    PurchaseOrderModel &item = m_model.itemAt(listed.at(index));
    item.status = QStringLiteral("BuyLater");
    item.isDirty = true;
    // The SKU is copied out so that the reference to the row is not used after itemsChanged.
    const QString skuID = item.skuID;
    m_model.itemsChanged();
    sendStatus({skuID}, QStringLiteral("BuyLater"));
    triggerAutoSaveDebounce();
}

void PurchaseListController::onBuyLaterSelected()
{
    QStringList ids;
    for (int i : m_model.purchaseOrderList1()) {
        PurchaseOrderModel &item = m_model.itemAt(i);
        if (!item.isSelected)
            continue;
        item.status = QStringLiteral("BuyLater");
        item.isDirty = true;
        // The tick goes with the move, so the row does not turn up already selected if it comes
        // back to the purchase list.
        item.isSelected = false;
        ids.append(item.skuID);
    }
    // The change is announced once after the loop, not while the list of positions is still being
    // walked.
    m_model.itemsChanged();
    sendStatus(ids, QStringLiteral("BuyLater"));
    triggerAutoSaveDebounce();
}

void PurchaseListController::deleteRow(int index)
{
    const QList<int> listed = m_model.purchaseOrderList1();
    if (index < 0 || index >= listed.size())
        return;
    // The SKU is read before the removal, because the position may belong to another item
    // afterwards or to none.
    const QString skuID = m_model.allPurchaseItems().at(listed.at(index)).skuID;
    m_model.removeItems({listed.at(index)});
    sendStatus({skuID}, QStringLiteral("Deleted"));
}

void PurchaseListController::parentDeleteFun()
{
    // Positions and SKUs are gathered first and removed in one call; removing row by row would
    // shift the positions still to come.
    QList<int> ticked;
    QStringList ids;
    for (int i : m_model.purchaseOrderList1())
        if (m_model.allPurchaseItems().at(i).isSelected) {
            ticked.append(i);
            ids.append(m_model.allPurchaseItems().at(i).skuID);
        }
    m_model.setSelectAllTicked(false);
    m_model.removeItems(ticked);
    sendStatus(ids, QStringLiteral("Deleted"));
}

void PurchaseListController::moveRow(int index)
{
    const QList<int> &listed = m_model.purchaseOrderList1();
    if (index < 0 || index >= listed.size())
        return;
    PurchaseOrderModel &item = m_model.itemAt(listed.at(index));
    // Purchase orders are grouped by supplier name, so a row without one has no group to go to. It
    // stays where it is, and the message names its number counted from 1.
    if (item.supplierNameInput.isEmpty()) {
        m_services.showMissingSupplier(m_context, index + 1);
        return;
    }
    item.status = QStringLiteral("MovedToPurchaseOrder");
    item.isDirty = true;
    item.isSelected = false;
    item.isReturnHovered = false;
    const QString skuID = item.skuID;
    m_model.setSelectAllTicked(false);
    m_model.itemsChanged();
    sendStatus({skuID}, QStringLiteral("MovedToPurchaseOrder"));
}

void PurchaseListController::moveTickedRows()
{
    // The list is copied because the positions are needed for two passes, first the check and then
    // the move.
    const QList<int> listed = m_model.purchaseOrderList1();
    // Every ticked row is checked first: one without a supplier moves none.
    for (int n = int(listed.size()) - 1; n >= 0; --n) {
        const PurchaseOrderModel &item = m_model.allPurchaseItems().at(listed.at(n));
        if (item.isSelected && item.supplierNameInput.isEmpty()) {
            // The check runs from the bottom up, so the message names the lowest faulty row: if
            // ticked rows 2 and 5 lack a supplier, it names 5.
            m_services.showMissingSupplier(m_context, n + 1);
            return;
        }
    }
    QStringList ids;
    for (int i : listed) {
        PurchaseOrderModel &item = m_model.itemAt(i);
        if (!item.isSelected)
            continue;
        item.status = QStringLiteral("MovedToPurchaseOrder");
        item.isDirty = true;
        item.isSelected = false;
        item.isReturnHovered = false;
        ids.append(item.skuID);
    }
    m_model.setSelectAllTicked(false);
    m_model.itemsChanged();
    sendStatus(ids, QStringLiteral("MovedToPurchaseOrder"));
}

// Here the index counts within buyLaterList, unlike in onBuyLater, where it counts within the
// purchase list.
void PurchaseListController::onBuyNow(int index)
{
    const QList<int> &listed = m_model.buyLaterList();
    if (index < 0 || index >= listed.size())
        return;
    PurchaseOrderModel &item = m_model.itemAt(listed.at(index));
    item.status = QStringLiteral("BuyNow");
    item.isDirty = true;
    const QString skuID = item.skuID;
    m_model.itemsChanged();
    sendStatus({skuID}, QStringLiteral("BuyNow"));
    triggerAutoSaveDebounce();
}

void PurchaseListController::onDeleteBuyLaterItem(int index)
{
    const QList<int> listed = m_model.buyLaterList();
    if (index < 0 || index >= listed.size())
        return;
    const QString skuID = m_model.allPurchaseItems().at(listed.at(index)).skuID;
    m_model.removeItems({listed.at(index)});
    // The row is already gone from the model, so the status request is what tells the server about
    // the deletion.
    sendStatus({skuID}, QStringLiteral("Deleted"));
    triggerAutoSaveDebounce();
}

void PurchaseListController::moveBuyLaterRow(int index)
{
    const QList<int> &listed = m_model.buyLaterList();
    if (index < 0 || index >= listed.size())
        return;
    PurchaseOrderModel &item = m_model.itemAt(listed.at(index));
    item.status = QStringLiteral("MovedToPurchaseOrder");
    item.isDirty = true;
    const QString skuID = item.skuID;
    m_model.itemsChanged();
    sendStatus({skuID}, QStringLiteral("MovedToPurchaseOrder"));
}

// An unknown group gives an empty list, so callers handle it like a group without items: an index
// is out of range and a loop does nothing.
QList<int> PurchaseListController::groupItems(const QString &group) const
{
    for (const auto &entry : m_model.supplierItemMapPurchaseOrder())
        if (entry.first == group)
            return entry.second;
    return {};
}

void PurchaseListController::returnRow(const QString &group, int index)
{
    const QList<int> items = groupItems(group);
    if (index < 0 || index >= items.size())
        return;
    PurchaseOrderModel &item = m_model.itemAt(items.at(index));
    item.status = QStringLiteral("BuyNow");
    item.isDirty = true;
    // Selection and hover marks are reset along with the status, so the row reappears in the
    // purchase list looking like an untouched one.
    item.isSelected = false;
    item.isReturnHovered = false;
    const QString skuID = item.skuID;
    m_model.setSelectAllTicked(false);
    m_model.itemsChanged();
    sendStatus({skuID}, QStringLiteral("BuyNow"));
}

void PurchaseListController::returnGroup(const QString &group)
{
    Logger::writeLog(kTag + QStringLiteral("Supplier name for which we want to list ") + group);
    QStringList ids;
    // groupItems returns a copy, so the loop walks fixed positions while the items' status
    // changes.
    for (int i : groupItems(group)) {
        PurchaseOrderModel &item = m_model.itemAt(i);
        item.status = QStringLiteral("BuyNow");
        item.isDirty = true;
        ids.append(item.skuID);
    }
    m_model.setSelectAllTicked(false);
    m_model.itemsChanged();
    sendStatus(ids, QStringLiteral("BuyNow"));
}

// Builds the draft from one purchase order group. Supplier ID and GST in the head come from the
// first item, which is why createPurchase refuses groups of mixed suppliers before sending. An
// unknown or empty group gives nullopt.
std::optional<PurchaseRequest::OrderedJson> PurchaseListController::draftDocument(const QString &group) const
{
    const QList<int> items = groupItems(group);
    if (items.isEmpty())
        return std::nullopt;
    const PurchaseOrderModel &first = m_model.allPurchaseItems().at(items.first());
    QList<PurchaseRequest::OrderedJson> lines;
    for (int i : items) {
        const PurchaseOrderModel &item = m_model.allPurchaseItems().at(i);
        // An item without an SKU gets no line, so a draft can hold fewer lines than the group has
        // items.
        if (item.skuID.isEmpty())
            continue;
        PurchaseRequest::OrderedJson line;
        line.add(QStringLiteral("skuID"), item.skuID)
            .add(QStringLiteral("medicine_name"), item.medicineNameInput)
            .add(QStringLiteral("product"), item.medicineNameInput)
            .add(QStringLiteral("pack"), item.pack)
            .add(QStringLiteral("hsn"), item.hsn)
            .add(QStringLiteral("gst"), item.gst)
            .add(QStringLiteral("quantity"), item.buyingQuantityInput)
            .add(QStringLiteral("free_quantity"), QStringLiteral("0"));
        // The purchase list does not fill these fields, so their keys are sent with empty text
        // instead of being left out.
        for (const char *key : {"mrp", "ptr", "batch", "expiry_date"})
            line.add(QLatin1String(key), QString());
        line.add(QStringLiteral("disc"), QStringLiteral("0"))
            .add(QStringLiteral("disc2"), QStringLiteral("0"))
            .add(QStringLiteral("packagingType"), QString())
            .add(QStringLiteral("sellLoose"), false);
        for (const char *key : {"margin", "gstAmount", "taxableAmount"})
            line.add(QLatin1String(key), QString());
        lines.append(line);
    }
    PurchaseRequest::OrderedJson draft;
    draft.add(QStringLiteral("supplierID"), first.supplierID)
        .add(QStringLiteral("supplier_name"), group)
        .add(QStringLiteral("GSTIN"), first.supplierGST)
        .add(QStringLiteral("status"), QStringLiteral("active"))
        .add(QStringLiteral("draftID"), QString())
        .add(QStringLiteral("draftType"), QString())
        .add(QStringLiteral("invoiceDate"), QString())
        .add(QStringLiteral("invoiceNo"), QString())
        .add(QStringLiteral("line_items"), lines);
    return draft;
}

// Compares each supplier ID with that of the first item: S1, S1, S2 gives the message, S1, S1
// gives an empty text. For an empty group the loop body does not run, so first() is not called on
// an empty list.
QString PurchaseListController::mixedSupplierMessage(const QString &group) const
{
    const QList<int> items = groupItems(group);
    for (int i : items)
        if (m_model.allPurchaseItems().at(i).supplierID != m_model.allPurchaseItems().at(items.first()).supplierID)
            return QStringLiteral("Items of \"%1\" belong to different suppliers. Return them and choose one supplier first.")
                .arg(group);
    return QString();
}

// Builds the draft, refuses mixed suppliers, sends it, and after a usable reply sets its SKUs to
// "PO" on the server. The group is named by value because the coroutine outlives the call that
// started it.
QCoro::Task<void> PurchaseListController::createPurchase(QString group)
{
    // While a draft of this group is on its way, another press does nothing, so the group is not
    // sent twice; other groups can still be sent.
    if (m_draftsUnderWay.contains(group))
        co_return;
    const std::optional<PurchaseRequest::OrderedJson> draft = draftDocument(group);
    if (!draft)
        co_return;
    // Items of two suppliers never share a draft.
    const QString mixed = mixedSupplierMessage(group);
    if (!mixed.isEmpty()) {
        m_services.warn(m_context, mixed);
        co_return;
    }
    // The SKUs are read from the draft before the wait. The status then goes to the lines that
    // were really sent, even if the group changes in the meantime.
    QStringList skus;
    for (const QJsonValue &line : draft->toObject().value(QLatin1String("line_items")).toArray()) {
        const QString id = NumberText::textOf(line.toObject().value(QLatin1String("skuID")));
        if (!id.isEmpty())
            skus.append(id);
    }
    m_draftsUnderWay.append(group);
    notifyListeners();
    QPointer<PurchaseListController> self(this);
    const Reply reply = co_await m_services.saveDraft(*draft, m_context);
    if (!self)
        co_return;
    // The group is released after a failure too, so the user can try it again.
    m_draftsUnderWay.removeAll(group);
    // A reply that is missing or JSON null counts as a failure: no status is sent and no success
    // message appears.
    if (reply && !reply->isNull() && !reply->isUndefined()) {
        sendStatus(skus, QStringLiteral("PO"));
        m_services.success(m_context, QStringLiteral("Draft added successfully"));
    }
    notifyListeners();
}

QCoro::Task<void> PurchaseListController::exportReport()
{
    QPointer<PurchaseListController> self(this);
    // The two callbacks are handed to the export service, so they hold the weak pointer and do
    // nothing once the controller has gone.
    const auto loading = [self](bool on) {
        if (!self)
            return;
        self->m_model.setPurchaseListLoading(on);
        self->notifyListeners();
    };
    // Named first: g++ 12 destroys a capturing lambda written inside a co_await twice.
    std::function<void()> onStart = [loading] { loading(true); };
    std::function<void()> onEnd = [loading] { loading(false); };
    co_await ReportServices::instance()->excelExport(std::move(onStart), std::move(onEnd), m_context,
                                                     QStringLiteral("purchase_list"));
}
