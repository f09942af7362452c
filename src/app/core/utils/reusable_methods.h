#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QWidget>

// Shared helpers that every feature uses (the parse helpers live in value_parsing.h).
class ReusableMethods {
public:
    // Replaces the signed-in user's store list by the stores of the session's
    // entity among the given {"entityID", "storeID"} links.
    static QCoro::Task<void> getAllStoresWithSameEntity(QJsonArray storeList, QWidget *context);
};
