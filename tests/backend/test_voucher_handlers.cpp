// Vouchers and their redemption OTP, payment QR requests, the companion-app version and
// open negative stock on the stand-in backend, over HTTP.
#include "backend/backend_test_client.h"
#include "database.h"
#include "support/backend_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <memory>

// Starts one backend process and talks to it over HTTP as a till would, with one client and two
// sets of session headers shared by the tests. What a redemption or an inserted sale changes stays
// for the tests after it, so each test that redeems uses a voucher code of its own. To redeem,
// requestOtp returns the counter, lastMessageFor reads the OTP from the file the server writes,
// and verify sends both back. The slots run in the order declared, so the seed's statuses are read
// before anything is redeemed.
class TestVoucherHandlers : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Made in initTestCase, because the base URL is known only once the server has started.
    std::unique_ptr<BackendTestClient> m_client;
    // Headers for the demo user in the first store. m_secondStore holds the same user in the
    // second, so a different answer comes from the store and not from the person.
    Headers m_store;
    Headers m_secondStore;

    // The last message the outbox holds for the voucher.
    QJsonObject lastMessageFor(const QString &code) const
    {
        // The server keeps the outbox in the folder of its database, one JSON object to a line.
        QFile file(QFileInfo(m_backend.dbPath()).absoluteDir().filePath(QStringLiteral("voucher_otp_outbox.jsonl")));
        QJsonObject found;
        // No file yet means no message was sent. The caller gets an empty object, which is also
        // the result when no line names the voucher.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return found;
        // Reads to the end instead of stopping at the first match, since a voucher can have
        // several messages and only the last carries the OTP in force. A line that is not JSON
        // gives an empty object and matches nothing.
        while (!file.atEnd()) {
            const QJsonObject message = QJsonDocument::fromJson(file.readLine()).object();
            if (message.value("voucherCode").toString() == code)
                found = message;
        }
        return found;
    }

    HttpResult details(const QString &code, const Headers &headers)
    {
        return m_client->postForm("getVoucherDetailsForVoucherCode/", {{"voucherCode", code}}, headers);
    }
    HttpResult requestOtp(const QString &code, const Headers &headers)
    {
        return m_client->postForm("generateRedemptionOTP/", {{"voucherCode", code}}, headers);
    }
    // The value is passed as text, so that tests can also send what is no number, such as "abc" or
    // an empty field.
    HttpResult verify(const QString &code, const QString &otp, const QString &counter, const QString &value,
                      const Headers &headers)
    {
        return m_client->postForm("verifyRedemptionOTP/",
                                  {{"voucherCode", code}, {"redemption_otp", otp}, {"counter", counter}, {"value", value}},
                                  headers);
    }
    // A failed check returns from this helper only, and the calling test goes on with its next
    // line. The body is given as the message so that the server's own answer shows up in the
    // report.
    static void verifyError(const HttpResult &r, int status)
    {
        QCOMPARE(r.status, status);
        QVERIFY2(r.isJsonObject(), r.body.constData());
        QVERIFY2(!r.object().value("error").toString().isEmpty(), r.body.constData());
    }
    // An OTP that is not the one sent (six digits, differing in the first).
    static QString otherOtp(const QString &otp)
    {
        QString wrong = otp;
        // '9' goes to '1' because the character after it is ':', not a digit. So 412345 becomes
        // 512345 and 912345 becomes 112345: still six digits, and never the same. The OTP must not
        // be empty.
        wrong[0] = otp.at(0) == QLatin1Char('9') ? QLatin1Char('1') : QChar(otp.at(0).unicode() + 1);
        return wrong;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // If this fails, Qt runs none of the tests, so none of them meets a client that was never
        // made.
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_store = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_secondStore = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
    }

    void voucherRecordIsAOneElementList()
    {
        const HttpResult r = details("5700000500", m_store);
        QCOMPARE(r.status, 200);
        QVERIFY(r.json().isArray());
        QCOMPARE(r.json().array().size(), 1);
        const QJsonObject voucher = r.json().array().first().toObject();
        // The value is a text in the record, not a JSON number.
        QCOMPARE(voucher.value("voucherValue").toString(), QStringLiteral("75"));
        QCOMPARE(voucher.value("status").toString(), QStringLiteral("Active"));
        // Only the date is compared, so a time after it does not matter.
        QVERIFY(voucher.value("dateOfExpiry").toString().startsWith("2031-03-31"));
        QCOMPARE(voucher.value("voucherRedemptionConditions").toArray().size(), 2);
        // The customer's number is for the OTP message only.
        QVERIFY(!voucher.contains("customerPhone"));
    }

    void seedHoldsEveryStatus()
    {
        QSet<QString> statuses;
        for (const char *code : {"5100000100", "5500000080", "5300000060", "5800000090", "5400000120",
                                 "5200000050"})
            statuses.insert(details(code, m_store).json().array().first().toObject().value("status").toString());
        // The set folds repeated statuses together. Six codes giving these four means that each
        // status occurs at least once and that no other turns up.
        QCOMPARE(statuses, (QSet<QString>{"Active", "Issued", "Claimed", "Redeemed"}));
    }

    void unknownOrOtherStoresVoucherIsNotFound_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("secondStore");
        QTest::newRow("never issued") << "5999999991" << false;
        QTest::newRow("injection-like") << "' OR 1=1 --" << false;
        QTest::newRow("another store's voucher") << "5600000100" << false;
        // The reverse of the row above it: the code is good in the first store, but the request
        // comes from the second.
        QTest::newRow("this store's voucher from the other store") << "5100000100" << true;
    }
    void unknownOrOtherStoresVoucherIsNotFound()
    {
        QFETCH(QString, code);
        QFETCH(bool, secondStore);
        const Headers &headers = secondStore ? m_secondStore : m_store;
        // The same 404 is expected for a code that does not exist and for one that belongs to
        // another store, so the answer does not tell which it was.
        verifyError(details(code, headers), 404);
        verifyError(requestOtp(code, headers), 404);
        // No OTP was sent for these codes, yet the answer is 404 and not 400: the voucher is
        // looked up before the OTP is judged.
        verifyError(verify(code, "123456", "abc", "10", headers), 404);
    }

    void malformedRequestsAreRefused()
    {
        verifyError(m_client->postForm("getVoucherDetailsForVoucherCode/", {}, m_store), 400);
        // A code of blanks counts as no code, and gives 400 instead of the 404 of an unknown one.
        verifyError(details("  ", m_store), 400);
        // The code is good but the field has the wrong name. In the next request "redemption_otp"
        // is left out.
        verifyError(m_client->postForm("generateRedemptionOTP/", {{"code", "5100000100"}}, m_store), 400);
        verifyError(m_client->postForm("verifyRedemptionOTP/",
                                       {{"voucherCode", "5100000100"}, {"counter", "x"}, {"value", "10"}}, m_store),
                    400);
        // "nan" and "inf" are read as numbers by the usual conversions, so a failed conversion
        // does not catch them. NaN is also false in each comparison, so a test for value <= 0
        // would let it through.
        for (const char *value : {"", "abc", "0", "-5", "nan", "inf"})
            verifyError(verify("5100000100", "123456", "x", QString::fromLatin1(value), m_store), 400);
    }

    void otpOnlyForARedeemableVoucher_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("redeemed") << "5800000090";
        QTest::newRow("issued") << "5500000080";
        QTest::newRow("claimed") << "5300000060";
        QTest::newRow("expired") << "5400000120";
        QTest::newRow("app only") << "5200000050";
    }
    void otpOnlyForARedeemableVoucher()
    {
        QFETCH(QString, code);
        verifyError(requestOtp(code, m_store), 400);
        // The refusal must come before a message is written. No other test asks for an OTP for
        // these codes, so one line in the outbox would be from this request.
        QVERIFY(lastMessageFor(code).isEmpty());
    }

    void redemptionWithTheSentOtp()
    {
        const HttpResult sent = requestOtp("5100000100", m_store);
        QCOMPARE(sent.status, 200);
        // The body is the counter itself as plain text, not a JSON string, which is why quotes are
        // ruled out below.
        const QString counter = QString::fromUtf8(sent.body);
        QVERIFY2(!counter.isEmpty() && !counter.contains('"'), sent.body.constData());
        const QJsonObject message = lastMessageFor("5100000100");
        QCOMPARE(message.value("counter").toString(), counter);
        // The message goes to the customer that the voucher record names.
        QCOMPARE(message.value("userID").toString(),
                 details("5100000100", m_store).json().array().first().toObject().value("userID").toString());
        QVERIFY(message.value("to").toString().startsWith("+91"));
        const QString otp = message.value("otp").toString();
        QCOMPARE(otp.size(), 6);

        // Wrong code, wrong counter, more than the voucher is worth: refused, nothing spent.
        verifyError(verify("5100000100", otherOtp(otp), counter, "100", m_store), 400);
        // Adding a digit gives a counter that was never issued, while the OTP is right, so the two
        // must match as a pair. The three refusals here stay below the five wrong tries that spend
        // an OTP, and the right one still works afterwards.
        verifyError(verify("5100000100", otp, counter + "0", "100", m_store), 400);
        // Half a rupee above the 100 that is accepted below, so the amount is compared with its
        // fraction and not rounded first.
        verifyError(verify("5100000100", otp, counter, "100.5", m_store), 400);
        QCOMPARE(details("5100000100", m_store).json().array().first().toObject().value("status").toString(),
                 QStringLiteral("Active"));

        const HttpResult redeemed = verify("5100000100", otp, counter, "100", m_store);
        QCOMPARE(redeemed.status, 200);
        const QJsonObject after = details("5100000100", m_store).json().array().first().toObject();
        QCOMPARE(after.value("status").toString(), QStringLiteral("Redeemed"));
        // The amount redeemed is kept in the record as text, like the voucher's value.
        QCOMPARE(after.value("redeemedAmount").toString(), QStringLiteral("100"));

        // Redeemed twice: the same code again, or a new OTP, are refused.
        verifyError(verify("5100000100", otp, counter, "100", m_store), 400);
        verifyError(requestOtp("5100000100", m_store), 400);
    }

    void partOfTheValueMayBeRedeemed()
    {
        const QString counter = QString::fromUtf8(requestOtp("5100000150", m_store).body);
        const QString otp = lastMessageFor("5100000150").value("otp").toString();
        // A 200 here also covers the two lines above: without a counter and an OTP the request
        // would be refused.
        QCOMPARE(verify("5100000150", otp, counter, "120", m_store).status, 200);
    }

    void aNewOtpReplacesTheOldOne()
    {
        const QString firstCounter = QString::fromUtf8(requestOtp("5100000200", m_store).body);
        // Read before the second request, because lastMessageFor gives only the newest message and
        // the first OTP could not be had afterwards.
        const QString firstOtp = lastMessageFor("5100000200").value("otp").toString();
        const QString secondCounter = QString::fromUtf8(requestOtp("5100000200", m_store).body);
        const QString secondOtp = lastMessageFor("5100000200").value("otp").toString();
        QVERIFY(firstCounter != secondCounter);
        // The first pair was right when it was sent and is refused only because a newer one
        // exists. This one refusal does not use up the new OTP, as the next line shows.
        verifyError(verify("5100000200", firstOtp, firstCounter, "200", m_store), 400);
        QCOMPARE(verify("5100000200", secondOtp, secondCounter, "200", m_store).status, 200);
    }

    void fiveWrongTriesSpendTheOtp()
    {
        const QString counter = QString::fromUtf8(requestOtp("5100000250", m_store).body);
        const QString otp = lastMessageFor("5100000250").value("otp").toString();
        for (int i = 0; i < 5; ++i)
            verifyError(verify("5100000250", otherOtp(otp), counter, "250", m_store), 400);
        // The right OTP comes as the sixth try and is refused. The limit therefore ends the OTP
        // itself, and does not just count wrong answers.
        verifyError(verify("5100000250", otp, counter, "250", m_store), 400);
        // Only the OTP is spent. The voucher keeps its status and its value.
        QCOMPARE(details("5100000250", m_store).json().array().first().toObject().value("status").toString(),
                 QStringLiteral("Active"));
    }

    void otpOfOneStoreDoesNotRedeemInAnother()
    {
        const Headers kora = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
        const QString counter = QString::fromUtf8(requestOtp("5600000100", kora).body);
        const QString otp = lastMessageFor("5600000100").value("otp").toString();
        QVERIFY(!otp.isEmpty());
        // The OTP and counter are right, but the voucher is not found in this store. The answer is
        // 404, and the attempt does not harm the OTP, which then works in its own store.
        verifyError(verify("5600000100", otp, counter, "100", m_store), 404);
        QCOMPARE(verify("5600000100", otp, counter, "100", kora).status, 200);
    }

    void paymentQrRequest_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("whole rupees") << QByteArray(R"({"amount":250,"customerName":"Vikram Nair"})") << 200;
        // The amount has to be a whole number. 250.5 is refused and not rounded.
        QTest::newRow("fraction") << QByteArray(R"({"amount":250.5,"customerName":"Vikram Nair"})") << 400;
        QTest::newRow("zero") << QByteArray(R"({"amount":0,"customerName":"Vikram Nair"})") << 400;
        // The number must be a JSON number. The same digits in quotes are refused.
        QTest::newRow("amount as text") << QByteArray(R"({"amount":"250","customerName":"Vikram Nair"})") << 400;
        QTest::newRow("no name") << QByteArray(R"({"amount":250,"customerName":"  "})") << 400;
        QTest::newRow("not JSON") << QByteArray("amount=250") << 400;
    }
    void paymentQrRequest()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // Sends the bytes as they are, so the row that is not JSON can go the same way as the
        // others.
        const HttpResult r = m_client->postText("generatePaymentQrRequest/", body, m_store);
        QCOMPARE(r.status, status);
        if (status == 200)
            QCOMPARE(r.object().value("status").toString(), QStringLiteral("sent"));
        else
            QVERIFY(!r.object().value("error").toString().isEmpty());
    }

    void companionAppVersionPerStore()
    {
        const HttpResult recent = m_client->get("checkBrivanaMobileVersion/", m_store);
        QCOMPARE(recent.status, 200);
        QCOMPARE(recent.object().value("has_compatible_version"), QJsonValue(true));
        const HttpResult old = m_client->get("checkBrivanaMobileVersion/", m_secondStore);
        QCOMPARE(old.status, 200);
        // Compared as a QJsonValue on purpose: a missing key is undefined, which is not equal to
        // false, while toBool would turn it into false and let it pass.
        QCOMPARE(old.object().value("has_compatible_version"), QJsonValue(false));
    }

    void openNegativeStockOfTheListedSkus()
    {
        // Sales written beside the running server, as the sale submission stores them.
        {
            // A second connection to the server's own file. The block closes it before the first
            // request, so the sales are all written by then.
            Database db;
            db.open(m_backend.dbPath());
            const auto sale = [&](const QString &id, const QString &store, const QJsonArray &lines) {
                db.put(Kind::Sales, {id, store, QString(), QStringLiteral("sale"),
                                     QJsonObject{{"invoiceID", id}, {"userDetails", QJsonObject{{"userID", "CUS-0002"}}},
                                                 {"medicineArray", lines}}});
            };
            const auto line = [](const QString &sku, const QString &batch, int packs, int tablets) {
                return QJsonObject{{"skuID", sku}, {"medicineName", "Item " + sku}, {"pack", "10 Tablets"},
                                   {"batchNo", batch}, {"quantity", packs}, {"tablets", tablets}};
            };
            // Of the 3 packs sold, 1 has been adjusted, so 3 - 1 = 2 are still open. The line
            // after it has 2 of 2 adjusted, so nothing is left and it must not be listed.
            QJsonObject adjusted = line("SKU-NEG-2", "Dummy001", 3, 0);
            adjusted.insert("quantityAdjusted", 1);
            QJsonObject settled = line("SKU-NEG-2", "Dummy001", 2, 0);
            settled.insert("quantityAdjusted", 2);
            // Four lines, of which two should be reported. The one with batch B-REAL came from a
            // real batch and is no negative stock, and the settled line is closed.
            sale("BRINEG0001", kDemoStore,
                 {line("SKU-NEG-1", "Dummy001", 2, 5), line("SKU-NEG-1", "B-REAL", 4, 0), adjusted, settled});
            // The same SKU in the other store. If stores were mixed, its 9 packs would show up in
            // the result.
            sale("BRINEG0002", kDemoSecondStore, {line("SKU-NEG-1", "Dummy001", 9, 0)});
            // A compact sale is filed under its own ID and names its invoice.
            db.put(Kind::Sales, {"SS-NEG-1", kDemoStore, QString(), QStringLiteral("smallSale"),
                                 QJsonObject{{"smallSaleID", "SS-NEG-1"}, {"invoiceID", "BRINEG0003"},
                                             {"medicineArray", QJsonArray{line("SKU-NEG-3", "Dummy001", 0, 4)}}}});
        }
        // SKU-000001 has no open line in these sales and adds nothing to the answer, not even an
        // entry with zeros.
        const HttpResult r = m_client->postJson(
            "getCurrentNegativeInventory/", {{"skuIDList", QJsonArray{"SKU-NEG-1", "SKU-NEG-2", "SKU-000001"}}}, m_store);
        QCOMPARE(r.status, 200);
        const QJsonArray details = r.object().value("inventory_details").toArray();
        QCOMPARE(details.size(), 2);
        const QJsonObject first = details.at(0).toObject();
        QCOMPARE(first.value("skuID").toString(), QStringLiteral("SKU-NEG-1"));
        QCOMPARE(first.value("salesID").toString(), QStringLiteral("BRINEG0001"));
        QCOMPARE(first.value("userID").toString(), QStringLiteral("CUS-0002"));
        QCOMPARE(first.value("quantityToAdjust").toInt(), 2);
        QCOMPARE(first.value("tabletsToAdjust").toInt(), 5);
        // The part already adjusted is taken off: 3 packs less 1.
        QCOMPARE(details.at(1).toObject().value("quantityToAdjust").toInt(), 2);

        const HttpResult other = m_client->postJson("getCurrentNegativeInventory/",
                                                    {{"skuIDList", QJsonArray{"SKU-NEG-2"}}}, m_store);
        QCOMPARE(other.object().value("inventory_details").toArray().size(), 1);
        // SKU-NEG-3 was not in the first list and did not appear there, so it is asked for on its
        // own.
        const QJsonArray compact = m_client->postJson("getCurrentNegativeInventory/",
                                                      {{"skuIDList", QJsonArray{"SKU-NEG-3"}}}, m_store)
                                       .object()
                                       .value("inventory_details")
                                       .toArray();
        QCOMPARE(compact.size(), 1);
        // The invoice is reported, not SS-NEG-1, under which the sale is stored.
        QCOMPARE(compact.first().toObject().value("salesID").toString(), QStringLiteral("BRINEG0003"));
        // No full pack was sold, but 4 loose tablets are enough to keep the line open.
        QCOMPARE(compact.first().toObject().value("tabletsToAdjust").toInt(), 4);
        // First the list is missing under its proper name, then it holds numbers where texts are
        // wanted. Both give 400 instead of an empty result.
        verifyError(m_client->postJson("getCurrentNegativeInventory/", {{"skuIDs", QJsonArray{}}}, m_store), 400);
        verifyError(m_client->postJson("getCurrentNegativeInventory/", {{"skuIDList", QJsonArray{1, 2}}}, m_store), 400);
    }

    void everyPathChecksSessionAndStore_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *p : {"getVoucherDetailsForVoucherCode/", "generateRedemptionOTP/", "verifyRedemptionOTP/",
                              "generatePaymentQrRequest/", "checkBrivanaMobileVersion/", "getCurrentNegativeInventory/"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void everyPathChecksSessionAndStore()
    {
        QFETCH(QString, path);
        // The same form goes to all six paths, though some take JSON or a plain GET elsewhere in
        // these tests. The refusal is expected from session and store alone, whatever the body
        // holds.
        const QList<QPair<QString, QString>> form{{"voucherCode", "5700000500"}};
        // Three ways to fall short: a store without a session, a session with a store that is not
        // the user's, and another user's session with the demo store.
        verifyRefused(m_client->postForm(path, form, {{"storeID", kDemoStore.toUtf8()}}));
        verifyRefused(m_client->postForm(path, form, m_client->sessionHeaders(kDemoPhone, kOtherStore)));
        verifyRefused(m_client->postForm(path, form, m_client->sessionHeaders(kOtherPhone, kDemoStore)));
    }
};

QTEST_MAIN(TestVoucherHandlers)
#include "test_voucher_handlers.moc"
