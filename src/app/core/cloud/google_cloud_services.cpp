/*
 * Fetches and stores documents in cloud buckets through the REST service, with one GET for
 * reading, one form POST for pictures and one multipart POST for files on disk. Each call builds
 * its address from ApiConstants::URL(), awaits the reply and decodes the body as JSON. The two
 * picture calls catch standard exceptions, log them and hand back an empty result, while the PDF
 * upload lets them reach the awaiting caller. Bucket names come from a fixed table whose column
 * depends on the environment header. Nothing is remembered between calls.
 */
#include "core/cloud/google_cloud_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/json_body.h"
#include "core/network/multipart_request.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrlQuery>
#include <stdexcept>

namespace {

// One document kind with its bucket in production and its bucket in every other environment. The
// pointers refer to string literals, so a row owns nothing.
struct Bucket {
    const char *kind;
    const char *prod;
    const char *other;
};

// The first column is the lookup key, matched with case. Where both bucket columns are equal, as
// for "SKU Image", production and the other environments share the storage.
const Bucket kBuckets[] = {
    {"Manual Prescription", "manual_order_prescriptions_prod", "manual_order_prescriptions_nov23"},
    {"Only Prescription", "prescription_order_data_prod", "prescription_order_data"},
    {"Error Logs", "halvestra_user_error_logs", "halvestra_user_error_logs"},
    {"SKU Image", "product_sku_images", "product_sku_images"},
    {"userProfile", "brivana_user_profile_prod", "brivana_user_profile"},
};

// QUrlQuery alone leaves "+" and ready-made "%xx" as they are; encoding first
// makes every value reach the service exactly as given.
void addEncoded(QUrlQuery &query, const QString &key, const QString &value)
{
    // Encoding here turns "a+b" into "a%2Bb" and a typed "%41" into "%2541", so the receiver
    // decodes back to the typed text.
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

} // namespace

bool GoogleCloudServices::isProd()
{
    return ApiConstants::prodDBHeaders().value(QStringLiteral("environment")) == QLatin1String("prod");
}

QString GoogleCloudServices::getBucketName(const QString &kind)
{
    // The environment is asked only once a row matches; an unknown kind falls through to the null
    // string below.
    for (const Bucket &bucket : kBuckets)
        if (kind == QLatin1String(bucket.kind))
            return QString::fromLatin1(isProd() ? bucket.prod : bucket.other);
    return {};
}

QUrl GoogleCloudServices::fetchResourceUrl(const QString &orderID, const QString &bucket, const QString &userID)
{
    QUrlQuery query;
    addEncoded(query, QStringLiteral("orderID"), orderID);
    // This value is fixed; only the order, bucket and user vary from call to call.
    addEncoded(query, QStringLiteral("skuID"), QStringLiteral("image_0.png"));
    addEncoded(query, QStringLiteral("bucket"), bucket);
    addEncoded(query, QStringLiteral("userID"), userID);
    QUrl url(ApiConstants::URL() + QStringLiteral("fetchResourceFromGcp/"));
    // The values are already encoded, so the query is handed over in its encoded form and in
    // strict mode. An order ID of "a&b" thus stays the single value "a%26b" and does not start a
    // new key.
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

// The texts are taken by value because the coroutine frame must own them while it is suspended;
// references could dangle by the time the reply arrives.
QCoro::Task<std::optional<QJsonValue>> GoogleCloudServices::fetchFromGoogleCloud(QString orderID, QString bucket,
                                                                                 QWidget *context, bool isPng,
                                                                                 QString userID,
                                                                                 std::chrono::milliseconds timeout)
{
    try {
        const QString uri = fetchResourceUrl(orderID, bucket, userID).toString(QUrl::FullyEncoded);
        const auto reply = co_await CustomHttpClient::get(uri, context, isPng, true, timeout);
        if (!reply)
            co_return std::nullopt;
        // Decoded before the status counts: a body that is not JSON is a failure even with 200.
        QString error;
        auto value = decodeJsonBody(*reply, &error);
        if (!value)
            throw std::runtime_error(error.toStdString());
        // Reached only with a decoded body. Another status gives the same empty result as a
        // failure, but without the exception entry in the log.
        if (reply->statusCode != 200)
            co_return std::nullopt;
        co_return value;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Exception in fetchFromGoogleCloud : ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<QJsonObject> GoogleCloudServices::uploadToGoogleCloud(QString md5Hash, QString bucket, QWidget *context,
                                                                  QString userID)
{
    try {
        FormFields fields;
        fields.insert(QStringLiteral("md5Hash"), md5Hash);
        // These two keys go in with empty text instead of being left out.
        fields.insert(QStringLiteral("orderID"), QString());
        fields.insert(QStringLiteral("skuID"), QString());
        fields.insert(QStringLiteral("userID"), userID);
        fields.insert(QStringLiteral("bucket"), bucket);
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("uploadResourceToGcp/"), fields, context, true);
        QString error;
        const auto value = decodeJsonBody(reply, &error);
        if (!value)
            throw std::runtime_error(error.toStdString());
        // A list or bare value is turned into an exception, so it is logged below and the caller
        // gets the same empty object as for a failed request.
        if (!value->isObject())
            throw std::runtime_error("the reply is not a JSON object");
        co_return value->toObject();
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Exception in uploadToGoogleCloud : ") + QString::fromUtf8(e.what()));
        co_return QJsonObject();
    }
}

QCoro::Task<std::optional<QJsonObject>> GoogleCloudServices::uploadPdfToGCP(QString bucket, QString fileName,
                                                                            QString folderPath, QString filePath)
{
    // The file is opened and read whole before any request is made, so an unreadable path throws
    // without contacting the service.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + filePath.toStdString() + ": " + file.errorString().toStdString());
    MultipartFile part;
    part.name = QStringLiteral("file");
    // The part carries the name on disk, while the "file_name" field carries the name the caller
    // chose; the two may differ.
    part.fileName = QFileInfo(filePath).fileName();
    part.bytes = file.readAll();
    // MatchExtension judges by the file name alone, so the content is not inspected; an unknown
    // extension yields the generic binary type.
    part.contentType = QMimeDatabase().mimeTypeForFile(filePath, QMimeDatabase::MatchExtension).name().toLatin1();
    QList<MultipartFile> files;
    files.append(part);
    QList<MultipartField> fields;
    fields.append(MultipartField{QStringLiteral("file_name"), fileName.toUtf8()});
    fields.append(MultipartField{QStringLiteral("folder_path"), folderPath.toUtf8()});
    fields.append(MultipartField{QStringLiteral("bucket"), bucket.toUtf8()});
    const HeaderMap headers = ApiConstants::prodDBHeaders();
    const HttpResponse reply = co_await MultipartRequest::post(
        ApiConstants::URL() + QStringLiteral("uploadDocumentToGCPStorage/"), headers, fields, files);
    if (reply.statusCode == 200) {
        Logger::writeLog(QStringLiteral("PDF uploaded to GCP successfully"));
        const std::optional<QJsonValue> answer = decodeJsonBody(reply);
        // An engaged but empty object still means status 200, so callers must test the optional
        // and not the object's content to learn whether the upload succeeded.
        co_return answer && answer->isObject() ? answer->toObject() : QJsonObject();
    }
    Logger::writeLog(QStringLiteral("Upload failed: ") + QString::number(reply.statusCode));
    Logger::writeLog(QStringLiteral("Response body: ") + reply.bodyText());
    co_return std::nullopt;
}
