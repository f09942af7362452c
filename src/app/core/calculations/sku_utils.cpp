/*
 * Hands the reading of pack texts on to PackSize::count unchanged.
 */
#include "core/calculations/sku_utils.h"

#include "core/calculations/pack_size.h"

qint64 SKUUtils::packInt(const QString &pack)
{
    return PackSize::count(pack);
}
