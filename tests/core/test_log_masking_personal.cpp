// Request logs carry no customer's personal data: contact numbers, ABHA
// number, address and birth date are masked, an attached prescription is
// logged as its size.
#include "core/network/custom_http_client.h"
#include "core/network/log_masking.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Bodies and addresses are masked as a request log would have them. Each test looks for the raw
// values in the result and also for harmless text that must survive, since blanking everything
// would otherwise pass.
class TestLogMaskingPersonal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void jsonBodies_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("kept");
        // The numbers in the hidden list leave out +91, so a log that merely cut the prefix would
        // still fail. The prescription is 16 characters long, and that count is what has to appear
        // in its place.
        QTest::newRow("sale wrapper")
            << R"({"mainOrderObject":{"userDetails":{"name":"Vikram Nair","mobileNo":"+919000001002","patienWhNo":"+919000001003","abhaNumber":"12-3456-7890-1234","address":"357, Patil Main Road","dob":"1969-05-14","userID":"CUS-0002"}},"attachedPrescription":"QUJDREVGR0hJSktM"})"
            << QStringList{"9000001002", "9000001003", "12-3456-7890-1234", "Patil Main Road", "1969-05-14",
                           "QUJDREVGR0hJSktM"}
            << QStringList{"CUS-0002", "Vikram Nair", "(16 characters)"};
        QTest::newRow("customer lists at any depth")
            << R"([{"phoneNo":"+919876543210","dateOfBirth":"2001-01-01","city":"Pune"}])"
            << QStringList{"9876543210", "2001-01-01"} << QStringList{"Pune"};
        // The body breaks off before it is valid JSON, so masking cannot depend on parsing it. The
        // rest of the text stays readable.
        QTest::newRow("not JSON still masked")
            << R"({"mobileNo":"+919000001002","address":"Flat 4", "otp":"1234", broken)"
            << QStringList{"9000001002", "Flat 4", "1234"} << QStringList{"broken"};
        QTest::newRow("a doctor's number") << R"({"doctorPhoneNumber":"9811111111","firstName":"Asha"})"
                                           << QStringList{"9811111111"} << QStringList{"Asha"};
    }
    void jsonBodies()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, kept);
        // Both lists are checked against this one masked text, and a failing check prints it.
        const QString logged = CustomHttpClient::maskBodyForLog(RequestBody(body));
        for (const QString &text : hidden)
            QVERIFY2(!logged.contains(text), qPrintable(logged));
        for (const QString &text : kept)
            QVERIFY2(logged.contains(text), qPrintable(logged));
    }

    void formFieldsAndAddresses()
    {
        FormFields form;
        form.insert("mobileNo", "+919000001002");
        form.insert("search_data", "crocin");
        // Form fields follow the same rule as JSON: four characters go in, "(4 characters)" comes
        // out.
        form.insert("prescription", "AAAA");
        const QString logged = CustomHttpClient::maskBodyForLog(RequestBody(form));
        QVERIFY2(!logged.contains("9000001002"), qPrintable(logged));
        QVERIFY(logged.contains("crocin"));
        QVERIFY(logged.contains("(4 characters)"));
        QVERIFY(!LogMasking::url("searchUserByContactNo/?phoneNo=9000001002&x=1").contains("9000001002"));
        // Names that only contain a personal key stay readable.
        QVERIFY(!LogMasking::isPersonalKey("addressLine2Visible"));
        // Case does not matter, but the whole name has to match: addressLine2Visible merely
        // contains "address" and is not personal.
        QVERIFY(LogMasking::isPersonalKey("MobileNo"));
        // An empty value tells the reader nothing and stays as it is.
        QVERIFY(CustomHttpClient::maskBodyForLog(RequestBody(QStringLiteral(R"({"address":""})"))).contains(R"("address":"")"));
    }
};

// Only strings are handled here, so no GUI application is started.
QTEST_GUILESS_MAIN(TestLogMaskingPersonal)
#include "test_log_masking_personal.moc"
