#pragma once

#include "core/change_notifier.h"

#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <optional>

// What the notification poll found for the signed-in session: the counts of
// the online orders, the newest order already announced and the purchase
// drafts waiting for review. An object of the root state table, made anew at
// each sign-in, sign-out and store switch, so the bell never shows what was
// found for another user or store. The top bar controller writes it; the bars
// and the notifications dialog read it.
class TopBarNotifications : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
    // The session's object in the root state table.
    static TopBarNotifications &session();
    // The same, to hold across a wait: a reply that comes after its session
    // ended finds it gone and is dropped.
    static QPointer<TopBarNotifications> current();

    qint64 deliveryInCount = 0;
    qint64 deliveryByCount = 0;
    std::optional<QString> lastOnlineOrderID;
    // "purchase_drafts" of the last reply; each holds at least "draftID" and "invoiceNo".
    QJsonArray purchaseDrafts;
    // The session has asked the server at least once.
    bool asked = false;
};
