// Customers, the doctor search and the main-sales drafts list of the stand-in backend.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"

#include <QtTest>
#include <memory>

namespace {

using Form = QList<QPair<QString, QString>>;

// Keeps the order of the records. A record without the key adds an empty string and is not
// skipped, so the result is as long as the input and a missing ID shows up in comparisons.
QStringList idsOf(const QJsonArray &records, const char *key)
{
    QStringList ids;
    for (const QJsonValue &record : records)
        ids.append(record.toObject().value(QLatin1String(key)).toString());
    return ids;
}

// The results are JSON text inside a JSON string, so they are parsed a second time. A missing or
// broken value gives an empty array, the same as no hits, so a test that expects none should check
// the status and type first.
QJsonArray searchResults(const HttpResult &reply)
{
    return QJsonDocument::fromJson(reply.object().value("search_results").toString().toUtf8()).array();
}

// The pairs keep their order, and the number must stay in second place: dialogFieldsAreKept reads
// it from there. The blank userID marks a new customer. Fields are text throughout, the flag and
// the age included.
Form newCustomer(const QString &name, const QString &phone)
{
    return {{"name", name},          {"phoneNo", phone},        {"profession", "Teacher"}, {"dateOfBirth", "1990-02-03"},
            {"age", "36"},           {"city", "Mysuru"},        {"address", "4 Lake Road"}, {"whatsappNo", phone},
            {"pinCode", "570001"},   {"gender", "Female"},      {"neighbourhood", "true"},  {"userID", ""},
            {"abhaNumber", "1234"}};
}

// The form of the customer page: its own names for some fields ("pincode"), and "email" and
// "community", which the counter's dialog does not have.
Form customerPageForm(const QString &name, const QString &phone, const QString &userID = {})
{
    // The number is in second place here too. With the default blank userID the form registers
    // someone new; with an ID it edits that customer through the same path.
    return {{"name", name},         {"phoneNo", phone},        {"profession", "Engineer"},
            {"community", "Konkani"}, {"age", "41"},           {"city", "Udupi"},
            {"address", "7 Temple Street"}, {"email", "guest@mail-demo.example"}, {"whatsappNo", phone},
            {"pincode", "576101"},  {"gender", "Male"},        {"userID", userID},
            {"abhaNumber", "91-2222-3333-4444"}};
}

// The stored key of a form field and the value it is stored with.
QPair<QString, QString> storedField(const QString &key, const QString &value)
{
    // Mirrors what the server does on storing, so that a test can compare each field sent with the
    // record read back. The page's spelling of the PIN code becomes the stored one, with the value
    // unchanged.
    if (key == QLatin1String("pincode"))
        return {QStringLiteral("pinCode"), value};
    // Ten digits get the country code in front and become 13 characters. A number that already has
    // it is longer than ten and stays as it is.
    if ((key == QLatin1String("phoneNo") || key == QLatin1String("whatsappNo")) && value.size() == 10)
        return {key, QStringLiteral("+91") + value};
    return {key, value};
}

} // namespace

// All slots work on one server and its stored data, in the order in which they are declared.
// Customers registered by one test are still there in the next, so each test registers under
// numbers of its own. The two header sets belong to the same user in two stores, which lets the
// tests check that data stays within its store.
class TestCustomerHandlers : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_store;
    Headers m_secondStore;

    HttpResult search(const QJsonObject &body, const Headers &headers)
    {
        return m_client->postJson(QStringLiteral("searchCustomerUsingXParameter/"), body, headers);
    }
    // A refusal and an unknown number both come back as an empty array. Tests that care about the
    // status send the request themselves.
    QJsonArray byNumber(const QString &number, const Headers &headers)
    {
        const HttpResult r = m_client->postForm(QStringLiteral("searchUserByContactNo/"), {{"search_data", number}}, headers);
        return r.status == 200 ? r.json().array() : QJsonArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_store = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_secondStore = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
        // Later tests copy or send these headers, and with an empty set each of them would fail
        // for want of a session. Failing here stops the run at its cause.
        QVERIFY(!m_store.isEmpty());
    }

    void everyPathNeedsASessionAndStore_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::newRow("search") << QByteArray("POST") << "searchCustomerUsingXParameter/";
        // The query is part of the path, so that the missing session or the wrong store is what
        // stands in the way and not a missing parameter.
        QTest::newRow("balance") << QByteArray("GET") << "getCustomerBalance/?userID=CUS-0002";
        QTest::newRow("register") << QByteArray("POST") << "registerNewUser/";
        QTest::newRow("update") << QByteArray("POST") << "updateUser/";
        QTest::newRow("by number") << QByteArray("POST") << "searchUserByContactNo/";
        QTest::newRow("doctors") << QByteArray("GET") << "searchDoctorByNameRegNo/?searchText=kmc";
        QTest::newRow("drafts") << QByteArray("GET") << "getSalesDrafts/";
        QTest::newRow("delete draft") << QByteArray("POST") << "deleteMainSalesDrafts/";
    }
    void everyPathNeedsASessionAndStore()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        verifyRefused(m_client->send(verb, path, "{}", "text/plain", {}));
        // A session on a store the user does not work in.
        Headers foreign = m_store;
        // Only the store is swapped and the cookie stays valid, so the refusal must come from the
        // link between user and store. Header names ignore case, hence the comparison.
        for (auto &header : foreign)
            if (header.first.compare("storeID", Qt::CaseInsensitive) == 0)
                header.second = kOtherStore.toUtf8();
        verifyRefused(m_client->send(verb, path, "{}", "text/plain", foreign));
    }

    void searchFindsByNameNumberOrIdWithinTheStore_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("expected"); // one userID that must be listed, or "" for none at all
        QTest::newRow("name, any case") << "vIKRAM nair" << kDemoStore << "CUS-0002";
        QTest::newRow("ten digits") << "9000001002" << kDemoStore << "CUS-0002";
        QTest::newRow("with +91") << "+919000001002" << kDemoStore << "CUS-0002";
        // Eight digits from the end of a stored number: the search matches inside the number and
        // not only from its start.
        QTest::newRow("part of a number") << "00001003" << kDemoStore << "CUS-0003";
        QTest::newRow("ID") << "CUS-0043" << kDemoSecondStore << "CUS-0043";
        // The same ID as in the row before, which is found from its own store. An exact ID must
        // not reach across stores.
        QTest::newRow("other store's ID") << "CUS-0043" << kDemoStore << "";
        // Percent and underscore are wildcards in SQL LIKE. Passed on unescaped they would match
        // nearly every customer, so here and in the next row an empty result shows that they are
        // taken literally.
        QTest::newRow("wildcard is literal") << "%" << kDemoStore << "";
        QTest::newRow("underscore is literal") << "_" << kDemoStore << "";
        // An empty text is contained in every name. It must still list nobody, and not the whole
        // store.
        QTest::newRow("empty") << "" << kDemoStore << "";
    }
    void searchFindsByNameNumberOrIdWithinTheStore()
    {
        QFETCH(QString, query);
        QFETCH(QString, store);
        QFETCH(QString, expected);
        const HttpResult r =
            search({{"query", query}, {"resultCount", "10"}, {"requestID", "41"}}, store == kDemoStore ? m_store : m_secondStore);
        QCOMPARE(r.status, 200);
        // The request ID goes out as the text "41" and must come back as the number 41. QJsonValue
        // compares types as well, so a text would fail.
        QCOMPARE(r.object().value("requestID"), QJsonValue(41));
        QVERIFY(r.object().value("search_results").isString());
        const QJsonArray found = searchResults(r);
        // Checks every hit and not only the expected one, so that a customer from another store
        // cannot slip in beside it.
        for (const QJsonValue &c : found)
            QCOMPARE(c.toObject().value("storeID").toString(), store);
        if (expected.isEmpty())
            QVERIFY2(found.isEmpty(), r.body.constData());
        else
            QVERIFY2(idsOf(found, "userID").contains(expected), r.body.constData());
    }

    void searchKeepsToTheResultCount()
    {
        // The count is sent as text and the request ID as a number this time; the other search
        // test sends both as text. The check for exactly 2 needs at least two matching customers
        // in the store, or it would fail without the limit being at work.
        const HttpResult r = search({{"query", "Rao"}, {"resultCount", "2"}, {"requestID", 7}}, m_store);
        QCOMPARE(r.status, 200);
        QCOMPARE(searchResults(r).size(), 2);
        QCOMPARE(r.object().value("requestID"), QJsonValue(7));
    }

    void malformedSearchIs400_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Each row breaks one thing and leaves the rest valid, so the refusal can be put down to
        // that one thing.
        QTest::newRow("request ID no number") << QByteArray(R"({"query":"rao","requestID":"abc"})");
        QTest::newRow("no request ID") << QByteArray(R"({"query":"rao"})");
        QTest::newRow("no query") << QByteArray(R"({"requestID":"1"})");
        QTest::newRow("query a list") << QByteArray(R"({"query":["rao"],"requestID":"1"})");
        QTest::newRow("result count 0") << QByteArray(R"({"query":"rao","requestID":"1","resultCount":"0"})");
        QTest::newRow("not JSON") << QByteArray("query=rao");
    }
    void malformedSearchIs400()
    {
        QFETCH(QByteArray, body);
        // The body is sent as raw text because the JSON helper could not send the row that is not
        // JSON.
        const HttpResult r = m_client->postText(QStringLiteral("searchCustomerUsingXParameter/"), body, m_store);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.object().value("error").toString().isEmpty());
    }

    void balance_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("secondStore");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("balance");
        QTest::newRow("seeded") << "userID=CUS-0002" << false << 200 << 250.0;
        // A balance of zero is a normal answer with status 200, not to be confused with the rows
        // below: no ID at all is 400, and an ID nobody has is 404.
        QTest::newRow("none") << "userID=CUS-0003" << false << 200 << 0.0;
        QTest::newRow("missing") << "" << false << 400 << 0.0;
        QTest::newRow("unknown") << "userID=CUS-9999" << false << 404 << 0.0;
        // The customer exists, as the first row shows, but from another store the answer is the
        // same 404 as for an unknown ID.
        QTest::newRow("other store's") << "userID=CUS-0002" << true << 404 << 0.0;
    }
    void balance()
    {
        QFETCH(QString, query);
        QFETCH(bool, secondStore);
        QFETCH(int, status);
        QFETCH(double, balance);
        const HttpResult r = m_client->get("getCustomerBalance/?" + query, secondStore ? m_secondStore : m_store);
        QCOMPARE(r.status, status);
        if (status == 200)
            QCOMPARE(r.object().value("balance").toDouble(), balance);
        else
            QVERIFY(!r.object().value("error").toString().isEmpty());
    }

    void registerThenFindAndUpdate()
    {
        const HttpResult created = m_client->postForm("registerNewUser/", newCustomer("Ira Bhat", "9812345670"), m_store);
        QCOMPARE(created.status, 200);
        // The reply is the bare ID and not JSON. The check for a quotation mark would catch a body
        // that had been encoded as a JSON string.
        const QString userID = QString::fromUtf8(created.body);
        QVERIFY2(userID.startsWith("CUS-") && !userID.contains('"'), created.body.constData());

        // Stored with "+91"; found by the number written either way.
        for (const QString &number : {QStringLiteral("9812345670"), QStringLiteral("+919812345670")}) {
            const QJsonArray found = byNumber(number, m_store);
            // Comparing the whole list checks two things at once: the right customer is found, and
            // nobody else has the number.
            QCOMPARE(idsOf(found, "userID"), QStringList{userID});
            const QJsonObject c = found.first().toObject();
            QCOMPARE(c.value("phoneNo").toString(), QStringLiteral("+919812345670"));
            QCOMPARE(c.value("neighbourhood").toString(), QStringLiteral("true"));
            QCOMPARE(c.value("pinCode").toString(), QStringLiteral("570001"));
            // The form sends no balance, so this is the value a new customer starts with.
            QCOMPARE(c.value("userBalance").toDouble(), 0.0);
        }
        // The customer belongs to the store that registered it and cannot be seen from the user's
        // other one.
        QVERIFY(byNumber("9812345670", m_secondStore).isEmpty());

        // The same number again is refused; nothing new stored.
        const HttpResult twice = m_client->postForm("registerNewUser/", newCustomer("Ira B", "+919812345670"), m_store);
        // The first registration gave ten digits and this one adds the country code. They must
        // count as the same number, so duplicates have to be compared in the stored form.
        QCOMPARE(twice.status, 400);
        QCOMPARE(byNumber("9812345670", m_store).size(), 1);

        // Only two fields are sent beside the ID. The city checked below comes from the
        // registration and must survive the update.
        const HttpResult updated = m_client->postForm(
            "updateUser/", {{"userID", userID}, {"name", "Ira Bhat Rao"}, {"neighbourhood", "false"}}, m_store);
        QCOMPARE(updated.status, 200);
        QCOMPARE(QString::fromUtf8(updated.body), userID);
        const QJsonObject after = byNumber("9812345670", m_store).first().toObject();
        QCOMPARE(after.value("name").toString(), QStringLiteral("Ira Bhat Rao"));
        QCOMPARE(after.value("neighbourhood").toString(), QStringLiteral("false"));
        QCOMPARE(after.value("city").toString(), QStringLiteral("Mysuru")); // fields not sent stay

        // Another store's customer and an unknown one get the same 404. Only the name is sent, so
        // nothing else in the form could cause a refusal.
        QCOMPARE(m_client->postForm("updateUser/", {{"userID", userID}, {"name", "X"}}, m_secondStore).status, 404);
        QCOMPARE(m_client->postForm("updateUser/", {{"userID", "CUS-9999"}, {"name", "X"}}, m_store).status, 404);
        // Taking another customer's number is refused.
        QCOMPARE(m_client->postForm("updateUser/", {{"userID", userID}, {"phoneNo", "9000001002"}}, m_store).status, 400);
    }

    // Every field a dialog sends is kept, whichever of the two sent it.
    void dialogFieldsAreKept_data()
    {
        QTest::addColumn<Form>("form");
        QTest::newRow("counter's customer dialog") << newCustomer("Nila Menon", "9812300001");
        QTest::newRow("customer page") << customerPageForm("Rohit Pai", "9812300002");
    }
    void dialogFieldsAreKept()
    {
        QFETCH(Form, form);
        const HttpResult created = m_client->postForm("registerNewUser/", form, m_store);
        QCOMPARE(created.status, 200);
        // The number is taken from its fixed second place in the form and used to read the record
        // back.
        const QString phone = form.at(1).second;
        const QJsonArray found = byNumber(phone, m_store);
        QCOMPARE(found.size(), 1);
        const QJsonObject stored = found.first().toObject();
        QCOMPARE(stored.value("userID").toString(), QString::fromUtf8(created.body));
        for (const auto &[key, value] : form) {
            // The form sends this field blank while the record holds the new ID, so it cannot
            // match. It is compared with the reply above instead.
            if (key == QLatin1String("userID"))
                continue;
            const auto [storedKey, storedValue] = storedField(key, value);
            // A QCOMPARE would show the two values but not which field they belong to. The message
            // names the field and prints the whole record.
            QVERIFY2(stored.value(storedKey).toString() == storedValue,
                     qPrintable(key + ": " + QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact))));
        }
    }

    // The customer page saves an edit through the registration path, naming the customer.
    void registrationNamingACustomerUpdatesIt()
    {
        const HttpResult created =
            m_client->postForm("registerNewUser/", newCustomer("Tara Kini", "9812300003"), m_store);
        QCOMPARE(created.status, 200);
        const QString userID = QString::fromUtf8(created.body);

        // Same number as before, but now with the customer's ID. The number check must leave out
        // the customer being edited, or no edit that keeps the number could be saved.
        Form edit = customerPageForm("Tara Kini Shenoy", "9812300003", userID);
        const HttpResult updated = m_client->postForm("registerNewUser/", edit, m_store);
        QCOMPARE(updated.status, 200);
        QCOMPARE(QString::fromUtf8(updated.body), userID);
        const QJsonArray found = byNumber("9812300003", m_store);
        // A single ID, the same as before, means that the record was changed in place.
        QCOMPARE(idsOf(found, "userID"), QStringList{userID}); // no second customer
        const QJsonObject after = found.first().toObject();
        QCOMPARE(after.value("name").toString(), QStringLiteral("Tara Kini Shenoy"));
        QCOMPARE(after.value("email").toString(), QStringLiteral("guest@mail-demo.example"));
        QCOMPARE(after.value("community").toString(), QStringLiteral("Konkani"));
        QCOMPARE(after.value("pinCode").toString(), QStringLiteral("576101"));
        QCOMPARE(after.value("city").toString(), QStringLiteral("Udupi"));
        // What the page does not send stays as the counter stored it.
        QCOMPARE(after.value("dateOfBirth").toString(), QStringLiteral("1990-02-03"));
        QCOMPARE(after.value("neighbourhood").toString(), QStringLiteral("true"));
        QCOMPARE(after.value("userBalance").toDouble(), 0.0);

        // Only a customer of the store, and not onto another customer's number.
        QCOMPARE(m_client->postForm("registerNewUser/", customerPageForm("X", "9812300004", userID), m_secondStore).status,
                 404);
        // An ID that is not found is an error. Falling back to registering a new customer would
        // turn a mistaken edit into a stray record.
        QCOMPARE(m_client->postForm("registerNewUser/", customerPageForm("X", "9812300004", "CUS-9999"), m_store).status,
                 404);
        QCOMPARE(m_client->postForm("registerNewUser/", customerPageForm("X", "9000001002", userID), m_store).status, 400);
        // The number appeared only in the two requests answered with 404, so finding nobody shows
        // that they stored nothing. The next check shows the same for the customer the refused
        // edits named.
        QCOMPARE(byNumber("9812300004", m_store).size(), 0);
        QCOMPARE(byNumber("9812300003", m_store).first().toObject().value("name").toString(),
                 QStringLiteral("Tara Kini Shenoy"));
    }

    void malformedCustomerIs400_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Form>("form");
        QTest::newRow("short number") << "registerNewUser/" << newCustomer("A", "98123");
        QTest::newRow("letters in number") << "registerNewUser/" << newCustomer("A", "98123456ab");
        // Four digits, where the valid forms have six. The page's spelling gets its own row below,
        // since it must pass through the same check.
        QTest::newRow("pin code") << "registerNewUser/" << Form{{"name", "A"}, {"pinCode", "5600"}};
        QTest::newRow("premium flag") << "registerNewUser/" << Form{{"name", "A"}, {"neighbourhood", "yes"}};
        QTest::newRow("page's pin code") << "registerNewUser/" << Form{{"name", "A"}, {"pincode", "57610"}};
        // Both spellings lead to one stored field. When they disagree, neither may win silently.
        QTest::newRow("two pin codes") << "registerNewUser/" << Form{{"name", "A"}, {"pinCode", "576101"}, {"pincode", "576102"}};
        QTest::newRow("e-mail") << "registerNewUser/" << Form{{"name", "A"}, {"email", "not an address"}};
        QTest::newRow("update's e-mail") << "updateUser/" << Form{{"userID", "CUS-0002"}, {"email", "a@b@c"}};
        // A city alone does not identify anyone: a new customer needs a name or a number.
        QTest::newRow("neither name nor number") << "registerNewUser/" << Form{{"city", "Pune"}};
        QTest::newRow("update without ID") << "updateUser/" << Form{{"name", "A"}};
        // An update is checked like a registration, so a bad value cannot get in by way of an
        // edit.
        QTest::newRow("update bad number") << "updateUser/" << Form{{"userID", "CUS-0002"}, {"phoneNo", "12"}};
    }
    void malformedCustomerIs400()
    {
        QFETCH(QString, path);
        QFETCH(Form, form);
        const HttpResult r = m_client->postForm(path, form, m_store);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.object().value("error").toString().isEmpty());
        // These paths take forms only, so a JSON body is refused whatever it holds. It is the same
        // request for every row on a path.
        QCOMPARE(m_client->postJson(path, QJsonObject{{"name", "A"}}, m_store).status, 400);
    }

    void cashCustomerByNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("ten zeros") << "0000000000";
        QTest::newRow("with +91") << "+910000000000";
    }
    void cashCustomerByNumber()
    {
        QFETCH(QString, number);
        const QJsonArray found = byNumber(number, m_store);
        // Each store has a cash customer of its own under the same number of ten zeros, so a
        // number is unique within a store only. The store header decides which one is found:
        // CUS-0001 in the first, CUS-0042 in the second.
        QCOMPARE(idsOf(found, "userID"), QStringList{"CUS-0001"});
        QCOMPARE(found.first().toObject().value("name").toString(), QStringLiteral("Cash Customer"));
        QCOMPARE(idsOf(byNumber(number, m_secondStore), "userID"), QStringList{"CUS-0042"});
        // As multipart form data too.
        const HttpResult multipart =
            m_client->postMultipart("searchUserByContactNo/", {{"search_data", number.toUtf8()}}, {}, m_store);
        QCOMPARE(multipart.status, 200);
        QCOMPARE(idsOf(multipart.json().array(), "userID"), QStringList{"CUS-0001"});
    }

    void numberLookUpRefusesOtherInput()
    {
        // A number that is too short, a missing field and a JSON body are each refused with 400. A
        // well-formed number that nobody has is no error and leads to an empty list.
        QCOMPARE(m_client->postForm("searchUserByContactNo/", {{"search_data", "12345"}}, m_store).status, 400);
        QCOMPARE(m_client->postForm("searchUserByContactNo/", {}, m_store).status, 400);
        QCOMPARE(m_client->postJson("searchUserByContactNo/", QJsonObject{{"search_data", "0000000000"}}, m_store).status,
                 400);
        QVERIFY(byNumber("9999999999", m_store).isEmpty());
    }

    void doctorSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // a doctorID that must be listed, "" for none
        QTest::newRow("registration number, any case") << "kmc-68559" << "DOC-0001";
        QTest::newRow("full name") << "Ananya Nair" << "DOC-0001";
        // Part of a last name in lower case is enough, while the rows above give the registration
        // number and the full name.
        QTest::newRow("last name part") << "kulk" << "DOC-0002";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("wildcard") << "%" << "";
    }
    void doctorSearch()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The text has to be encoded for the URL: the space in the full name becomes %20 and the
        // lone percent sign becomes %25. Sent as it is, the percent sign would start an escape
        // that is never finished.
        const HttpResult r = m_client->get("searchDoctorByNameRegNo/?searchText=" + QUrl::toPercentEncoding(text), m_store);
        QCOMPARE(r.status, 200);
        QVERIFY(r.json().isArray());
        const QJsonArray found = r.json().array();
        for (const QJsonValue &d : found)
            QCOMPARE(d.toObject().value("storeID").toString(), kDemoStore);
        if (expected.isEmpty())
            QVERIFY(found.isEmpty());
        else
            QVERIFY2(idsOf(found, "doctorID").contains(expected), r.body.constData());
        // A missing parameter is refused, while an empty one, as in the "empty" row, gives status
        // 200 and an empty list.
        QCOMPARE(m_client->get("searchDoctorByNameRegNo/", m_store).status, 400);
    }

    void draftsListAndDelete()
    {
        const HttpResult list = m_client->get("getSalesDrafts/", m_store);
        QCOMPARE(list.status, 200);
        const QJsonArray drafts = list.object().value("drafts").toArray();
        // Makes sure that the draft is there to begin with. Without this, its absence at the end
        // would prove nothing.
        QVERIFY(idsOf(drafts, "draftID").contains("SDR-0002"));
        for (const QJsonValue &d : drafts) {
            QCOMPARE(d.toObject().value("storeID").toString(), kDemoStore);
            QCOMPARE(d.toObject().value("saleType").toString(), QStringLiteral("sales"));
        }
        QVERIFY(m_client->get("getSalesDrafts/", m_secondStore).object().value("drafts").toArray().isEmpty());

        // Another store cannot delete it; malformed bodies are refused.
        QCOMPARE(m_client->postJson("deleteMainSalesDrafts/", {{"draftID", "SDR-0002"}}, m_secondStore).status, 404);
        // Each of these three bodies has one fault: sent as a form, a blank ID, a wrong key. They
        // name or mean a draft that still exists, so a refusal here cannot be put down to it being
        // gone.
        QCOMPARE(m_client->postForm("deleteMainSalesDrafts/", {{"draftID", "SDR-0002"}}, m_store).status, 400);
        QCOMPARE(m_client->postJson("deleteMainSalesDrafts/", {{"draftID", ""}}, m_store).status, 400);
        QCOMPARE(m_client->postJson("deleteMainSalesDrafts/", {{"id", "SDR-0002"}}, m_store).status, 400);
        // A compact-sales auto-draft is not a main-sales draft.
        QCOMPARE(m_client->postJson("deleteMainSalesDrafts/", {{"draftID", "SSD-0001"}}, m_store).status, 404);

        // Comes after all the refusals: this deletion is for good, and it succeeds only if none of
        // the requests above removed the draft.
        const HttpResult deleted = m_client->postJson("deleteMainSalesDrafts/", {{"draftID", "SDR-0002"}}, m_store);
        QCOMPARE(deleted.status, 200);
        QVERIFY(deleted.isJsonObject());
        // The draft must be gone from both places where it can be read, the look-up by its ID here
        // and the list below.
        QCOMPARE(m_client->postJson("getSalesDraftByID/", {{"draftID", "SDR-0002"}}, m_store).status, 404);
        QVERIFY(!idsOf(m_client->get("getSalesDrafts/", m_store).object().value("drafts").toArray(), "draftID")
                     .contains("SDR-0002"));
        // A second deletion is answered with 404 and not with another success, so a caller can
        // tell that there was nothing left to delete.
        QCOMPARE(m_client->postJson("deleteMainSalesDrafts/", {{"draftID", "SDR-0002"}}, m_store).status, 404);
    }
};

// Picks the application class by the Qt modules in use: QApplication with Widgets, QGuiApplication
// with Gui alone, and otherwise QCoreApplication.
QTEST_MAIN(TestCustomerHandlers)
#include "test_customer_handlers.moc"
