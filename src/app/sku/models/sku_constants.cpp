/*
 * Keeps the fixed trade status and GST choices, each list built on first use; setData of the
 * upload grid refuses other non-empty texts in those columns.
 */
#include "sku/models/sku_constants.h"

namespace SkuConstants {
const QStringList &tradeList()
{
    static const QStringList list{QStringLiteral("Active"), QStringLiteral("On hold"), QStringLiteral("Banned")};
    return list;
}

const QStringList &gstList()
{
    static const QStringList list{QStringLiteral("Nil"), QStringLiteral("0%"),  QStringLiteral("5%"),
                                  QStringLiteral("12%"), QStringLiteral("18%"), QStringLiteral("28%")};
    return list;
}
} // namespace SkuConstants
