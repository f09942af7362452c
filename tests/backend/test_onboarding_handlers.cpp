// Quick onboarding and the postal PIN look-up of the stand-in backend, over HTTP.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"

#include <QtTest>

namespace {
const QString kNewUserPhone = QStringLiteral("9812345670"); // signed up, no business or store yet
// The trailing slash is part of the route.
const QString kSavePath = QStringLiteral("saveBrivanaOnboardingData/");
// Sent twice: as "uuid" in the onboarding body and as the uuid header of a later sign-in. The
// match is what ties that sign-in to the terminal made for this machine.
const QByteArray kMachine = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

// A complete, accepted request. The refusal test changes one member at a time, so this body has to
// stay valid, and username has to stay "+91" followed by the contact number, or rows would fail
// for the wrong reason. The machine's figures are sent as strings; only "cloud" is a boolean.
QJsonObject onboardingBody()
{
    return QJsonObject{
        {"username", "+91" + kNewUserPhone}, {"contactNumber", kNewUserPhone}, {"pocName", "Meera"},
        {"storeName", "Joshi Medicals"},     {"storeCity", "Pune"},            {"storePin", "411038"},
        {"area", "Kothrud"},                 {"posName", "Joshi Medicals POS"}, {"deviceName", "meera-DESK"},
        {"userName", "meera"},               {"numberOfCores", "8"},            {"majorVersion", "10"},
        {"minorVersion", "0"},               {"registeredOwner", "Meera"},      {"deviceID", "ABC-123"},
        {"displayVersion", "22H2"},          {"memory", "16384"},               {"os", "Windows 11 Pro"},
        {"uuid", QString::fromLatin1(kMachine)}, {"osBuild", "22621"},          {"cloud", true},
    };
}
} // namespace

// Gives every test a fresh backend on a new database file, because a user can be onboarded only
// once. The onboarding tests sign in as a user without a store, post the body with that cookie
// alone, then sign in again to see what was made: the new IDs after a success, still an empty
// store ID after a refusal. The PIN look-up tests need no session.
class TestOnboardingHandlers : public QObject {
    Q_OBJECT

private:
    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    // Numbers the database files within one run, so that no test opens the file of an earlier one.
    int m_run = 0;

    // Signs in and returns the new session's cookie. If the sign-in fails the result is empty, and
    // the test then fails later, at its first request.
    QByteArray cookieOf(const QString &phone)
    {
        return m_client->signIn(phone, kDemoPassword).object().value("cookie").toString().toUtf8();
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so every row
    // gets its own process and database.
    void init()
    {
        // Each test starts from the demo data: onboarding changes the new user for good.
        m_backend.stop();
        // The counter is raised before use: the first file is onboarding-1.sqlite3, the next
        // onboarding-2.sqlite3.
        const QString fresh = m_backend.scratchDir() + QStringLiteral("/onboarding-%1.sqlite3").arg(++m_run);
        QVERIFY2(m_backend.start(fresh), m_backend.output().constData());
        // Made after the start, since the client needs the base URL of the new process.
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
    }
    void cleanupTestCase() { m_backend.stop(); }

    void newUserSignsInWithoutStore()
    {
        const HttpResult r = m_client->signIn(kNewUserPhone, kDemoPassword);
        // Having no store does not block the sign-in. The cookie it returns is the only thing
        // onboarding needs.
        QCOMPARE(r.status, 200);
        // An empty store ID is how the reply says that onboarding is still to be done; the refusal
        // test relies on the same value.
        QCOMPARE(r.object().value("storeID").toString(), QString());
        QCOMPARE(r.object().value("entityID").toString(), QString());
        QVERIFY(!r.object().value("cookie").toString().isEmpty());
    }

    void onboardingCreatesEntityStoreAndTerminal()
    {
        const QByteArray cookie = cookieOf(kNewUserPhone);
        // No store header: the user has none yet.
        const HttpResult saved = m_client->postJson(kSavePath, onboardingBody(), {{"cookie", cookie}});
        QCOMPARE(saved.status, 200);
        const QJsonObject reply = saved.object();
        const QString entityID = reply.value("entityID").toString();
        const QString storeID = reply.value("storeID").toString();
        const QString posID = reply.value("posID").toString();
        // Only the prefixes are fixed; the rest of each ID is the backend's choice, so the test
        // carries the returned values forward instead of expecting certain numbers.
        QVERIFY(entityID.startsWith("ENT-"));
        QVERIFY(storeID.startsWith("STR-"));
        QVERIFY(posID.startsWith("POS-"));
        // Never one of the demo records.
        QVERIFY(entityID != "ENT-0001" && entityID != "ENT-0002");
        QVERIFY(storeID != kDemoStore && storeID != kDemoSecondStore && storeID != kOtherStore);
        QCOMPARE(reply.value("posName").toString(), QStringLiteral("Joshi Medicals POS"));
        QCOMPARE(reply.value("migrationStatus").toString(), QStringLiteral("migrationNewStoreOption"));

        // The user now signs in to the new store, on this machine's terminal.
        const HttpResult again = m_client->signIn(kNewUserPhone, kDemoPassword, {{"uuid", kMachine}});
        QCOMPARE(again.status, 200);
        // The three IDs of the new sign-in have to equal those of the save reply, which shows they
        // were stored against the user and not merely returned.
        QCOMPARE(again.object().value("storeID").toString(), storeID);
        QCOMPARE(again.object().value("entityID").toString(), entityID);
        // The terminal is found through the uuid header, which holds the machine ID sent in the
        // body.
        QCOMPARE(again.object().value("posID").toString(), posID);
        // From here on the user has a store, so the requests carry its ID beside the new cookie.
        const Headers session{{"cookie", again.object().value("cookie").toString().toUtf8()}, {"storeID", storeID.toUtf8()}};

        const HttpResult store = m_client->get("getStoreDetails/", session);
        QCOMPARE(store.status, 200);
        QCOMPARE(store.object().value("storeName").toString(), QStringLiteral("Joshi Medicals"));
        // The store's contact is the plain ten-digit number, not the username with "+91".
        QCOMPARE(store.object().value("storeContact").toString(), kNewUserPhone);
        QCOMPARE(store.object().value("entityID").toString(), entityID);
        QCOMPARE(store.object().value("pin").toString(), QStringLiteral("411038"));
        QCOMPARE(store.object().value("area").toString(), QStringLiteral("Kothrud"));
        QCOMPARE(store.object().value("city").toString(), QStringLiteral("Pune"));
        QCOMPARE(store.object().value("migrationStatus").toString(), QStringLiteral("migrationNewStoreOption"));

        // The roles still work on the new store.
        const HttpResult controls = m_client->get("getUIComponentsControls/", session);
        // Checks that the new user holds a role on the new store, not just a record of it.
        QCOMPARE(controls.status, 200);
        QCOMPARE(controls.object().value("storeID").toString(), storeID);

        // A second onboarding of the same user makes nothing more.
        const HttpResult twice = m_client->postJson(kSavePath, onboardingBody(), {{"cookie", cookie}});
        // The body is the same and the cookie is still good. The 409 comes from the user already
        // having a store.
        QCOMPARE(twice.status, 409);
        const HttpResult stillOne = m_client->signIn(kNewUserPhone, kDemoPassword);
        QCOMPARE(stillOne.object().value("storeID").toString(), storeID);
    }

    void onboardingFillsTheGaps()
    {
        const QByteArray cookie = cookieOf(kNewUserPhone);
        QJsonObject body = onboardingBody();
        // Two spaces count as blank, so the area falls back to the city, "Pune".
        body.insert("area", "  ");
        // An empty terminal name is built from the store's name plus " POS".
        body.insert("posName", "");
        // The outer spaces have to go before the name is used: "  Joshi Medicals  " gives the
        // terminal "Joshi Medicals POS", with no stray spaces inside.
        body.insert("storeName", "  Joshi Medicals  ");
        const HttpResult saved = m_client->postJson(kSavePath, body, {{"cookie", cookie}});
        QCOMPARE(saved.status, 200);
        QCOMPARE(saved.object().value("posName").toString(), QStringLiteral("Joshi Medicals POS"));
        const QString storeID = saved.object().value("storeID").toString();
        const HttpResult again = m_client->signIn(kNewUserPhone, kDemoPassword);
        const Headers session{{"cookie", again.object().value("cookie").toString().toUtf8()}, {"storeID", storeID.toUtf8()}};
        const HttpResult store = m_client->get("getStoreDetails/", session);
        // The trimmed name is also what was stored.
        QCOMPARE(store.object().value("storeName").toString(), QStringLiteral("Joshi Medicals"));
        QCOMPARE(store.object().value("area").toString(), QStringLiteral("Pune"));
    }

    void onboardingRefused_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("status");
        QTest::newRow("short contact") << "contactNumber" << QJsonValue("98123") << 400;
        QTest::newRow("contact with letters") << "contactNumber" << QJsonValue("98123456ab") << 400;
        // Well formed, but it does not match the contact number or the signed-in user.
        QTest::newRow("username of someone else") << "username" << QJsonValue("+919000000000") << 400;
        // Six digits, so only the leading zero is wrong; the next row has a good first digit and
        // is one digit short.
        QTest::newRow("PIN starting with 0") << "storePin" << QJsonValue("041103") << 400;
        QTest::newRow("PIN of five digits") << "storePin" << QJsonValue("41103") << 400;
        QTest::newRow("blank store name") << "storeName" << QJsonValue("   ") << 400;
        // A default QJsonValue is null, which the test below takes as "remove this member".
        QTest::newRow("no city") << "storeCity" << QJsonValue() << 400;
        QTest::newRow("no POC name") << "pocName" << QJsonValue("") << 400;
        // A wrong JSON type is a 400 like any other bad value.
        QTest::newRow("store name as an object") << "storeName" << QJsonValue(QJsonObject{{"a", 1}}) << 400;
        QTest::newRow("overlong store name") << "storeName" << QJsonValue(QString(500, 'x')) << 400;
    }
    void onboardingRefused()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(int, status);
        const QByteArray cookie = cookieOf(kNewUserPhone);
        QJsonObject body = onboardingBody();
        // Null stands for an absent member; every other value replaces the good one.
        if (value.isNull())
            body.remove(member);
        else
            body.insert(member, value);
        // The cookie is valid in every row, so the refusal can only come from the body.
        const HttpResult r = m_client->postJson(kSavePath, body, {{"cookie", cookie}});
        QCOMPARE(r.status, status);
        QVERIFY(!r.object().value("error").toString().isEmpty());
        // Nothing was made: the user still has no store.
        QCOMPARE(m_client->signIn(kNewUserPhone, kDemoPassword).object().value("storeID").toString(), QString());
    }

    void onboardingNeedsASessionOfAUserWithoutStore()
    {
        verifyRefused(m_client->postJson(kSavePath, onboardingBody()));
        // The cookie is made of quotes and SQL words and matches no session. It must be compared
        // as a plain value and refused like a missing one.
        verifyRefused(m_client->postJson(kSavePath, onboardingBody(), {{"cookie", "sessionid=' OR 1=1 --"}}));
        // The demo owner has stores: nothing is added to them.
        const HttpResult owner =
            m_client->postJson(kSavePath, onboardingBody(), {{"cookie", cookieOf(kDemoPhone)}, {"storeID", kDemoStore.toUtf8()}});
        // The session is good here, so the answer is a conflict and not a refusal of access.
        QCOMPARE(owner.status, 409);
        // The owner's sign-in still leads to the demo store, not to a new one.
        QCOMPARE(m_client->signIn(kDemoPhone, kDemoPassword).object().value("storeID").toString(), kDemoStore);
    }

    void pincodeLookup_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("office");
        QTest::addColumn<QString>("district");
        QTest::newRow("Bengaluru") << "560001" << 200 << "Success" << "Bangalore G.P.O." << "Bangalore";
        QTest::newRow("Pune") << "411038" << 200 << "Success" << "Kothrud" << "Pune";
        // Six digits that match no record are a normal answer: status 200 with "Error" inside the
        // body.
        QTest::newRow("unknown") << "110001" << 200 << "Error" << "" << "";
        // The look-up accepts a leading zero as well formed and just finds nothing, whereas
        // onboarding refuses such a PIN.
        QTest::newRow("starting with 0") << "012345" << 200 << "Error" << "" << "";
        // From here on the segment is not exactly six digits, so the path itself does not exist
        // and the status is 404.
        QTest::newRow("five digits") << "56000" << 404 << "" << "" << "";
        QTest::newRow("seven digits") << "5600011" << 404 << "" << "" << "";
        QTest::newRow("a letter") << "56000a" << 404 << "" << "" << "";
        QTest::newRow("empty") << "" << 404 << "" << "" << "";
        QTest::newRow("trailing slash") << "560001/" << 404 << "" << "" << "";
        QTest::newRow("deeper path") << "560001/x" << 404 << "" << "" << "";
        // "%27" decodes to a quote, so after decoding the segment has a seventh character that is
        // not a digit.
        QTest::newRow("encoded quote") << "560001%27" << 404 << "" << "" << "";
    }
    void pincodeLookup()
    {
        QFETCH(QString, segment);
        QFETCH(int, status);
        QFETCH(QString, state);
        QFETCH(QString, office);
        QFETCH(QString, district);
        // Public: no cookie, no store.
        const HttpResult r = m_client->get("pincode/" + segment);
        QCOMPARE(r.status, status);
        // A 404 row leaves the other columns empty, as there is no list to compare.
        if (status != 200)
            return;
        QVERIFY2(r.json().isArray(), r.body.constData());
        const QJsonArray list = r.json().array();
        // The reply is an array with a single object, even when nothing was found.
        QCOMPARE(list.size(), 1);
        const QJsonObject first = list.first().toObject();
        QCOMPARE(first.value("Status").toString(), state);
        if (state != QLatin1String("Success")) {
            // The member has to be present and null. A missing one reads as undefined, for which
            // isNull() is false.
            QVERIFY(first.value("PostOffice").isNull());
            return;
        }
        const QJsonArray offices = first.value("PostOffice").toArray();
        QVERIFY(!offices.isEmpty());
        // A PIN can have several offices. Only the first is compared, so the order of the list
        // matters.
        QCOMPARE(offices.first().toObject().value("Name").toString(), office);
        QCOMPARE(offices.first().toObject().value("District").toString(), district);
        // Each office repeats the PIN that was asked for.
        QCOMPARE(offices.first().toObject().value("Pincode").toString(), segment);
    }

    void pincodeIsReadOnly()
    {
        const HttpResult r = m_client->postForm("pincode/560001", {});
        // The same path answers a GET with 200, so this is a 405 for the method and not a 404.
        QCOMPARE(r.status, 405);
    }
};

QTEST_MAIN(TestOnboardingHandlers)
#include "test_onboarding_handlers.moc"
