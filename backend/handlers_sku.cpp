// The SKU catalogue: its list by first letter, search, store-specific values, saves,
// deletion and duplicates, a SKU's stock statement, and the medicine lookup that prefills
// a new SKU: the medicine search web service (a foreign service, under its own prefix and
// without sign-in) and the REST service's reader of a medicine's page.
#include "handlers.h"
#include "roles.h"
#include "server.h"
#include "sku_catalogue.h"
#include "sku_search_index.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

// The members of a medicine page that the create-SKU form fills from.
const QStringList kMedicineDetailKeys{
    QStringLiteral("medicine_name"),    QStringLiteral("packagingType"), QStringLiteral("marketed_by"),
    QStringLiteral("hsn"),              QStringLiteral("pack"),          QStringLiteral("salt_composition"),
    QStringLiteral("category"),         QStringLiteral("strength"),      QStringLiteral("form"),
    QStringLiteral("prescription_req")};

constexpr int kMaxSearchResults = 25;
constexpr int kMaxSearchWords = 8;
constexpr int kMaxFieldLength = 300;

// Candidates whose name holds every word of the query, in name order.
ApiReply searchMedicineFromWeb(ApiRequest &request)
{
    const QString query = optionalText(request.bodyObject(), QStringLiteral("medicine_name")).simplified();
    if (query.isEmpty())
        return ApiReply::json(QJsonArray());
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, kMaxSearchWords);
    QString sql = QStringLiteral("SELECT doc FROM web_medicines WHERE 1 = 1");
    QVariantList values;
    for (const QString &word : words) {
        sql += QStringLiteral(" AND instr(lower(json_extract(doc, '$.medicine_name')), ?) > 0");
        values << word.toLower();
    }
    sql += QStringLiteral(" ORDER BY json_extract(doc, '$.medicine_name') LIMIT %1").arg(kMaxSearchResults);
    QJsonArray candidates;
    for (const QVariantMap &row : request.db().select(sql, values)) {
        const QJsonObject doc = QJsonDocument::fromJson(row.value(QStringLiteral("doc")).toString().toUtf8()).object();
        candidates.append(QJsonObject{{QStringLiteral("medicine_name"), doc.value(QStringLiteral("medicine_name"))},
                                      {QStringLiteral("medicine_url"), doc.value(QStringLiteral("medicine_url"))}});
    }
    return ApiReply::json(candidates);
}

// GST rate in percent by the HSN's heading (first four digits), else its chapter (first two).
// Only the rates the bill grids take (0, 5, 18 and 40), so a SKU made here can be billed.
int gstForHsn(const QString &hsn)
{
    static const QHash<QString, int> byHeading{
        {QStringLiteral("3002"), 5},  {QStringLiteral("3003"), 5},  {QStringLiteral("3004"), 5},
        {QStringLiteral("3005"), 5},  {QStringLiteral("3006"), 5},  {QStringLiteral("3808"), 18},
        {QStringLiteral("4014"), 5},  {QStringLiteral("9018"), 5},  {QStringLiteral("9619"), 5},
        {QStringLiteral("2106"), 18}, {QStringLiteral("3401"), 18}, {QStringLiteral("2202"), 40},
        {QStringLiteral("4901"), 0},  {QStringLiteral("0401"), 0}};
    static const QHash<QString, int> byChapter{{QStringLiteral("30"), 5},  {QStringLiteral("33"), 18},
                                               {QStringLiteral("34"), 18}, {QStringLiteral("21"), 18},
                                               {QStringLiteral("90"), 5}};
    constexpr int kDefaultGst = 5; // most medicines
    if (const auto it = byHeading.constFind(hsn.left(4)); it != byHeading.constEnd())
        return *it;
    if (const auto it = byChapter.constFind(hsn.left(2)); it != byChapter.constEnd())
        return *it;
    return kDefaultGst;
}

// A rate as the choice list "gst" writes it: "Nil" for none, else the number and "%".
QString gstChoice(int gst)
{
    return gst == 0 ? QStringLiteral("Nil") : QString::number(gst) + QLatin1Char('%');
}

// The details of the page a candidate names; by its name when the address is not one of ours.
ApiReply scrapMedicineFromWeb(ApiRequest &request)
{
    const QJsonObject body = request.bodyObject();
    const QString url = optionalText(body, QStringLiteral("medicine_url")).trimmed();
    const QString name = optionalText(body, QStringLiteral("medicine_name")).trimmed();
    if (url.isEmpty() && name.isEmpty())
        throw BadRequest(QStringLiteral("The field \"medicine_url\" is required."));
    Database &db = request.db();
    std::optional<StoredDocument> medicine = url.isEmpty() ? std::nullopt : db.get(Kind::WebMedicines, url);
    if (!medicine && !name.isEmpty()) {
        const auto rows = db.select(QStringLiteral("SELECT id FROM web_medicines WHERE "
                                                   "lower(json_extract(doc, '$.medicine_name')) = lower(?) LIMIT 1"),
                                    {name});
        if (!rows.isEmpty())
            medicine = db.get(Kind::WebMedicines, rows.first().value(QStringLiteral("id")).toString());
    }
    if (!medicine)
        throw NotFound(QStringLiteral("Medicine details not found"));
    QJsonObject details;
    for (const QString &key : kMedicineDetailKeys)
        details.insert(key, medicine->doc.value(key).toString());
    // The page's own rate where it gives one, else the rate of its HSN.
    const std::optional<QString> ownGst = textOf(medicine->doc.value(QStringLiteral("gst")));
    details.insert(QStringLiteral("gst"), ownGst && !ownGst->isEmpty()
                                              ? *ownGst
                                              : gstChoice(gstForHsn(details.value(QStringLiteral("hsn")).toString())));
    return ApiReply::json(details);
}

QString boundedText(const QJsonObject &body, const QString &key, bool required)
{
    const QString text = (required ? requireText(body, key) : optionalText(body, key)).trimmed();
    if (text.size() > kMaxFieldLength)
        throw BadRequest(QStringLiteral("The field \"%1\" is too long.").arg(key));
    return text;
}

// A truth value sent as JSON, or as text in a form body; nothing when absent.
std::optional<bool> optionalFlag(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isBool())
        return value.toBool();
    if (value.isString()) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0") || text.isEmpty())
            return false;
    }
    throw BadRequest(QStringLiteral("The field \"%1\" must be true or false.").arg(key));
}

// A SKU ID as the catalogue writes them, so no request can name something else.
QString skuIDOf(const QString &text, const QString &key)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    const QString id = text.trimmed();
    if (id.isEmpty())
        throw BadRequest(QStringLiteral("The field \"%1\" is required.").arg(key));
    if (!shape.match(id).hasMatch())
        throw BadRequest(QStringLiteral("The field \"%1\" is not a SKU ID.").arg(key));
    return id;
}

StoredDocument requireSku(Database &db, const QString &skuID)
{
    auto sku = db.get(Kind::Skus, skuID);
    if (!sku)
        throw NotFound(QStringLiteral("SKU not found"));
    return std::move(*sku);
}

// True when one of the user's roles sets the key to 1, as the app reads the map.
bool roleAllows(ApiRequest &request, const QString &key)
{
    const QJsonValue value = roleControlsFor(request.db(), rolesOfUser(request.user())).value(key);
    return value.isDouble() && value.toDouble() == 1;
}

// A SKU as the catalogue's replies give it: the document with the store's own values, without
// who asked for it.
QJsonObject skuRecord(const StoredDocument &sku, const SkuCatalogue::StoreValues &values)
{
    QJsonObject record = sku.doc;
    record.remove(QStringLiteral("requestedBy"));
    record.insert(QStringLiteral("skuID"), sku.id);
    if (record.value(QStringLiteral("medicine_name")).toString().isEmpty())
        record.insert(QStringLiteral("medicine_name"), record.value(QStringLiteral("skuName")).toString());
    SkuCatalogue::writeStoreValues(values, record);
    return record;
}

QJsonArray skuRecords(Database &db, const QString &storeID, const QList<StoredDocument> &skus)
{
    const QHash<QString, SkuCatalogue::StoreValues> values = SkuCatalogue::storeValues(db, storeID, skus);
    QJsonArray records;
    for (const StoredDocument &sku : skus)
        records.append(skuRecord(sku, values.value(sku.id)));
    return records;
}

// The next free catalogue number: "SKU-" and six digits. A deleted SKU's number is never
// given again, so nothing kept under it (pictures, old bills' lines) lands on a new SKU.
QString nextSkuID(Database &db)
{
    const auto rows = db.select(QStringLiteral("SELECT id FROM skus WHERE id GLOB 'SKU-[0-9]*' "
                                               "ORDER BY length(id) DESC, id DESC LIMIT 1"));
    qint64 last = 0;
    if (!rows.isEmpty())
        last = rows.first().value(QStringLiteral("id")).toString().mid(4).toLongLong();
    const QString kLastGiven = QStringLiteral("last_sku_number");
    last = std::max(last, db.meta(kLastGiven).value_or(QString()).toLongLong());
    db.setMeta(kLastGiven, QString::number(last + 1));
    return QStringLiteral("SKU-%1").arg(last + 1, 6, 10, QLatin1Char('0'));
}

QJsonObject gstReply(const QString &skuID, int gst)
{
    return QJsonObject{{QStringLiteral("skuID"), skuID}, {QStringLiteral("gst"), gst}};
}

// The rate the record's "IGST" names ("5%", "18", "Nil"); the HSN's when it names none. Only
// the rates the bill grids take: a SKU of another rate could not be billed.
int gstOfRecord(const QJsonObject &body, const QString &hsn)
{
    const QString igst = boundedText(body, QStringLiteral("IGST"), false);
    if (igst.isEmpty())
        return gstForHsn(hsn);
    if (igst.compare(QLatin1String("Nil"), Qt::CaseInsensitive) == 0)
        return 0;
    static const QRegularExpression rate(QStringLiteral("^([0-9]{1,2})(\\.0+)?\\s*%?$"));
    const QRegularExpressionMatch match = rate.match(igst);
    const int gst = match.hasMatch() ? match.captured(1).toInt() : -1;
    if (gst != 0 && gst != 5 && gst != 18 && gst != 40)
        throw BadRequest(QStringLiteral("The field \"IGST\" must be one of Nil, 5%, 18% and 40%."));
    return gst;
}

void setGst(QJsonObject &doc, int gst)
{
    const QString half = QString::number(gst / 2.0, 'g', 4) + QLatin1Char('%');
    doc.insert(QStringLiteral("gst"), gst);
    doc.insert(QStringLiteral("IGST"), QString::number(gst) + QLatin1Char('%'));
    doc.insert(QStringLiteral("CGST"), half);
    doc.insert(QStringLiteral("SGST"), half);
}

// "type": one text or a list of texts.
QJsonArray drugTypes(const QJsonObject &body)
{
    constexpr int kMaxTypes = 20;
    const QJsonValue value = body.value(QStringLiteral("type"));
    if (value.isUndefined() || value.isNull())
        return {};
    const QJsonArray list = value.isString() ? QJsonArray{value} : value.toArray();
    if ((!value.isString() && !value.isArray()) || list.size() > kMaxTypes)
        throw BadRequest(QStringLiteral("The field \"type\" must be a list of at most %1 texts.").arg(kMaxTypes));
    QJsonArray types;
    for (const QJsonValue &type : list) {
        if (!type.isString() || type.toString().size() > kMaxFieldLength)
            throw BadRequest(QStringLiteral("The field \"type\" must be a list of texts."));
        if (!type.toString().trimmed().isEmpty())
            types.append(type.toString().trimmed());
    }
    return types;
}

// The fields every save checks: what names the SKU, and its pack and HSN.
struct SkuBasics {
    QString skuName;
    QString productName;
    QString marketedBy;
    QString packagingType;
    QString pack;
    QString hsn;
};

SkuBasics readBasics(const QJsonObject &body)
{
    SkuBasics basics;
    basics.skuName = boundedText(body, QStringLiteral("skuName"), true).simplified();
    basics.productName = boundedText(body, QStringLiteral("product_name"), true);
    basics.marketedBy = boundedText(body, QStringLiteral("marketed_by"), true);
    basics.packagingType = boundedText(body, QStringLiteral("packagingType"), true);
    basics.pack = boundedText(body, QStringLiteral("pack"), true);
    basics.hsn = boundedText(body, QStringLiteral("hsn"), true);
    static const QRegularExpression hsnDigits(QStringLiteral("^[0-9]{4,8}$"));
    if (!hsnDigits.match(basics.hsn).hasMatch())
        throw BadRequest(QStringLiteral("The field \"hsn\" must be 4 to 8 digits."));
    // A pack is a count followed by its unit ("10 Tablets", "1x10 Capsules").
    static const QRegularExpression packShape(QStringLiteral("^[0-9]\\S*\\s+\\S"));
    if (!packShape.match(basics.pack).hasMatch())
        throw BadRequest(QStringLiteral("The field \"pack\" must be a count and a unit."));
    return basics;
}

// The catalogue fields of a save over what the document holds: a key the record sends
// replaces the value, one it leaves out keeps it; the first save fills defaults.
void applyRecord(QJsonObject &doc, const QJsonObject &body, const SkuBasics &basics, bool isNew)
{
    doc.insert(QStringLiteral("skuName"), basics.skuName);
    doc.insert(QStringLiteral("medicine_name"), basics.skuName);
    doc.insert(QStringLiteral("product_name"), basics.productName);
    doc.insert(QStringLiteral("marketed_by"), basics.marketedBy);
    doc.insert(QStringLiteral("packagingType"), basics.packagingType);
    doc.insert(QStringLiteral("pack"), basics.pack);
    doc.insert(QStringLiteral("hsn"), basics.hsn);
    const QStringList texts{QStringLiteral("manufactured_by"),  QStringLiteral("brand"),
                            QStringLiteral("variant"),          QStringLiteral("category"),
                            QStringLiteral("subCategory"),      QStringLiteral("salt_composition"),
                            QStringLiteral("strength"),         QStringLiteral("form"),
                            QStringLiteral("trade_status"),     QStringLiteral("selling_type"),
                            QStringLiteral("prescription_req"), QStringLiteral("tabletsInAStrip"),
                            QStringLiteral("product_notes"),    QStringLiteral("product_description"),
                            QStringLiteral("imageLink")};
    for (const QString &key : texts)
        if (body.contains(key) || isNew)
            doc.insert(key, boundedText(body, key, false));
    // The form writes the storage condition as "storage"; records read it back as "storage_details".
    if (body.contains(QStringLiteral("storage")) || isNew)
        doc.insert(QStringLiteral("storage_details"), boundedText(body, QStringLiteral("storage"), false));
    if (body.contains(QStringLiteral("type")) || isNew)
        doc.insert(QStringLiteral("type"), drugTypes(body));
    if (isNew) {
        const auto orDefault = [&doc](const QString &key, const QString &fallback) {
            if (doc.value(key).toString().isEmpty())
                doc.insert(key, fallback);
        };
        orDefault(QStringLiteral("manufactured_by"), basics.marketedBy);
        orDefault(QStringLiteral("brand"), basics.productName.section(QLatin1Char(' '), 0, 0));
        orDefault(QStringLiteral("trade_status"), QStringLiteral("Active"));
        orDefault(QStringLiteral("selling_type"), QStringLiteral("Online and Offline"));
        doc.insert(QStringLiteral("sellLoose"), optionalFlag(body, QStringLiteral("sellLoose")).value_or(false));
        doc.insert(QStringLiteral("skuImages"), QJsonArray());
    }
    setGst(doc, gstOfRecord(body, basics.hsn));
}

// The SKU another than `except` holds under this name, compared without case or extra blanks.
std::optional<QString> skuOfName(Database &db, const QString &skuName, const QString &except = {})
{
    const auto rows = db.select(QStringLiteral("SELECT id FROM skus WHERE lower(json_extract(doc, '$.skuName')) = "
                                               "lower(?) AND id <> ? LIMIT 1"),
                                {skuName, except.isNull() ? QStringLiteral("") : except}); // a null binds as NULL
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(QStringLiteral("id")).toString();
}

const QString kSkuImageBucket = QStringLiteral("product_sku_images");
constexpr int kMaxImagesPerSave = 10;

// The pictures of a save, each the file's bytes as Base64: PNG or JPEG only.
QList<QPair<QByteArray, QString>> readImages(const QJsonObject &body)
{
    const QJsonValue value = body.value(QStringLiteral("skuImages"));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray() || value.toArray().size() > kMaxImagesPerSave)
        throw BadRequest(QStringLiteral("The field \"skuImages\" must be a list of at most %1 pictures.").arg(kMaxImagesPerSave));
    QList<QPair<QByteArray, QString>> images;
    for (const QJsonValue &entry : value.toArray()) {
        const auto decoded = QByteArray::fromBase64Encoding(entry.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        const QByteArray bytes = decoded ? decoded.decoded : QByteArray();
        QString type;
        if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
            type = QStringLiteral("image/png");
        else if (bytes.startsWith("\xff\xd8\xff"))
            type = QStringLiteral("image/jpeg");
        if (!entry.isString() || type.isEmpty())
            throw BadRequest(QStringLiteral("The field \"skuImages\" holds an entry that is not a PNG or JPEG picture "
                                            "as Base64."));
        images.append({bytes, type});
    }
    return images;
}

// The new pictures go to the business's own folder of the SKU, where the picture fetch looks
// first; the catalogue's shared pictures are copied there before, so none goes out of sight.
void storeImages(Database &db, const QString &entityID, const QString &skuID,
                 const QList<QPair<QByteArray, QString>> &images)
{
    if (images.isEmpty())
        return;
    const QString folder = QStringLiteral("business:%1:%2").arg(entityID, skuID);
    qsizetype next = 0;
    // Names that sort in the order the pictures came.
    const auto put = [&](StoredObject object) {
        object.bucket = kSkuImageBucket;
        object.folder = folder;
        object.entityID = entityID;
        do {
            object.name = QStringLiteral("image_%1.%2")
                              .arg(next++, 4, 10, QLatin1Char('0'))
                              .arg(object.contentType == QLatin1String("image/jpeg") ? QStringLiteral("jpg")
                                                                                     : QStringLiteral("png"));
        } while (db.object(kSkuImageBucket, folder, object.name));
        db.putObject(object);
    };
    const QList<StoredObject> kept = db.objectsInFolder(kSkuImageBucket, folder);
    if (kept.isEmpty()) {
        for (const StoredObject &shared : db.objectsInFolder(kSkuImageBucket, skuID))
            put(shared);
    } else {
        next = kept.size();
    }
    for (const auto &[bytes, type] : images) {
        StoredObject object;
        object.contentType = type;
        object.content = bytes;
        put(object);
    }
}

// The store's rack, box and loose selling from a save; a key left out keeps the store's value.
SkuCatalogue::StoreValues storeValuesOf(const QJsonObject &body, SkuCatalogue::StoreValues values)
{
    if (body.contains(QStringLiteral("rackNo")))
        values.rackNo = boundedText(body, QStringLiteral("rackNo"), false);
    if (body.contains(QStringLiteral("boxNo")))
        values.boxNo = boundedText(body, QStringLiteral("boxNo"), false);
    if (const std::optional<bool> sellLoose = optionalFlag(body, QStringLiteral("sellLoose")))
        values.sellLoose = *sellLoose;
    return values;
}

// Creates the SKU a store asked for (the same name again gives the SKU already made), or, with
// a "skuID", saves that SKU: the whole record for a role with "sku_edit", else only the
// store's rack, box and loose selling.
ApiReply uploadOrRequestNewSku(ApiRequest &request)
{
    const QJsonObject body = request.bodyObject();
    Database &db = request.db();
    const QString storeID = request.requireStore();
    const QString skuID = optionalText(body, QStringLiteral("skuID")).trimmed();
    const auto store = db.get(Kind::Stores, storeID);
    const QString entityID = store ? store->entityID : QString();

    if (!skuID.isEmpty()) {
        StoredDocument sku = requireSku(db, skuIDOf(skuID, QStringLiteral("skuID")));
        const SkuCatalogue::StoreValues values =
            storeValuesOf(body, SkuCatalogue::storeValues(db, storeID, sku));
        if (!roleAllows(request, QStringLiteral("sku_edit"))) {
            SkuCatalogue::setStoreValues(db, storeID, sku.id, values);
            return ApiReply::json(gstReply(sku.id, sku.doc.value(QStringLiteral("gst")).toInt()));
        }
        const SkuBasics basics = readBasics(body);
        if (skuOfName(db, basics.skuName, sku.id))
            throw ApiError(409, QStringLiteral("Another SKU has the name %1.").arg(basics.skuName));
        const auto images = readImages(body);
        applyRecord(sku.doc, body, basics, false);
        sku.doc.insert(QStringLiteral("updatedAt"), nowIsoUtc());
        db.put(Kind::Skus, sku);
        SkuCatalogue::setStoreValues(db, storeID, sku.id, values);
        storeImages(db, entityID, sku.id, images);
        return ApiReply::json(gstReply(sku.id, sku.doc.value(QStringLiteral("gst")).toInt()));
    }

    const SkuBasics basics = readBasics(body);
    if (const auto existing = skuOfName(db, basics.skuName)) {
        if (const auto sku = db.get(Kind::Skus, *existing))
            return ApiReply::json(gstReply(sku->id, sku->doc.value(QStringLiteral("gst")).toInt()));
    }
    const auto images = readImages(body);
    StoredDocument record;
    record.id = nextSkuID(db);
    record.storeID = storeID;
    record.entityID = entityID;
    record.doc = QJsonObject{{QStringLiteral("skuID"), record.id}};
    applyRecord(record.doc, body, basics, true);
    record.doc.insert(QStringLiteral("requestedBy"),
                      QJsonObject{{QStringLiteral("storeID"), storeID},
                                  {QStringLiteral("entityID"), record.entityID},
                                  {QStringLiteral("userID"), request.requireSession().userID}});
    record.doc.insert(QStringLiteral("createdAt"), nowIsoUtc());
    db.put(Kind::Skus, record);
    SkuCatalogue::StoreValues values;
    values.sellLoose = record.doc.value(QStringLiteral("sellLoose")).toBool();
    SkuCatalogue::setStoreValues(db, storeID, record.id, storeValuesOf(body, values));
    storeImages(db, entityID, record.id, images);
    return ApiReply::json(gstReply(record.id, record.doc.value(QStringLiteral("gst")).toInt()));
}

// The upload's keys and the single save's keys they fill.
struct UploadKey {
    const char *upload;
    const char *record;
};
constexpr UploadKey kUploadKeys[] = {
    {"skuName", "skuName"},          {"product", "product_name"},      {"company", "marketed_by"},
    {"package", "packagingType"},    {"pack", "pack"},                 {"hsn", "hsn"},
    {"variant", "variant"},          {"strength", "strength"},         {"salt", "salt_composition"},
    {"tradeStatus", "trade_status"}, {"GST", "IGST"},
};

// One upload row as the single save's record; every value of the row must be text.
QJsonObject recordOfUploadRow(const QJsonObject &row)
{
    for (auto it = row.constBegin(); it != row.constEnd(); ++it)
        if (!it.value().isString() && !it.value().isNull())
            throw BadRequest(QStringLiteral("The field \"%1\" must be text.").arg(it.key()));
    QJsonObject record;
    for (const UploadKey &key : kUploadKeys)
        record.insert(QString::fromLatin1(key.record), row.value(QLatin1String(key.upload)).toString());
    // The grid offers "0%" beside "Nil"; both are no tax.
    if (record.value(QStringLiteral("IGST")).toString() == QLatin1String("0%"))
        record.insert(QStringLiteral("IGST"), QStringLiteral("Nil"));
    if (record.value(QStringLiteral("trade_status")).toString().isEmpty())
        record.remove(QStringLiteral("trade_status"));
    return record;
}

// Creates one SKU per row whose "skipNewSkuCreation" is not "true", all or none: a row the
// single save would refuse refuses the whole upload, named by its number. A row naming a SKU
// already in the catalogue (or an earlier row) creates nothing.
ApiReply uploadOrRequestNewMultipleSku(ApiRequest &request)
{
    const QJsonValue body = request.bodyJson();
    if (!body.isArray())
        throw BadRequest(QStringLiteral("The body must be a list of SKU rows."));
    const QJsonArray rows = body.toArray();
    for (const QJsonValue &row : rows)
        if (!row.isObject())
            throw BadRequest(QStringLiteral("Every SKU row must be an object."));
    Database &db = request.db();
    const QString storeID = request.requireStore();
    const QString userID = request.requireSession().userID;
    const auto store = db.get(Kind::Stores, storeID);
    const QString entityID = store ? store->entityID : QString();

    int created = 0;
    db.transaction([&] {
        // Names are looked up in memory: one scan of the catalogue, not one per row.
        QHash<QString, QString> skuOfLowerName;
        for (const QVariantMap &row : db.select(QStringLiteral(
                 "SELECT id, json_extract(doc, '$.skuName') AS name FROM skus")))
            skuOfLowerName.insert(row.value(QStringLiteral("name")).toString().toLower(),
                                  row.value(QStringLiteral("id")).toString());
        QString nextID = nextSkuID(db);
        qint64 number = nextID.mid(4).toLongLong();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QJsonObject row = rows.at(i).toObject();
            const QJsonValue skip = row.value(QStringLiteral("skipNewSkuCreation"));
            if (skip.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || skip.toBool())
                continue;
            try {
                const QJsonObject record = recordOfUploadRow(row);
                const SkuBasics basics = readBasics(record);
                if (skuOfLowerName.contains(basics.skuName.toLower()))
                    continue;
                StoredDocument sku;
                sku.id = QStringLiteral("SKU-%1").arg(number++, 6, 10, QLatin1Char('0'));
                sku.storeID = storeID;
                sku.entityID = entityID;
                sku.doc = QJsonObject{{QStringLiteral("skuID"), sku.id}};
                applyRecord(sku.doc, record, basics, true);
                sku.doc.insert(QStringLiteral("sourcemedicine_name"),
                               boundedText(row, QStringLiteral("sourcemedicine_name"), false));
                sku.doc.insert(QStringLiteral("requestedBy"), QJsonObject{{QStringLiteral("storeID"), storeID},
                                                                          {QStringLiteral("entityID"), entityID},
                                                                          {QStringLiteral("userID"), userID}});
                sku.doc.insert(QStringLiteral("createdAt"), nowIsoUtc());
                db.put(Kind::Skus, sku);
                SkuCatalogue::StoreValues values;
                values.sellLoose = sku.doc.value(QStringLiteral("sellLoose")).toBool();
                SkuCatalogue::setStoreValues(db, storeID, sku.id, values);
                skuOfLowerName.insert(basics.skuName.toLower(), sku.id);
                ++created;
            } catch (const BadRequest &e) {
                throw BadRequest(QStringLiteral("Row %1: %2").arg(i + 1).arg(e.message()));
            }
        }
        db.setMeta(QStringLiteral("last_sku_number"), QString::number(number - 1));
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("created"), created}});
}

constexpr int kMaxSkuResults = 50;
constexpr int kMaxSkuSearchLength = 200;

// SKUs by name or salt, as the catalogue's record; marked duplicates left out.
ApiReply searchProductForSku(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.bodyObject();
    const QString text = requireText(body, QStringLiteral("search_data"), true);
    if (text.size() > kMaxSkuSearchLength || text.contains(QChar(u'\0')))
        throw BadRequest(QStringLiteral("The field \"search_data\" is too long or holds a character that is not allowed."));
    bool ok = false;
    const int count = optionalText(body, QStringLiteral("resultCount"), QStringLiteral("10")).trimmed().toInt(&ok);
    if (!ok || count < 1 || count > kMaxSkuResults)
        throw BadRequest(QStringLiteral("The field \"resultCount\" must be a number from 1 to %1.").arg(kMaxSkuResults));
    const QString requestID = optionalText(body, QStringLiteral("requestID")).trimmed();
    if (requestID.size() > 32)
        throw BadRequest(QStringLiteral("The field \"requestID\" is too long."));
    Database &db = request.db();
    const QList<StoredDocument> found = SkuCatalogue::searchSkus(db, text, count);
    return ApiReply::json(QJsonObject{{QStringLiteral("result"), skuRecords(db, storeID, found)},
                                      {QStringLiteral("requestID"), requestID}});
}

// Form "skuID": the rack, box and loose selling of the SKU in the header's store.
ApiReply getStoreSpecificDetails(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    Database &db = request.db();
    const StoredDocument sku =
        requireSku(db, skuIDOf(optionalText(request.bodyObject(), QStringLiteral("skuID")), QStringLiteral("skuID")));
    const SkuCatalogue::StoreValues values = SkuCatalogue::storeValues(db, storeID, sku);
    return ApiReply::json(QJsonObject{{QStringLiteral("skuID"), sku.id},
                                      {QStringLiteral("rackNo"), values.rackNo},
                                      {QStringLiteral("boxNo"), values.boxNo},
                                      {QStringLiteral("sellLoose"), values.sellLoose}});
}

// Why a SKU must stay: it is shared by every store, so any store's stock, bills or
// duplicates keep it. Empty when it may go.
QString reasonToKeep(Database &db, const QString &skuID)
{
    const auto any = [&db, &skuID](const QString &sql) { return !db.select(sql, {skuID}).isEmpty(); };
    if (any(QStringLiteral("SELECT 1 FROM %1 WHERE json_extract(doc, '$.skuID') = ? LIMIT 1")
                .arg(QString::fromLatin1(tableName(Kind::InventoryBatches))))
        || any(QStringLiteral("SELECT 1 FROM stock_movements WHERE sku_id = ? LIMIT 1")))
        return QStringLiteral("This SKU has stock and cannot be deleted.");
    if (any(QStringLiteral("SELECT 1 FROM %1 s, json_each(s.doc, '$.medicineArray') l "
                           "WHERE json_extract(l.value, '$.skuID') = ? LIMIT 1")
                .arg(QString::fromLatin1(tableName(Kind::Sales)))))
        return QStringLiteral("This SKU has sales and cannot be deleted.");
    if (any(QStringLiteral("SELECT 1 FROM %1 p, json_each(p.doc, '$.purchaseInventory') l "
                           "WHERE json_extract(l.value, '$.skuID') = ? LIMIT 1")
                .arg(QString::fromLatin1(tableName(Kind::Purchases)))))
        return QStringLiteral("This SKU has purchases and cannot be deleted.");
    if (any(QStringLiteral("SELECT 1 FROM sku_aliases WHERE sku_id = ? LIMIT 1")))
        return QStringLiteral("Other SKUs are marked as duplicates of this SKU, so it cannot be deleted.");
    return {};
}

// {"skuID", "onlyCheck"}: with onlyCheck true whether the SKU may go ({"canDelete"}); with
// false it deletes the SKU, only when it may go.
ApiReply checkAndDeleteSku(ApiRequest &request)
{
    request.requireStore();
    const QJsonObject body = request.bodyObject();
    Database &db = request.db();
    const StoredDocument sku = requireSku(db, skuIDOf(optionalText(body, QStringLiteral("skuID")), QStringLiteral("skuID")));
    const std::optional<bool> onlyCheck = optionalFlag(body, QStringLiteral("onlyCheck"));
    // Leaving the flag out must not delete anything.
    if (!onlyCheck)
        throw BadRequest(QStringLiteral("The field \"onlyCheck\" must be true or false."));
    const QString reason = reasonToKeep(db, sku.id);
    if (*onlyCheck)
        return ApiReply::json(QJsonObject{{QStringLiteral("skuID"), sku.id}, {QStringLiteral("canDelete"), reason.isEmpty()}});
    if (!reason.isEmpty())
        throw ApiError(409, reason);
    SkuCatalogue::removeSku(db, sku.id);
    return ApiReply::json(QJsonObject{{QStringLiteral("skuID"), sku.id},
                                      {QStringLiteral("deleted"), true},
                                      {QStringLiteral("message"), QStringLiteral("Sku deleted successfully.")}});
}

// {"skuID": the SKU that stays, "aliasSkuID": its duplicate, "skuName"}.
ApiReply markSkuDuplicate(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.bodyObject();
    Database &db = request.db();
    const StoredDocument kept = requireSku(db, skuIDOf(optionalText(body, QStringLiteral("skuID")), QStringLiteral("skuID")));
    const StoredDocument alias =
        requireSku(db, skuIDOf(optionalText(body, QStringLiteral("aliasSkuID")), QStringLiteral("aliasSkuID")));
    if (kept.id == alias.id)
        throw BadRequest(QStringLiteral("A SKU cannot be marked as a duplicate of itself."));
    if (SkuCatalogue::duplicateOf(db, kept.id))
        throw ApiError(409, QStringLiteral("The SKU to keep is itself marked as a duplicate."));
    if (const auto already = SkuCatalogue::duplicateOf(db, alias.id))
        throw ApiError(409, QStringLiteral("This SKU is marked as a duplicate of %1 already.").arg(*already));
    // The name recorded is the kept SKU's own, whatever the request calls it.
    const QString name = kept.doc.value(QStringLiteral("medicine_name")).toString();
    SkuCatalogue::markDuplicate(db, kept.id, alias.id, name, storeID, request.requireSession().userID);
    return ApiReply::json(QJsonObject{{QStringLiteral("skuID"), kept.id},
                                      {QStringLiteral("aliasSkuID"), alias.id},
                                      {QStringLiteral("skuName"), name},
                                      {QStringLiteral("message"), QStringLiteral("Sku marked duplicate.")}});
}

constexpr int kMaxPageSize = 100;
constexpr int kMaxPage = 1000000;
constexpr int kMaxCodeLength = 32;

int boundedNumber(ApiRequest &request, const QString &key, int low, int high)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString text = request.queryValue(key).trimmed();
    const int value = digits.match(text).hasMatch() ? text.toInt() : -1;
    if (value < low || value > high)
        throw BadRequest(QStringLiteral("The query value \"%1\" must be a number from %2 to %3.").arg(key).arg(low).arg(high));
    return value;
}

// ?letter=&page=&pageSize=&code=: one page of the SKUs whose names begin with the letter ("hash":
// with anything else), by name; the code comes back as it was sent.
ApiReply getProductStartingWith(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString letter = request.queryValue(QStringLiteral("letter")).trimmed();
    SkuCatalogue::NamePage page;
    if (letter.size() == 1 && letter.at(0).toUpper() >= QLatin1Char('A') && letter.at(0).toUpper() <= QLatin1Char('Z'))
        page.letter = letter.at(0).toUpper();
    else if (letter != QLatin1String("hash"))
        throw BadRequest(QStringLiteral("The query value \"letter\" must be a letter from A to Z or \"hash\"."));
    page.page = boundedNumber(request, QStringLiteral("page"), 0, kMaxPage);
    page.pageSize = boundedNumber(request, QStringLiteral("pageSize"), 1, kMaxPageSize);
    const QString code = request.queryValue(QStringLiteral("code"));
    if (code.size() > kMaxCodeLength)
        throw BadRequest(QStringLiteral("The query value \"code\" is too long."));
    Database &db = request.db();
    return ApiReply::json(QJsonObject{{QStringLiteral("code"), code},
                                      {QStringLiteral("data"), skuRecords(db, storeID, SkuCatalogue::namesPage(db, page))}});
}

// "05-Mar-25": the statement's dates as its screen shows them, English months, this century.
QDate statementDate(ApiRequest &request, const QString &key)
{
    static const QRegularExpression shape(QStringLiteral("^([0-9]{2})-([A-Za-z]{3})-([0-9]{2})$"));
    static const QStringList months{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                    QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                    QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                    QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    const QRegularExpressionMatch match = shape.match(request.queryValue(key).trimmed());
    const qsizetype month = match.hasMatch() ? months.indexOf(match.captured(2).toLower()) : -1;
    const QDate date = month < 0 ? QDate()
                                 : QDate(2000 + match.captured(3).toInt(), int(month) + 1, match.captured(1).toInt());
    if (!date.isValid())
        throw BadRequest(QStringLiteral("The query value \"%1\" must be a date such as 05-Mar-25.").arg(key));
    return date;
}

// A count the ledger stored; 0 for the movements of a file that kept none.
qint64 countOf(const QVariant &value)
{
    return value.isNull() ? 0 : value.toLongLong();
}

// ?fromDate=&toDate=&skuID=: the SKU's stock movements in the header's store over the days
// from the first to the last (local time, both included), oldest first.
ApiReply getskuReoprtByDateRange(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QDate from = statementDate(request, QStringLiteral("fromDate"));
    const QDate to = statementDate(request, QStringLiteral("toDate"));
    if (from > to)
        throw BadRequest(QStringLiteral("The 'From' date must be before the 'To' date."));
    const QString skuID = skuIDOf(request.queryValue(QStringLiteral("skuID")), QStringLiteral("skuID"));
    Database &db = request.db();
    requireSku(db, skuID);
    // The ledger writes UTC times; the days are the store's, this machine's local ones.
    const auto utcText = [](const QDate &day) {
        return QDateTime(day, QTime(0, 0), QTimeZone::systemTimeZone()).toUTC().toString(Qt::ISODate);
    };
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT created_at, party, kind, packs, loose, balance, balance_loose FROM "
                                 "stock_movements WHERE store_id = ? AND sku_id = ? AND created_at >= ? AND "
                                 "created_at < ? ORDER BY created_at, id"),
                  {storeID, skuID, utcText(from), utcText(to.addDays(1))});
    QJsonArray statement;
    for (const QVariantMap &row : rows) {
        const QDateTime at = QDateTime::fromString(row.value(QStringLiteral("created_at")).toString(), Qt::ISODate);
        statement.append(QJsonObject{
            {QStringLiteral("date"), at.toTimeZone(QTimeZone::systemTimeZone()).toString(Qt::ISODate)},
            {QStringLiteral("party"), row.value(QStringLiteral("party")).toString()},
            {QStringLiteral("transactionType"), row.value(QStringLiteral("kind")).toString()},
            {QStringLiteral("quantity"), countOf(row.value(QStringLiteral("packs")))},
            {QStringLiteral("tablets"), countOf(row.value(QStringLiteral("loose")))},
            {QStringLiteral("balance"), countOf(row.value(QStringLiteral("balance")))},
            {QStringLiteral("balanceTab"), countOf(row.value(QStringLiteral("balance_loose")))},
        });
    }
    return ApiReply::json(statement);
}

} // namespace

void registerSkuHandlers(BackendServer &server)
{
    // The medicine search web service is not ours: its own prefix, no session.
    server.addRoute(QStringLiteral("/medicineSearch/searchMedicineFromWeb/"), Methods::Post, Access::Public,
                    searchMedicineFromWeb);
    server.addRoute(QStringLiteral("/scrapMedicineFromWeb/"), Methods::Post, Access::SessionAndStore,
                    scrapMedicineFromWeb);
    server.addRoute(QStringLiteral("/uploadOrRequestNewSku/"), Methods::Post, Access::SessionAndStore,
                    uploadOrRequestNewSku, RoleRule{QStringLiteral("sku"), QStringLiteral("create a SKU")});
    server.addRoute(QStringLiteral("/uploadOrRequestNewMultipleSku/"), Methods::Post, Access::SessionAndStore,
                    uploadOrRequestNewMultipleSku, RoleRule{QStringLiteral("sku"), QStringLiteral("create SKUs")});
    server.addRoute(QStringLiteral("/searchProductForSku/"), Methods::Post, Access::SessionAndStore,
                    searchProductForSku);
    server.addRoute(QStringLiteral("/getStoreSpecificDetails/"), Methods::Post, Access::SessionAndStore,
                    getStoreSpecificDetails);
    server.addRoute(QStringLiteral("/checkAndDeleteSku/"), Methods::Post, Access::SessionAndStore, checkAndDeleteSku,
                    RoleRule{QStringLiteral("sku"), QStringLiteral("delete a SKU")});
    server.addRoute(QStringLiteral("/markSkuDuplicate/"), Methods::Post, Access::SessionAndStore, markSkuDuplicate,
                    RoleRule{QStringLiteral("sku"), QStringLiteral("mark a SKU as a duplicate")});
    server.addRoute(QStringLiteral("/getProductStartingWith/"), Methods::Get, Access::SessionAndStore,
                    getProductStartingWith);
    server.addRoute(QStringLiteral("/getskuReoprtByDateRange/"), Methods::Get, Access::SessionAndStore,
                    getskuReoprtByDateRange);
}
