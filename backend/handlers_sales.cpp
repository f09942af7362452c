// Sales: the doctor register.
#include "handlers.h"
#include "server.h"

#include <QStringList>
#include <cmath>

namespace {

// The doctor record as the app sends it, one form field each.
const QStringList kDoctorFields{
    QStringLiteral("registrationNumber"), QStringLiteral("firstName"),   QStringLiteral("lastName"),
    QStringLiteral("doctorPhoneNumber"),  QStringLiteral("doctorEmail"), QStringLiteral("address"),
    QStringLiteral("city"),               QStringLiteral("pincode"),     QStringLiteral("specialty"),
    QStringLiteral("qualification"),      QStringLiteral("commission")};
constexpr int kMaxFieldLength = 500;

QString doctorsTable()
{
    return QString::fromLatin1(tableName(Kind::Doctors));
}

QJsonObject doctorFromForm(ApiRequest &request)
{
    if (!request.isFormBody())
        throw BadRequest(QStringLiteral("The doctor is sent as form fields."));
    const QJsonObject body = request.bodyObject();
    QJsonObject doctor;
    for (const QString &key : kDoctorFields) {
        const QString text = requireText(body, key, true).trimmed();
        if (text.size() > kMaxFieldLength)
            throw BadRequest(QStringLiteral("The field \"%1\" is too long.").arg(key));
        doctor.insert(key, text);
    }
    if (doctor.value(QStringLiteral("firstName")).toString().isEmpty()
        && doctor.value(QStringLiteral("lastName")).toString().isEmpty())
        throw BadRequest(QStringLiteral("Either first or last name is required"));
    const QString commission = doctor.value(QStringLiteral("commission")).toString();
    bool isNumber = false;
    const double percent = commission.toDouble(&isNumber);
    if (!commission.isEmpty() && (!isNumber || !std::isfinite(percent) || percent < 0 || percent > 100))
        throw BadRequest(QStringLiteral("Enter valid commission (0-100)"));
    return doctor;
}

// The store's record of the same doctor: the one with this registration
// number, or, for a doctor without one, the one without one of the same names
// and contact number.
std::optional<QString> sameDoctor(Database &db, const QString &storeID, const QJsonObject &doctor)
{
    const auto field = [&doctor](const char *key) { return doctor.value(QLatin1String(key)).toString(); };
    const QString regNo = field("registrationNumber");
    QList<QVariantMap> rows;
    if (!regNo.isEmpty()) {
        rows = db.select(QStringLiteral("SELECT id FROM %1 WHERE store_id = ? AND "
                                        "TRIM(COALESCE(json_extract(doc, '$.registrationNumber'), '')) = ? "
                                        "ORDER BY rowid LIMIT 1")
                             .arg(doctorsTable()),
                         {storeID, regNo});
    } else {
        rows = db.select(QStringLiteral("SELECT id FROM %1 WHERE store_id = ? AND "
                                        "TRIM(COALESCE(json_extract(doc, '$.registrationNumber'), '')) = '' AND "
                                        "TRIM(COALESCE(json_extract(doc, '$.firstName'), '')) = ? AND "
                                        "TRIM(COALESCE(json_extract(doc, '$.lastName'), '')) = ? AND "
                                        "TRIM(COALESCE(json_extract(doc, '$.doctorPhoneNumber'), '')) = ? "
                                        "ORDER BY rowid LIMIT 1")
                             .arg(doctorsTable()),
                         {storeID, field("firstName"), field("lastName"), field("doctorPhoneNumber")});
    }
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(QStringLiteral("id")).toString();
}

QString nextDoctorID(Database &db)
{
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT COALESCE(MAX(CAST(substr(id, 5) AS INTEGER)), 0) AS last FROM %1 "
                                 "WHERE id LIKE 'DOC-%'")
                      .arg(doctorsTable()));
    const qint64 last = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("last")).toLongLong();
    return QStringLiteral("DOC-%1").arg(last + 1, 4, 10, QLatin1Char('0'));
}

// A new doctor, or a new version of the store's record of the same doctor.
ApiReply registerNewDoctor(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonObject doctor = doctorFromForm(request);
    Database &db = request.db();
    QString doctorID;
    bool replaced = false;
    db.transaction([&] {
        const std::optional<QString> existing = sameDoctor(db, storeID, doctor);
        replaced = existing.has_value();
        doctorID = existing ? *existing : nextDoctorID(db);
        doctor.insert(QStringLiteral("doctorID"), doctorID);
        doctor.insert(QStringLiteral("storeID"), storeID);
        db.put(Kind::Doctors, StoredDocument{doctorID, storeID, QString(), QString(), doctor});
    });
    return ApiReply::json(QJsonObject{
        {QStringLiteral("message"),
         replaced ? QStringLiteral("Doctor updated successfully") : QStringLiteral("Doctor registered successfully")},
        {QStringLiteral("doctorID"), doctorID}});
}

} // namespace

void registerSalesHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/registerNewDoctor/"), Methods::Post, Access::SessionAndStore, registerNewDoctor);
}
