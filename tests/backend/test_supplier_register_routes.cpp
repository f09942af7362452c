// Supplier registration and the supplier form's entity look-ups against the stand-in: a new
// supplier gets its own ID, a GSTIN another supplier of the store holds is refused with the
// error the form shows, an update changes only the store-level terms of the supplier it
// names, and the look-ups answer by GSTIN, by name and area, and by entity ID.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {

// These three constants describe one supplier the store already holds when the suite starts. They
// belong together: the refusal test sends the GSTIN and expects this name in the error, and the
// update test expects the name to survive.
const QString kSupplier = QStringLiteral("SUP-0001");
const QString kSupplierGst = QStringLiteral("29WDTFP9974H1ZB");
const QString kSupplierName = QStringLiteral("Zorvik Pharma Distributors");

// Builds a complete registration body for a new supplier: "supplierID" is empty and "isUpdate" is
// false. Tests overwrite single keys to turn it into an update or a malformed record, so the
// defaults here must stay acceptable to the route; otherwise a refusal could come from the wrong
// field.
QJsonObject newSupplier(const QString &name, const QString &gstin)
{
    // The name fills both "entityName" and "bankAccName". Credit terms travel as text ("30"),
    // while "syncStatus" is a number and "supplierCategory" an array, and the malformed rows play
    // on these types.
    return {{"supplierID", ""},       {"supplierType", "Distributor"}, {"supplierCategory", QJsonArray{"Generic Medicines", "Surgical"}},
            {"unitNo", "4"},          {"street", "MG Road"},          {"locality", ""},
            {"area", "Shivajinagar"}, {"city", "Pune"},               {"pin", "411005"},
            {"state", "Maharashtra"}, {"entityName", name},           {"entityType", "LLP"},
            {"pan", "ABCDE1234F"},    {"gstin", gstin},               {"cin", ""},
            {"contactNo", "9800000001"}, {"email", "a@b.example"},    {"pocName", "Ravi"},
            {"pocContactNo", "9800000002"}, {"creditPeriod", "Days"}, {"creditDate", "30"},
            {"doorDelivery", "No"},   {"bankAccName", name},          {"bankAccNumber", "1234567890"},
            {"bankBranch", "Camp"},   {"dl20", "20B-1"},              {"dl21", "21B-1"},
            {"bankAccType", "Current"}, {"bankIFSC", "DEMO0000001"},  {"bankName", "Demo Bank"},
            {"notes", ""},            {"syncStatus", 1},              {"isUpdate", false}};
}

// Takes one field from each entity, in order. A missing or non-text field adds an empty string, so
// the list is as long as the array and comparing it checks the number of matches as well as their
// names.
QStringList texts(const QJsonArray &entities, const char *key)
{
    QStringList out;
    for (const QJsonValue &entity : entities)
        out << entity.toObject().value(QLatin1String(key)).toString();
    return out;
}

} // namespace

// Qt Test runs the slots in the order they are declared, against one backend process, so what an
// earlier slot registers is still stored for the later ones.
class TestSupplierRegisterRoutes : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Held by pointer because the base URL is read only after the backend has started. Being
    // declared after m_backend, it is destroyed first, while the process object still exists.
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner;
    Headers m_secondStore;

    // The headers decide which store is asked, so the same ID can be looked up from both stores.
    // An empty object means that no supplier came back.
    QJsonObject supplierByID(const QString &id, const Headers &headers)
    {
        return m_client->postForm("getSupplierByID/", {{"supplierID", id}}, headers).object();
    }
    // Each step through "data" and "entities" falls back to an empty value when the key is
    // missing, so callers get an empty array and not a failure. The GSTIN is passed on exactly as
    // given, which lets a test send it in lower case.
    QJsonArray entitiesByGst(const QString &gstin)
    {
        const HttpResult r = m_client->postJson("getEntitiesByGST/", {{"gstin", gstin}, {"onlySuppliers", true}}, m_owner);
        return r.object().value("data").toObject().value("entities").toArray();
    }

private slots:
    void initTestCase()
    {
        // QVERIFY2 leaves the slot on failure, so no client is built for a backend that did not
        // start, and the process output becomes the failure text.
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        // Both sessions use the same phone and differ only in the store, so any difference between
        // their answers comes from the store and not from the user.
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_secondStore = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
    }

    void registersANewSupplierUnderItsOwnID()
    {
        const HttpResult r = m_client->postJson("registerSupplier/", newSupplier("Nirava Pharma", "27ABCDE1234F1Z5"), m_owner);
        QCOMPARE(r.status, 200);
        const QJsonObject stored = r.object();
        const QString id = stored.value("supplierID").toString();
        // The backend picks the number, so only the prefix is checked, along with the ID not being
        // that of the existing supplier.
        QVERIFY(id.startsWith("SUP-"));
        QVERIFY(id != kSupplier);
        QCOMPARE(stored.value("entityName").toString(), QStringLiteral("Nirava Pharma"));
        QCOMPARE(stored.value("gstin").toString(), QStringLiteral("27ABCDE1234F1Z5"));

        // Reading the record back in a second request shows that it was stored and not merely
        // echoed in the registration's answer.
        const QJsonObject loaded = supplierByID(id, m_owner);
        QCOMPARE(loaded.value("area").toString(), QStringLiteral("Shivajinagar"));
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(loaded.value("supplierCategory").toArray(), (QJsonArray{"Generic Medicines", "Surgical"}));
        QCOMPARE(loaded.value("creditDate").toString(), QStringLiteral("30"));
        // Another store does not see it.
        QVERIFY(supplierByID(id, m_secondStore).isEmpty());
        // The look-ups find it by GSTIN and by its address, once.
        const QJsonArray byGst = entitiesByGst("27abcde1234f1z5");
        // Comparing the whole list fails on a second match as well as on none. As QCOMPARE leaves
        // the slot on a mismatch, first() below is never called on an empty array.
        QCOMPARE(texts(byGst, "entityName"), QStringList{"Nirava Pharma"});
        const QString entityID = byGst.first().toObject().value("entityID").toString();
        QVERIFY(!entityID.isEmpty());
        QVERIFY(byGst.first().toObject().value("address").toString().contains("Shivajinagar"));
        // The supplier of that entity, by entity ID.
        const QJsonObject byEntity = m_client->postForm("getSupplierByID/", {{"entityID", entityID}}, m_owner).object();
        // The route accepts "entityID" in place of "supplierID" and must lead back to the ID given
        // at registration.
        QCOMPARE(byEntity.value("supplierID").toString(), id);
        QCOMPARE(byEntity.value("supplierCategory").toArray().size(), 2);
    }

    void refusesAGstinAnotherSupplierHolds_data()
    {
        QTest::addColumn<QString>("gstin");
        QTest::newRow("as stored") << kSupplierGst;
        // The stored GSTIN in another spelling. It must still count as the same number, so the
        // duplicate check has to ignore case and surrounding blanks.
        QTest::newRow("lower case, blanks") << "  " + kSupplierGst.toLower() + " ";
    }
    void refusesAGstinAnotherSupplierHolds()
    {
        QFETCH(QString, gstin);
        // The count is taken before the request and compared after it, so a supplier that was
        // stored in spite of the error would show up.
        const int before = m_client->postForm("get_suppliers/", {}, m_owner).json().array().size();
        const HttpResult r = m_client->postJson("registerSupplier/", newSupplier("Copy Traders", gstin), m_owner);
        QCOMPARE(r.status, 400);
        // The error has to name the supplier that holds the GSTIN, not "Copy Traders", the name
        // that was sent.
        QVERIFY2(r.object().value("error").toString().contains(kSupplierName), r.body.constData());
        QCOMPARE(m_client->postForm("get_suppliers/", {}, m_owner).json().array().size(), before);
    }

    void anUpdateChangesOnlyTheStoreLevelTerms()
    {
        // The body sends the supplier's own GSTIN, which must not be refused as a duplicate,
        // together with a different name and bank account from newSupplier(). Those two must be
        // ignored, while the notes and credit terms set below must be stored.
        QJsonObject update = newSupplier("Renamed Name", kSupplierGst);
        update["supplierID"] = kSupplier;
        update["isUpdate"] = true;
        update["notes"] = "Calls before delivery";
        update["creditPeriod"] = "Weeks";
        update["creditDate"] = "2";
        const HttpResult r = m_client->postJson("registerSupplier/", update, m_owner);
        QCOMPARE(r.status, 200);
        const QJsonObject loaded = supplierByID(kSupplier, m_owner);
        QCOMPARE(loaded.value("notes").toString(), QStringLiteral("Calls before delivery"));
        QCOMPARE(loaded.value("creditPeriod").toString(), QStringLiteral("Weeks"));
        QCOMPARE(loaded.value("entityName").toString(), kSupplierName);
        // The account number stored before the update; the body sent 1234567890.
        QCOMPARE(loaded.value("bankAccNumber").toString(), QStringLiteral("510702047062"));
    }

    void anUpdateOfASupplierTheStoreLacksIsRefused_data()
    {
        QTest::addColumn<QString>("supplierID");
        // An update without an ID must be refused and not be taken for a new registration.
        QTest::newRow("empty") << QString();
        QTest::newRow("unknown") << QStringLiteral("SUP-9999");
    }
    void anUpdateOfASupplierTheStoreLacksIsRefused()
    {
        QFETCH(QString, supplierID);
        // With an empty GSTIN, the refusal cannot come from the duplicate check, which leaves the
        // supplier ID as the reason.
        QJsonObject update = newSupplier("Any", "");
        update["supplierID"] = supplierID;
        update["isUpdate"] = true;
        const HttpResult r = m_client->postJson("registerSupplier/", update, m_owner);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.object().value("error").toString().isEmpty());
        // Nor may one store change another's supplier.
        QJsonObject foreign = newSupplier("Any", "");
        // This ID exists in the first store, so the refusal depends on the store of the session
        // and not on the ID being unknown.
        foreign["supplierID"] = kSupplier;
        foreign["isUpdate"] = true;
        QCOMPARE(m_client->postJson("registerSupplier/", foreign, m_secondStore).status, 400);
    }

    // Each row spoils one key of an otherwise complete record: a number where text belongs, text
    // where an array belongs, 500 characters of notes, and an empty name.
    void refusesMalformedRecords_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("number name") << "entityName" << QJsonValue(5);
        QTest::newRow("category text") << "supplierCategory" << QJsonValue("Surgical");
        QTest::newRow("long notes") << "notes" << QJsonValue(QString(500, 'x'));
        QTest::newRow("no name") << "entityName" << QJsonValue("");
    }
    void refusesMalformedRecords()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject record = newSupplier("Malformed", "");
        // Assigning to an existing key replaces its value, so the record keeps its full set of
        // keys and differs in one value only.
        record[key] = value;
        const HttpResult r = m_client->postJson("registerSupplier/", record, m_owner);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.object().value("error").toString().isEmpty());
    }

    void findsEntitiesByAddress_data()
    {
        QTest::addColumn<QJsonObject>("query");
        QTest::addColumn<QStringList>("names");
        // The name is given in lower case and without a city: matching ignores case, and the city
        // narrows the result only when it is sent.
        QTest::newRow("name and area") << QJsonObject{{"entityName", "zorvik pharma distributors"}, {"area", "Rajajinagar"}}
                                       << QStringList{kSupplierName};
        QTest::newRow("with city") << QJsonObject{{"entityName", kSupplierName}, {"area", "Rajajinagar"}, {"city", "Bengaluru"}}
                                   << QStringList{kSupplierName};
        // Name and area match here, so the empty result is due to the city alone.
        QTest::newRow("another city") << QJsonObject{{"entityName", kSupplierName}, {"area", "Rajajinagar"}, {"city", "Pune"}}
                                      << QStringList();
        QTest::newRow("another area") << QJsonObject{{"entityName", kSupplierName}, {"area", "Koramangala"}} << QStringList();
    }
    void findsEntitiesByAddress()
    {
        QFETCH(QJsonObject, query);
        QFETCH(QStringList, names);
        query["onlySuppliers"] = true;
        const HttpResult r = m_client->postJson("getEntitiesByAddress/", query, m_owner);
        // Finding nothing is still a 200 with an empty list, as the last two rows show.
        QCOMPARE(r.status, 200);
        QCOMPARE(texts(r.object().value("data").toObject().value("entities").toArray(), "entityName"), names);
    }

    void anUnknownGstinFindsNothing()
    {
        QVERIFY(entitiesByGst("27ZZZZZ9999Z1Z5").isEmpty());
        // Leaving out "gstin" is a malformed request and gets 400, unlike a well-formed GSTIN that
        // nobody holds, which gives an empty list.
        QCOMPARE(m_client->postJson("getEntitiesByGST/", {{"onlySuppliers", true}}, m_owner).status, 400);
    }
};

// Creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestSupplierRegisterRoutes)
#include "test_supplier_register_routes.moc"
