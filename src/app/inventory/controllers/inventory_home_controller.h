#pragma once

#include "core/change_notifier.h"
#include "inventory/home/models/inventory_home_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <array>
#include <chrono>
#include <optional>

// State of the inventory home screen: loads its four summaries in parallel and turns
// them into card entries. Lives for the whole run; the home asks it to load.
class InventoryHomeController : public ChangeNotifier {
    Q_OBJECT
public:
    explicit InventoryHomeController(QObject *parent = nullptr);
    ~InventoryHomeController() override;

    InventoryHome::InventoryHomeModel inventoryHomeModel;

    // Each of the four reads gives up after this long.
    std::chrono::milliseconds requestTimeout{60000};

    // Clears the model and starts a load; returns once its four requests are started.
    // A load started before it can no longer change the model.
    void getData(QWidget *context);

    // The number of the newest load; 0 before the first.
    quint64 currentLoad() const { return m_load; }
    // Whether the newest load still has requests running.
    bool isLoading() const { return inventoryHomeModel.pendingRequests > 0; }

Q_SIGNALS:
    // All requests of the load have finished and the card entries are built.
    void loadFinished(quint64 load);

private:
    enum class Step { Total, Expired, SlowMoving };
    QCoro::Task<void> getValue(quint64 load, QPointer<QWidget> context, Step step);
    QCoro::Task<void> getInventoryByExpiry(quint64 load, QPointer<QWidget> context);
    bool current(quint64 load) const { return load == m_load; }
    void onServiceComplete(quint64 load);

    quint64 m_load = 0;
    // The card entries of the slots, built with their summaries off the UI thread.
    std::array<std::optional<InventoryHome::InventoryExpiry>, InventoryHome::kHomeSlotCount> m_entries;
};
