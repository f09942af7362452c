#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>
#include <QJsonArray>

class QWidget;

// State of the stock transfer screen.
class TransferInventoryProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    // The stores of the signed-in entity that stock can be transferred to, and the ones
    // the screen's filter shows.
    QJsonArray stores;
    QJsonArray filteredStores;

    // Asks for the transferable stores; a record holding a "stores" list replaces both
    // lists and notifies; on any failure the lists stay as they were.
    QCoro::Task<void> fetchStores(QWidget *context);
};
