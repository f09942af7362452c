/*
 * Defines the reports screens' shared state: tab index -1, empty caches.
 */
#include "core/session/app_context.h"

int AppContext::reportsSelectedTabIndex = -1;
QList<QVariantMap> AppContext::reportsDataCache;
QJsonArray AppContext::reportsConfigCache;
