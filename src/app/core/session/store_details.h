#pragma once

#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

// Bill terms and the role control map of the signed-in store.
struct StoreDetails {
    static QStringList termsAndCondtion;
    static QMap<QString, QJsonValue> uiComponentRoleControl;

    // Phone and e-mail joined by " | ", either alone, or empty.
    static QString getStoreContact();
};
