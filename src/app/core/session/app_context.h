#pragma once

#include <QJsonArray>
#include <QList>
#include <QVariantMap>

// Small application-wide state of the reports screens.
struct AppContext {
    static int reportsSelectedTabIndex;
    static QList<QVariantMap> reportsDataCache;
    static QJsonArray reportsConfigCache;
};
