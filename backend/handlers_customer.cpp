// Customers of a store as the sales counter finds, registers and updates them, and the
// doctor search of a bill.
#include "handlers.h"
#include "server.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

namespace {

// Both lengths count QString characters after trimming. The default applies when a search sends no
// resultCount, and a larger request is cut to the maximum rather than refused.
constexpr int kDefaultResultCount = 10;
constexpr int kMaxResultCount = 50;
constexpr int kMaxDoctorResults = 20;
constexpr int kMaxFieldLength = 500;
constexpr int kMaxQueryLength = 100;

// The customer record as the app's dialogs send it, one form field each: the counter's
// customer dialog and the customer page's form ("email", "community").
const QStringList kCustomerFields{
    QStringLiteral("name"),    QStringLiteral("phoneNo"),    QStringLiteral("profession"),
    QStringLiteral("dateOfBirth"), QStringLiteral("age"),    QStringLiteral("city"),
    QStringLiteral("address"), QStringLiteral("whatsappNo"), QStringLiteral("pinCode"),
    QStringLiteral("gender"),  QStringLiteral("neighbourhood"), QStringLiteral("abhaNumber"),
    QStringLiteral("email"),   QStringLiteral("community")};
// The customer page sends the PIN code as "pincode"; every record keeps it as "pinCode".
const QString kPinCodeAlias = QStringLiteral("pincode");

// This name is spliced into the SQL with arg(), since a table name cannot be a bound parameter.
// Text from a request goes through the ? placeholders instead.
QString customersTable()
{
    return QString::fromLatin1(tableName(Kind::Customers));
}

// A row without a "doc" column, or with text that is not a JSON object, gives an empty object
// rather than an error.
QJsonObject documentOf(const QVariantMap &row)
{
    return QJsonDocument::fromJson(row.value(QStringLiteral("doc")).toString().toUtf8()).object();
}

// A LIKE pattern that matches the text anywhere, its own wildcards taken literally.
QString containsPattern(const QString &text)
{
    QString escaped = text;
    // The backslash is doubled first; done later, it would also double the ones put before % and
    // _. The text 50%_a becomes %50\%\_a%. The pattern works only in a LIKE that names the
    // backslash as its ESCAPE character.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Ten digits of an Indian mobile number written with or without "+91" (or "91"); nothing
// for any other text.
std::optional<QString> tenDigits(const QString &number)
{
    // The prefix is optional, so a bare ten-digit number that itself starts with 91 stays whole:
    // 9198765432 has only eight digits after its 91, and the match falls back to taking all ten.
    // 919876543210 gives 9876543210.
    static const QRegularExpression form(QStringLiteral("^(?:\\+?91)?(\\d{10})$"));
    const QRegularExpressionMatch match = form.match(number.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// The stored form of a number: "+91" and ten digits; the empty text stays empty. The cash
// customer's "0000000000" is kept as it is.
QString storedNumber(const QString &field, const QString &number)
{
    const QString trimmed = number.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    // Every accepted spelling ends up the same: 9876543210, 919876543210 and +919876543210 are all
    // stored as +919876543210. The field name serves only the error message.
    const std::optional<QString> digits = tenDigits(trimmed);
    if (!digits)
        throw BadRequest(QStringLiteral("The field \"%1\" must be a 10-digit mobile number.").arg(field));
    if (*digits == QLatin1String("0000000000"))
        return *digits;
    return QStringLiteral("+91") + *digits;
}

// Registration and update accept URL-encoded or multipart forms, and both come back as one JSON
// object, so the code after this need not know which was sent.
QJsonObject formFields(ApiRequest &request)
{
    if (!request.isFormBody() && !request.isMultipartBody())
        throw BadRequest(QStringLiteral("The customer is sent as form fields."));
    return request.bodyObject();
}

// The fields of a registration or an update, checked; only the keys the form carries.
QJsonObject customerFromForm(QJsonObject form, bool isNew)
{
    // The form is a copy, so the alias can be taken out without touching the caller's object. Both
    // spellings may be sent together as long as their values are equal.
    if (form.contains(kPinCodeAlias)) {
        const QJsonValue alias = form.take(kPinCodeAlias);
        if (form.contains(QStringLiteral("pinCode")) && form.value(QStringLiteral("pinCode")) != alias)
            throw BadRequest(QStringLiteral("The fields \"pinCode\" and \"pincode\" differ."));
        form.insert(QStringLiteral("pinCode"), alias);
    }
    QJsonObject customer;
    // Only the listed keys are copied, so a form cannot set "userBalance", "storeID" or "userID"
    // in the record through this function.
    for (const QString &key : kCustomerFields) {
        if (!form.contains(key)) {
            // A new record gets every listed key, empty where nothing was sent. In an update a
            // missing key stays missing, which is what makes updateCustomer leave the stored value
            // alone.
            if (isNew)
                customer.insert(key, key == QLatin1String("neighbourhood") ? QStringLiteral("false") : QString());
            continue;
        }
        const QString text = requireText(form, key, true).trimmed();
        if (text.size() > kMaxFieldLength)
            throw BadRequest(QStringLiteral("The field \"%1\" is too long.").arg(key));
        customer.insert(key, text);
    }
    for (const char *key : {"phoneNo", "whatsappNo"}) {
        const QString field = QLatin1String(key);
        // Without this test an update that sends no number would gain an empty one here, and
        // updateCustomer would write it over the stored number.
        if (customer.contains(field))
            customer.insert(field, storedNumber(field, customer.value(field).toString()));
    }
    if (customer.contains(QStringLiteral("neighbourhood"))) {
        const QString premium = customer.value(QStringLiteral("neighbourhood")).toString();
        if (premium != QLatin1String("true") && premium != QLatin1String("false") && !premium.isEmpty())
            throw BadRequest(QStringLiteral("The field \"neighbourhood\" must be \"true\" or \"false\"."));
        // An empty choice is stored as "false", so a value that passes through here is one of the
        // two words.
        customer.insert(QStringLiteral("neighbourhood"), premium.isEmpty() ? QStringLiteral("false") : premium);
    }
    // A key the form did not carry reads as an empty string, so the two format checks below skip
    // it, just as they skip a field left blank.
    const QString pin = customer.value(QStringLiteral("pinCode")).toString();
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    if (!pin.isEmpty() && !sixDigits.match(pin).hasMatch())
        throw BadRequest(QStringLiteral("The field \"pinCode\" must be six digits."));
    const QString email = customer.value(QStringLiteral("email")).toString();
    static const QRegularExpression mailShape(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    if (!email.isEmpty() && !mailShape.match(email).hasMatch())
        throw BadRequest(QStringLiteral("The field \"email\" must be an e-mail address."));
    return customer;
}

QString nextCustomerID(Database &db)
{
    // The digits start at position 5, after the four characters of "CUS-". The maximum is taken
    // over the customers of all stores, since the query has no store condition. With no such row
    // COALESCE gives 0, and the first ID is CUS-0001.
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT COALESCE(MAX(CAST(substr(id, 5) AS INTEGER)), 0) AS last FROM %1 "
                                 "WHERE id LIKE 'CUS-%'")
                      .arg(customersTable()));
    const qint64 last = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("last")).toLongLong();
    // Four is a minimum width: 41 is followed by CUS-0042, and 9999 by CUS-10000. The caller has
    // to store the record in the same transaction, because the next number depends on the rows
    // already there.
    return QStringLiteral("CUS-%1").arg(last + 1, 4, 10, QLatin1Char('0'));
}

// The store's customers whose number, with or without "+91", is this one, in the order stored.
QJsonArray customersWithNumber(Database &db, const QString &storeID, const QString &digits)
{
    // The digits must be the bare ten that tenDigits returns, as the two prefixed spellings are
    // built from them. For 9876543210 the list also holds +919876543210 and 919876543210.
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT doc FROM %1 WHERE store_id = ? AND "
                                 "json_extract(doc, '$.phoneNo') IN (?, ?, ?) ORDER BY rowid")
                      .arg(customersTable()),
                  {storeID, digits, QStringLiteral("+91") + digits, QStringLiteral("91") + digits});
    QJsonArray found;
    for (const QVariantMap &row : rows)
        found.append(documentOf(row));
    return found;
}

// A bare text reply, as the registration paths answer with the customer's ID.
ApiReply textReply(const QString &text)
{
    ApiReply reply;
    reply.body = text.toUtf8();
    reply.contentType = "text/plain; charset=utf-8";
    return reply;
}

// Takes a JSON body and checks every field before the database is asked. The same text is tried as
// part of a name, as part of a number and as a complete customer ID.
ApiReply searchCustomerUsingXParameter(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    if (request.isFormBody() || request.isMultipartBody())
        throw BadRequest(QStringLiteral("The request body must be JSON text."));
    const QJsonObject body = request.bodyObject();
    const QString query = requireText(body, QStringLiteral("query"), true).trimmed();
    if (query.size() > kMaxQueryLength)
        throw BadRequest(QStringLiteral("The field \"query\" is too long."));
    bool isNumber = false;
    const qint64 requestID = requireText(body, QStringLiteral("requestID")).trimmed().toLongLong(&isNumber);
    if (!isNumber)
        throw BadRequest(QStringLiteral("The field \"requestID\" must be a number."));
    // A count of 200 is cut to 50, while 0, a negative number or text that is no number is
    // refused.
    int resultCount = kDefaultResultCount;
    if (body.contains(QStringLiteral("resultCount"))) {
        resultCount = requireText(body, QStringLiteral("resultCount")).trimmed().toInt(&isNumber);
        if (!isNumber || resultCount < 1)
            throw BadRequest(QStringLiteral("The field \"resultCount\" must be a positive number."));
        resultCount = std::min(resultCount, kMaxResultCount);
    }

    QJsonArray results;
    // An empty query would become the pattern %%, which matches every customer, so it is answered
    // with an empty list instead.
    if (!query.isEmpty()) {
        // A number matches the stored one with or without its "+91".
        QString digits = query;
        // The prefix goes only when exactly ten digits follow it. +919876543210 is searched as
        // 9876543210, while a partly typed +9198 is kept and still matches a number stored with
        // its prefix.
        digits.remove(QRegularExpression(QStringLiteral("^\\+?91(?=\\d{10}$)")));
        // The values are bound in the order of the placeholders: store, name pattern, number
        // pattern, ID, limit. The ID must match exactly.
        const QList<QVariantMap> rows = request.db().select(
            QStringLiteral("SELECT doc FROM %1 WHERE store_id = ? AND ("
                           "lower(COALESCE(json_extract(doc, '$.name'), '')) LIKE lower(?) ESCAPE '\\' OR "
                           "COALESCE(json_extract(doc, '$.phoneNo'), '') LIKE ? ESCAPE '\\' OR "
                           "id = ?) ORDER BY rowid LIMIT ?")
                .arg(customersTable()),
            {storeID, containsPattern(query), containsPattern(digits), query, resultCount});
        for (const QVariantMap &row : rows)
            results.append(documentOf(row));
    }
    // "search_results" is a string that holds the JSON array, not a nested array, so the client
    // has to parse it a second time. "requestID" goes back as the number that was sent.
    return ApiReply::json(QJsonObject{
        {QStringLiteral("requestID"), requestID},
        {QStringLiteral("search_results"), QString::fromUtf8(QJsonDocument(results).toJson(QJsonDocument::Compact))}});
}

ApiReply getCustomerBalance(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString userID = request.queryValue(QStringLiteral("userID")).trimmed();
    if (userID.isEmpty())
        throw BadRequest(QStringLiteral("The field \"userID\" is required."));
    const auto customer = request.db().getInStore(Kind::Customers, userID, storeID);
    if (!customer)
        throw NotFound(QStringLiteral("Customer not found"));
    // Only a JSON number counts as a balance. A missing value, or one stored as text such as
    // "120", is answered as 0.
    const QJsonValue balance = customer->doc.value(QLatin1String("userBalance"));
    return ApiReply::json(QJsonObject{{QStringLiteral("balance"), balance.isDouble() ? balance.toDouble() : 0.0}});
}

// Writes the sent fields over the store's customer userID; the fields not sent stay.
ApiReply updateCustomer(ApiRequest &request, const QString &storeID, const QString &userID, const QJsonObject &form)
{
    // The form is checked before the transaction starts, so a bad field is refused without any
    // database work.
    const QJsonObject changes = customerFromForm(form, false);
    Database &db = request.db();
    // The lookup, the duplicate check and the write belong in one transaction, so that what was
    // checked still holds when the record is written.
    db.transaction([&] {
        const auto existing = db.getInStore(Kind::Customers, userID, storeID);
        if (!existing)
            throw NotFound(QStringLiteral("Customer not found"));
        const QString phone = changes.value(QStringLiteral("phoneNo")).toString();
        // When the form carries no number, or an empty one, tenDigits gives nothing and the
        // duplicate check is skipped.
        if (const auto digits = tenDigits(phone)) {
            for (const QJsonValue &other : customersWithNumber(db, storeID, *digits))
                if (other.toObject().value(QLatin1String("userID")).toString() != userID)
                    throw BadRequest(QStringLiteral("A customer with this mobile number is already registered."));
        }
        // Starting from the stored document keeps what the form cannot carry, such as
        // "userBalance" and "gstin". The whole merged document is then written, with the entity ID
        // and kind of the existing record.
        QJsonObject customer = existing->doc;
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            customer.insert(it.key(), it.value());
        db.put(Kind::Customers, StoredDocument{userID, storeID, existing->entityID, existing->kind, customer});
    });
    return textReply(userID);
}

// Registers a customer; a form that names one ("userID", as the customer page sends it when
// it edits) updates that customer instead.
ApiReply registerNewUser(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject form = formFields(request);
    if (const QString userID = optionalText(form, QStringLiteral("userID")).trimmed(); !userID.isEmpty())
        return updateCustomer(request, storeID, userID, form);
    QJsonObject customer = customerFromForm(form, true);
    // An absent name or number was filled in as an empty string by customerFromForm, so comparing
    // with empty covers both a missing and a blank field.
    if (customer.value(QStringLiteral("name")).toString().isEmpty()
        && customer.value(QStringLiteral("phoneNo")).toString().isEmpty())
        throw BadRequest(QStringLiteral("Either a name or a mobile number is required."));
    Database &db = request.db();
    // Declared outside the transaction because the reply needs the ID after the record is stored.
    QString userID;
    db.transaction([&] {
        const QString phone = customer.value(QStringLiteral("phoneNo")).toString();
        if (const auto digits = tenDigits(phone); digits && !customersWithNumber(db, storeID, *digits).isEmpty())
            throw BadRequest(QStringLiteral("A customer with this mobile number is already registered."));
        // The ID is drawn and the record stored within one transaction, since nextCustomerID would
        // give the same number again until the row exists.
        userID = nextCustomerID(db);
        customer.insert(QStringLiteral("userID"), userID);
        customer.insert(QStringLiteral("storeID"), storeID);
        // The balance has to be a JSON number, because getCustomerBalance reads any other type as
        // 0.
        customer.insert(QStringLiteral("userBalance"), 0);
        customer.insert(QStringLiteral("gstin"), QString());
        db.put(Kind::Customers, StoredDocument{userID, storeID, QString(), QString(), customer});
    });
    return textReply(userID);
}

// Shares updateCustomer with registerNewUser, but takes "userID" as a required field and so does
// not turn to registering a new customer.
ApiReply updateUser(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject form = formFields(request);
    return updateCustomer(request, storeID, requireText(form, QStringLiteral("userID")).trimmed(), form);
}

// Matches complete numbers only: 98765 is refused, not searched as a part. A number nobody in the
// store has gives an empty array, not an error.
ApiReply searchUserByContactNo(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    if (!request.isFormBody() && !request.isMultipartBody())
        throw BadRequest(QStringLiteral("The number is sent as the form field \"search_data\"."));
    const QString number = requireText(request.bodyObject(), QStringLiteral("search_data")).trimmed();
    const std::optional<QString> digits = tenDigits(number);
    if (!digits)
        throw BadRequest(QStringLiteral("The field \"search_data\" must be a 10-digit mobile number."));
    return ApiReply::json(customersWithNumber(request.db(), storeID, *digits));
}

ApiReply searchDoctorByNameRegNo(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    // The presence of the parameter is tested apart from its value: a request without searchText
    // is refused, while ?searchText= is answered with an empty array.
    if (!QUrlQuery(request.http().url).hasQueryItem(QStringLiteral("searchText")))
        throw BadRequest(QStringLiteral("The field \"searchText\" is required."));
    const QString text = request.queryValue(QStringLiteral("searchText")).trimmed();
    if (text.size() > kMaxQueryLength)
        throw BadRequest(QStringLiteral("The field \"searchText\" is too long."));
    QJsonArray doctors;
    if (text.isEmpty())
        return ApiReply::json(doctors);
    // First and last name are joined with a space before matching, so "asha ra" finds Asha Rao.
    // TRIM drops the space left over when one of the two is missing.
    const QList<QVariantMap> rows = request.db().select(
        QStringLiteral("SELECT doc FROM %1 WHERE store_id = ? AND ("
                       "lower(COALESCE(json_extract(doc, '$.registrationNumber'), '')) LIKE lower(?) ESCAPE '\\' OR "
                       "lower(TRIM(COALESCE(json_extract(doc, '$.firstName'), '') || ' ' || "
                       "COALESCE(json_extract(doc, '$.lastName'), ''))) LIKE lower(?) ESCAPE '\\') "
                       "ORDER BY rowid LIMIT ?")
            .arg(QString::fromLatin1(tableName(Kind::Doctors))),
        {storeID, containsPattern(text), containsPattern(text), kMaxDoctorResults});
    for (const QVariantMap &row : rows)
        doctors.append(documentOf(row));
    return ApiReply::json(doctors);
}

} // namespace

// The paths that read their input from the query string take GET, and those that read a body take
// POST. Each handler also calls requireStore itself, for the store ID that limits its queries.
void registerCustomerHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/searchCustomerUsingXParameter/"), Methods::Post, Access::SessionAndStore,
                    searchCustomerUsingXParameter);
    server.addRoute(QStringLiteral("/getCustomerBalance/"), Methods::Get, Access::SessionAndStore, getCustomerBalance);
    server.addRoute(QStringLiteral("/registerNewUser/"), Methods::Post, Access::SessionAndStore, registerNewUser);
    server.addRoute(QStringLiteral("/updateUser/"), Methods::Post, Access::SessionAndStore, updateUser);
    server.addRoute(QStringLiteral("/searchUserByContactNo/"), Methods::Post, Access::SessionAndStore,
                    searchUserByContactNo);
    server.addRoute(QStringLiteral("/searchDoctorByNameRegNo/"), Methods::Get, Access::SessionAndStore,
                    searchDoctorByNameRegNo);
}
