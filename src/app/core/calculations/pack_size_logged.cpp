// The members of PackSize that write their fallback to the application log;
// the rest of the rule (pack_size.cpp) is shared with the stand-in backend,
// which has no application log.
#include "core/calculations/pack_size.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"

double PackSize::value(const QString &pack)
{
    const PackSize::Reading size = reading(pack);
    if (!size.fallbackLog.isEmpty())
        Logger::writeLog(size.fallbackLog);
    return size.value;
}

qint64 PackSize::intValue(const QString &pack)
{
    // A readable pack value is finite and positive; only an absurdly large
    // one lies beyond a whole number.
    return NumberText::nearestWhole(value(pack)).value_or(1);
}
