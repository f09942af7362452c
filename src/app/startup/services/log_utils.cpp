/*
 * Writes one tagged line for a failed start-up step, naming step and error.
 */
#include "startup/services/log_utils.h"

#include "core/logging/logger.h"

void log_utils::logError(const QString &error, const QString &step)
{
    Logger::writeLog(QStringLiteral("STARTUP    | ") + QStringLiteral(" Error in ") + step + QStringLiteral(": ") + error,
                     true);
}
