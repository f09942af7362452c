#include "migration/services/migration_services.h"

QCoro::Task<std::optional<QJsonObject>> insertFinalInventoryService(QPointer<QWidget> context)
{
    Q_UNUSED(context);
    co_return std::nullopt;
}

QCoro::Task<void> updateMigrationStatusSqlite(QString status, QPointer<QWidget> context)
{
    Q_UNUSED(status);
    Q_UNUSED(context);
    co_return;
}
