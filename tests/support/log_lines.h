#pragma once

#include "core/logging/logger.h"

// True when a line waiting in the log buffer contains the text.
inline bool logContains(const QString &needle)
{
    for (const QString &line : Logger::bufferedLines())
        if (line.contains(needle))
            return true;
    return false;
}
