/*
 * Runs changePurchaseDraftStatus against a scripted REST server and checks the request it sends,
 * the result it hands back and the lines it logs. A test first scripts a reply or points the base
 * URL at an unreachable address, then blocks on the coroutine with QCoro::waitFor. An answer of
 * 200 gives a set result holding the reply's JSON, while a refusal or a lost connection gives an
 * empty one. The server and its page are rebuilt around each test, so request counts start afresh.
 */
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "purchase/services/purchase_services.h"
#include "support/scripted_rest.h"
#include "support/rest_targets.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

// Closing a purchase draft on the server.
class TestPurchaseServices : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScriptedRest> m_rest;

private Q_SLOTS:
    void init() { m_rest = std::make_unique<ScriptedRest>(); }
    void cleanup() { m_rest.reset(); }

    // Both draft types share one set of expectations, so the type may change neither the body nor
    // the log text.
    void postsTheDraftAndInvoice_data()
    {
        QTest::addColumn<QString>("draftType");
        QTest::newRow("custom save") << QStringLiteral("purchaseCustomSave");
        QTest::newRow("uploaded invoice") << QStringLiteral("aiUpload");
    }
    void postsTheDraftAndInvoice()
    {
        QFETCH(QString, draftType);
        m_rest->server->setReply(QStringLiteral("/updatePurchaseDraftStatus/"),
                           {200, R"({"status":"closed","draftID":"PD-1"})"});
        const auto reply = QCoro::waitFor(changePurchaseDraftStatus(QStringLiteral("PD-1"), QStringLiteral("INV-77"),
                                                                    m_rest->page(), draftType));
        QVERIFY(reply);
        QCOMPARE(reply->object().value(QStringLiteral("status")).toString(), QStringLiteral("closed"));
        // One request on this path also means that requests() is not empty when last() is taken
        // below.
        QCOMPARE(m_rest->server->countFor(QStringLiteral("/updatePurchaseDraftStatus/")), 1);
        const RecordedRequest &sent = m_rest->server->requests().last();
        QCOMPARE(sent.method, QByteArray("POST"));
        const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
        // Comparing the whole object makes an extra key, such as the draft type, fail the test.
        QCOMPARE(body, (QJsonObject{{QStringLiteral("draftID"), QStringLiteral("PD-1")},
                                    {QStringLiteral("invoiceNo"), QStringLiteral("INV-77")}}));
        bool logged = false;
        // The search covers the whole buffer because the line need not be the last one, and
        // endsWith skips whatever prefix the logger puts before it.
        for (const QString &line : Logger::bufferedLines())
            logged |= line.endsWith(QStringLiteral(
                "PURCHASE   |  purchase done successfully. Now deleting draft for this draftID: PD-1"));
        QVERIFY(logged);
    }

    void refusedGivesNothing()
    {
        m_rest->server->setReply(QStringLiteral("/updatePurchaseDraftStatus/"), {404, R"({"message":"Draft not found"})"});
        const auto reply = QCoro::waitFor(changePurchaseDraftStatus(QStringLiteral("missing"), QString(),
                                                                    m_rest->page(), QString()));
        QVERIFY(!reply);
    }

    void unreachableServiceIsLoggedAndGivesNothing()
    {
        // The page still comes from m_rest; what changes is the address that requests go to.
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        const auto reply = QCoro::waitFor(changePurchaseDraftStatus(QStringLiteral("PD-2"), QStringLiteral("INV-1"),
                                                                    m_rest->page(), QString()));
        QVERIFY(!reply);
        QVERIFY(Logger::bufferedLines().last().contains(QStringLiteral("Error in getting purchase draft notifications: ")));
    }
};

QTEST_MAIN(TestPurchaseServices)
#include "test_purchase_services.moc"
