#include "core/utils/fire_and_forget.h"

#include "core/logging/logger.h"

#include <exception>

namespace {
QCoro::Task<void> guarded(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in ") + what + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    } catch (...) {
        Logger::writeLog(QStringLiteral("Error in ") + what + QStringLiteral(": unknown error"));
    }
}
} // namespace

void fireAndForget(QCoro::Task<void> task, const QString &what)
{
    // The returned task is discarded on purpose: it keeps running on its own.
    [[maybe_unused]] auto running = guarded(std::move(task), what);
}
