#include "sku/services/sku_upload_services.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
SkuUploadServices::InsertFinalInventory &insertSlot()
{
    static SkuUploadServices::InsertFinalInventory service;
    return service;
}

SkuUploadServices::UpdateMigrationStatus &statusSlot()
{
    static SkuUploadServices::UpdateMigrationStatus service;
    return service;
}
} // namespace

QByteArray SkuUploadServices::buildUploadBody(const QList<Sku> &rows)
{
    Q_UNUSED(rows);
    return QByteArrayLiteral("[]");
}

QCoro::Task<SkuUploadServices::UploadOutcome> SkuUploadServices::uploadOrRequestNewMultipleSku(QPointer<QWidget> context,
                                                                                                QList<Sku> rows)
{
    Q_UNUSED(context);
    Q_UNUSED(rows);
    co_return UploadOutcome::Failed;
}

void SkuUploadServices::setInsertFinalInventory(InsertFinalInventory service)
{
    insertSlot() = std::move(service);
}

SkuUploadServices::InsertFinalInventory SkuUploadServices::insertFinalInventory()
{
    return insertSlot();
}

void SkuUploadServices::setUpdateMigrationStatus(UpdateMigrationStatus service)
{
    statusSlot() = std::move(service);
}

SkuUploadServices::UpdateMigrationStatus SkuUploadServices::updateMigrationStatus()
{
    return statusSlot();
}

QCoro::Task<SkuUploadServices::SubmitResult> SkuUploadServices::submit(QPointer<QWidget> context, QList<Sku> rows,
                                                                       bool isMigration, bool rowsAlreadyAccepted)
{
    Q_UNUSED(context);
    Q_UNUSED(rows);
    Q_UNUSED(isMigration);
    Q_UNUSED(rowsAlreadyAccepted);
    co_return SubmitResult::Failed;
}
