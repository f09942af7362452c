// The doctor register of the stand-in backend: one record per doctor of a store.
#include "backend/backend_test_client.h"
#include "database.h"
#include "support/backend_process.h"

#include <QtTest>
#include <memory>

namespace {

using Form = QList<QPair<QString, QString>>;

// Builds a complete registration form in which each field has a value unless the caller passes an
// empty one. Email, address, pincode, specialty and qualification are fixed, so a test varies only
// what it checks. Commission defaults to "5" and travels as text.
Form doctorForm(const QString &regNo, const QString &first, const QString &last, const QString &phone,
                const QString &city, const QString &commission = QStringLiteral("5"))
{
    return {{QStringLiteral("registrationNumber"), regNo},
            {QStringLiteral("firstName"), first},
            {QStringLiteral("lastName"), last},
            {QStringLiteral("doctorPhoneNumber"), phone},
            {QStringLiteral("doctorEmail"), QStringLiteral("dr@clinic.example")},
            {QStringLiteral("address"), QStringLiteral("9 Market Road")},
            {QStringLiteral("city"), city},
            {QStringLiteral("pincode"), QStringLiteral("570001")},
            {QStringLiteral("specialty"), QStringLiteral("Dermatologist")},
            {QStringLiteral("qualification"), QStringLiteral("MBBS, MD")},
            {QStringLiteral("commission"), commission}};
}

// Takes the form by value, so the caller's copy keeps the field. This makes a field absent, which
// the backend treats differently from an empty one: a missing commission is refused, while an
// empty phone number is accepted.
Form without(Form form, const QString &key)
{
    form.removeIf([&key](const auto &field) { return field.first == key; });
    return form;
}

// Overwrites the value of an existing field in a copy of the form and keeps the field order. A key
// that is not in the form is not added, so a misspelt key returns the form unchanged and the test
// would then send the original data.
Form with(Form form, const QString &key, const QString &value)
{
    for (auto &field : form)
        if (field.first == key)
            field.second = value;
    return form;
}

} // namespace

// Runs all cases against one backend process and one database file. Records left by one case are
// still there for the next, so cases use their own registration numbers or names and compare
// doctorCount() with a value taken at their start, not with a fixed total.
class TestDoctorRegister : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Created in initTestCase() because the base URL is read from the started backend. Being
    // declared after m_backend, it is destroyed before the process object.
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_store;
    Headers m_secondStore;

    HttpResult registerDoctor(const Form &form, const Headers &headers)
    {
        return m_client->postForm(QStringLiteral("registerNewDoctor/"), form, headers);
    }

    // The stored doctors of a store (read from the backend's own file) with this field value.
    QList<StoredDocument> storedWhere(const QString &storeID, const QString &key, const QString &value)
    {
        // Opens the file anew on each call, so the check looks at what the backend has stored
        // rather than at what its reply claims.
        Database db;
        db.open(m_backend.dbPath());
        QList<StoredDocument> out;
        // The match is exact and only on text: toString() gives an empty string for a JSON number,
        // so a commission stored as the number 5 would not be found by searching for "5".
        for (const StoredDocument &doctor : db.listByStore(Kind::Doctors, storeID))
            if (doctor.doc.value(key).toString() == value)
                out.append(doctor);
        return out;
    }

    // Counts doctors without naming a store, so a record added under the wrong store also shows up
    // in the difference.
    qint64 doctorCount()
    {
        Database db;
        db.open(m_backend.dbPath());
        return db.count(Kind::Doctors);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Must come first, since the client and both sessions need a running backend. If the start
        // fails, the macro leaves the function with the process output as its message, and Qt Test
        // skips the test functions.
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_store = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_secondStore = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
    }

    void editReplacesTheRecord()
    {
        const qint64 before = doctorCount();
        const HttpResult first = registerDoctor(doctorForm(QStringLiteral("KMC-BE-1"), QStringLiteral("Lata"),
                                                           QStringLiteral("Shetty"), QStringLiteral("9000055555"),
                                                           QStringLiteral("Udupi")),
                                                m_store);
        QCOMPARE(first.status, 200);
        const QString doctorID = first.object().value(QStringLiteral("doctorID")).toString();
        QVERIFY(doctorID.startsWith(QStringLiteral("DOC-")));
        QCOMPARE(first.object().value(QStringLiteral("message")).toString(),
                 QStringLiteral("Doctor registered successfully"));

        // The spaces around the number are deliberate: " KMC-BE-1 " has to find the record saved
        // as "KMC-BE-1". Last name, phone and city change too, so the match can rest only on the
        // number.
        const HttpResult edit = registerDoctor(doctorForm(QStringLiteral(" KMC-BE-1 "), QStringLiteral("Lata"),
                                                          QStringLiteral("Shetty-Rao"), QStringLiteral("9000066666"),
                                                          QStringLiteral("Manipal")),
                                               m_store);
        QCOMPARE(edit.status, 200);
        QCOMPARE(edit.object().value(QStringLiteral("doctorID")).toString(), doctorID);
        QCOMPARE(edit.object().value(QStringLiteral("message")).toString(), QStringLiteral("Doctor updated successfully"));

        // Two successful posts add one record, which shows that the second replaced the first.
        QCOMPARE(doctorCount(), before + 1);
        const QList<StoredDocument> stored = storedWhere(kDemoStore, QStringLiteral("registrationNumber"),
                                                         QStringLiteral("KMC-BE-1"));
        // QCOMPARE returns from the function on a mismatch, so first() below is not reached with
        // an empty list.
        QCOMPARE(stored.size(), 1);
        const QJsonObject doc = stored.first().doc;
        QCOMPARE(stored.first().id, doctorID);
        QCOMPARE(doc.value(QStringLiteral("doctorID")).toString(), doctorID);
        QCOMPARE(doc.value(QStringLiteral("storeID")).toString(), kDemoStore);
        QCOMPARE(doc.value(QStringLiteral("lastName")).toString(), QStringLiteral("Shetty-Rao"));
        QCOMPARE(doc.value(QStringLiteral("city")).toString(), QStringLiteral("Manipal"));
        QCOMPARE(doc.value(QStringLiteral("doctorPhoneNumber")).toString(), QStringLiteral("9000066666"));
        QCOMPARE(doc.value(QStringLiteral("commission")).toString(), QStringLiteral("5"));
    }

    void seededDoctorIsEditedInPlace()
    {
        // Relies on the demo data already holding KMC-68559 as DOC-0001 in the demo store. Unlike
        // the case above, even the first post is an edit, so the count must not move at all.
        const qint64 before = doctorCount();
        const HttpResult edit = registerDoctor(doctorForm(QStringLiteral("KMC-68559"), QStringLiteral("Ananya"),
                                                          QStringLiteral("Nair"), QStringLiteral("+919000003999"),
                                                          QStringLiteral("Mysuru")),
                                               m_store);
        QCOMPARE(edit.status, 200);
        QCOMPARE(edit.object().value(QStringLiteral("doctorID")).toString(), QStringLiteral("DOC-0001"));
        QCOMPARE(doctorCount(), before);
        const QList<StoredDocument> stored = storedWhere(kDemoStore, QStringLiteral("registrationNumber"),
                                                         QStringLiteral("KMC-68559"));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().doc.value(QStringLiteral("doctorPhoneNumber")).toString(),
                 QStringLiteral("+919000003999"));
        QCOMPARE(stored.first().doc.value(QStringLiteral("city")).toString(), QStringLiteral("Mysuru"));
    }

    void withoutRegistrationNumberNamesAndContactDecide()
    {
        const qint64 before = doctorCount();
        const Form form = doctorForm(QString(), QStringLiteral("Imran"), QStringLiteral("Khan"),
                                     QStringLiteral("9000077777"), QStringLiteral("Hassan"));
        const HttpResult first = registerDoctor(form, m_store);
        QCOMPARE(first.status, 200);
        // Only the city differs, so the same names and phone number must lead back to the first
        // record even though the registration number is empty.
        const HttpResult again = registerDoctor(with(form, QStringLiteral("city"), QStringLiteral("Sakleshpur")), m_store);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object().value(QStringLiteral("doctorID")), first.object().value(QStringLiteral("doctorID")));
        QCOMPARE(doctorCount(), before + 1);
        // Another contact number is another doctor.
        const HttpResult other = registerDoctor(with(form, QStringLiteral("doctorPhoneNumber"), QStringLiteral("9000088888")),
                                                m_store);
        QCOMPARE(other.status, 200);
        QVERIFY(other.object().value(QStringLiteral("doctorID")) != first.object().value(QStringLiteral("doctorID")));
        QCOMPARE(doctorCount(), before + 2);
        // The repeat post was merged and the other phone number was not: three posts leave two
        // records named Imran.
        QCOMPARE(storedWhere(kDemoStore, QStringLiteral("firstName"), QStringLiteral("Imran")).size(), 2);
    }

    void eachStoreKeepsItsOwnRecord()
    {
        const Form form = doctorForm(QStringLiteral("KMC-BE-2"), QStringLiteral("Sunil"), QStringLiteral("Gowda"),
                                     QStringLiteral("9000099999"), QStringLiteral("Mandya"));
        const HttpResult here = registerDoctor(form, m_store);
        // The same registration number goes to a second store with another city. If the lookup
        // ignored the store, this post would overwrite the Mandya record instead of creating its
        // own.
        const HttpResult there = registerDoctor(with(form, QStringLiteral("city"), QStringLiteral("Ramanagara")),
                                                m_secondStore);
        QCOMPARE(here.status, 200);
        QCOMPARE(there.status, 200);
        QVERIFY(here.object().value(QStringLiteral("doctorID")) != there.object().value(QStringLiteral("doctorID")));
        const auto first = storedWhere(kDemoStore, QStringLiteral("registrationNumber"), QStringLiteral("KMC-BE-2"));
        const auto second = storedWhere(kDemoSecondStore, QStringLiteral("registrationNumber"), QStringLiteral("KMC-BE-2"));
        QCOMPARE(first.size(), 1);
        QCOMPARE(second.size(), 1);
        QCOMPARE(first.first().doc.value(QStringLiteral("city")).toString(), QStringLiteral("Mandya"));
        QCOMPARE(second.first().doc.value(QStringLiteral("city")).toString(), QStringLiteral("Ramanagara"));
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        const Form good = doctorForm(QStringLiteral("KMC-BAD"), QStringLiteral("Neha"), QStringLiteral("Joshi"),
                                     QStringLiteral("9000012345"), QStringLiteral("Dharwad"));
        // Joins the fields as key=value pairs with "&" before every pair but the first.
        // Percent-encoding keeps special characters inside their field: "9 Market Road" becomes
        // 9%20Market%20Road, and an "=" in a value becomes %3D.
        auto encode = [](const Form &form) {
            QByteArray out;
            for (const auto &f : form)
                out += (out.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second);
            return out;
        };
        const QByteArray formType = "application/x-www-form-urlencoded";
        QTest::newRow("JSON text") << QByteArray("text/plain; charset=utf-8")
                                   << QByteArray(R"({"registrationNumber":"KMC-BAD","firstName":"Neha"})");
        QTest::newRow("a field missing") << formType << encode(without(good, QStringLiteral("commission")));
        // Both names have to be blank for this refusal, and spaces count as blank. One name is
        // enough elsewhere: registrationNumberStaysAValue() registers a doctor with an empty last
        // name.
        QTest::newRow("no name") << formType
                                 << encode(with(with(good, QStringLiteral("firstName"), QStringLiteral("  ")),
                                                QStringLiteral("lastName"), QString()));
        QTest::newRow("commission a word") << formType << encode(with(good, QStringLiteral("commission"), QStringLiteral("ten")));
        QTest::newRow("commission not a number") << formType << encode(with(good, QStringLiteral("commission"), QStringLiteral("nan")));
        QTest::newRow("commission over 100") << formType << encode(with(good, QStringLiteral("commission"), QStringLiteral("101")));
        QTest::newRow("a field too long") << formType << encode(with(good, QStringLiteral("address"), QString(501, QLatin1Char('x'))));
        QTest::newRow("injection-like number") << formType
                                               << encode(with(good, QStringLiteral("commission"), QStringLiteral("1' OR '1'='1")));
    }
    void badInputIsRefused()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        const qint64 before = doctorCount();
        // Uses send() instead of registerDoctor() because the content type changes per row. The
        // session headers are valid, so the 400 comes from the input and not from access control.
        const HttpResult r = m_client->send("POST", QStringLiteral("registerNewDoctor/"), body, contentType, m_store);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.object().value(QStringLiteral("error")).toString().isEmpty());
        QCOMPARE(doctorCount(), before);
    }

    void registrationNumberStaysAValue()
    {
        // A quote in the number is matched as text, never as SQL.
        const qint64 before = doctorCount();
        // Last name, phone and city are empty but present, which is accepted. Spliced into a
        // query, this number would make the condition true for other rows and the post would edit
        // a stored doctor, hence the checks for a different ID and one extra record.
        const HttpResult r = registerDoctor(doctorForm(QStringLiteral("X' OR '1'='1"), QStringLiteral("Quote"),
                                                       QString(), QString(), QString()),
                                            m_store);
        QCOMPARE(r.status, 200);
        QVERIFY(r.object().value(QStringLiteral("doctorID")).toString() != QStringLiteral("DOC-0001"));
        QCOMPARE(doctorCount(), before + 1);
    }

    void needsASessionOnTheStore()
    {
        const Form form = doctorForm(QStringLiteral("KMC-BE-3"), QStringLiteral("Anil"), QString(), QString(), QString());
        const qint64 before = doctorCount();
        // Sends the store ID alone, without session headers, so naming a store is not enough to
        // write to it.
        const HttpResult anonymous = registerDoctor(form, {{"storeID", kDemoStore.toUtf8()}});
        QCOMPARE(anonymous.status, 403);
        QCOMPARE(anonymous.object().value(QStringLiteral("errorCode")).toString(), QStringLiteral("BR403"));
        Headers otherBusiness = m_store;
        // Keeps the session but points it at another store. The header is replaced by position, so
        // this depends on sessionHeaders() returning the store header second.
        otherBusiness[1].second = kOtherStore.toUtf8();
        QCOMPARE(registerDoctor(form, otherBusiness).status, 403);
        QCOMPARE(doctorCount(), before);
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDoctorRegister)
#include "test_doctor_register.moc"
