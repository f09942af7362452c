/*
 * Sends the rows of a bulk upload to the server and, in migration mode, goes on to book the
 * inventory. submit drives the sequence: the upload, the booking, then the status update, which is
 * started but not awaited. The last two are functions held in process-wide slots that have to be
 * filled before a migration is submitted; an empty booking slot ends in BookingFailed. Outcomes
 * are reported as enum values, and standard exceptions from the request and the booking are caught
 * and logged here.
 */
#include "sku/services/sku_upload_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/http_response.h"
#include "core/utils/fire_and_forget.h"

#include <QLoggingCategory>
#include <QWidget>
#include <exception>

Q_LOGGING_CATEGORY(lcSkuUpload, "brivana.sku.upload")

namespace {
// A function-local static is built on first use, so a function can be registered at any point of
// start-up. Setter and getter share this one object, which is empty until set.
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

// A JSON string literal of the text, UTF-8.
void appendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    // Going byte by byte works for UTF-8: the bytes of a multi-byte character are 0x80 or above,
    // so they match no case and are copied unchanged.
    for (const char c : utf8) {
        // char may be signed; without the cast such a byte would be negative and be taken for a
        // control character below.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// The key is written without escaping, so it has to be a plain literal. The opening member needs
// first, or the object would begin with a comma.
void appendMember(QByteArray &out, const char *key, const QString &value, bool first = false)
{
    if (!first)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
    appendJsonString(out, value);
}
} // namespace

QByteArray SkuUploadServices::buildUploadBody(const QList<Sku> &rows)
{
    QByteArray out;
    // An estimate to save regrowth, not a limit: three rows reserve 962 bytes, and longer ones
    // still fit.
    out.reserve(rows.size() * 320 + 2);
    out += '[';
    bool firstRow = true;
    for (const Sku &sku : rows) {
        if (!firstRow)
            out += ',';
        firstRow = false;
        out += '{';
        appendMember(out, "skuName", sku.skuNameText(), true);
        appendMember(out, "sourcemedicine_name", sku.sourceMedicineName());
        appendMember(out, "company", sku.value(Sku::Field::company));
        appendMember(out, "product", sku.value(Sku::Field::product));
        appendMember(out, "variant", sku.value(Sku::Field::variant));
        appendMember(out, "strength", sku.value(Sku::Field::strength));
        appendMember(out, "pack", sku.value(Sku::Field::pack));
        appendMember(out, "salt", sku.value(Sku::Field::salt));
        appendMember(out, "package", sku.value(Sku::Field::package));
        appendMember(out, "tradeStatus", sku.value(Sku::Field::tradeStatus));
        appendMember(out, "hsn", sku.value(Sku::Field::hsn));
        appendMember(out, "GST", sku.value(Sku::Field::GST));
        appendMember(out, "skipNewSkuCreation", sku.skipNewSkuCreation());
        out += '}';
    }
    out += ']';
    return out;
}

QCoro::Task<SkuUploadServices::UploadOutcome> SkuUploadServices::uploadOrRequestNewMultipleSku(QPointer<QWidget> context,
                                                                                                QList<Sku> rows)
{
    try {
        Logger::writeLog(QStringLiteral("The url is ") + ApiConstants::URL());
        const QByteArray body = buildUploadBody(rows);
        qCDebug(lcSkuUpload) << "The skuDetails is" << rows.size() << "rows," << body.size() << "bytes";
        // The rows are in the body by now; dropping them frees their memory while the request
        // runs.
        rows.clear();
        Logger::writeLog(QStringLiteral("uploading sku into db"));
        const HttpResponse response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("uploadOrRequestNewMultipleSku/"),
            RequestBody(QString::fromUtf8(body)), context.data());
        Logger::writeLog(QStringLiteral("jsonResponse : ") + response.bodyText());
        co_return response.statusCode == 200 ? UploadOutcome::Accepted : UploadOutcome::Refused;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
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

// Ordinary mode uploads on each call and ignores rowsAlreadyAccepted. In migration mode the flag
// jumps straight to the booking, so accepted rows are not sent twice.
QCoro::Task<SkuUploadServices::SubmitResult> SkuUploadServices::submit(QPointer<QWidget> context, QList<Sku> rows,
                                                                       bool isMigration, bool rowsAlreadyAccepted)
{
    if (!isMigration || !rowsAlreadyAccepted) {
        const UploadOutcome outcome = co_await uploadOrRequestNewMultipleSku(context, std::move(rows));
        if (outcome == UploadOutcome::Refused)
            co_return SubmitResult::Refused;
        if (outcome == UploadOutcome::Failed)
            co_return SubmitResult::Failed;
        if (!isMigration)
            co_return SubmitResult::Uploaded;
    }
    // The rows are in; what is left is the booking, which a later press may retry alone.
    const InsertFinalInventory book = insertFinalInventory();
    // book is a copy in this coroutine's frame, so it lives until the booking ends even if another
    // function is registered meanwhile.
    if (!book) {
        Logger::writeLog(QStringLiteral("Error: no inventory booking is registered"));
        co_return SubmitResult::BookingFailed;
    }
    std::optional<QJsonObject> booked;
    try {
        booked = co_await book(context);
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
    // An exception and an empty optional both end here; an empty JSON object still counts as
    // booked.
    if (!booked)
        co_return SubmitResult::BookingFailed;
    // The inventory is booked by now, so the result stays MigrationCompleted whether or not an
    // update is registered.
    if (const UpdateMigrationStatus status = updateMigrationStatus())
        fireAndForget(status(QStringLiteral("completed"), context), QStringLiteral("updateMigrationStatusSqlite"));
    else
        Logger::writeLog(QStringLiteral("Error: no migration status update is registered"));
    co_return SubmitResult::MigrationCompleted;
}
