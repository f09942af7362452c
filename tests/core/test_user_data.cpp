/*
 * Checks how store records and user profiles are read from JSON. A store record yields an id and a
 * label to show, while a profile is filled into a UserData the caller owns and marked as loaded.
 * Known profile fields of the wrong type are refused with std::invalid_argument, and unknown keys
 * are ignored.
 */
#include "core/session/user_data.h"

#include <QJsonDocument>
#include <QtTest>

class TestUserData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storeEntry_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("shown");
        QTest::newRow("branch") << QByteArray(R"({"storeID":"S1","storeName":"Asha","storeBranch":"MG Road"})") << "MG Road";
        // An empty branch counts as a missing one: the label falls back to the store name, here
        // "Asha".
        QTest::newRow("no branch") << QByteArray(R"({"storeID":"S1","storeName":"Asha","storeBranch":""})") << "Asha";
        QTest::newRow("branch missing") << QByteArray(R"({"storeID":"S1","storeName":"Asha"})") << "Asha";
    }
    void storeEntry()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, shown);
        const EntityStore s = EntityStore::fromStoreRecord(QJsonDocument::fromJson(json).object());
        QCOMPARE(s.dropDownValue, shown);
        QCOMPARE(s.storeID, QStringLiteral("S1"));
    }
    void fromJson()
    {
        UserData user;
        UserData::fromJson(user, QJsonDocument::fromJson(R"({"userID":"U1","firstName":"Anil","lastName":"K","phoneNumber":"+919876543210","extra":5})").object());
        QVERIFY(user.isLoaded);
        QCOMPARE(user.firstName, QStringLiteral("Anil"));
        UserData bad;
        // The number 7 is not turned into the text "7"; a name of the wrong type throws.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 UserData::fromJson(bad, QJsonDocument::fromJson(R"({"firstName":7})").object()));
    }

    // The profile's other fields are read for their type only.
    void otherFieldsOfTheWrongTypeAreRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        // In a profile storeID is a list, unlike the single text id of a store record, so plain
        // "STR-1" is refused below.
        QTest::newRow("all of their type") << QByteArray(R"({"userID":"U1","email":"a@b.in","pin":"560025",
            "bankAccNumber":"0012","storeID":["STR-1"]})") << true;
        // Null passes for text fields and for the storeID list alike.
        QTest::newRow("nulls") << QByteArray(R"({"email":null,"storeID":null,"password":null})") << true;
        QTest::newRow("unknown keys of any type") << QByteArray(R"({"qrCodeEnabled":true,"role":[1]})") << true;
        // Refused even though its digits match the accepted text "560025": the type decides, not
        // the content.
        QTest::newRow("pin as a number") << QByteArray(R"({"pin":560025})") << false;
        QTest::newRow("email as a list") << QByteArray(R"({"email":["a@b.in"]})") << false;
        QTest::newRow("bankIFSC as a bool") << QByteArray(R"({"bankIFSC":false})") << false;
        QTest::newRow("storeID as text") << QByteArray(R"({"storeID":"STR-1"})") << false;
        QTest::newRow("password as a number") << QByteArray(R"({"password":123})") << false;
    }
    void otherFieldsOfTheWrongTypeAreRefused()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        UserData user;
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        if (accepted) {
            UserData::fromJson(user, object);
            QVERIFY(user.isLoaded);
        } else {
            // Only the exception is checked here; nothing is promised about what user holds after
            // a refusal.
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, UserData::fromJson(user, object));
        }
    }
};

QTEST_GUILESS_MAIN(TestUserData)
#include "test_user_data.moc"
