#pragma once

#include <QString>

// Stored-bill ID prefixes of the auxiliary bills.
class SalesUtils {
public:
    // An auxiliary sale invoice ID: begins "BRIA" (case-sensitive).
    static bool isSalesOrderAux(const QString &id) { return id.startsWith(QLatin1String("BRIA")); }
    // An auxiliary return ID: begins "RETA" (case-sensitive).
    static bool isReturnOrderAux(const QString &id) { return id.startsWith(QLatin1String("RETA")); }
};
