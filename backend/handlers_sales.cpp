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
// The limit counts UTF-16 units of the trimmed text, so exactly 500 still passes and 501 is
// refused.
constexpr int kMaxFieldLength = 500;

// A table name can't be bound to a "?" placeholder, so the queries below splice this one in with
// arg() and bind their values.
QString doctorsTable()
{
    return QString::fromLatin1(tableName(Kind::Doctors));
}

// Builds a fresh object from the listed keys alone, so any other form field the app sends is
// dropped and never reaches the stored document. Each listed key ends up present as trimmed text,
// possibly empty, and the first field that breaks a rule ends the request with BadRequest.
QJsonObject doctorFromForm(ApiRequest &request)
{
    if (!request.isFormBody())
        throw BadRequest(QStringLiteral("The doctor is sent as form fields."));
    const QJsonObject body = request.bodyObject();
    QJsonObject doctor;
    for (const QString &key : kDoctorFields) {
        // Trimming here matters later: sameDoctor compares these texts with the trimmed stored
        // ones, so "  MH123 " must already be "MH123" by then.
        const QString text = requireText(body, key, true).trimmed();
        if (text.size() > kMaxFieldLength)
            throw BadRequest(QStringLiteral("The field \"%1\" is too long.").arg(key));
        doctor.insert(key, text);
    }
    // One of the two names is enough. The texts are trimmed by now, so a name of blanks counts as
    // empty.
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
    // A missing key reads as empty text here, as COALESCE makes it do for stored documents in the
    // queries below.
    const auto field = [&doctor](const char *key) { return doctor.value(QLatin1String(key)).toString(); };
    const QString regNo = field("registrationNumber");
    QList<QVariantMap> rows;
    // The registration number alone decides when there is one: a number that matches no record
    // gives no match, without falling back to the names. So a doctor stored earlier without a
    // number is not found by a form that now carries one.
    if (!regNo.isEmpty()) {
        rows = db.select(QStringLiteral("SELECT id FROM %1 WHERE store_id = ? AND "
                                        "TRIM(COALESCE(json_extract(doc, '$.registrationNumber'), '')) = ? "
                                        "ORDER BY rowid LIMIT 1")
                             .arg(doctorsTable()),
                         {storeID, regNo});
    } else {
        // The first condition keeps records that have a registration number out of the match, even
        // if names and phone agree. Should several records fit, the one with the lowest rowid is
        // taken, so repeated requests settle on the same record.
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

// Takes the highest number in use and adds one. substr counts from 1, so position 5 skips "DOC-":
// "DOC-0012" gives 12 and the result is "DOC-0013". The cast makes the maximum numeric, so 10000
// ranks above 9999, which it would not as text. Four digits are a minimum width, not a limit.
// There is no store filter, so the numbering runs across all stores. Call it in the same
// transaction as the put that uses the ID, or two requests could get the same one.
QString nextDoctorID(Database &db)
{
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT COALESCE(MAX(CAST(substr(id, 5) AS INTEGER)), 0) AS last FROM %1 "
                                 "WHERE id LIKE 'DOC-%'")
                      .arg(doctorsTable()));
    // With no matching ID, MAX is NULL and COALESCE turns it into 0, so the first doctor becomes
    // "DOC-0001".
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
    // Lookup, numbering and write form one unit, so that no other write falls between finding no
    // match and storing the new ID. The lambda captures by reference because the reply after it
    // needs doctorID and replaced.
    db.transaction([&] {
        const std::optional<QString> existing = sameDoctor(db, storeID, doctor);
        replaced = existing.has_value();
        // A match keeps its ID, so references to the doctor stay valid. The document itself comes
        // from the form alone; nothing of the earlier one is merged in.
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

// Stored sales and returns of the store's customers, compact sales, main-sales drafts and the
// compact-sales auto-drafts. Sales and returns share one table (sub-kinds "sale", "return",
// "smallSale"); both kinds of sales draft live beside the purchase drafts ("sales",
// "smallSales").
namespace {

// These texts are stored in the kind column and compared with it on reading, so changing one would
// hide the rows already stored under it.
const QString kSale = QStringLiteral("sale");
const QString kReturn = QStringLiteral("return");
const QString kSmallSale = QStringLiteral("smallSale");
const QString kSalesDraft = QStringLiteral("sales");
const QString kSmallSalesDraft = QStringLiteral("smallSales");
constexpr int kMaxDraftLines = 500;
constexpr int kMaxDraftTextLength = 500;

QJsonObject jsonBody(ApiRequest &request)
{
    return request.jsonBodyObject();
}

// Refuses a body that isn't form fields before any of it is read.
QJsonObject formBody(ApiRequest &request)
{
    if (!request.isFormBody())
        throw BadRequest(QStringLiteral("The request is sent as form fields."));
    return request.bodyObject();
}

// A customer of another store gets the same "not found" as one that doesn't exist.
void requireCustomerOfStore(Database &db, const QString &userID, const QString &storeID)
{
    if (!db.getInStore(Kind::Customers, userID, storeID))
        throw NotFound(QStringLiteral("Customer not found"));
}

// A text of the draft, checked for kind and length; missing or null is empty.
void checkText(const QJsonObject &object, const char *key, const QString &where)
{
    ::checkText(object, key, where, kMaxDraftTextLength);
}

// The draft as the app sends it: lines, payments and a customer of the store.
QJsonObject checkedDraft(const QJsonObject &body)
{
    // Checks the body without changing it: the caller stores the body as sent, including keys not
    // listed here. The return value is the "userDetails" object, from which the caller takes the
    // customer's ID.
    const QJsonArray lines = requireArray(body, QStringLiteral("medicineArray"));
    if (lines.size() > kMaxDraftLines)
        throw BadRequest(QStringLiteral("A draft holds at most %1 lines.").arg(kMaxDraftLines));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString where = QStringLiteral("line %1").arg(i + 1);
        const QJsonObject line = objectEntry(lines.at(i), where);
        // The SKU must be a JSON string; a number such as 12 is refused, since the sales lookups
        // compare it as text.
        if (!line.value(QLatin1String("skuID")).isString() || line.value(QLatin1String("skuID")).toString().isEmpty())
            throw BadRequest(QStringLiteral("\"skuID\" of %1 is required.").arg(where));
        for (const char *key : {"batchNo", "pack", "expDate", "originalExpiryDate", "medicineName", "hsn", "inventoryID"})
            checkText(line, key, where);
        for (const char *key : {"quantity", "tablets", "unitPrice", "mrp", "discount", "gst", "totalAmount"})
            checkNumber(line, key, where);
        for (const char *key : {"sellLoose", "isReturnRow", "isManualReturn", "isNegativeInventoryEnabled"})
            checkFlag(line, key, where);
    }
    const QJsonArray payments = requireArray(body, QStringLiteral("paymentArray"));
    for (qsizetype i = 0; i < payments.size(); ++i) {
        const QString where = QStringLiteral("payment %1").arg(i + 1);
        const QJsonObject payment = objectEntry(payments.at(i), where);
        // Called only for its check; the returned text isn't needed.
        requireText(payment, QStringLiteral("paymentMethod"));
        const QJsonValue amount = payment.value(QLatin1String("paymentAmount"));
        // An amount equal to its truncated value is whole: 150 and 150.0 pass, 150.5 is refused.
        // The sign is not tested.
        if (!isNumber(amount) || amount.toDouble() != std::trunc(amount.toDouble()))
            throw BadRequest(QStringLiteral("\"paymentAmount\" of %1 must be a whole number.").arg(where));
    }
    const QJsonObject user = objectEntry(body.value(QLatin1String("userDetails")), QStringLiteral("\"userDetails\""));
    for (const char *key : {"name", "mobileNo", "patienWhNo", "abhaNumber", "doctorRegNo", "doctorName", "patientName",
                            "userID", "address", "dob", "pinCode", "gender", "age", "city", "profession",
                            "counterpartyGSTIN"})
        checkText(user, key, QStringLiteral("the customer"));
    for (const char *key : {"neighbour", "premium"})
        checkFlag(user, key, QStringLiteral("the customer"));
    checkText(body, "invoiceDate", QStringLiteral("the draft"));
    return user;
}

// Numbers drafts the way nextDoctorID numbers doctors, across stores: after "SDR-0041" comes
// "SDR-0042". The prefix filter is needed because the table also holds other kinds of draft with
// their own IDs. It too belongs in the transaction that stores the draft.
QString nextSalesDraftID(Database &db)
{
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT COALESCE(MAX(CAST(substr(id, 5) AS INTEGER)), 0) AS last FROM %1 "
                                 "WHERE id LIKE 'SDR-%'")
                      .arg(QString::fromLatin1(tableName(Kind::Drafts))));
    const qint64 last = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("last")).toLongLong();
    return QStringLiteral("SDR-%1").arg(last + 1, 4, 10, QLatin1Char('0'));
}

// A new draft for an empty "draftID", else a new version of the store's draft of that ID.
ApiReply saveOrEditSalesDraft(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = jsonBody(request);
    // Trimmed, so a draft ID of blanks counts as a new draft.
    const QString givenID = optionalText(body, QStringLiteral("draftID")).trimmed();
    const QJsonObject user = checkedDraft(body);
    const QString userID = user.value(QLatin1String("userID")).toString().trimmed();
    if (userID.isEmpty())
        throw BadRequest(QStringLiteral("Please select a customer to save draft."));
    Database &db = request.db();
    QString draftID;
    // A throw in here leaves before the put, so a missing customer or draft stores nothing.
    db.transaction([&] {
        requireCustomerOfStore(db, userID, storeID);
        QString createdAt = nowIsoUtc();
        if (!givenID.isEmpty()) {
            const auto existing = db.getInStore(Kind::Drafts, givenID, storeID);
            // The kind test matters because the table is shared: without it, the ID of a purchase
            // draft of the store would be accepted and overwritten with a sales draft.
            if (!existing || existing->kind != kSalesDraft)
                throw NotFound(QStringLiteral("Draft not found"));
            // An edit keeps the first creation time; if the stored one is missing or isn't text,
            // the current time stands in.
            createdAt = existing->doc.value(QLatin1String("createdAt")).toString(createdAt);
        }
        draftID = givenID.isEmpty() ? nextSalesDraftID(db) : givenID;
        // The fields below are inserted after copying the body, so they replace whatever the app
        // sent under the same names, such as its own "storeID" or "createdAt".
        QJsonObject draft = body;
        draft.insert(QStringLiteral("draftID"), draftID);
        draft.insert(QStringLiteral("storeID"), storeID);
        draft.insert(QStringLiteral("saleType"), QStringLiteral("sales"));
        draft.insert(QStringLiteral("createdAt"), createdAt);
        draft.insert(QStringLiteral("updatedAt"), nowIsoUtc());
        db.put(Kind::Drafts, StoredDocument{draftID, storeID, QString(), kSalesDraft, draft});
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("draftID"), draftID}});
}

// A draft of another kind or another store is answered as not found, just like an unknown ID.
ApiReply getSalesDraftByID(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString draftID = requireText(jsonBody(request), QStringLiteral("draftID")).trimmed();
    const auto draft = request.db().getInStore(Kind::Drafts, draftID, storeID);
    if (!draft || draft->kind != kSalesDraft)
        throw NotFound(QStringLiteral("Draft not found"));
    return ApiReply::json(QJsonObject{{QStringLiteral("draft"), draft->doc}});
}

// The auto-draft documents of the store, oldest first, as JSON text (the service's own form).
ApiReply getSmallSalesDrafts(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonArray drafts;
    for (const StoredDocument &draft : request.db().listByStore(Kind::Drafts, storeID))
        if (draft.kind == kSmallSalesDraft && isDraftOfRequestTerminal(request, draft))
            drafts.append(draft.doc);
    // "drafts" is a string holding JSON, not a nested array, so the reader has to parse it a
    // second time. With no drafts it is the text "[]".
    return ApiReply::json(QJsonObject{
        {QStringLiteral("drafts"), QString::fromUtf8(QJsonDocument(drafts).toJson(QJsonDocument::Compact))}});
}

// The comparison is exact. A bill without a "medicineArray" has no lines to walk and gives false.
bool namesSku(const QJsonObject &bill, const QString &skuID)
{
    for (const QJsonValue &line : bill.value(QLatin1String("medicineArray")).toArray())
        if (line.toObject().value(QLatin1String("skuID")).toString() == skuID)
            return true;
    return false;
}

// The customer's stored bills of these sub-kinds that hold the SKU, whole, in the order stored.
QJsonArray billsOfCustomerWithSku(ApiRequest &request, const QStringList &kinds)
{
    // The query narrows by store, customer and kind; the SKU sits inside each bill's line array
    // and is tested afterwards in namesSku. A customer with no such bill gets an empty array,
    // while an unknown customer is an error.
    const QString storeID = request.requireStore();
    const QJsonObject form = formBody(request);
    const QString userID = requireText(form, QStringLiteral("userID")).trimmed();
    const QString skuID = requireText(form, QStringLiteral("skuID")).trimmed();
    Database &db = request.db();
    requireCustomerOfStore(db, userID, storeID);
    // The kinds travel as one JSON array, for example ["sale","smallSale"], which json_each
    // unfolds into rows. That way a single placeholder serves a list of any length.
    const QList<QVariantMap> rows = db.select(
        QStringLiteral("SELECT doc FROM %1 WHERE store_id = ? AND json_extract(doc, '$.userDetails.userID') = ? "
                       "AND kind IN (SELECT value FROM json_each(?)) ORDER BY rowid")
            .arg(QString::fromLatin1(tableName(Kind::Sales))),
        {storeID, userID, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(kinds)).toJson(QJsonDocument::Compact))});
    QJsonArray bills;
    for (const QVariantMap &row : rows) {
        // Text that doesn't parse gives an empty object, which names no SKU, so such a row is left
        // out rather than failing the request.
        const QJsonObject bill = QJsonDocument::fromJson(row.value(QStringLiteral("doc")).toString().toUtf8()).object();
        if (namesSku(bill, skuID))
            bills.append(bill);
    }
    return bills;
}

// Two kinds of request share this route. The day history is tested first because the other path
// insists on "userID" and "skuID" in a form body.
ApiReply getSalesDetailsFromUserID(ApiRequest &request)
{
    if (isDaySalesHistoryRequest(request))
        return daySalesHistory(request);
    return ApiReply::json(billsOfCustomerWithSku(request, {kSale, kSmallSale}));
}

// Same lookup as for sales, restricted to returns.
ApiReply getReturnSalesDetails(ApiRequest &request)
{
    return ApiReply::json(billsOfCustomerWithSku(request, {kReturn}));
}

// Replies with the terminal's ID and name only, not its whole document. A terminal without a
// stored name yields an empty "posName".
ApiReply getPosNameBasedOnPosID(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString posID = request.queryValue(QStringLiteral("posID")).trimmed();
    if (posID.isEmpty())
        throw BadRequest(QStringLiteral("The field \"posID\" is required."));
    const auto pos = request.db().getInStore(Kind::PosTerminals, posID, storeID);
    if (!pos)
        throw NotFound(QStringLiteral("Point of sale not found"));
    return ApiReply::json(QJsonObject{
        {QStringLiteral("posDetails"),
         QJsonObject{{QStringLiteral("posID"), pos->id},
                     {QStringLiteral("posName"), pos->doc.value(QLatin1String("posName")).toString()}}}});
}

} // namespace

// The handlers that read a request body are registered for Post, the two that need none for Get.
// All of them call requireStore, directly or through a helper, or hand over to daySalesHistory,
// hence the access level that includes a store.
void registerSalesDocumentHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/saveOrEditSalesDraft/"), Methods::Post, Access::SessionAndStore,
                    saveOrEditSalesDraft);
    server.addRoute(QStringLiteral("/getSalesDraftByID/"), Methods::Post, Access::SessionAndStore, getSalesDraftByID);
    server.addRoute(QStringLiteral("/getSmallSalesDrafts/"), Methods::Get, Access::SessionAndStore, getSmallSalesDrafts);
    server.addRoute(QStringLiteral("/getSalesDetailsFromUserID/"), Methods::Post, Access::SessionAndStore,
                    getSalesDetailsFromUserID);
    server.addRoute(QStringLiteral("/getReturnSalesDetails/"), Methods::Post, Access::SessionAndStore,
                    getReturnSalesDetails);
    server.addRoute(QStringLiteral("/getPosNameBasedOnPosID/"), Methods::Get, Access::SessionAndStore,
                    getPosNameBasedOnPosID);
}
