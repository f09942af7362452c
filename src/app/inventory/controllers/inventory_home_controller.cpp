/*
 * Loads the inventory home's figures with four concurrent requests and builds the card entries
 * from the replies. getData numbers the load and starts the coroutines; each awaits its reply, has
 * the batch records parsed on a worker and stores the result back in the model. The load number is
 * compared after every await, so a coroutine of an older load stops without touching the model.
 * Each request that runs to its end reports to onServiceComplete, and the last one publishes the
 * entries and emits loadFinished.
 */
#include "inventory/controllers/inventory_home_controller.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "inventory/home/models/release_off_thread.h"
#include "inventory/services/inventory_services.h"

#include <QCoroFuture>
#include <QFuture>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <stdexcept>
#include <utility>

using namespace InventoryHome;

namespace {

// What differs between the three value requests, so that getValue can serve them all: the reply's
// key, the log prefix, the card slot and the service call.
struct ValueStep {
    QLatin1String valueKey;
    QLatin1String errorPrefix;
    HomeSlot slot;
    QCoro::Task<QJsonObject> (*fetch)(QWidget *, InventoryServices::Timeout);
};

// The numbers are those of InventoryHomeController::Step cast to int (Total 0, Expired 1,
// SlowMoving 2), so the two must keep the same order. Any other number falls to the slow moving
// step.
ValueStep valueStep(int step)
{
    switch (step) {
    case 0:
        return {QLatin1String("inventory_value"), QLatin1String("Error fetching total inventory: "), HomeSlot::Current,
                &InventoryServices::getTotalInventory};
    case 1:
        return {QLatin1String("expired_inventory_value"), QLatin1String("Error fetching expired inventory details: "),
                HomeSlot::Expired, &InventoryServices::getExpiredInventoryDetails};
    default:
        return {QLatin1String("slow_moving_inventory_value"),
                QLatin1String("Error fetching slow moving inventory details: "), HomeSlot::SlowMoving,
                &InventoryServices::getSlowMovingInventoryDetails};
    }
}

// A card's summary and its entry, built on a worker: the rows of every batch.
struct CardParse {
    InventoryItem summary;
    InventoryExpiry entry;
    // Empty on success. A failure travels back from the worker as text, so it must be looked at
    // before the summary and entry are used.
    QString error;
};

CardParse parseCard(const QString &month, const QString &value, const QJsonArray &details)
{
    CardParse out;
    try {
        out.summary = cardSummary(month, value, details);
        out.entry = InventoryExpiry::fromSummary(out.summary);
    } catch (const std::exception &error) {
        out.error = QString::fromUtf8(error.what());
    }
    return out;
}

// The strip's months (the third month of the reply left out) and the current month's card,
// built on a worker. The months read before a failure are kept.
struct MonthParse {
    QList<InventoryExpiry> months;
    std::optional<InventoryItem> currentSummary;
    std::optional<InventoryExpiry> currentEntry;
    double currentValue = 0;
    QString error;
};

MonthParse parseMonths(QList<InventoryItem> summaries)
{
    MonthParse out;
    try {
        // Guards the removal below. With the second size check, a reply needs at least six months
        // for the current month's card; one of three to five still yields strip months along with
        // an error.
        if (summaries.size() < 3)
            throw std::runtime_error("the reply holds " + std::to_string(summaries.size()) + " months, not nine");
        summaries.removeAt(2);
        for (const InventoryItem &summary : std::as_const(summaries))
            out.months.append(InventoryExpiry::fromSummary(summary));
        if (summaries.size() < 5)
            throw std::runtime_error("the reply has no current month");
        // The position counts after the removal: index 4 here was index 5 in the reply. out.months
        // was filled from the same shortened list, so its index 4 is the same month.
        const InventoryItem &month = summaries.at(4);
        // A total that cannot be read as a number becomes 0 and does not fail the load.
        out.currentValue = NumberText::toDouble(month.totalValue).value_or(0);
        out.currentSummary = cardSummary(QStringLiteral("Current Month"), NumberText::textOf(out.currentValue),
                                         month.inventoryDetails);
        // Filled by hand because InventoryExpiry::fromSummary would read the month's batch records
        // a second time. The SKU count is the "0" that cardSummary sets.
        InventoryExpiry entry;
        entry.month = out.currentSummary->month;
        entry.totalValue = out.currentSummary->totalValue;
        entry.totalSkus = out.currentSummary->totalQuantity;
        entry.inventoryList = out.months.at(4).inventoryList; // the same batches, already read
        out.currentEntry = std::move(entry);
    } catch (const std::exception &error) {
        out.error = QString::fromUtf8(error.what());
    }
    return out;
}

} // namespace

InventoryHomeController::InventoryHomeController(QObject *parent) : ChangeNotifier(parent) {}

InventoryHomeController::~InventoryHomeController() = default;

void InventoryHomeController::getData(QWidget *context)
{
    // Coroutines still waiting from an earlier load hold a smaller number and fail current() from
    // here on.
    ++m_load;
    // The last load's rows go on a worker; the model starts clear.
    releaseOffThread(std::make_pair(std::exchange(inventoryHomeModel, InventoryHomeModel()), std::exchange(m_entries, {})));
    inventoryHomeModel.clear();
    notifyListeners();
    const QPointer<QWidget> screen(context);
    // A QCoro task runs at once up to its first suspension, so with a live screen each call has
    // raised pendingRequests before getData returns. With a null context the four return straight
    // away, and loadFinished is not emitted for this load.
    fireAndForget(getInventoryByExpiry(m_load, screen), QStringLiteral("the inventory by expiry"));
    fireAndForget(getValue(m_load, screen, Step::Total), QStringLiteral("the total inventory"));
    fireAndForget(getValue(m_load, screen, Step::Expired), QStringLiteral("the expired inventory"));
    fireAndForget(getValue(m_load, screen, Step::SlowMoving), QStringLiteral("the slow moving inventory"));
}

QCoro::Task<void> InventoryHomeController::getValue(quint64 load, QPointer<QWidget> context, Step which)
{
    if (!context)
        co_return;
    const ValueStep step = valueStep(int(which));
    ++inventoryHomeModel.pendingRequests;
    const QPointer<InventoryHomeController> self(this);
    const QJsonObject reply = co_await step.fetch(context.data(), requestTimeout);
    // The order matters: current() reads a member, so the controller must be known to be alive
    // first. An outdated load leaves pendingRequests alone, since that counter now belongs to the
    // newer load.
    if (!self || !current(load))
        co_return;
    try {
        // When the screen has gone during the wait the reply is dropped, but the request still
        // counts as finished below.
        if (context) {
            const QJsonValue value = reply.value(step.valueKey);
            // A number sent as text is refused as well, which leaves the total at 0.
            if (!value.isDouble())
                throw std::runtime_error(reply.isEmpty() ? "no reply" : "no value in the reply");
            const double amount = value.toDouble();
            switch (which) {
            case Step::Total:
                inventoryHomeModel.totalInventoryValue = amount;
                break;
            case Step::Expired:
                inventoryHomeModel.expiredInventoryValue = amount;
                break;
            case Step::SlowMoving:
                inventoryHomeModel.slowMovingInventoryValue = amount;
                break;
            }
            // The amount is already stored at this point, so a bad list costs the card its entry
            // but not its total.
            const QJsonValue details = reply.value(QLatin1String("inventory_details"));
            if (!details.isArray())
                throw std::runtime_error("\"inventory_details\" is not a list");
            // The card's month becomes "all" and its own value "0"; the real amount is kept in the
            // model's field set above.
            QFuture<CardParse> future = QtConcurrent::run(parseCard, QStringLiteral("all"), QStringLiteral("0"),
                                                          details.toArray());
            CardParse parsed = co_await future;
            if (!self || !current(load))
                co_return;
            if (!parsed.error.isEmpty())
                throw std::runtime_error(parsed.error.toStdString());
            if (context) {
                inventoryHomeModel.summaryItems[size_t(step.slot)] = std::move(parsed.summary);
                m_entries[size_t(step.slot)] = std::move(parsed.entry);
            }
        }
    } catch (const std::exception &error) {
        Logger::writeLog(step.errorPrefix + QString::fromUtf8(error.what()));
    }
    // Reached after a logged failure too. Without the call to onServiceComplete the counter would
    // never come down to 0 and the load would stay unfinished.
    notifyListeners();
    onServiceComplete(load);
}

QCoro::Task<void> InventoryHomeController::getInventoryByExpiry(quint64 load, QPointer<QWidget> context)
{
    if (!context)
        co_return;
    ++inventoryHomeModel.pendingRequests;
    const QPointer<InventoryHomeController> self(this);
    QList<InventoryItem> summaries = co_await InventoryServices::getInventoryByExpiry(context.data(), requestTimeout);
    if (!self || !current(load))
        co_return;
    try {
        if (context) {
            QFuture<MonthParse> future = QtConcurrent::run(parseMonths, std::move(summaries));
            MonthParse parsed = co_await future;
            if (!self || !current(load))
                co_return;
            if (context) {
                inventoryHomeModel.inventoryExpiryList.append(std::move(parsed.months));
                notifyListeners();
                if (parsed.currentEntry) {
                    inventoryHomeModel.expiringThisMonthValue = parsed.currentValue;
                    inventoryHomeModel.summaryItems[size_t(HomeSlot::CurrentMonth)] = std::move(parsed.currentSummary);
                    m_entries[size_t(HomeSlot::CurrentMonth)] = std::move(parsed.currentEntry);
                }
            }
            // Thrown after the months have been stored, so the ones read before the failure stay
            // on the strip and the error is just logged.
            if (!parsed.error.isEmpty())
                throw std::runtime_error(parsed.error.toStdString());
        }
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error fetching inventory by expiry: ") + QString::fromUtf8(error.what()));
    }
    notifyListeners();
    onServiceComplete(load);
}

void InventoryHomeController::onServiceComplete(quint64 load)
{
    if (!current(load))
        return;
    // With four requests running the count goes 3, 2, 1, 0, and the entries are published by
    // whichever request ends last.
    if (--inventoryHomeModel.pendingRequests > 0)
        return;
    inventoryHomeModel.pendingRequests = 0;
    // A slot whose request failed gets an empty entry instead of being skipped. That keeps a
    // position in inventoryData equal to the HomeSlot number.
    for (const auto &entry : m_entries)
        inventoryHomeModel.inventoryData.append(entry.value_or(InventoryExpiry()));
    notifyListeners();
    Q_EMIT loadFinished(load);
}
