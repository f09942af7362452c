#pragma once

#include <QMap>
#include <QString>

using HeaderMap = QMap<QString, QString>;

// Base addresses of the REST service and the shared request header maps.
class ApiConstants {
public:
    // Base address of the REST service; BRIVANA_BASE_URL overrides the build default.
    static QString onlineURL();
    // Base address every service function uses; starts as onlineURL().
    static QString URL();
    // Points both at another service (tests, a store's own server). A missing "/" is added.
    static void setBaseUrl(const QString &url);
    // Points URL() alone at another service (a store's own server), until
    // the next setBaseUrl; the empty text makes it follow onlineURL() again.
    static void setLocalUrl(const QString &url);

    // The application-wide header map, changed in place by sign-in and logout.
    static HeaderMap &prodDBHeaders();
    static const HeaderMap &auxHeaders(); // {"test": "aux"}
    static HeaderMap auxHeaderCopy();     // prodDBHeaders plus "test": "aux" when absent
    static void resetHeadersForTesting();

    static QString applicationName(); // "BRIVANA_WEB_APP:17.5.0"
};
