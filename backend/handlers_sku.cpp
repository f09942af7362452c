// SKU creation and the medicine lookup that prefills it: the medicine search
// web service (a foreign service, under its own prefix and without sign-in)
// and the REST service's reader of a medicine's page.
#include "handlers.h"
#include "server.h"

#include <QHash>
#include <QRegularExpression>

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
    return ApiReply::json(details);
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

QString boundedText(const QJsonObject &body, const QString &key, bool required)
{
    const QString text = (required ? requireText(body, key) : optionalText(body, key)).trimmed();
    if (text.size() > kMaxFieldLength)
        throw BadRequest(QStringLiteral("The field \"%1\" is too long.").arg(key));
    return text;
}

// The next free catalogue number: "SKU-" and six digits.
QString nextSkuID(Database &db)
{
    const auto rows = db.select(QStringLiteral("SELECT id FROM skus WHERE id GLOB 'SKU-[0-9]*' "
                                               "ORDER BY length(id) DESC, id DESC LIMIT 1"));
    qint64 last = 0;
    if (!rows.isEmpty())
        last = rows.first().value(QStringLiteral("id")).toString().mid(4).toLongLong();
    return QStringLiteral("SKU-%1").arg(last + 1, 6, 10, QLatin1Char('0'));
}

QJsonObject gstReply(const QString &skuID, int gst)
{
    return QJsonObject{{QStringLiteral("skuID"), skuID}, {QStringLiteral("gst"), gst}};
}

// Creates the SKU a store asked for; the same name again gives the SKU already made.
ApiReply uploadOrRequestNewSku(ApiRequest &request)
{
    const QJsonObject body = request.bodyObject();
    const QString skuName = boundedText(body, QStringLiteral("skuName"), true).simplified();
    const QString productName = boundedText(body, QStringLiteral("product_name"), true);
    const QString marketedBy = boundedText(body, QStringLiteral("marketed_by"), true);
    const QString packagingType = boundedText(body, QStringLiteral("packagingType"), true);
    const QString pack = boundedText(body, QStringLiteral("pack"), true);
    const QString hsn = boundedText(body, QStringLiteral("hsn"), true);
    static const QRegularExpression hsnDigits(QStringLiteral("^[0-9]{4,8}$"));
    if (!hsnDigits.match(hsn).hasMatch())
        throw BadRequest(QStringLiteral("The field \"hsn\" must be 4 to 8 digits."));
    // A pack is a count followed by its unit ("10 Tablets", "1x10 Capsules").
    static const QRegularExpression packShape(QStringLiteral("^[0-9]\\S*\\s+\\S"));
    if (!packShape.match(pack).hasMatch())
        throw BadRequest(QStringLiteral("The field \"pack\" must be a count and a unit."));

    Database &db = request.db();
    const QString storeID = request.requireStore();
    const auto existing = db.select(QStringLiteral("SELECT id FROM skus WHERE lower(json_extract(doc, '$.skuName')) = "
                                                   "lower(?) LIMIT 1"),
                                    {skuName});
    if (!existing.isEmpty()) {
        const auto sku = db.get(Kind::Skus, existing.first().value(QStringLiteral("id")).toString());
        if (sku)
            return ApiReply::json(gstReply(sku->id, sku->doc.value(QStringLiteral("gst")).toInt()));
    }

    const int gst = gstForHsn(hsn);
    const auto store = db.get(Kind::Stores, storeID);
    StoredDocument record;
    record.id = nextSkuID(db);
    record.storeID = storeID;
    record.entityID = store ? store->entityID : QString();
    const QString half = QString::number(gst / 2.0, 'g', 4) + QLatin1Char('%');
    record.doc = QJsonObject{
        {QStringLiteral("skuID"), record.id},
        {QStringLiteral("skuName"), skuName},
        {QStringLiteral("medicine_name"), skuName},
        {QStringLiteral("product_name"), productName},
        {QStringLiteral("marketed_by"), marketedBy},
        {QStringLiteral("manufactured_by"), marketedBy},
        {QStringLiteral("brand"), productName.section(QLatin1Char(' '), 0, 0)},
        {QStringLiteral("variant"), QString()},
        {QStringLiteral("category"), boundedText(body, QStringLiteral("category"), false)},
        {QStringLiteral("subCategory"), QString()},
        {QStringLiteral("salt_composition"), boundedText(body, QStringLiteral("salt_composition"), false)},
        {QStringLiteral("strength"), boundedText(body, QStringLiteral("strength"), false)},
        {QStringLiteral("pack"), pack},
        {QStringLiteral("packagingType"), packagingType},
        {QStringLiteral("form"), boundedText(body, QStringLiteral("form"), false)},
        {QStringLiteral("hsn"), hsn},
        {QStringLiteral("gst"), gst},
        {QStringLiteral("IGST"), QString::number(gst) + QLatin1Char('%')},
        {QStringLiteral("CGST"), half},
        {QStringLiteral("SGST"), half},
        {QStringLiteral("trade_status"), QStringLiteral("Active")},
        {QStringLiteral("selling_type"), QStringLiteral("Online and Offline")},
        {QStringLiteral("type"), QJsonArray()},
        {QStringLiteral("prescription_req"), boundedText(body, QStringLiteral("prescription_req"), false)},
        {QStringLiteral("sellLoose"), false},
        {QStringLiteral("skuImages"), QJsonArray()},
        {QStringLiteral("imageLink"), boundedText(body, QStringLiteral("imageLink"), false)},
        {QStringLiteral("requestedBy"), QJsonObject{{QStringLiteral("storeID"), storeID},
                                                    {QStringLiteral("entityID"), record.entityID},
                                                    {QStringLiteral("userID"), request.requireSession().userID}}},
        {QStringLiteral("createdAt"), nowIsoUtc()},
    };
    db.put(Kind::Skus, record);
    return ApiReply::json(gstReply(record.id, gst));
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
}
