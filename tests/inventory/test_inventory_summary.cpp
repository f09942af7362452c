// What the SKU screens use of the inventory overview: a SKU's stock summary
// (InventoryItem) and the inventory item search, against scripted replies and
// against the stand-in.
#include "core/network/api_constants.h"
#include "inventory/services/inventory_services.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/seed_files.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QVariant>
#include <QtTest>
#include <memory>
#include <stdexcept>

// Every test sets the base URL, or has useStandInSession prepare the session, before it calls the
// service, so a case never relies on the server of the case before. The summary call and the item
// search fail differently: a failed summary throws, while a failed search logs a line and gives an
// empty map.
class TestInventorySummary : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    // The summary call's outcome: the item, or the error's text.
    std::pair<std::optional<InventoryItem>, QString> summary(const QString &skuID)
    {
        // waitForTask lets the task's exception surface here. On success the second value stays
        // empty, so a non-empty text means the call failed. Only std::exception and its subclasses
        // are caught; anything else would escape into the test.
        try {
            return {waitForTask(InventoryServices::getInventoryByskuID(skuID, m_fixture->pushPage())), {}};
        } catch (const std::exception &e) {
            return {std::nullopt, QString::fromUtf8(e.what())};
        }
    }

private Q_SLOTS:
    // Qt Test runs init and cleanup around each test function and each data row, so no pushed page
    // or other fixture state carries over between rows.
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void summaryTotalsBecomeTexts_data()
    {
        QTest::addColumn<QJsonObject>("result");
        // The expected texts stand in the order in which the test lists the item's fields; a new
        // total has to be added in both places.
        QTest::addColumn<QStringList>("texts"); // month, value, quantity, tablets
        const QJsonArray batches{QJsonObject{{"batchNo", "B1"}}};
        // Numbers become their shortest text: 1234.5 gives "1234.5" and 12 gives "12", without a
        // decimal part.
        QTest::newRow("numbers") << QJsonObject{{"month", "all"}, {"total_value", 1234.5}, {"total_quantity", 12},
                                                {"total_tablets", 4}, {"inventoryDetails", batches}}
                                 << QStringList{"all", "1234.5", "12", "4"};
        QTest::newRow("texts stay") << QJsonObject{{"month", "Mar-25"}, {"total_value", "0"}, {"total_quantity", "3"},
                                                   {"total_tablets", "0"}, {"inventoryDetails", batches}}
                                    << QStringList{"Mar-25", "0", "3", "0"};
        // A numeric 0 and a null must stay apart: total_value 0 reads "0", while the two null
        // totals read as empty texts.
        QTest::newRow("null totals are empty")
            << QJsonObject{{"month", ""}, {"total_value", 0}, {"total_quantity", QJsonValue::Null},
                           {"total_tablets", QJsonValue::Null}, {"inventoryDetails", QJsonArray()}}
            << QStringList{"", "0", "", ""};
        // Only the totals may be left out. The batch list is still sent, because a reply without
        // it counts as a failure.
        QTest::newRow("absent totals are empty") << QJsonObject{{"month", "all"}, {"inventoryDetails", QJsonArray()}}
                                                 << QStringList{"all", "", "", ""};
    }
    void summaryTotalsBecomeTexts()
    {
        QFETCH(QJsonObject, result);
        QFETCH(QStringList, texts);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/getTotalInventoryByskuID/", {200, QJsonDocument(QJsonObject{{"result", result}}).toJson()});
        const auto [item, error] = summary("SKU-1");
        // This check has to come before the item is dereferenced: it ends the test when the call
        // failed and prints the error text.
        QVERIFY2(item, qPrintable(error));
        QCOMPARE((QStringList{item->month, item->totalValue, item->totalQuantity, item->totalTablets}), texts);
        QCOMPARE(item->inventoryDetails, result.value("inventoryDetails").toArray());
        // It travels in a QVariant, as the inventory screen's callback hands it on.
        const QVariant carried = QVariant::fromValue(*item);
        // The round trip compares with the type's own equality, so a field lost on the way through
        // the QVariant would show here.
        QCOMPARE(carried.value<InventoryItem>(), *item);
    }

    // The SKU ID is one query value, whatever it holds: "+", "&" and "%41" reach the service as typed.
    void theSkuIDIsEncoded_data()
    {
        QTest::addColumn<QString>("skuID");
        QTest::newRow("plain") << "SKU-000001";
        QTest::newRow("plus") << "SKU+1";
        // Left unencoded, this would arrive as two skuID values, SKU-1 and SKU-2.
        QTest::newRow("ampersand and key") << "SKU-1&skuID=SKU-2";
        // Sent as it stands, "%41" would be decoded to "A" and the service would look up SKUA.
        QTest::newRow("ready-made escape") << "SKU%41";
        // A bare "#" would start the URL's fragment and cut the query off after "SKU 1".
        QTest::newRow("space and hash") << "SKU 1#x";
    }
    void theSkuIDIsEncoded()
    {
        QFETCH(QString, skuID);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/getTotalInventoryByskuID/",
                        {200, R"({"result": {"month": "all", "inventoryDetails": []}})"});
        QVERIFY(summary(skuID).first);
        QCOMPARE(server.requests().size(), 1);
        const QUrlQuery query(server.requests().first().query);
        // Decoding the received value and comparing it with the typed one leaves the service free
        // to choose which characters it escapes.
        QCOMPARE(query.allQueryItemValues("skuID", QUrl::FullyDecoded), QStringList{skuID});
        QCOMPARE(query.queryItems().size(), 1);
    }

    // It catches nothing: the caller learns of every failure.
    void failuresReachTheCaller_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Five of the six rows answer with status 200, so a good status alone is not enough: the
        // body must be a JSON object whose result is a record with a batch list and a text month.
        QTest::newRow("no result") << 200 << QByteArray(R"({"message": "ok"})");
        QTest::newRow("result not a record") << 200 << QByteArray(R"({"result": [1]})");
        QTest::newRow("no batch list") << 200 << QByteArray(R"({"result": {"month": "all"}})");
        QTest::newRow("month not a text") << 200 << QByteArray(R"({"result": {"month": 3, "inventoryDetails": []}})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        QTest::newRow("refused") << 404 << QByteArray(R"({"error": "SKU not found"})");
    }
    void failuresReachTheCaller()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/getTotalInventoryByskuID/", {status, body});
        const auto [item, error] = summary("SKU-1");
        QVERIFY(!item);
        QVERIFY(!error.isEmpty());
    }

    void anUnreachableServiceReachesTheCaller()
    {
        // No reply arrives at all here, so the error comes from the connection and not from
        // reading a status or body.
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        const auto [item, error] = summary("SKU-1");
        QVERIFY(!item);
        QVERIFY(!error.isEmpty());
    }

    void theStandInsSummaryOfTheStore()
    {
        BackendProcess backend;
        // The backend must be running before the session is pointed at it, and it has to stay in
        // scope until the summary has been fetched.
        QVERIFY2(backend.start(), backend.output().constData());
        QVERIFY(useStandInSession(backend));
        const auto [item, error] = summary("SKU-000001");
        QVERIFY2(item, qPrintable(error));
        // The expected totals are added up from the seed file itself, so changing the seed data
        // does not break the test.
        qint64 packs = 0;
        qint64 loose = 0;
        int batches = 0;
        for (const QJsonValue &value : seedFile("inventory_batches.json")) {
            const QJsonObject batch = value.toObject();
            // The seed file may hold batches of other stores and SKUs; counting those would make
            // the expected totals too high.
            if (batch.value("storeID").toString() != kDemoStore || batch.value("skuID").toString() != "SKU-000001")
                continue;
            ++batches;
            packs += batch.value("sellableInventory").toInteger();
            // Loose units are nested one level deeper than packs. A batch without that record adds
            // 0, since a missing value converts to an empty object and then to 0.
            loose += batch.value("looseInventoryDetails").toObject().value("sellableInventory").toInteger();
        }
        // Without a matching batch the sums would be 0 and the comparisons below would prove
        // nothing.
        QVERIFY(batches > 0);
        QCOMPARE(item->totalQuantity, QString::number(packs));
        QCOMPARE(item->totalTablets, QString::number(loose));
        QCOMPARE(item->inventoryDetails.size(), batches);
    }

    void searchSendsTheRequestNumber()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        const QJsonObject reply{{"result", QJsonArray{QJsonObject{{"medicine_name", "Parsanvo"}, {"skuID", "SKU-1"}}}},
                                {"requestID", "7"}};
        server.setReply("/searchProductForSales/", {200, QJsonDocument(reply).toJson()});
        // QCoro::waitFor spins the event loop until the search finishes, which lets the scripted
        // server answer in the same thread.
        const QJsonObject got =
            QCoro::waitFor(InventoryServices::searchProductForInventory("pars", 7, m_fixture->pushPage()));
        QCOMPARE(got, reply);
        // The number 7 goes out as the text "7", as does the result count. Whole objects are
        // compared, so an extra field in the body would fail too.
        QCOMPARE(QJsonDocument::fromJson(server.requests().first().body).object(),
                 (QJsonObject{{"search_data", "pars"}, {"resultCount", "10"}, {"requestID", "7"}}));
        QVERIFY(logContains(QStringLiteral("SALES      |  searching text pars with request id 7")));
    }

    // The reply counts whatever its status; only one that cannot be read gives the empty map.
    void searchReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("empty");
        QTest::newRow("refused with a body") << 400 << QByteArray(R"({"error": "bad"})") << false;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << true;
        // A list is valid JSON, yet it cannot become a map, so it is treated like an unreadable
        // body.
        QTest::newRow("a list") << 200 << QByteArray("[1]") << true;
    }
    void searchReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, empty);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/searchProductForSales/", {status, body});
        const QJsonObject got =
            QCoro::waitFor(InventoryServices::searchProductForInventory("para", 3, m_fixture->pushPage()));
        QCOMPARE(got.isEmpty(), empty);
        // The expected log text stops after "is " because the error's wording that follows differs
        // from case to case.
        if (empty)
            QVERIFY(logContains(QStringLiteral("SALES      |  error while searching text para with request id 3 is ")));
    }

    void anUnreachableSearchGivesAnEmptyMap()
    {
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        // An exception leaving the search would be rethrown by waitFor and fail the test, so this
        // also shows that the connection error is swallowed.
        QVERIFY(QCoro::waitFor(InventoryServices::searchProductForInventory("para", 4, m_fixture->pushPage())).isEmpty());
        QVERIFY(logContains(QStringLiteral("error while searching text para with request id 4")));
    }
};

QTEST_MAIN(TestInventorySummary)
#include "test_inventory_summary.moc"
