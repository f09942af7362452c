/*
 * Loads the cards of the purchase home screen from the purchase services. onInit starts one
 * coroutine per card, and each of them clears its failure flag, waits for its reply, stores usable
 * data in the session's PurchaseViewModel and then notifies. The coroutines do not depend on each
 * other's order, since each writes its own flag and its own part of the model. After a wait, both
 * the controller and the screen must still exist before anything is written.
 */
#include "purchase/controllers/purchase_home_controller.h"

#include "core/logging/logger.h"
#include "core/session/session_providers.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/json_values.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/services/purchase_services.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

namespace {

// The rows of a list reply; nothing for a reply that is not a list. Entries that are not
// maps cannot fill a row and are left out.
std::optional<QList<QJsonObject>> rowsOf(const std::optional<QJsonValue> &reply, const QString &what)
{
    // An empty list is a valid answer and gives zero rows; only a missing or non-list reply gives
    // nullopt, which callers turn into a failed card.
    if (!reply || !reply->isArray()) {
        Logger::writeLog(QStringLiteral("PURCHASE   | ") + what + QStringLiteral(": no list in the reply"));
        return std::nullopt;
    }
    QList<QJsonObject> rows;
    for (const QJsonValue &entry : reply->toArray())
        if (entry.isObject())
            rows.append(entry.toObject());
    return rows;
}

} // namespace

void PurchaseHomeController::onInit(QWidget *context)
{
    // The tasks outlive this call, so they get a guarded pointer that turns null when the screen
    // is destroyed.
    const QPointer<QWidget> screen(context);
    // Emptiness stands for "not loaded", so a list without rows is asked for again at the next
    // visit.
    if (PurchaseViewModel::session().purchaseListData().isEmpty())
        fireAndForget(getPurchaseList(screen), QStringLiteral("the purchase list"));
    if (UIComponentEntitlementController::getUIControlForRole(QStringLiteral("outstanding_supplier_view")))
        fireAndForget(getOutstandingSupplierList(screen), QStringLiteral("the outstanding suppliers"));
    fireAndForget(getRecentPurchaseList(screen), QStringLiteral("the recent purchases"));
    fireAndForget(getTopSuppliers(screen), QStringLiteral("the top suppliers"));
}

QCoro::Task<void> PurchaseHomeController::getPurchaseList(QPointer<QWidget> context)
{
    if (!context)
        co_return;
    const QPointer<PurchaseHomeController> self(this);
    // setFailed does not notify by itself; listeners learn of the cleared flag with the next
    // notifyListeners.
    setFailed(Card::PurchaseList, false);
    const std::optional<QJsonValue> reply = co_await getPurchaseListService(context);
    // The reply is dropped before the model is touched if either side went away during the wait.
    if (!self || !context)
        co_return;
    PurchaseViewModel &model = PurchaseViewModel::session();
    // Unlike the other cards, this reply has to be a map, so it is handed over whole and rowsOf is
    // not used.
    if (reply && reply->isObject()) {
        model.takePurchaseListReply(reply->toObject());
    } else {
        Logger::writeLog(QStringLiteral("PURCHASE   | the purchase list: no map in the reply"));
        setFailed(Card::PurchaseList, true);
    }
    // Runs after success and failure alike, so a failed load does not leave the card loading.
    model.setPurchaseListLoading(false);
    notifyListeners();
}

QCoro::Task<void> PurchaseHomeController::getOutstandingSupplierList(QPointer<QWidget> context)
{
    if (!context)
        co_return;
    const QPointer<PurchaseHomeController> self(this);
    setFailed(Card::Outstanding, false);
    // Set and announced before the wait, so that listeners can show the loading state while the
    // request runs.
    PurchaseViewModel::session().setOutstandingListLoading(true);
    notifyListeners();
    const std::optional<QJsonValue> reply = co_await getOutstandingSupplierListService(context);
    if (!self || !context)
        co_return;
    PurchaseViewModel &model = PurchaseViewModel::session();
    if (std::optional<QList<QJsonObject>> rows = rowsOf(reply, QStringLiteral("the outstanding suppliers")))
        model.setTopOutStandingList(std::move(*rows));
    else
        setFailed(Card::Outstanding, true);
    model.setOutstandingListLoading(false);
    notifyListeners();
}

QCoro::Task<void> PurchaseHomeController::getRecentPurchaseList(QPointer<QWidget> context)
{
    if (!context)
        co_return;
    const QPointer<PurchaseHomeController> self(this);
    setFailed(Card::RecentPurchases, false);
    const std::optional<QJsonValue> reply = co_await getRecentPurchaseListService(context);
    if (!self || !context)
        co_return;
    // On failure the model is not written, so rows from an earlier visit remain beside the failure
    // flag.
    if (std::optional<QList<QJsonObject>> rows = rowsOf(reply, QStringLiteral("the recent purchases")))
        PurchaseViewModel::session().setRecentPurchaseListData(std::move(*rows));
    else
        setFailed(Card::RecentPurchases, true);
    notifyListeners();
}

QCoro::Task<void> PurchaseHomeController::getTopSuppliers(QPointer<QWidget> context)
{
    if (!context)
        co_return;
    const QPointer<PurchaseHomeController> self(this);
    setFailed(Card::TopSuppliers, false);
    const std::optional<QJsonValue> reply = co_await getTopSuppliersService(context);
    if (!self || !context)
        co_return;
    if (std::optional<QList<QJsonObject>> rows = rowsOf(reply, QStringLiteral("the top suppliers")))
        PurchaseViewModel::session().setTopSuppliersListData(std::move(*rows));
    else
        setFailed(Card::TopSuppliers, true);
    // One notification covers both outcomes, sent once the rows or the flag are in place.
    notifyListeners();
}
