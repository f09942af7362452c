// The terminals of a store in the stand-in backend: look-up by machine UUID, registration
// that never makes a second terminal for a known machine, renaming within the user's store.
#include "backend/backend_test_client.h"
#include "database.h"
#include "support/backend_process.h"

#include <QtTest>
#include <memory>

namespace {

using Form = QList<QPair<QString, QString>>;

const QString kKnownUuid = QStringLiteral("8F3B2A10-5C6D-4E7F-9A0B-1C2D3E4F5A6B"); // POS-0002 of STR-0001

// Only the UUID and the name vary. Later checks look for the osBuild and memory values in the
// stored terminal, so they have to change together with this form.
Form createForm(const QString &uuid, const QString &name)
{
    return {{QStringLiteral("posName"), name},           {QStringLiteral("deviceName"), QStringLiteral("asha-FRONT")},
            {QStringLiteral("userName"), QStringLiteral("asha")}, {QStringLiteral("numberOfCores"), QStringLiteral("8")},
            {QStringLiteral("majorVersion"), QStringLiteral("10")}, {QStringLiteral("minorVersion"), QStringLiteral("0")},
            {QStringLiteral("registeredOwner"), QStringLiteral("Asha")}, {QStringLiteral("deviceID"), QStringLiteral("D-1")},
            {QStringLiteral("displayVersion"), QStringLiteral("22H2")}, {QStringLiteral("memory"), QStringLiteral("16384")},
            {QStringLiteral("os"), QStringLiteral("Windows 10 Pro")},  {QStringLiteral("uuid"), uuid},
            {QStringLiteral("osBuild"), QStringLiteral("19045")},     {QStringLiteral("cloud"), QStringLiteral("true")}};
}

} // namespace

// Registers, finds and renames terminals over HTTP, then reads the database to see what was really
// stored. One backend, started in initTestCase(), serves all the tests, so changes pile up in the
// order the tests are declared: a terminal renamed in one keeps its new name in the next. New
// machines therefore get UUIDs of their own, and terminalsWithUuid() counts by UUID and not by the
// size of the table. Most requests carry m_owner; tests about another store or user build their
// own headers.
class TestPosHandlers : public QObject {
    Q_OBJECT

private:
    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner; // the demo owner on STR-0001

    // Searches the terminals of all stores, so a second one made in the wrong store is found too.
    // The database is opened at each call, next to the running server, and the UUID is compared to
    // the letter.
    QList<StoredDocument> terminalsWithUuid(const QString &uuid)
    {
        Database db;
        db.open(m_backend.dbPath());
        QList<StoredDocument> found;
        for (const StoredDocument &pos : db.listAll(Kind::PosTerminals))
            if (pos.doc.value(QStringLiteral("uuid")).toString() == uuid)
                found.append(pos);
        return found;
    }

    // Empty when there is no such terminal. Tests that use the result without looking first rely
    // on POS-0001 being in the demo data.
    std::optional<StoredDocument> terminal(const QString &posID)
    {
        Database db;
        db.open(m_backend.dbPath());
        return db.get(Kind::PosTerminals, posID);
    }

private slots:
    // Runs once, before all the tests; when a check fails here, Qt Test does not run the others.
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        // The first header is the cookie, and an empty one would mean that the sign-in failed. The
        // test with the foreign user relies on the same position.
        QVERIFY(!m_owner.first().second.isEmpty());
    }

    // An empty posID in a row means that no terminal is to be found.
    void lookUpFindsOnlyAMachineOfTheStore_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("posID");
        QTest::newRow("known machine") << kDemoStore << kKnownUuid << "POS-0002";
        QTest::newRow("unknown machine") << kDemoStore << "0000-UNKNOWN" << "";
        // Seeded terminals without a UUID must not answer for a machine without one.
        QTest::newRow("empty uuid") << kDemoStore << "" << "";
        // The owner may use this store too, so the request is allowed, but the terminal belongs to
        // the first store and must not be found from here.
        QTest::newRow("known in another store of the owner") << kDemoSecondStore << kKnownUuid << "";
    }

    void lookUpFindsOnlyAMachineOfTheStore()
    {
        QFETCH(QString, store);
        QFETCH(QString, uuid);
        QFETCH(QString, posID);
        // Signed in for the store of the row, since m_owner is tied to the first one.
        const Headers headers = m_client->sessionHeaders(kDemoPhone, store);
        const HttpResult r = m_client->postForm(QStringLiteral("posExistsWithUuidStoreID/"), {{QStringLiteral("uuid"), uuid}},
                                                headers);
        // A machine that is not found is answered with 200 as well; only the body tells the two
        // cases apart.
        QCOMPARE(r.status, 200);
        if (posID.isEmpty()) {
            // A JSON text, which the app reads as a machine it must register.
            QCOMPARE(r.body.trimmed(), QByteArray("\"POS not found\""));
            return;
        }
        QCOMPARE(r.object().value("posID").toString(), posID);
        // A fixed name will do, as only the row with the known machine gets this far.
        QCOMPARE(r.object().value("posName").toString(), QStringLiteral("Counter 2"));
    }

    void createForAKnownMachineKeepsItsTerminal()
    {
        // Sends the name the terminal already has, so the look-up test does not depend on which of
        // the two runs first.
        const HttpResult r =
            m_client->postForm(QStringLiteral("createPos/"), createForm(kKnownUuid, QStringLiteral("Counter 2")), m_owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("posID").toString(), QStringLiteral("POS-0002"));
        const QList<StoredDocument> terminals = terminalsWithUuid(kKnownUuid);
        QCOMPARE(terminals.size(), 1);
        // The stored terminal has taken this value from the form, so a repeated registration
        // updates it.
        QCOMPARE(terminals.first().doc.value("osBuild").toString(), QStringLiteral("19045"));
        // The form has no such field. The value survives only if the new fields are merged into
        // the stored document and do not replace it.
        QCOMPARE(terminals.first().doc.value("allowSmallSales").toBool(), true); // kept
    }

    void createForANewMachineMakesOneTerminalAndFindsItAgain()
    {
        const QString uuid = QStringLiteral("NEW-MACHINE-1");
        const HttpResult first =
            m_client->postForm(QStringLiteral("createPos/"), createForm(uuid, QStringLiteral("Back Office")), m_owner);
        QCOMPARE(first.status, 200);
        const QString posID = first.object().value("posID").toString();
        QVERIFY(posID.startsWith(QStringLiteral("POS-")));
        // The new terminal must get an ID of its own, and the first demo terminal must still be
        // there.
        QVERIFY(terminal(QStringLiteral("POS-0001")) && posID != QStringLiteral("POS-0001"));

        // The same machine again: its terminal, never a second one.
        const HttpResult again =
            m_client->postForm(QStringLiteral("createPos/"), createForm(uuid, QStringLiteral("Back Office 2")), m_owner);
        QCOMPARE(again.object().value("posID").toString(), posID);
        const QList<StoredDocument> terminals = terminalsWithUuid(uuid);
        QCOMPARE(terminals.size(), 1);
        QCOMPARE(terminals.first().storeID, kDemoStore);
        // The form names neither store nor entity, so the server has to work both out from the
        // request's headers.
        QCOMPARE(terminals.first().entityID, QStringLiteral("ENT-0001"));
        // The second registration found the same terminal but brought a new name, and the new name
        // is the one kept.
        QCOMPARE(terminals.first().doc.value("posName").toString(), QStringLiteral("Back Office 2"));
        QCOMPARE(terminals.first().doc.value("memory").toString(), QStringLiteral("16384"));

        const HttpResult found =
            m_client->postForm(QStringLiteral("posExistsWithUuidStoreID/"), {{QStringLiteral("uuid"), uuid}}, m_owner);
        QCOMPARE(found.object().value("posID").toString(), posID);

        // The same machine in the owner's other store is a terminal of that store.
        const Headers second = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
        const HttpResult other =
            m_client->postForm(QStringLiteral("createPos/"), createForm(uuid, QStringLiteral("Kora desk")), second);
        QCOMPARE(other.status, 200);
        QVERIFY(other.object().value("posID").toString() != posID);
        // One terminal for each store: a machine is known by its UUID together with the store, not
        // by the UUID alone.
        QCOMPARE(terminalsWithUuid(uuid).size(), 2);
    }

    void createRefusesMissingNameOrUuid_data()
    {
        QTest::addColumn<QString>("blank");
        QTest::newRow("name") << "posName";
        QTest::newRow("uuid") << "uuid";
    }

    void createRefusesMissingNameOrUuid()
    {
        QFETCH(QString, blank);
        Form form = createForm(QStringLiteral("BLANK-CASE"), QStringLiteral("Desk"));
        // The field is filled with two spaces and not emptied, so a value of nothing but spaces
        // has to count as missing.
        for (auto &field : form)
            if (field.first == blank)
                field.second = QStringLiteral("  ");
        const HttpResult r = m_client->postForm(QStringLiteral("createPos/"), form, m_owner);
        QCOMPARE(r.status, 400);
        QVERIFY(terminalsWithUuid(QStringLiteral("BLANK-CASE")).isEmpty());
    }

    void updateRenamesATerminalOfTheStore()
    {
        const HttpResult r = m_client->postForm(
            QStringLiteral("updatePos/"), {{QStringLiteral("posID"), QStringLiteral("POS-0001")}, {QStringLiteral("posName"), QStringLiteral("Front desk")}},
            m_owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("posName").toString(), QStringLiteral("Front desk"));
        // The stored terminal is read as well, because the reply alone could repeat the name
        // without saving it.
        QCOMPARE(terminal(QStringLiteral("POS-0001"))->doc.value("posName").toString(), QStringLiteral("Front desk"));
    }

    void updateRefusesATerminalOfAnotherStore()
    {
        // POS-0101 belongs to the other business; POS-0003 to the owner's second store.
        for (const char *posID : {"POS-0101", "POS-0003", "POS-9999"}) {
            const HttpResult r = m_client->postForm(
                QStringLiteral("updatePos/"), {{QStringLiteral("posID"), QString::fromLatin1(posID)}, {QStringLiteral("posName"), QStringLiteral("Taken")}},
                m_owner);
            // A terminal of another store gets the same 404 as POS-9999, so the reply does not
            // tell whether the ID exists elsewhere.
            QCOMPARE(r.status, 404);
            // An ID with no stored terminal has no name to compare and is passed over.
            if (const auto pos = terminal(QString::fromLatin1(posID)))
                QVERIFY(pos->doc.value("posName").toString() != QStringLiteral("Taken"));
        }
        // The other business's owner cannot name the demo store in the header at all.
        const Headers foreign{{"cookie", m_client->sessionHeaders(kOtherPhone, kOtherStore).first().second},
                              {"storeID", kDemoStore.toUtf8()}};
        verifyRefused(m_client->postForm(
            QStringLiteral("updatePos/"), {{QStringLiteral("posID"), QStringLiteral("POS-0001")}, {QStringLiteral("posName"), QStringLiteral("Taken")}},
            foreign));
        verifyRefused(m_client->postForm(QStringLiteral("createPos/"), createForm(QStringLiteral("FOREIGN-1"), QStringLiteral("X")),
                                         foreign));
        verifyRefused(m_client->postForm(QStringLiteral("posExistsWithUuidStoreID/"), {{QStringLiteral("uuid"), kKnownUuid}},
                                         foreign));
        // A refused registration must not leave a terminal behind either.
        QVERIFY(terminalsWithUuid(QStringLiteral("FOREIGN-1")).isEmpty());
        // Compared with the refused name and not with a fixed one, because the rename test has
        // changed this terminal before.
        QVERIFY(terminal(QStringLiteral("POS-0001"))->doc.value("posName").toString() != QStringLiteral("Taken"));
    }

    // The store header is sent and the cookie is left out, so naming a store must not be enough on
    // any of the three paths.
    void everyPathNeedsASession()
    {
        for (const char *path : {"posExistsWithUuidStoreID/", "createPos/", "updatePos/"})
            verifyRefused(m_client->postForm(QString::fromLatin1(path), {{QStringLiteral("uuid"), kKnownUuid}},
                                             {{"storeID", kDemoStore.toUtf8()}}));
    }
};

// Unlike the guiless variant, this picks the application class by the Qt modules the test is built
// with.
QTEST_MAIN(TestPosHandlers)
#include "test_pos_handlers.moc"
