#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QPointer>
#include <array>
#include <optional>

class QWidget;

// State of the purchase home screen: loads its cards into the session's PurchaseViewModel.
// Made once in the shared state list; the rows stay in the view model between visits.
class PurchaseHomeController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    enum class Card { PurchaseList, RecentPurchases, TopSuppliers, Outstanding };

    // Starts the card loads side by side and returns at once: the purchase list only while
    // none is loaded, the outstanding suppliers only for a role with
    // "outstanding_supplier_view". A reply that comes after the context is gone is dropped.
    void onInit(QWidget *context);

    // Whether the card's latest load got no usable answer (service down, or a reply that
    // was not JSON or not a list); cleared when its next load starts.
    bool loadFailed(Card card) const { return m_failed[std::size_t(card)]; }

private:
    QCoro::Task<void> getPurchaseList(QPointer<QWidget> context);
    QCoro::Task<void> getOutstandingSupplierList(QPointer<QWidget> context);
    QCoro::Task<void> getRecentPurchaseList(QPointer<QWidget> context);
    QCoro::Task<void> getTopSuppliers(QPointer<QWidget> context);
    void setFailed(Card card, bool failed) { m_failed[std::size_t(card)] = failed; }

    std::array<bool, 4> m_failed{};
};
