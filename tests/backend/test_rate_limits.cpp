// What may be asked or guessed per hour: voucher redemption codes (per voucher, user and
// client), guesses per code, password-reset mails (per address and client) and wrong passwords
// at sign-in (growing waits per phone number and per client). Each case starts the service with
// small limits of its own.
#include "backend/backend_test_client.h"
#include "backend_settings.h"
#include "rate_limits.h"
#include "support/backend_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

const QString kOwnerEmail = QStringLiteral("owner@trivanademo.example");
const QString kCashierEmail = QStringLiteral("cashier@trivanademo.example");

// The service started with these limit variables, the others at the loose test values.
struct LimitedBackend {
    BackendProcess process;
    std::unique_ptr<BackendTestClient> client;

    bool start(const QList<QPair<const char *, QByteArray>> &limits)
    {
        for (const auto &[name, value] : limits)
            qputenv(name, value);
        const bool started = process.start();
        for (const auto &limit : limits)
            qunsetenv(limit.first);
        if (started)
            client = std::make_unique<BackendTestClient>(process.baseUrl());
        return started;
    }
    // The messages of an outbox file beside the database.
    QList<QJsonObject> outbox(const QString &fileName) const
    {
        QList<QJsonObject> messages;
        QFile file(QFileInfo(process.dbPath()).absoluteDir().filePath(fileName));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return messages;
        while (!file.atEnd())
            messages << QJsonDocument::fromJson(file.readLine()).object();
        return messages;
    }
    int voucherMessages(const QString &code) const
    {
        int n = 0;
        for (const QJsonObject &m : outbox(QStringLiteral("voucher_otp_outbox.jsonl")))
            n += m.value("voucherCode").toString() == code;
        return n;
    }
    int resetMails(const QString &email) const
    {
        int n = 0;
        for (const QJsonObject &m : outbox(QStringLiteral("password_reset_outbox.jsonl")))
            n += m.value("to").toString() == email;
        return n;
    }
    HttpResult requestOtp(const QString &code, const Headers &session)
    {
        return client->postForm("generateRedemptionOTP/", {{"voucherCode", code}}, session);
    }
    HttpResult requestReset(const QString &email)
    {
        return client->postForm("verifyEmailAndSendOtp/", {{"email", email}});
    }
};

// 429 with the wait in minutes, in "error" as the sign-in screen shows it and in "message".
void verifyTooMany(const HttpResult &r, int minutes)
{
    QCOMPARE(r.status, 429);
    const QString text = QStringLiteral("Too many attempts, try again in %1 %2")
                             .arg(minutes)
                             .arg(minutes == 1 ? QStringLiteral("minute") : QStringLiteral("minutes"));
    QCOMPARE(r.object().value("error").toString(), text);
    QCOMPARE(r.object().value("message").toString(), text);
    QVERIFY2(r.header("retry-after").toInt() > 0, r.header("retry-after").constData());
}

// The first answer other than 429 to the owner's sign-in, tried again while it waits.
HttpResult signInOnceItMay(BackendTestClient &client, const QString &password)
{
    QDeadlineTimer deadline(20000);
    HttpResult r = client.signIn(kDemoPhone, password);
    while (r.status == 429 && !deadline.hasExpired()) {
        QTest::qWait(200);
        r = client.signIn(kDemoPhone, password);
    }
    return r;
}

} // namespace

class TestRateLimits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signInWaitsAfterWrongPasswordsOfANumber()
    {
        LimitedBackend b;
        QVERIFY(b.start({{"BRIVANA_BACKEND_LIMIT_SIGNIN_FAILURES", "3"}, {"BRIVANA_BACKEND_LIMIT_SIGNIN_DELAY", "600"}}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(b.client->signIn(kDemoPhone, QStringLiteral("guess-%1").arg(i)).status, 401);
        // The right password waits too: otherwise the wait would tell a guess that matched.
        const HttpResult waiting = b.client->signIn(kDemoPhone, kDemoPassword);
        verifyTooMany(waiting, 10);
        QVERIFY(waiting.header("set-cookie").isEmpty());
        QVERIFY(waiting.header("retry-after").toInt() <= 600);
        // The number is written differently: still the same number.
        verifyTooMany(b.client->signIn(QStringLiteral("98765-43210"), kDemoPassword), 10);
        // Another number from the same client is not held up.
        QCOMPARE(b.client->signIn(kCashierPhone, kDemoPassword).status, 200);
    }

    void waitsGrowWithEachFurtherWrongPasswordAndEndWithASignIn()
    {
        LimitedBackend b;
        QVERIFY(b.start({{"BRIVANA_BACKEND_LIMIT_SIGNIN_FAILURES", "2"}, {"BRIVANA_BACKEND_LIMIT_SIGNIN_DELAY", "2"}}));
        QCOMPARE(b.client->signIn(kDemoPhone, QStringLiteral("a")).status, 401);
        QCOMPARE(b.client->signIn(kDemoPhone, QStringLiteral("b")).status, 401);
        HttpResult r = b.client->signIn(kDemoPhone, kDemoPassword);
        verifyTooMany(r, 1);
        QVERIFY2(r.header("retry-after").toInt() <= 2, r.header("retry-after").constData());
        QCOMPARE(signInOnceItMay(*b.client, QStringLiteral("c")).status, 401);
        // The third wrong password doubles the wait: four seconds from its start.
        r = b.client->signIn(kDemoPhone, kDemoPassword);
        verifyTooMany(r, 1);
        QVERIFY2(r.header("retry-after").toInt() >= 3, r.header("retry-after").constData());
        QCOMPARE(signInOnceItMay(*b.client, kDemoPassword).status, 200);
        // Signed in: the count starts afresh.
        QCOMPARE(b.client->signIn(kDemoPhone, QStringLiteral("d")).status, 401);
        QCOMPARE(b.client->signIn(kDemoPhone, kDemoPassword).status, 200);
    }

    void guessesSentAtOnceStayWithinTheLimit()
    {
        LimitedBackend b;
        QVERIFY(b.start({{"BRIVANA_BACKEND_LIMIT_SIGNIN_FAILURES", "3"}, {"BRIVANA_BACKEND_LIMIT_SIGNIN_DELAY", "600"}}));
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        QList<QNetworkReply *> replies;
        for (int i = 0; i < 10; ++i) {
            QNetworkRequest request(QUrl(b.process.baseUrl() + QStringLiteral("loginUserBrivanaWebVersion/")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
            replies << network.post(request, "phoneNumber=%2B919876543210&password=guess" + QByteArray::number(i));
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); }),
                                 60000);
        int checked = 0;
        int waited = 0;
        for (QNetworkReply *reply : replies) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            checked += status == 401;
            waited += status == 429;
            reply->deleteLater();
        }
        // Only as many passwords were checked as the limit allows, however many came at once.
        QCOMPARE(checked, 3);
        QCOMPARE(waited, 7);
    }

    void signInWaitsAfterWrongPasswordsFromAClient()
    {
        LimitedBackend b;
        QVERIFY(b.start({{"BRIVANA_BACKEND_LIMIT_SIGNIN_FAILURES_CLIENT", "4"},
                         {"BRIVANA_BACKEND_LIMIT_SIGNIN_DELAY", "600"}}));
        // One wrong password each for four numbers, known or not.
        for (const QString &phone : {kDemoPhone, kCashierPhone, kOtherPhone, QStringLiteral("9000000001")})
            QCOMPARE(b.client->signIn(phone, QStringLiteral("wrong")).status, 401);
        verifyTooMany(b.client->signIn(QStringLiteral("9876543213"), kDemoPassword), 10);
    }

    void voucherCodesPerVoucher()
    {
        LimitedBackend b;
        QVERIFY(b.start({{"BRIVANA_BACKEND_LIMIT_VOUCHER_CODES", "2"}}));
        const Headers owner = b.client->sessionHeaders(kDemoPhone, kDemoStore);
        QCOMPARE(b.requestOtp("5100000100", owner).status, 200);
        QCOMPARE(b.requestOtp("5100000100", owner).status, 200);
        // An hour's window: the wait is nearly all of it.
        verifyTooMany(b.requestOtp("5100000100", owner), 60);
        // Another user at the counter asks for the same customer's code: the voucher's count holds.
        verifyTooMany(b.requestOtp("5100000100", b.client->sessionHeaders(kCashierPhone, kDemoStore)), 60);
        QCOMPARE(b.voucherMessages("5100000100"), 2);
        // Another voucher has its own count.
        QCOMPARE(b.requestOtp("5100000150", owner).status, 200);
        QCOMPARE(b.voucherMessages("5100000150"), 1);
    }

    void voucherCodesPerUserAndClient_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<bool>("otherUserAllowed");
        QTest::newRow("per user") << QByteArray("BRIVANA_BACKEND_LIMIT_VOUCHER_CODES_USER") << true;
        QTest::newRow("per client") << QByteArray("BRIVANA_BACKEND_LIMIT_VOUCHER_CODES_CLIENT") << false;
    }
    void voucherCodesPerUserAndClient()
    {
        QFETCH(QByteArray, variable);
        QFETCH(bool, otherUserAllowed);
        LimitedBackend b;
        QVERIFY(b.start({{variable.constData(), "3"}}));
        const Headers owner = b.client->sessionHeaders(kDemoPhone, kDemoStore);
        for (const char *code : {"5100000100", "5100000150", "5100000200"})
            QCOMPARE(b.requestOtp(QLatin1String(code), owner).status, 200);
        verifyTooMany(b.requestOtp("5100000250", owner), 60);
        QCOMPARE(b.voucherMessages("5100000250"), 0);
        const HttpResult other = b.requestOtp("5100000250", b.client->sessionHeaders(kCashierPhone, kDemoStore));
        QCOMPARE(other.status, otherUserAllowed ? 200 : 429);
    }

    void guessesPerVoucherCodeAreASetting()
    {
        LimitedBackend b;
        QVERIFY(b.start({{"BRIVANA_BACKEND_LIMIT_VOUCHER_GUESSES", "2"}}));
        const Headers owner = b.client->sessionHeaders(kDemoPhone, kDemoStore);
        const HttpResult sent = b.requestOtp("5100000200", owner);
        QCOMPARE(sent.status, 200);
        const QString counter = QString::fromUtf8(sent.body);
        QString otp;
        for (const QJsonObject &m : b.outbox(QStringLiteral("voucher_otp_outbox.jsonl")))
            if (m.value("counter").toString() == counter)
                otp = m.value("otp").toString();
        QCOMPARE(otp.size(), 6);
        const QString wrong = otp == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        const auto verify = [&](const QString &guess) {
            return b.client->postForm("verifyRedemptionOTP/",
                                      {{"voucherCode", "5100000200"}, {"redemption_otp", guess}, {"counter", counter},
                                       {"value", "200"}},
                                      owner);
        };
        QCOMPARE(verify(wrong).status, 400);
        QCOMPARE(verify(wrong).status, 400);
        // Two wrong guesses spent the code: the right one no longer redeems.
        QCOMPARE(verify(otp).status, 400);
    }

    void resetMailsPerAddress()
    {
        LimitedBackend b;
        QVERIFY(b.start({{"BRIVANA_BACKEND_LIMIT_RESET_CODES", "2"}}));
        QCOMPARE(b.requestReset(kOwnerEmail).status, 200);
        // The same address in other case and with spaces counts as the same.
        QCOMPARE(b.requestReset(QStringLiteral("  OWNER@trivanademo.example ")).status, 200);
        verifyTooMany(b.requestReset(kOwnerEmail), 60);
        QCOMPARE(b.resetMails(kOwnerEmail), 2);
        // An address nobody has is limited alike, so the answer tells nothing about it.
        QCOMPARE(b.requestReset(QStringLiteral("nobody@example.test")).status, 200);
        QCOMPARE(b.requestReset(QStringLiteral("nobody@example.test")).status, 200);
        verifyTooMany(b.requestReset(QStringLiteral("nobody@example.test")), 60);
        // Another address has its own count.
        QCOMPARE(b.requestReset(kCashierEmail).status, 200);
        QCOMPARE(b.resetMails(kCashierEmail), 1);
    }

    void resetMailsPerClient()
    {
        LimitedBackend b;
        QVERIFY(b.start({{"BRIVANA_BACKEND_LIMIT_RESET_CODES_CLIENT", "3"}}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(b.requestReset(QStringLiteral("someone%1@example.test").arg(i)).status, 200);
        verifyTooMany(b.requestReset(kOwnerEmail), 60);
        QCOMPARE(b.resetMails(kOwnerEmail), 0);
    }

    void limitsAreReadFromTheEnvironment_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("count") << "BRIVANA_BACKEND_LIMIT_VOUCHER_CODES" << "7" << true;
        QTest::newRow("seconds") << "BRIVANA_BACKEND_LIMIT_SIGNIN_DELAY" << "30" << true;
        QTest::newRow("zero") << "BRIVANA_BACKEND_LIMIT_RESET_CODES" << "0" << false;
        QTest::newRow("negative") << "BRIVANA_BACKEND_LIMIT_SIGNIN_FAILURES" << "-1" << false;
        QTest::newRow("not a number") << "BRIVANA_BACKEND_LIMIT_WINDOW" << "an hour" << false;
        QTest::newRow("fraction") << "BRIVANA_BACKEND_LIMIT_VOUCHER_GUESSES" << "2.5" << false;
    }
    void limitsAreReadFromTheEnvironment()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, valid);
        QProcessEnvironment env;
        env.insert(name, value);
        QString error;
        const auto settings =
            BackendSettings::parse({QStringLiteral("server")}, env, QStringLiteral("/tmp/x.sqlite3"), {}, &error);
        QCOMPARE(settings.has_value(), valid);
        if (!valid) {
            QVERIFY2(error.contains(name), qPrintable(error));
            return;
        }
        if (name.endsWith("VOUCHER_CODES"))
            QCOMPARE(settings->rateLimits.voucherCodesPerVoucher, value.toInt());
        else
            QCOMPARE(settings->rateLimits.signInDelayMs, value.toLongLong() * 1000);
        // The rest keep their defaults.
        QCOMPARE(settings->rateLimits.resetCodesPerAddress, RateLimitSettings().resetCodesPerAddress);
    }
};

QTEST_GUILESS_MAIN(TestRateLimits)
#include "test_rate_limits.moc"
