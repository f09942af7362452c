/*
 * Checks how the settings controller loads the signed-in user's record and the mail details for
 * logs. The successful loads run against a backend process; faulty, late or partial replies come
 * from a scripted server that answers on the two paths below. Each load returns a task, and
 * waitForTask() drives it to its end, so a test can change or delete the owner between starting
 * the load and waiting for it. User data lands in the owner passed in, mail details in static
 * fields that are reset around each test.
 */
#include "core/controllers/settings_controller.h"
#include "core/network/api_constants.h"
#include "core/session/log_mail_settings.h"
#include "core/session/signed_in_user_state.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {
const QString kUserPath = QStringLiteral("/getUserDataBasedOnUserID/");
const QString kConfigPath = QStringLiteral("/getBrivanaConfig/");

QByteArray bodyOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The same userID as in the complete reply of the bad-reply rows, so that one is refused for its
// status and not for naming another user; isLoaded is left at its default, false.
UserData knownUser()
{
    UserData user;
    user.userID = QStringLiteral("USR-9");
    user.firstName = QStringLiteral("Old");
    user.lastName = QStringLiteral("Name");
    user.roles = {QStringLiteral("Cashier")};
    return user;
}
} // namespace

// The settings page's two loads, against the stand-in backend and a scripted server.
class TestSettingsController : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    QWidget *m_page = nullptr;

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_page = m_fixture->pushPage();
        FakePlatform::install();
        LogMailSettings::resetForTesting();
    }
    void cleanup()
    {
        LogMailSettings::resetForTesting();
        m_fixture.reset();
    }

    void fillsTheRecordAndRolesFromTheStandIn()
    {
        BackendProcess backend;
        QVERIFY(backend.start());
        QVERIFY(useStandInSession(backend));
        // Only the userID is filled in beforehand, so the name, phone number and roles checked
        // below must come from the reply.
        SignedInUserState owner;
        owner.userData.userID = QStringLiteral("USR-0001");
        // Put in before the load so that the last check can tell filling in fields from replacing
        // the whole record.
        owner.userData.entityStores.append(EntityStore{QStringLiteral("S1"), QStringLiteral("One"), {}, QStringLiteral("One")});
        SettingsController controller;
        waitForTask(controller.fetchUserDataBasedOnUserID(m_page, &owner));
        QVERIFY(owner.userData.isLoaded);
        QCOMPARE(owner.userData.userID, QStringLiteral("USR-0001"));
        QCOMPARE(owner.userData.firstName, QStringLiteral("Anil"));
        QCOMPARE(owner.userData.lastName, QStringLiteral("Kamath"));
        QCOMPARE(owner.userData.phoneNumber, QStringLiteral("+919876543210"));
        QCOMPARE(owner.userData.roles, QStringList{QStringLiteral("Owner")});
        // What the reply does not carry stays.
        QCOMPARE(owner.userData.entityStores.size(), 1);
    }

    void mailDetailsFromTheStandIn()
    {
        BackendProcess backend;
        QVERIFY(backend.start());
        QVERIFY(useStandInSession(backend));
        SettingsController controller;
        waitForTask(controller.getMailDetails(m_page));
        QCOMPARE(LogMailSettings::mailID, QStringLiteral("brivana-logs@localhost"));
        QCOMPARE(LogMailSettings::appPassKey, QStringLiteral("brivana-demo-mail"));
        QCOMPARE(LogMailSettings::recieverMailID, QStringLiteral("support@localhost"));
        // The password is stored but must not appear in the log.
        QVERIFY(!logContains(QStringLiteral("brivana-demo-mail")));
    }

    void badUserRepliesLeaveTheRecord_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logLine");
        // A complete reply; the first two rows send it with an error status, so that the status
        // alone is the reason for refusal.
        const QByteArray good = bodyOf({{QStringLiteral("result"),
                                         QJsonObject{{QStringLiteral("userID"), QStringLiteral("USR-9")},
                                                     {QStringLiteral("firstName"), QStringLiteral("New")},
                                                     {QStringLiteral("lastName"), QStringLiteral("User")}}},
                                        {QStringLiteral("roles"), QJsonArray{QStringLiteral("Admin")}}});
        QTest::newRow("status 500") << 500 << good << QStringLiteral("Error: 500");
        QTest::newRow("status 404") << 404 << good << QStringLiteral("Error: 404");
        // From here on the status is 200 and the body breaks the load. The expected log text ends
        // before the details, which the test leaves open.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QStringLiteral("Error fetching data in setting: ");
        QTest::newRow("no result") << 200 << bodyOf({{QStringLiteral("roles"), QJsonArray{}}})
                                   << QStringLiteral("Error fetching data in setting: ");
        // The names are good, but they must not be taken over while the roles are missing: the
        // record changes as a whole or not at all.
        QTest::newRow("no roles")
            << 200
            << bodyOf({{QStringLiteral("result"), QJsonObject{{QStringLiteral("firstName"), QStringLiteral("New")},
                                                              {QStringLiteral("lastName"), QStringLiteral("User")}}}})
            << QStringLiteral("Error fetching data in setting: ");
        // lastName is good here, so a load that wrote fields as it read them could leave a mixed
        // name.
        QTest::newRow("name not text")
            << 200
            << bodyOf({{QStringLiteral("result"), QJsonObject{{QStringLiteral("firstName"), 5},
                                                              {QStringLiteral("lastName"), QStringLiteral("User")}}},
                       {QStringLiteral("roles"), QJsonArray{QStringLiteral("Admin")}}})
            << QStringLiteral("Error fetching data in setting: ");
    }
    void badUserRepliesLeaveTheRecord()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logLine);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply(kUserPath, {status, body});
        SignedInUserState owner;
        owner.userData = knownUser();
        SettingsController controller;
        waitForTask(controller.fetchUserDataBasedOnUserID(m_page, &owner));
        QCOMPARE(server.countFor(kUserPath), 1);
        QCOMPARE(owner.userData.firstName, QStringLiteral("Old"));
        QCOMPARE(owner.userData.lastName, QStringLiteral("Name"));
        QCOMPARE(owner.userData.roles, QStringList{QStringLiteral("Cashier")});
        QVERIFY(!owner.userData.isLoaded);
        QVERIFY2(logContains(logLine), qPrintable(logLine));
    }

    void anOwnerGoneBeforeTheReplyIsLeftAlone()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply(kUserPath, {200, bodyOf({{QStringLiteral("result"),
                                                  QJsonObject{{QStringLiteral("firstName"), QStringLiteral("A")},
                                                              {QStringLiteral("lastName"), QStringLiteral("B")}}},
                                                 {QStringLiteral("roles"), QJsonArray{}}})});
        // On the heap, so that it can go while the task still exists. The task was given only a
        // plain pointer and must notice that the object is gone before it writes the reply.
        auto *owner = new SignedInUserState;
        SettingsController controller;
        auto task = controller.fetchUserDataBasedOnUserID(m_page, owner);
        delete owner;
        // The task is handed over by move and runs to its end here; a write to the deleted owner
        // would touch freed memory.
        waitForTask(std::move(task));
        // Shows that the request did go out, so the test has not passed merely because nothing was
        // sent.
        QCOMPARE(server.countFor(kUserPath), 1);
    }

    // The owner object lives on but now holds another user, so checking that it exists is not
    // enough: the reply belongs to USR-9 and must not give USR-10 the name A B.
    void aReplyForAnEarlierUserIsDropped()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply(kUserPath, {200, bodyOf({{QStringLiteral("result"),
                                                  QJsonObject{{QStringLiteral("userID"), QStringLiteral("USR-9")},
                                                              {QStringLiteral("firstName"), QStringLiteral("A")},
                                                              {QStringLiteral("lastName"), QStringLiteral("B")}}},
                                                 {QStringLiteral("roles"), QJsonArray{}}})});
        SignedInUserState owner;
        owner.userData = knownUser();
        SettingsController controller;
        auto task = controller.fetchUserDataBasedOnUserID(m_page, &owner);
        // Logout and the next sign-in while the request runs.
        owner.userData = UserData();
        owner.userData.userID = QStringLiteral("USR-10");
        waitForTask(std::move(task));
        QCOMPARE(server.countFor(kUserPath), 1);
        QCOMPARE(owner.userData.userID, QStringLiteral("USR-10"));
        QVERIFY(owner.userData.firstName.isEmpty());
        QVERIFY(!owner.userData.isLoaded);
    }

    // Values are taken in the order mailID, appPassKey, recieverMailID, and the load stops at the
    // first that is missing or not text. What came before stays written and what comes after keeps
    // its old value, unlike the user record, which changes as a whole.
    void mailKeysMissingOrNotText_data()
    {
        QTest::addColumn<QJsonObject>("document");
        QTest::addColumn<QStringList>("expected"); // mailID, appPassKey, recieverMailID afterwards
        const QString sender = QStringLiteral("new@x");
        const QString pass = QStringLiteral("s3cret-pass");
        const QString receiver = QStringLiteral("to@x");
        QTest::newRow("all text") << QJsonObject{{"mailID", sender}, {"appPassKey", pass}, {"recieverMailID", receiver}}
                                  << QStringList{sender, pass, receiver};
        QTest::newRow("receiver missing") << QJsonObject{{"mailID", sender}, {"appPassKey", pass}}
                                          << QStringList{sender, pass, QStringLiteral("old-to")};
        // The sender is taken, 12345 is not text, and the good receiver after it is not reached:
        // new@x, old-pass, old-to.
        QTest::newRow("password a number")
            << QJsonObject{{"mailID", sender}, {"appPassKey", 12345}, {"recieverMailID", receiver}}
            << QStringList{sender, QStringLiteral("old-pass"), QStringLiteral("old-to")};
        // Stops at the very first value, so the good password is not taken either.
        QTest::newRow("sender null") << QJsonObject{{"mailID", QJsonValue()}, {"appPassKey", pass}}
                                     << QStringList{QStringLiteral("old@x"), QStringLiteral("old-pass"),
                                                    QStringLiteral("old-to")};
    }
    void mailKeysMissingOrNotText()
    {
        QFETCH(QJsonObject, document);
        QFETCH(QStringList, expected);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply(kConfigPath, {200, bodyOf(document)});
        // Known old values, all different from the new ones, show which fields were written.
        LogMailSettings::mailID = QStringLiteral("old@x");
        LogMailSettings::appPassKey = QStringLiteral("old-pass");
        LogMailSettings::recieverMailID = QStringLiteral("old-to");
        SettingsController controller;
        waitForTask(controller.getMailDetails(m_page));
        QCOMPARE(server.countFor(kConfigPath), 1);
        // The request names the document it wants in its form-encoded body.
        QCOMPARE(server.requests().first().body, QByteArray("key=mailDetails"));
        QCOMPARE((QStringList{LogMailSettings::mailID, LogMailSettings::appPassKey, LogMailSettings::recieverMailID}),
                 expected);
        // Checked for each row, also the one where the load stops after the password was stored.
        QVERIFY(!logContains(QStringLiteral("s3cret-pass")));
    }

    void aFailedMailDocumentKeepsTheValues()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply(kConfigPath, {404, R"({"message":"Configuration not found"})"});
        LogMailSettings::mailID = QStringLiteral("kept@x");
        SettingsController controller;
        waitForTask(controller.getMailDetails(m_page));
        QCOMPARE(LogMailSettings::mailID, QStringLiteral("kept@x"));
        // Still empty from the reset in init(), so the 404 reply has not been read as mail values.
        QVERIFY(LogMailSettings::appPassKey.isEmpty());
    }
};

QTEST_MAIN(TestSettingsController)
#include "test_settings_controller.moc"
