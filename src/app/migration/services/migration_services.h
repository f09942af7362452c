#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <optional>

class QWidget;

// What the data migration offers the screens that finish it.

// Has the server book the migrated inventory of the session's entity
// ("insertMigrationInventory/"): the decoded reply of a 200, else nothing
// (a failure logged).
QCoro::Task<std::optional<QJsonObject>> insertFinalInventoryService(QPointer<QWidget> context);

// Records the store's migration status: "migrationStatus" of its status
// document in the local MongoDB (or the connection alert when there is no
// server), then "updateMigrationStatus/" {"storeID", "status"} either way.
QCoro::Task<void> updateMigrationStatusSqlite(QString status, QPointer<QWidget> context);
