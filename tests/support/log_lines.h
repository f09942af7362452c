#pragma once

#include "core/logging/logger.h"

// The number of lines waiting in the log buffer that contain the text.
inline int logCount(const QString &needle)
{
    int n = 0;
    for (const QString &line : Logger::bufferedLines())
        n += line.contains(needle) ? 1 : 0;
    return n;
}

// True when a line waiting in the log buffer contains the text.
inline bool logContains(const QString &needle)
{
    return logCount(needle) > 0;
}
