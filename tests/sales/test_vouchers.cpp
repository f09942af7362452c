// Vouchers in the payment dialog: the redemption rules, the OTP sent to the
// customer's app and its verification against the stand-in, and the payment
// QR request.
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {

// Drives voucher redemption through the controller that handles the dialog's inputs, and the
// payment QR request through the sales service. Each test starts with a fresh fixture and one tab
// with a sale of 600; enter() puts text into that tab, runs the handler to its end, and the test
// then checks the tab's fields, the log and what the server received. Some tests talk to one
// backend process that runs for the whole class and writes the OTPs it sends to a file, others to
// a ScriptedServer with fixed replies. What the backend has redeemed stays redeemed for later
// tests, so a code that is redeemed here must not be shared.
const QString kRedeemed = QStringLiteral("This voucher has already been redeemed.");
const QString kNotYet = QStringLiteral("Do the neccessary steps to use this voucher.");
const QString kExpired = QStringLiteral("This voucher has expired. Please try with another voucher.");
const QString kAppOnly = QStringLiteral("This voucher can only be redeemed by Halvestra App.");
const QString kNotFound = QStringLiteral("No voucher found. Please check with another voucher code.");
const QString kOtpSent =
    QStringLiteral("OTP sent to customer's halvestra mobile application. Please enter the OTP to redeem the voucher.");

// A null status or expiry leaves the key out of the record altogether, which is how the rows
// without a status or an expiry are built. An empty but non-null string would still be inserted.
QJsonObject voucherRecord(const QString &status, const QString &expiry, const QJsonArray &conditions)
{
    QJsonObject record{{"voucherValue", "100"}, {"voucherRedemptionConditions", conditions}};
    if (!status.isNull())
        record.insert("status", status);
    if (!expiry.isNull())
        record.insert("dateOfExpiry", expiry);
    return record;
}

} // namespace

class TestVouchers : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Declared before m_tab, so it is also destroyed after it. It supplies the page context that
    // enter() and the QR tests pass along, and so must exist before either is used.
    std::unique_ptr<AppFixture> m_fixture;
    // The same object is placed in the session's tab list by init(), so the tests see here what
    // the controller changes.
    std::shared_ptr<SalesTabModel> m_tab;

    // Finds the OTP message for a voucher code in the outbox file that lies beside the backend's
    // database. A later match replaces an earlier one, so after two requests for one code the
    // newer counter and OTP are returned. An unopened file or a code without a message gives an
    // empty object, which refusedVouchersSendNoOtp() takes as "nothing sent".
    QJsonObject lastMessageFor(const QString &code) const
    {
        QFile file(QFileInfo(m_backend.dbPath()).absoluteDir().filePath(QStringLiteral("voucher_otp_outbox.jsonl")));
        QJsonObject found;
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            while (!file.atEnd()) {
                // One JSON object per line. A line that does not parse becomes an empty object,
                // whose code is the empty string and so matches no real code.
                const QJsonObject message = QJsonDocument::fromJson(file.readLine()).object();
                if (message.value("voucherCode").toString() == code)
                    found = message;
            }
        return found;
    }

    // Stands for typing into one field of the dialog. Only "Code" and "OTP" are copied into the
    // tab; for another name, such as "amount", the caller must set the matching tab field first.
    void enter(const QString &field, const QString &text)
    {
        if (field == QLatin1String("Code"))
            m_tab->voucherCodeController = text;
        else if (field == QLatin1String("OTP"))
            m_tab->voucherOtpController = text;
        // Blocks until the coroutine has finished while still running the event loop, so the
        // network replies get handled and the checks after enter() see the final state of the tab.
        QCoro::waitFor(MainSalesControllers::functionsToCallFromAmountInputBasedOnField(field, m_tab, text,
                                                                                       m_fixture->pushPage()));
    }

private Q_SLOTS:
    // Runs once, and a failure here keeps the tests from running, with the backend's own output as
    // the message.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    // Runs before every test and every data row, so a value changed by one row, such as the sale
    // amount, is back at 600 for the next.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_tab = std::make_shared<SalesTabModel>();
        // The session is shared by the whole process. It is cleared before the new tab is
        // installed, so nothing left by an earlier test is mixed with it.
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().tabs().replaceAll({SalesTab{m_tab, nullptr}});
        SalesModel::session().currentSalesTabIndex = 0;
        m_tab->totalAmount = Money::fromDouble(600);
        m_tab->totalAmountNet = Money::fromDouble(600);
    }
    // Takes down in the reverse order of init(): the test's own reference to the tab, then the
    // session, and the fixture last, so that it is still there while the other two are cleared.
    void cleanup()
    {
        m_tab.reset();
        SalesModel::session().resetSalesViewModel();
        m_fixture.reset();
    }

    // The rows are judged as of 15 December 2026, the date redemptionRules() passes in. Rows with
    // two reasons for refusal fix the order of the checks: status comes before expiry, and expiry
    // before the app-only condition.
    void redemptionRules_data()
    {
        QTest::addColumn<QJsonObject>("voucher");
        QTest::addColumn<double>("saleAmount");
        QTest::addColumn<QString>("refusal"); // empty: may be redeemed
        QTest::newRow("redeemed and expired: redeemed wins")
            << voucherRecord("Redeemed", "2026-12-14 23:59:59", {}) << 600.0 << kRedeemed;
        QTest::newRow("issued") << voucherRecord("Issued", "2031-01-01", {}) << 600.0 << kNotYet;
        QTest::newRow("claimed and app only: claimed wins")
            << voucherRecord("Claimed", "2031-01-01", {QJsonObject{{"appOnlyVoucher", true}}}) << 600.0 << kNotYet;
        // The expiry day itself still counts as valid; with the 14th as the expiry, the next row
        // is refused.
        QTest::newRow("expires today") << voucherRecord("Active", "2026-12-15 23:59:59", {}) << 600.0 << QString();
        QTest::newRow("expired yesterday") << voucherRecord("Active", "2026-12-14 23:59:59", {}) << 600.0 << kExpired;
        QTest::newRow("expired and app only: expired wins")
            << voucherRecord("Active", "2025-01-01", {QJsonObject{{"appOnlyVoucher", true}}}) << 600.0 << kExpired;
        // A missing status is no reason for refusal, and a date without a time is understood.
        QTest::newRow("no status, date without time")
            << voucherRecord(QString(), "2027-01-01", {}) << 600.0 << QString();
        // An expiry that cannot be read, or is missing as in the next row, counts as expired, so a
        // damaged record is refused rather than redeemed.
        QTest::newRow("unreadable expiry is not redeemed")
            << voucherRecord("Active", "soon", {}) << 600.0 << kExpired;
        QTest::newRow("no expiry is not redeemed") << voucherRecord("Active", QString(), {}) << 600.0 << kExpired;
        QTest::newRow("app only") << voucherRecord("Active", "2031-01-01", {QJsonObject{{"appOnlyVoucher", true}}})
                                  << 600.0 << kAppOnly;
        // The conditions are taken in order and a later value replaces an earlier one: true, then
        // false, leaves the voucher free to use.
        QTest::newRow("app only switched off by a later condition")
            << voucherRecord("Active", "2031-01-01",
                             {QJsonObject{{"appOnlyVoucher", true}}, QJsonObject{{"appOnlyVoucher", false}}})
            << 600.0 << QString();
        // The limit is inclusive: 600 against a minimum of 600 passes, while 601 in the next row
        // is refused.
        QTest::newRow("minimum equal to the sale passes")
            << voucherRecord("Active", "2031-01-01", {QJsonObject{{"minOrderValue", 600}}}) << 600.0 << QString();
        QTest::newRow("minimum above the sale")
            << voucherRecord("Active", "2031-01-01", {QJsonObject{{"minOrderValue", 601}}}) << 600.0
            << QStringLiteral("This voucher can only be redeemed on order value above Rs. 601.");
        // A sale of 300 would satisfy the first minimum of 100, so the refusal naming 500 shows
        // that the later one is applied.
        QTest::newRow("the last minimum counts")
            << voucherRecord("Active", "2031-01-01",
                             {QJsonObject{{"minOrderValue", 100}}, QJsonObject{{"appOnlyVoucher", false}, {"minOrderValue", 500}}})
            << 300.0 << QStringLiteral("This voucher can only be redeemed on order value above Rs. 500.");
    }
    // The rule returns no value when the voucher may be redeemed, and value_or() turns that into
    // the empty text used in the rows. With the date as an argument the outcome does not depend on
    // the clock.
    void redemptionRules()
    {
        QFETCH(QJsonObject, voucher);
        QFETCH(double, saleAmount);
        QFETCH(QString, refusal);
        const auto why = MainSalesControllers::voucherRefusal(voucher, Money::fromDouble(saleAmount), QDate(2026, 12, 15));
        QCOMPARE(why.value_or(QString()), refusal);
    }

    // Follows one voucher from look-up to redemption: code, wrong OTP, right OTP, and the code
    // again. The steps build on each other, and the backend marks the voucher as redeemed, so no
    // other test here uses this code.
    void redeemWithTheOtpFromTheApp()
    {
        QVERIFY(useStandInSession(m_backend));
        enter("Code", "5100000100");
        QCOMPARE(m_tab->voucherMessage, kOtpSent);
        QCOMPARE(m_tab->voucherValueController, QStringLiteral("100"));
        QVERIFY(m_tab->isVoucherChecked);
        // Reads the OTP as the customer would in the app. The counter kept in the tab has to be
        // the one from this message, because it goes back to the server together with the OTP.
        const QJsonObject message = lastMessageFor("5100000100");
        QCOMPARE(m_tab->voucherCounter, message.value("counter").toString());
        const QString otp = message.value("otp").toString();
        // Also guards the steps below: otp.at(0) needs a character, and an empty OTP would be
        // "contained" in every log line.
        QCOMPARE(otp.size(), 6);

        // A wrong OTP fails and may be typed again.
        const QString wrong = QString(otp).replace(0, 1, otp.at(0) == QLatin1Char('1') ? "2" : "1");
        // Only the first digit was changed, to 2 if it was 1 and otherwise to 1, so the text has
        // the right length but always differs: 482913 becomes 182913.
        enter("OTP", wrong);
        QCOMPARE(m_tab->voucherMessage, QStringLiteral("Failed to verify OTP. Please try again later."));
        // The voucher stays checked after a failed attempt; without that the second OTP would be
        // turned away before reaching the server.
        QVERIFY(m_tab->isVoucherChecked);
        QVERIFY(!m_tab->isVoucherVerified);
        QVERIFY(!m_tab->paymentModeAmounts.contains("Voucher"));

        enter("OTP", otp);
        QVERIFY(m_tab->isVoucherVerified);
        QCOMPARE(m_tab->voucherMessage, QStringLiteral("Voucher redeemed successfully. Amount: 100"));
        QCOMPARE(m_tab->voucherAmountController, QStringLiteral("100"));
        // The recomputation that ends every input counts it.
        QCOMPARE(m_tab->paymentModeAmounts.value("Voucher"), 100);
        // 600 for the sale less the voucher's 100.
        QCOMPARE(m_tab->remainingBalance, 500);

        // The OTP never reaches the log in the clear.
        for (const QString &line : Logger::bufferedLines())
            QVERIFY2(!line.contains(otp), qPrintable(line));
        // Shows that the verification did write to the log, so the search above was not passed by
        // an empty one.
        QVERIFY(logContains(QStringLiteral("SALES      |  verifying the OTP for voucher redemption")));

        // The stand-in has it redeemed now.
        enter("Code", "5100000100");
        QCOMPARE(m_tab->voucherMessage, kRedeemed);
        QVERIFY(!m_tab->isVoucherChecked);
    }

    // These codes are vouchers in the backend's own data, except the last, which it does not know.
    // The sale is 600 unless the row is about the minimum.
    void refusedVouchersSendNoOtp_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("saleAmount");
        QTest::addColumn<QString>("message");
        QTest::newRow("redeemed") << "5800000090" << 600.0 << kRedeemed;
        QTest::newRow("issued") << "5500000080" << 600.0 << kNotYet;
        QTest::newRow("claimed") << "5300000060" << 600.0 << kNotYet;
        QTest::newRow("expired") << "5400000120" << 600.0 << kExpired;
        QTest::newRow("app only") << "5200000050" << 600.0 << kAppOnly;
        // One rupee below the minimum of 500.
        QTest::newRow("below the minimum") << "5700000500" << 499.0
                                           << "This voucher can only be redeemed on order value above Rs. 500.";
        // Gets the same text as an unknown code, so the dialog does not tell the two cases apart.
        QTest::newRow("another store's") << "5600000100" << 600.0 << kNotFound;
        QTest::newRow("unknown") << "5999999990" << 600.0 << kNotFound;
    }
    void refusedVouchersSendNoOtp()
    {
        QFETCH(QString, code);
        QFETCH(double, saleAmount);
        QFETCH(QString, message);
        QVERIFY(useStandInSession(m_backend));
        // Only totalAmount changes and totalAmountNet stays at 600, so the refusal at 499 shows
        // which of the two is held against the minimum.
        m_tab->totalAmount = Money::fromDouble(saleAmount);
        enter("Code", code);
        QCOMPARE(m_tab->voucherMessage, message);
        QVERIFY(!m_tab->isVoucherChecked);
        // The outbox is kept from test to test, so this holds only while no other test obtains an
        // OTP for one of these codes.
        QVERIFY(lastMessageFor(code).isEmpty());
        // An OTP typed now is refused at once.
        enter("OTP", "123456");
        QCOMPARE(m_tab->voucherMessage, QStringLiteral("Please enter the valid voucher and try again."));
        QVERIFY(logContains(QStringLiteral("SALES      |  OTP request failed or invalid voucher.")));
    }

    // The value of a refused voucher stays visible in the dialog, but the recomputation must not
    // take it as money received.
    void aRefusedVoucherKeepsItsValueButIsNoPayment()
    {
        QVERIFY(useStandInSession(m_backend));
        enter("Code", "5400000120");
        QCOMPARE(m_tab->voucherValueController, QStringLiteral("120"));
        // Set by hand, because enter() copies nothing for "amount". The balance must stay at 600
        // and not drop to 480.
        m_tab->voucherAmountController = QStringLiteral("120");
        enter("amount", "120");
        QVERIFY(!m_tab->paymentModeAmounts.contains("Voucher"));
        QCOMPARE(m_tab->remainingBalance, 600);
    }

    // The first code gets an OTP and a counter, the second is refused. Both marks of the first
    // must go, or its OTP could be sent for the code now in the field.
    void aNewLookUpForgetsTheEarlierOtp()
    {
        QVERIFY(useStandInSession(m_backend));
        enter("Code", "5100000150");
        QVERIFY(m_tab->isVoucherChecked);
        enter("Code", "5800000090");
        QVERIFY(!m_tab->isVoucherChecked);
        QVERIFY(m_tab->voucherCounter.isEmpty());
    }

    // Only a list whose entry is an object counts as a voucher. The bare object is turned down
    // even though it has a voucherValue.
    void oddRepliesFindNoVoucher_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty list") << 200 << QByteArray("[]");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        QTest::newRow("an object") << 200 << QByteArray(R"({"voucherValue":"100"})");
        QTest::newRow("a list of texts") << 200 << QByteArray(R"(["1000000001"])");
        QTest::newRow("refused") << 404 << QByteArray(R"({"error":"No voucher found for this code."})");
    }
    // Whatever the form of the reply, the user sees the same text as for an unknown code, no value
    // is filled in and no OTP is requested.
    void oddRepliesFindNoVoucher()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ScriptedServer server;
        server.setReply("/getVoucherDetailsForVoucherCode/", {status, body});
        ApiConstants::setBaseUrl(server.baseUrl());
        enter("Code", "1000000001");
        QCOMPARE(m_tab->voucherMessage, kNotFound);
        QVERIFY(m_tab->voucherValueController.isEmpty());
        QCOMPARE(server.countFor("/generateRedemptionOTP/"), 0);
        QVERIFY(logContains(QStringLiteral("SALES      |  voucher response is null so not setting the voucher data")));
    }

    // The look-up succeeds and the OTP request fails with 500. The value stays filled in, but the
    // voucher is not marked as checked, so no OTP can be entered for it.
    void failedOtpRequest()
    {
        ScriptedServer server;
        // An acceptable voucher, so that the flow gets as far as the OTP request. The value is a
        // JSON number here and must still appear as the text "75".
        server.setReply("/getVoucherDetailsForVoucherCode/",
                        {200, R"([{"voucherValue":75,"status":"Active","dateOfExpiry":"2031-01-01 00:00:00"}])"});
        server.setReply("/generateRedemptionOTP/", {500, R"({"error":"down"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        enter("Code", "1000000001");
        QCOMPARE(m_tab->voucherValueController, QStringLiteral("75"));
        QCOMPARE(m_tab->voucherMessage,
                 QStringLiteral("Failed to request OTP for voucher redemption. Please try again later."));
        QVERIFY(!m_tab->isVoucherChecked);
        // The form of both requests.
        for (const RecordedRequest &sent : server.requests())
            QCOMPARE(QUrlQuery(QString::fromUtf8(sent.body)).queryItemValue("voucherCode"), QStringLiteral("1000000001"));
    }

    // Puts the tab by hand into the state a successful look-up leaves, so the verification is the
    // one request the server sees and first() is certain to be it.
    void verificationSendsTheFourFields()
    {
        ScriptedServer server;
        server.setReply("/verifyRedemptionOTP/", {200, R"({"message":"ok"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        m_tab->isVoucherChecked = true;
        m_tab->voucherCodeController = QStringLiteral("1000000009");
        m_tab->voucherCounter = QStringLiteral("c0ffee");
        m_tab->voucherValueController = QStringLiteral("80");
        enter("OTP", "424242");
        QCOMPARE(server.countFor("/verifyRedemptionOTP/"), 1);
        const QUrlQuery form(QString::fromUtf8(server.requests().first().body));
        QCOMPARE(form.queryItemValue("voucherCode"), QStringLiteral("1000000009"));
        QCOMPARE(form.queryItemValue("redemption_otp"), QStringLiteral("424242"));
        QCOMPARE(form.queryItemValue("counter"), QStringLiteral("c0ffee"));
        QCOMPARE(form.queryItemValue("value"), QStringLiteral("80"));
        // The reply carries no amount, so the 80 must come from the value kept in the tab.
        QCOMPARE(m_tab->voucherAmountController, QStringLiteral("80"));
        for (const QString &line : Logger::bufferedLines())
            QVERIFY2(!line.contains("424242"), qPrintable(line));
    }

    // The service returns the reply as a JSON document, or nothing on failure. The backend accepts
    // 250 and answers an amount of 0 with 400, which ends up in the log rather than at the caller.
    void paymentQrRequestOnTheStandIn()
    {
        QVERIFY(useStandInSession(m_backend));
        const auto sent =
            QCoro::waitFor(SalesServices::generatePaymentQrRequest(250, "Vikram Nair", m_fixture->pushPage()));
        QVERIFY(sent);
        QCOMPARE(sent->object().value("status").toString(), QStringLiteral("sent"));
        QVERIFY(logContains(
            QStringLiteral("SALES      |  generating payment QR request for customer: Vikram Nair, amount: 250")));

        const auto refused =
            QCoro::waitFor(SalesServices::generatePaymentQrRequest(0, "Vikram Nair", m_fixture->pushPage()));
        QVERIFY(!refused);
        QVERIFY(logContains(QStringLiteral("SALES      |  Error in generatePaymentQrRequest: 400")));
    }

    void paymentQrRequestBody()
    {
        ScriptedServer server;
        server.setReply("/generatePaymentQrRequest/", {200, R"({"status":"sent"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        QVERIFY(QCoro::waitFor(SalesServices::generatePaymentQrRequest(1234, "Asha", m_fixture->pushPage())));
        const QJsonObject body = QJsonDocument::fromJson(server.requests().first().body).object();
        // Compared as a JSON value, so the amount has to be sent as a number; the text "1234"
        // would fail.
        QCOMPARE(body.value("amount"), QJsonValue(1234));
        QCOMPARE(body.value("customerName").toString(), QStringLiteral("Asha"));

        // Status 200 is not enough: a body that is not JSON counts as a failure too.
        server.setReply("/generatePaymentQrRequest/", {200, "not json"});
        QVERIFY(!QCoro::waitFor(SalesServices::generatePaymentQrRequest(1, "Asha", m_fixture->pushPage())));
        QVERIFY(logContains(QStringLiteral("SALES      |  Error in generatePaymentQrRequest: the reply is not JSON")));
        // Without a server to connect to, the call must still finish and return nothing.
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QVERIFY(!QCoro::waitFor(SalesServices::generatePaymentQrRequest(1, "Asha", m_fixture->pushPage())));
    }
};

QTEST_MAIN(TestVouchers)
#include "test_vouchers.moc"
