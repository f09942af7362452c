#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/utils/json_values.h"
#include "sales/services/doctor_services.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"

#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {

// Takes the five values the tests vary and fixes the other six, so two doctors built here differ
// only in what the caller passes.
Doctor doctorWith(const QString &regNo, const QString &first, const QString &last, const QString &phone,
                  const QString &city)
{
    return Doctor(regNo, first, last, phone, QStringLiteral("dr@clinic.example"), QStringLiteral("4 Temple Road"), city,
                  QStringLiteral("570001"), QStringLiteral("General Physician"), QStringLiteral("MBBS"),
                  QStringLiteral("2.5"));
}

// Gives an empty string when there is no response, no JSON or no doctorID. Two failed saves would
// thus compare equal, so the tests check that an ID is there before comparing it.
QString doctorIDOf(const std::optional<HttpResponse> &response)
{
    return response ? response->json().value_or(QJsonDocument()).object().value(QStringLiteral("doctorID")).toString()
                    : QString();
}

} // namespace

// Saving doctors through the service, against the stand-in backend and a scripted server.
class TestDoctorServices : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;

    // waitFor() keeps the event loop running until the coroutine ends, so network replies and
    // timeouts still arrive while the test waits.
    std::optional<HttpResponse> save(const Doctor &doctor)
    {
        return QCoro::waitFor(DoctorServices::saveDoctor(doctor, m_fixture->pushPage()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
    }
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        // The timeout is set on the class, not on an object, so a shortened one would carry over
        // to later tests. Restoring it here also covers a test that failed halfway.
        DoctorServices::setSaveTimeoutForTesting(DoctorServices::kSaveTimeout);
        m_fixture.reset();
    }

    void editWithTheSameRegistrationNumberReplaces()
    {
        QVERIFY(useStandInSession(m_backend));
        const Doctor first = doctorWith(QStringLiteral("KMC-SVC-1"), QStringLiteral("Meera"), QStringLiteral("Iyer"),
                                        QStringLiteral("9000011111"), QStringLiteral("Mysuru"));
        const auto registered = save(first);
        QVERIFY(registered);
        QCOMPARE(registered->statusCode, 200);
        const QString doctorID = doctorIDOf(registered);
        QVERIFY(doctorID.startsWith(QStringLiteral("DOC-")));
        QVERIFY(logContains(QStringLiteral("SALES      |  saving doctor ") + compactJson(first.toJson())));

        // City and last name change but the number does not, so the backend must return the same
        // ID.
        Doctor edited = first;
        edited.city = QStringLiteral("Bengaluru");
        edited.lastName = QStringLiteral("Iyer-Rao");
        const auto updated = save(edited);
        QVERIFY(updated);
        QCOMPARE(updated->statusCode, 200);
        QCOMPARE(doctorIDOf(updated), doctorID);
        QCOMPARE(updated->json()->object().value(QStringLiteral("message")).toString(),
                 QStringLiteral("Doctor updated successfully"));

        // Another registration number is another doctor.
        const auto other = save(doctorWith(QStringLiteral("KMC-SVC-2"), QStringLiteral("Meera"), QStringLiteral("Iyer"),
                                           QStringLiteral("9000011111"), QStringLiteral("Mysuru")));
        QVERIFY(other);
        QCOMPARE(other->statusCode, 200);
        QVERIFY(doctorIDOf(other) != doctorID);
    }

    // With no number, changing the specialty keeps the ID, while changing the phone from
    // 9000022222 to 9000033333 gives a new one.
    void withoutRegistrationNumberNamesAndContactDecide()
    {
        QVERIFY(useStandInSession(m_backend));
        const Doctor doctor = doctorWith(QString(), QStringLiteral("Farhan"), QStringLiteral("Sheikh"),
                                         QStringLiteral("9000022222"), QStringLiteral("Hubli"));
        const QString doctorID = doctorIDOf(save(doctor));
        QVERIFY(!doctorID.isEmpty());
        Doctor edited = doctor;
        edited.specialty = QStringLiteral("ENT");
        QCOMPARE(doctorIDOf(save(edited)), doctorID);
        Doctor otherContact = doctor;
        otherContact.doctorPhoneNumber = QStringLiteral("9000033333");
        const QString otherID = doctorIDOf(save(otherContact));
        QVERIFY(!otherID.isEmpty());
        QVERIFY(otherID != doctorID);
    }

    // A refusal with status 400 is still a response, unlike the failed requests below, which yield
    // none. A first name of one space with an empty last name counts as having no name.
    void refusalIsYieldedAsItCame()
    {
        QVERIFY(useStandInSession(m_backend));
        const auto response = save(doctorWith(QStringLiteral("KMC-SVC-3"), QStringLiteral(" "), QString(),
                                              QString(), QString()));
        QVERIFY(response);
        QCOMPARE(response->statusCode, 400);
        QCOMPARE(response->json()->object().value(QStringLiteral("error")).toString(),
                 QStringLiteral("Either first or last name is required"));
    }

    void sendsTheElevenFormFields()
    {
        ScriptedServer server;
        server.setReply(QStringLiteral("/registerNewDoctor/"), {200, R"({"message":"ok"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        // The space, "+" and "&" have a meaning of their own in a form body. An unescaped "&"
        // would cut the number off at "KMC 4+5".
        const Doctor doctor = doctorWith(QStringLiteral("KMC 4+5&6"), QStringLiteral("Ravi"), QStringLiteral("Kumar"),
                                         QStringLiteral("+91 90000 44444"), QStringLiteral("Mysuru"));
        const auto response = save(doctor);
        QVERIFY(response);
        QCOMPARE(response->statusCode, 200);
        QCOMPARE(server.countFor(QStringLiteral("/registerNewDoctor/")), 1);
        const RecordedRequest &sent = server.requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        // Compares only the start, so a charset may follow the type.
        QVERIFY(sent.header("content-type").startsWith("application/x-www-form-urlencoded"));
        QJsonObject form;
        for (const auto &item : QUrlQuery(QString::fromUtf8(sent.body)).queryItems(QUrl::FullyDecoded))
            form.insert(item.first, item.second);
        // Comparing whole objects catches a missing, extra or renamed field as well as a wrong
        // value.
        QCOMPARE(form, doctor.toJson());
    }

    void failedRequestYieldsNothing_data()
    {
        QTest::addColumn<bool>("serverDown");
        QTest::newRow("server down") << true;
        QTest::newRow("no reply in time") << false;
    }
    void failedRequestYieldsNothing()
    {
        QFETCH(bool, serverDown);
        // Declared outside the branch so that it is still listening while save() waits for the
        // reply that never comes.
        ScriptedServer silent;
        if (serverDown) {
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        } else {
            silent.setSilent(QStringLiteral("/registerNewDoctor/"));
            ApiConstants::setBaseUrl(silent.baseUrl());
            // Shortens the wait to 300 ms so the row ends quickly; cleanup() puts the usual
            // timeout back.
            DoctorServices::setSaveTimeoutForTesting(std::chrono::milliseconds(300));
        }
        const Doctor doctor = doctorWith(QStringLiteral("KMC-SVC-4"), QStringLiteral("Ravi"), QString(), QString(),
                                         QString());
        // Both rows must end in an empty optional, and the log line below is then the record of
        // which doctor was not saved.
        QVERIFY(!save(doctor));
        QVERIFY(logContains(QStringLiteral("SALES      |  error while saving doctor ") + compactJson(doctor.toJson())
                            + QStringLiteral(" is ")));
    }
};

QTEST_MAIN(TestDoctorServices)
#include "test_doctor_services.moc"
