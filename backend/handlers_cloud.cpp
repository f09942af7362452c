// The object store behind the cloud paths (pictures, bill documents, logos) and the
// reference-data sync.
#include "auth.h"
#include "handlers.h"
#include "server.h"

#include <QCryptographicHash>
#include <optional>

namespace {

const QString kSkuImages = QStringLiteral("product_sku_images");
// A user's picture is the one document of its folder.
const QString kProfileName = QStringLiteral("profile");
constexpr int kMaxKeyLength = 512;
// A bill is the one document of its folder of this bucket; its shared links name it by a token.
const QString kBillBucket = QStringLiteral("brivana_retail_sales_documents");
const QString kBillName = QStringLiteral("bill.pdf");
const QString kBillLinkPrefix = QStringLiteral("mybill/");
// A link's token: 256 random bits, as padded base64url (44 characters).
constexpr int kBillTokenBytes = 32;

bool isUserProfileBucket(const QString &bucket)
{
    return bucket == QLatin1String("brivana_user_profile") || bucket == QLatin1String("brivana_user_profile_prod");
}

// One part of an object's key: any text, as a value, within bounds.
QString keyPart(const QString &value, const QString &name)
{
    if (value.isEmpty())
        throw BadRequest(QStringLiteral("The field \"%1\" is required.").arg(name));
    if (value.size() > kMaxKeyLength)
        throw BadRequest(QStringLiteral("The field \"%1\" is too long.").arg(name));
    return value;
}

QString formKeyPart(const QJsonObject &body, const QString &name)
{
    return keyPart(optionalText(body, name), name);
}

// The business of the store the request names.
QString requestEntity(ApiRequest &request)
{
    const auto store = request.db().get(Kind::Stores, request.requireStore());
    return store ? store->entityID : QString();
}

// SKU pictures are the shared catalogue; every other document is its business's own.
bool readable(const StoredObject &object, const QString &entityID)
{
    return object.entityID.isEmpty() || object.entityID == entityID;
}

// Keys are the caller's own: a store's documents live under its store, a business's own SKU
// pictures under the business, so no caller's write can land on another's key. The stored
// folder begins with the scope; store and business IDs hold no ':'.
QString scopedFolder(const QString &scope, const QString &folder)
{
    return scope + QLatin1Char(':') + folder;
}

QString storeScope(ApiRequest &request)
{
    return QStringLiteral("store:") + request.requireStore();
}

QString businessScope(const QString &entityID)
{
    return QStringLiteral("business:") + entityID;
}

// The stored key of a store's document as the client names it.
StoredObject ownKey(ApiRequest &request, StoredObject object)
{
    object.folder = scopedFolder(storeScope(request), object.folder);
    return object;
}

// The store's document of that key; one stored before keys were scoped, when it is the
// business's.
std::optional<StoredObject> ownDocument(ApiRequest &request, const QString &bucket, const QString &folder,
                                        const QString &name)
{
    Database &db = request.db();
    if (auto found = db.object(bucket, scopedFolder(storeScope(request), folder), name))
        return found;
    const auto legacy = db.object(bucket, folder, name);
    if (legacy && readable(*legacy, requestEntity(request)) && !legacy->entityID.isEmpty())
        return legacy;
    return std::nullopt;
}

const RoleRule kSkuPictureRule{QStringLiteral("sku_edit"), QStringLiteral("change a SKU's pictures")};

QByteArray sniffedType(const QByteArray &content)
{
    if (content.startsWith("\x89PNG\r\n\x1a\n"))
        return "image/png";
    if (content.startsWith("\xff\xd8\xff"))
        return "image/jpeg";
    if (content.startsWith("%PDF-"))
        return "application/pdf";
    return "application/octet-stream";
}

// Who may write a bucket: the store's bill logo and its users' pictures belong to the set-up
// screen, the catalogue's pictures to those who may edit SKUs; bills and the rest are the
// counter's and stay open to the store.
void requireRoleForBucket(ApiRequest &request, const QString &bucket)
{
    if (bucket == QLatin1String("brivana_store_documents"))
        request.requireRole(RoleRule{QStringLiteral("setup"), QStringLiteral("change the store's documents")});
    else if (isUserProfileBucket(bucket))
        request.requireRole(RoleRule{QStringLiteral("setup"), QStringLiteral("change a user's picture")});
    else if (bucket == kSkuImages)
        request.requireRole(kSkuPictureRule);
}

// Writes the object under the caller's own key: a SKU's picture under the business (its role
// key allows it), a user's picture only for a user of the business, anything else under the store.
// Returns the key as stored.
StoredObject store(ApiRequest &request, StoredObject object)
{
    requireRoleForBucket(request, object.bucket);
    const QString entityID = requestEntity(request);
    if (entityID.isEmpty())
        throw NotFound(QStringLiteral("Store not found"));
    object.entityID = entityID;
    if (object.bucket == kSkuImages) {
        object.folder = scopedFolder(businessScope(entityID), object.folder);
    } else if (isUserProfileBucket(object.bucket)) {
        const auto user = request.db().get(Kind::Users, object.folder);
        if (!user || user->doc.value(QLatin1String("entityID")).toString() != entityID)
            throw NotFound(QStringLiteral("User not found"));
        if (const auto existing = request.db().object(object.bucket, object.folder, object.name);
            existing && !readable(*existing, entityID))
            throw ApiError(409, QStringLiteral("This document belongs to another business."));
    } else {
        object = ownKey(request, object);
    }
    request.db().putObject(object);
    return object;
}

QString linkTokenHash(const QByteArray &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex());
}

// A new link to a stored bill: "mybill/" and a random token that only this link carries. Links
// given out before stay valid and serve the bill as it now is.
QString newBillLink(Database &db, const StoredObject &object)
{
    const QByteArray token = randomBytes(kBillTokenBytes);
    db.exec(QStringLiteral("INSERT INTO bill_links (token_hash, bucket, folder, name, created_at) VALUES (?, ?, ?, ?, ?)"),
            {linkTokenHash(token), object.bucket, object.folder, object.name, nowIsoUtc()});
    return kBillLinkPrefix + QString::fromLatin1(token.toBase64(QByteArray::Base64UrlEncoding));
}

QString base64(const StoredObject &object)
{
    return QString::fromLatin1(object.content.toBase64());
}

// GET orderID, skuID, bucket, userID: a SKU's pictures as a list, a user's picture or one
// other document as a text.
ApiReply fetchResourceFromGcp(ApiRequest &request)
{
    const QString bucket = keyPart(request.queryValue(QStringLiteral("bucket")), QStringLiteral("bucket"));
    const QString entityID = requestEntity(request);
    Database &db = request.db();
    if (bucket == kSkuImages) {
        const QString skuID = keyPart(request.queryValue(QStringLiteral("orderID")), QStringLiteral("orderID"));
        // The business's own pictures of the SKU, else the shared catalogue's.
        QList<StoredObject> objects = db.objectsInFolder(bucket, scopedFolder(businessScope(entityID), skuID));
        if (objects.isEmpty())
            objects = db.objectsInFolder(bucket, skuID);
        QJsonArray pictures;
        for (const StoredObject &object : objects)
            if (readable(object, entityID))
                pictures.append(base64(object));
        return ApiReply::json(QJsonObject{{QStringLiteral("mediaLink"), pictures}});
    }
    std::optional<StoredObject> found;
    if (isUserProfileBucket(bucket))
        found = db.object(bucket, keyPart(request.queryValue(QStringLiteral("userID")), QStringLiteral("userID")),
                          kProfileName);
    else
        found = ownDocument(request, bucket,
                            keyPart(request.queryValue(QStringLiteral("orderID")), QStringLiteral("orderID")),
                            keyPart(request.queryValue(QStringLiteral("skuID")), QStringLiteral("skuID")));
    if (!found || !readable(*found, entityID))
        throw NotFound(QStringLiteral("Image not found"));
    return ApiReply::json(QJsonObject{{QStringLiteral("mediaLink"), base64(*found)}});
}

// Form md5Hash (the content as Base64), orderID, skuID, userID, bucket.
ApiReply uploadResourceToGcp(ApiRequest &request)
{
    const QJsonObject body = request.bodyObject();
    StoredObject object;
    object.bucket = formKeyPart(body, QStringLiteral("bucket"));
    if (isUserProfileBucket(object.bucket)) {
        object.folder = formKeyPart(body, QStringLiteral("userID"));
        object.name = kProfileName;
    } else {
        object.folder = formKeyPart(body, QStringLiteral("orderID"));
        object.name = formKeyPart(body, QStringLiteral("skuID"));
    }
    const auto decoded = QByteArray::fromBase64Encoding(optionalText(body, QStringLiteral("md5Hash")).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        throw BadRequest(QStringLiteral("The field \"md5Hash\" must hold the content as Base64."));
    object.content = decoded.decoded;
    object.contentType = QString::fromLatin1(sniffedType(object.content));
    store(request, object);
    return ApiReply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")},
                                      {QStringLiteral("message"), QStringLiteral("Uploaded successfully")}});
}

// Multipart: the file part "file" and the fields "file_name", "folder_path" and "bucket".
ApiReply uploadDocumentToGCPStorage(ApiRequest &request)
{
    if (!request.isMultipartBody())
        throw BadRequest(QStringLiteral("Please send the document as multipart/form-data."));
    const auto file = request.multipartPart(QStringLiteral("file"));
    if (!file || file->fileName.isEmpty())
        throw BadRequest(QStringLiteral("The file part \"file\" is required."));
    if (file->data.isEmpty())
        throw BadRequest(QStringLiteral("The file is empty."));
    const QJsonObject body = request.bodyObject();
    StoredObject object;
    object.bucket = formKeyPart(body, QStringLiteral("bucket"));
    object.folder = formKeyPart(body, QStringLiteral("folder_path"));
    object.name = formKeyPart(body, QStringLiteral("file_name"));
    object.content = file->data;
    const QByteArray sniffed = sniffedType(object.content);
    object.contentType = QString::fromLatin1(sniffed != "application/octet-stream" || file->contentType.isEmpty()
                                                 ? sniffed
                                                 : file->contentType);
    QJsonObject reply{{QStringLiteral("status"), QStringLiteral("success")},
                      {QStringLiteral("message"), QStringLiteral("File uploaded successfully")}};
    // The bill and its link are kept together or not at all.
    request.db().transaction([&] {
        const StoredObject stored = store(request, object);
        if (object.bucket == kBillBucket && object.name == kBillName)
            reply.insert(QStringLiteral("link"), newBillLink(request.db(), stored));
    });
    return ApiReply::json(reply);
}

// Form file_name, bucket, folder_path. A document that is not there is answered 500, which
// the app's response policy keeps quiet for this path.
ApiReply getDocumentFromGCPStorage(ApiRequest &request)
{
    const QJsonObject body = request.bodyObject();
    const QString bucket = formKeyPart(body, QStringLiteral("bucket"));
    const QString folder = formKeyPart(body, QStringLiteral("folder_path"));
    const QString name = formKeyPart(body, QStringLiteral("file_name"));
    std::optional<StoredObject> found;
    if (bucket == kSkuImages) {
        const QString entityID = requestEntity(request);
        found = request.db().object(bucket, scopedFolder(businessScope(entityID), folder), name);
        if (!found)
            found = request.db().object(bucket, folder, name);
        if (found && !readable(*found, entityID))
            found.reset();
    } else if (isUserProfileBucket(bucket)) {
        found = request.db().object(bucket, folder, name);
        if (found && !readable(*found, requestEntity(request)))
            found.reset();
    } else {
        found = ownDocument(request, bucket, folder, name);
    }
    if (!found)
        return ApiReply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("error")}}, 500);
    return ApiReply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")},
                                      {QStringLiteral("content"), base64(*found)}});
}

// GET "mybill/" + a link's token as padded base64url: the shared link of an uploaded bill,
// public like the bill page it stands for. Only a token the upload gave out finds a bill; a
// bill's folder, a guessed token or any other text answers 404 as a missing bill does.
ApiReply myBill(ApiRequest &request, const QString &segment)
{
    const QByteArray encoded = segment.toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kBillTokenBytes ||
        decoded.decoded.toBase64(QByteArray::Base64UrlEncoding) != encoded)
        throw NotFound(QStringLiteral("Bill not found"));
    const QList<QVariantMap> rows =
        request.db().select(QStringLiteral("SELECT bucket, folder, name FROM bill_links WHERE token_hash = ?"),
                            {linkTokenHash(decoded.decoded)});
    if (rows.isEmpty())
        throw NotFound(QStringLiteral("Bill not found"));
    const QVariantMap &link = rows.first();
    const auto found = request.db().object(link.value(QStringLiteral("bucket")).toString(),
                                           link.value(QStringLiteral("folder")).toString(),
                                           link.value(QStringLiteral("name")).toString());
    if (!found || found->bucket != kBillBucket || found->name != kBillName)
        throw NotFound(QStringLiteral("Bill not found"));
    ApiReply reply;
    reply.body = found->content;
    reply.contentType = "application/pdf";
    reply.withHeader("Content-Disposition", "inline; filename=\"bill.pdf\"");
    reply.withHeader("X-Content-Type-Options", "nosniff");
    reply.withHeader("Cache-Control", "private, no-store");
    return reply;
}

// JSON text {"data": {"source", "target", "storeID", "entityID", "isIncrementSync"}}, for the
// store and business of the request.
ApiReply syncReferentialData(ApiRequest &request)
{
    const QJsonValue data = request.bodyObject().value(QStringLiteral("data"));
    if (!data.isObject())
        throw BadRequest(QStringLiteral("The field \"data\" must be an object."));
    const QJsonObject sync = data.toObject();
    const QString source = requireText(sync, QStringLiteral("source"));
    if (source != QLatin1String("prod") && source != QLatin1String("test"))
        throw BadRequest(QStringLiteral("The field \"source\" must be \"prod\" or \"test\"."));
    if (requireText(sync, QStringLiteral("target")) != QLatin1String("local"))
        throw BadRequest(QStringLiteral("The field \"target\" must be \"local\"."));
    if (requireText(sync, QStringLiteral("storeID")) != request.requireStore())
        throw BadRequest(QStringLiteral("The field \"storeID\" must name the store of the request."));
    if (requireText(sync, QStringLiteral("entityID")) != requestEntity(request))
        throw BadRequest(QStringLiteral("The field \"entityID\" must name the business of the store."));
    if (!sync.value(QStringLiteral("isIncrementSync")).isBool())
        throw BadRequest(QStringLiteral("The field \"isIncrementSync\" must be true or false."));
    return ApiReply::json(QJsonObject{});
}

} // namespace

void registerCloudHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/fetchResourceFromGcp/"), Methods::Get, Access::SessionAndStore, fetchResourceFromGcp);
    server.addRoute(QStringLiteral("/uploadResourceToGcp/"), Methods::Post, Access::SessionAndStore, uploadResourceToGcp);
    server.addRoute(QStringLiteral("/uploadDocumentToGCPStorage/"), Methods::Post, Access::SessionAndStore,
                    uploadDocumentToGCPStorage);
    server.addRoute(QStringLiteral("/getDocumentFromGCPStorage/"), Methods::Post, Access::SessionAndStore,
                    getDocumentFromGCPStorage);
    server.addRoute(QStringLiteral("/syncReferentialData/"), Methods::Post, Access::SessionAndStore, syncReferentialData);
    server.addSegmentRoute(QStringLiteral("/mybill/"), QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}=$")),
                           Methods::Get, Access::Public, myBill);
}
