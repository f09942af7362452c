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
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 UserData::fromJson(bad, QJsonDocument::fromJson(R"({"firstName":7})").object()));
    }
};

QTEST_GUILESS_MAIN(TestUserData)
#include "test_user_data.moc"
