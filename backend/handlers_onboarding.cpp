// Quick onboarding of a signed-in user without a store, and the public postal PIN look-up.
#include "handlers.h"
#include "server.h"

#include <QRegularExpression>

namespace {

// Turns one form from a signed-in user into a linked business, store, terminal and user update,
// and answers PIN look-ups from stored records. The form is read and checked in full before the
// database is touched; its values then go through the record builders into documents. IDs come
// from the rows already in the tables, so they are chosen inside the same transaction that writes
// the new rows. The look-up shares no state with onboarding beyond the database and only reads.
constexpr int kMaxTextLength = 200;

// A member as trimmed text; required ones may not be blank. Numbers sent as numbers count as text.
QString member(const QJsonObject &body, const QString &key, bool required)
{
    // A missing key and an explicit null both end as empty text, so an optional member can be left
    // out either way. A value that textOf() cannot turn into text is refused even when the member
    // is optional.
    const QJsonValue value = body.value(key);
    QString text;
    if (!value.isUndefined() && !value.isNull()) {
        const auto asText = textOf(value);
        if (!asText)
            throw BadRequest(QStringLiteral("The field \"%1\" must be a text.").arg(key));
        text = asText->trimmed();
    }
    // Checked after trimming, so a value of spaces alone counts as missing.
    if (required && text.isEmpty())
        throw BadRequest(QStringLiteral("The field \"%1\" is required.").arg(key));
    // The limit counts UTF-16 units of the trimmed text and holds for optional members too: 200
    // pass, 201 are refused.
    if (text.size() > kMaxTextLength)
        throw BadRequest(QStringLiteral("The field \"%1\" is too long.").arg(key));
    return text;
}

// Finds the pattern anywhere in the text, so callers anchor it with ^ and $. The text should come
// trimmed from member(), because $ also matches before a final line break.
void requireMatch(const QString &text, const QRegularExpression &pattern, const QString &message)
{
    if (!pattern.match(text).hasMatch())
        throw BadRequest(message);
}

// The next free ID of a table whose IDs are the prefix and a zero-padded number.
QString nextID(Database &db, Kind kind, const QString &prefix)
{
    // The maximum is taken over numbers, not text, so 10000 ranks above 9999. substr() counts from
    // 1: for "STR-" it starts at 5, and "STR-0012" gives 12. GLOB leaves out IDs without a digit
    // after the prefix. The table name is put into the statement because SQL cannot bind one; the
    // other values are bound.
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT COALESCE(MAX(CAST(substr(id, ?) AS INTEGER)), 0) AS last FROM %1 "
                                 "WHERE id GLOB ?")
                      .arg(QString::fromLatin1(tableName(kind))),
                  {prefix.size() + 1, prefix + QStringLiteral("[0-9]*")});
    const qint64 last = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("last")).toLongLong();
    // Four digits are the least, not the most: 12 gives "0013", 9999 gives "10000", and an empty
    // table gives "0001". The ID is not reserved, so the row must be stored before the next call
    // for the same table.
    return prefix + QStringLiteral("%1").arg(last + 1, 4, 10, QLatin1Char('0'));
}

// The checked form. readForm() has already put the fallbacks for area and posName in place, so the
// record builders use the fields without testing for blanks.
struct OnboardingForm {
    QString contactNumber;
    QString pocName;
    QString storeName;
    QString city;
    QString pin;
    QString area;
    QString posName;
    QJsonObject device; // the machine's facts, as sent
};

// Stops at the first member that fails, so the order of the reads decides which message the user
// sees. Members not named here are dropped.
OnboardingForm readForm(const QJsonObject &body)
{
    OnboardingForm form;
    form.contactNumber = member(body, QStringLiteral("contactNumber"), true);
    static const QRegularExpression tenDigits(QStringLiteral("^[0-9]{10}$"));
    requireMatch(form.contactNumber, tenDigits, QStringLiteral("Please send a 10-digit contact number."));
    const QString username = member(body, QStringLiteral("username"), false);
    // The username is only compared, not kept: for 9876543210 it has to be +919876543210.
    if (!username.isEmpty() && username != QStringLiteral("+91") + form.contactNumber)
        throw BadRequest(QStringLiteral("The username must be +91 and the contact number."));
    form.pocName = member(body, QStringLiteral("pocName"), true);
    form.storeName = member(body, QStringLiteral("storeName"), true);
    form.city = member(body, QStringLiteral("storeCity"), true);
    form.pin = member(body, QStringLiteral("storePin"), true);
    // The first digit may not be 0, so 012345 is refused although it has six digits.
    static const QRegularExpression sixDigits(QStringLiteral("^[1-9][0-9]{5}$"));
    requireMatch(form.pin, sixDigits, QStringLiteral("Please send a 6-digit PIN."));
    form.area = member(body, QStringLiteral("area"), false);
    if (form.area.isEmpty())
        form.area = form.city;
    form.posName = member(body, QStringLiteral("posName"), false);
    // The fallback is built after the length check, so it can be four characters longer than a
    // sent name.
    if (form.posName.isEmpty())
        form.posName = form.storeName + QStringLiteral(" POS");
    // Each listed key is stored, as empty text when it was not sent.
    for (const char *key : {"deviceName", "userName", "numberOfCores", "majorVersion", "minorVersion",
                            "registeredOwner", "deviceID", "displayVersion", "memory", "os", "uuid", "osBuild"})
        form.device.insert(QLatin1String(key), member(body, QLatin1String(key), false));
    return form;
}

// Works on its own copy of the record, which is empty for a new business. Contact and place fields
// are overwritten from the form, while the name, type, tax fields and address are filled only
// where absent, so details the business already has survive.
QJsonObject entityRecord(const QString &entityID, const OnboardingForm &form, QJsonObject record)
{
    record.insert(QStringLiteral("entityID"), entityID);
    if (record.value(QStringLiteral("entityName")).toString().isEmpty())
        record.insert(QStringLiteral("entityName"), form.storeName);
    // Tests for the key, not its value: an empty text already stored stays as it is.
    if (!record.contains(QStringLiteral("entityType")))
        record.insert(QStringLiteral("entityType"), QStringLiteral("Proprietor"));
    for (const char *key : {"CIN", "pan", "gstin", "referralCode"})
        if (!record.contains(QLatin1String(key)))
            record.insert(QLatin1String(key), QString());
    record.insert(QStringLiteral("pocFirstName"), form.pocName);
    record.insert(QStringLiteral("pocContactNumber"), form.contactNumber);
    record.insert(QStringLiteral("city"), form.city);
    record.insert(QStringLiteral("pin"), form.pin);
    record.insert(QStringLiteral("area"), form.area);
    if (!record.value(QStringLiteral("address")).isObject())
        record.insert(QStringLiteral("address"), QJsonObject{{QStringLiteral("area"), form.area},
                                                             {QStringLiteral("city"), form.city},
                                                             {QStringLiteral("pin"), form.pin}});
    return record;
}

// A store with the same settings a demo store starts with; its migration is still to be chosen.
QJsonObject storeRecord(const QString &storeID, const QString &entityID, const OnboardingForm &form)
{
    // The address is one line here, such as "Old Town, Pune 411001", unlike the object in the
    // business record. The stock, growth and sync settings are texts holding digits; keep their
    // type when changing them.
    return QJsonObject{
        {QStringLiteral("storeID"), storeID},
        {QStringLiteral("entityID"), entityID},
        {QStringLiteral("storeName"), form.storeName},
        {QStringLiteral("storeBranch"), QString()},
        {QStringLiteral("DL"), QString()},
        {QStringLiteral("address"), form.area + QStringLiteral(", ") + form.city + QLatin1Char(' ') + form.pin},
        {QStringLiteral("area"), form.area},
        {QStringLiteral("city"), form.city},
        {QStringLiteral("pin"), form.pin},
        {QStringLiteral("pocName"), form.pocName},
        {QStringLiteral("storeContact"), form.contactNumber},
        {QStringLiteral("storeEmail"), QString()},
        {QStringLiteral("FSSAI"), QString()},
        {QStringLiteral("GST"), QString()},
        {QStringLiteral("termsAndConditions"), QJsonArray()},
        {QStringLiteral("allowCashDummyBilling"), false},
        {QStringLiteral("allowNegativeInventory"), false},
        {QStringLiteral("allowNegativeInventoryAdjustment"), true},
        {QStringLiteral("saleDiscountSystematicOverride"), false},
        {QStringLiteral("allowWriteOff"), false},
        {QStringLiteral("isCrossSalesAllowed"), false},
        {QStringLiteral("autoSendBillWithDefaultWhatsappMsg"), false},
        {QStringLiteral("showDiscountsForItems"), true},
        {QStringLiteral("defaultSidebarUserPreference"), false},
        {QStringLiteral("qrPaymentLinkForWhatsappMessage"), false},
        {QStringLiteral("allowPaymentQrGeneration"), true},
        {QStringLiteral("isRealTime"), false},
        {QStringLiteral("shortcutType"), QStringLiteral("default")},
        {QStringLiteral("upiID"), QString()},
        {QStringLiteral("purchaseListMinimumStock"), QStringLiteral("2")},
        {QStringLiteral("purchaseListMonthlyGrowth"), QStringLiteral("10")},
        {QStringLiteral("b2bFlag"), 0},
        {QStringLiteral("syncDuration"), QStringLiteral("300")},
        {QStringLiteral("migrationStatus"), QStringLiteral("migrationNewStoreOption")},
    };
}

// Creates the business (or completes the user's own), its first store and this machine's
// terminal, and links the store to the user, all at once.
ApiReply saveBrivanaOnboardingData(ApiRequest &request)
{
    const OnboardingForm form = readForm(request.bodyObject());
    Database &db = request.db();
    const StoredDocument user = request.user();
    // Refused before anything is written. The later steps rely on this, since they replace the
    // user's store list instead of adding to it.
    if (!db.storesOfUser(user.id).isEmpty())
        throw ApiError(409, QStringLiteral("This account already has a store."));

    QJsonObject reply;
    db.transaction([&] {
        QString entityID = user.entityID;
        QJsonObject entity;
        // A user's entity ID counts only if its record exists. With no ID, or one whose record is
        // gone, a new ID is drawn and the record starts empty.
        if (const auto existing = entityID.isEmpty() ? std::nullopt : db.get(Kind::Entities, entityID))
            entity = existing->doc;
        else
            entityID = nextID(db, Kind::Entities, QStringLiteral("ENT-"));
        // The second value is the store ID: empty for a business, the store's own ID for the store
        // below, and that same ID for its terminal.
        db.put(Kind::Entities, StoredDocument{entityID, QString(), entityID, QString(), entityRecord(entityID, form, entity)});

        const QString storeID = nextID(db, Kind::Stores, QStringLiteral("STR-"));
        const QJsonObject store = storeRecord(storeID, entityID, form);
        db.put(Kind::Stores, StoredDocument{storeID, storeID, entityID, QString(), store});

        const QString posID = nextID(db, Kind::PosTerminals, QStringLiteral("POS-"));
        // Starts from the machine's facts; none of their keys is among those added below.
        QJsonObject terminal = form.device;
        terminal.insert(QStringLiteral("posID"), posID);
        terminal.insert(QStringLiteral("storeID"), storeID);
        terminal.insert(QStringLiteral("entityID"), entityID);
        terminal.insert(QStringLiteral("posName"), form.posName);
        terminal.insert(QStringLiteral("allowSmallSales"), false);
        terminal.insert(QStringLiteral("createdAt"), nowIsoUtc());
        db.put(Kind::PosTerminals, StoredDocument{posID, storeID, entityID, QString(), terminal});

        // The user's other members are carried over. The store ID goes in as a list, while the
        // store and terminal hold it as text.
        QJsonObject userDoc = user.doc;
        userDoc.insert(QStringLiteral("entityID"), entityID);
        userDoc.insert(QStringLiteral("storeID"), QJsonArray{storeID});
        // The password hash stays where it is: only the document and its entity column change.
        db.exec(QStringLiteral("UPDATE users SET doc = ?, entity_id = ?, updated_at = ? WHERE id = ?"),
                {QString::fromUtf8(QJsonDocument(userDoc).toJson(QJsonDocument::Compact)), entityID, nowIsoUtc(),
                 user.id});

        // Filled inside the transaction but sent after it, so an exception in any step leaves
        // without this reply. The status is read from the store record, so the two agree.
        reply = QJsonObject{{QStringLiteral("entityID"), entityID},
                            {QStringLiteral("storeID"), storeID},
                            {QStringLiteral("posID"), posID},
                            {QStringLiteral("posName"), form.posName},
                            {QStringLiteral("migrationStatus"), store.value(QStringLiteral("migrationStatus"))}};
    });
    return ApiReply::json(reply);
}

// The public postal service's reply shape: one element with "Status" and the offices.
ApiReply pincode(ApiRequest &request, const QString &pin)
{
    const auto found = request.db().get(Kind::Pincodes, pin);
    // An unknown PIN and a record without a list of offices both give an empty array, and so the
    // same "No records found" reply, where "PostOffice" is null.
    const QJsonArray offices = found ? found->doc.value(QStringLiteral("PostOffice")).toArray() : QJsonArray();
    if (offices.isEmpty())
        return ApiReply::json(QJsonArray{QJsonObject{{QStringLiteral("Message"), QStringLiteral("No records found")},
                                                     {QStringLiteral("Status"), QStringLiteral("Error")},
                                                     {QStringLiteral("PostOffice"), QJsonValue::Null}}});
    // With three offices the message ends in "found:3".
    return ApiReply::json(QJsonArray{
        QJsonObject{{QStringLiteral("Message"), QStringLiteral("Number of pincode(s) found:%1").arg(offices.size())},
                    {QStringLiteral("Status"), QStringLiteral("Success")},
                    {QStringLiteral("PostOffice"), offices}}});
}

} // namespace

// The pattern on the look-up route is what guarantees pincode() six digits, as it does no check of
// its own. It is wider than the form's rule: 012345 gets through here.
void registerOnboardingHandlers(BackendServer &server)
{
    // A user without a store sends no store header: the session is enough.
    server.addRoute(QStringLiteral("/saveBrivanaOnboardingData/"), Methods::Post, Access::Session,
                    saveBrivanaOnboardingData);
    // Stands in for the public postal service: no session, six digits or nothing.
    server.addSegmentRoute(QStringLiteral("/pincode/"), QRegularExpression(QStringLiteral("^[0-9]{6}$")), Methods::Get,
                           Access::Public, pincode);
}
