#pragma once

#include <QString>

// The start-up sequence's error line, also on the console.
namespace log_utils {
void logError(const QString &error, const QString &step);
}
