#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

class QWidget;

// Documents kept in cloud storage behind the REST service: SKU pictures, user
// pictures, bill PDFs and the store's bill logo.
class GoogleCloudServices {
public:
    // The decoded reply of a 200 ("mediaLink": the SKU's pictures as a list, or a
    // user's picture as one Base64 text); nothing for another status or a failure,
    // also when no reply came within a non-zero time-out.
    static QCoro::Task<std::optional<QJsonValue>> fetchFromGoogleCloud(QString orderID, QString bucket, QWidget *context,
                                                                       bool isPng = false, QString userID = QString(),
                                                                       std::chrono::milliseconds timeout = {});
    // The request address of fetchFromGoogleCloud; every value fully percent-encoded,
    // so no ID can add or change a query key.
    static QUrl fetchResourceUrl(const QString &orderID, const QString &bucket, const QString &userID);

    // A multipart upload of the file at filePath (its own name on the part) as
    // folderPath/fileName in bucket. The reply's object once the service stored it
    // (200; an empty object when the body is no JSON object, a bill's shared "link"
    // otherwise among its members); nothing for another status.
    // Throws when the file cannot be read or no reply arrives.
    static QCoro::Task<std::optional<QJsonObject>> uploadPdfToGCP(QString bucket, QString fileName, QString folderPath,
                                                                  QString filePath);

    // Stores a picture given as Base64 text; the reply as an object whatever its
    // status, an empty object on failure.
    static QCoro::Task<QJsonObject> uploadToGoogleCloud(QString md5Hash, QString bucket, QWidget *context, QString userID);

    // The bucket of a document kind ("SKU Image", "userProfile", ...); empty for
    // any other text, compared exactly.
    static QString getBucketName(const QString &kind);
    // True exactly when the shared header map's "environment" is "prod".
    static bool isProd();
};
