#pragma once

#include "core/change_notifier.h"

#include <QPointer>

class SalesModel;

// State of the sales side view (history, alternatives, stock).
class SalesSideViewController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    // Every history view redraws, after the present event: a view redrawn
    // from inside its own click would otherwise be rebuilt under that click.
    static void redrawHistoryViews();
};

// Holds SalesModel::session().salesHistoryLoading up for the life of one history load,
// however it ends, and has the history views redraw at both ends.
class SalesHistoryLoading {
public:
    SalesHistoryLoading();
    ~SalesHistoryLoading();
    SalesHistoryLoading(const SalesHistoryLoading &) = delete;
    SalesHistoryLoading &operator=(const SalesHistoryLoading &) = delete;

private:
    QPointer<SalesModel> m_session;
};
