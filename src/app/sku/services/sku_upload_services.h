#pragma once

#include "sku/models/sku.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The submission of the SKU bulk upload, and the two operations of the data
// migration it needs, which the composition root registers at start (the
// migration lives above the SKU catalogue).
class SkuUploadServices {
public:
    enum class UploadOutcome {
        Accepted, // status 200
        Refused,  // another status: the response policy has shown its message
        Failed,   // the request could not be made or handled (logged)
    };

    // The request body: a JSON array, one object per row in order, every value
    // text: "skuName", "sourcemedicine_name", "company", "product", "variant",
    // "strength", "pack", "salt", "package", "tradeStatus", "hsn", "GST",
    // "skipNewSkuCreation".
    static QByteArray buildUploadBody(const QList<Sku> &rows);
    // POSTs the rows to "uploadOrRequestNewMultipleSku/" with the client's defaults.
    static QCoro::Task<UploadOutcome> uploadOrRequestNewMultipleSku(QPointer<QWidget> context, QList<Sku> rows);

    // Books the migrated inventory: the decoded reply, or nothing on failure.
    using InsertFinalInventory = std::function<QCoro::Task<std::optional<QJsonObject>>(QPointer<QWidget> context)>;
    // Records a migration status of the store.
    using UpdateMigrationStatus = std::function<QCoro::Task<void>(QString status, QPointer<QWidget> context)>;

    static void setInsertFinalInventory(InsertFinalInventory service);
    static InsertFinalInventory insertFinalInventory();
    static void setUpdateMigrationStatus(UpdateMigrationStatus service);
    static UpdateMigrationStatus updateMigrationStatus();

    enum class SubmitResult {
        Uploaded,           // ordinary mode: the rows were accepted
        Refused,            // the rows were not accepted; rows and draft stay
        Failed,             // "Upload failed due to error"; rows and draft stay
        BookingFailed,      // migration: rows accepted, the booking failed; rows and draft stay
        MigrationCompleted, // migration: rows accepted and inventory booked; status "completed" started
    };
    // One press of "Submit". In migration mode, rowsAlreadyAccepted (the last
    // result was BookingFailed) retries the booking alone, sending no rows.
    static QCoro::Task<SubmitResult> submit(QPointer<QWidget> context, QList<Sku> rows, bool isMigration,
                                            bool rowsAlreadyAccepted = false);
};
