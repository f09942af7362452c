// The transfer requests: the history path and its query, the day's entries with unreadable
// ones skipped, history failures, and the order's JSON text.
#include "core/network/api_constants.h"
#include "support/app_fixture.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "transfer/services/inventory_transfer_services.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {

// The tests script a reply for this path and then compare it with the path the server recorded, so
// it has to equal what the service requests.
const QString kHistory = QStringLiteral("/getInventoryTransferHistory");

// Builds an entry the service can read; tests make an unreadable one by removing a single key from
// it. The empty inventoryList beside an itemsCount of 1 does not make it unreadable, since ITR-1
// and ITR-4 come through in that form.
QJsonObject entry(const QString &number)
{
    return {{"inventoryTransferNo", number},
            {"storeData", QJsonObject{{"storeID", "STR-2"}, {"storeName", "Second"}}},
            {"inventoryList", QJsonArray{}},
            {"itemsCount", 1},
            {"userName", "Asha"},
            {"isTransferIn", false},
            {"timestamp", "2026-12-01T09:30:00"}};
}

} // namespace

class TestTransferServices : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;

private Q_SLOTS:
    void init()
    {
        // The base URL comes from the scripted server, so the server must exist before setBaseUrl,
        // and both must be in place before a test makes a request.
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
    }
    void cleanup()
    {
        // The fixture goes first, so its pages are gone before the server. Left to the destructor,
        // the members would go in reverse order of declaration, with the server first.
        m_fixture.reset();
        m_server.reset();
    }

    void historySkipsEntriesItCannotRead()
    {
        QJsonObject noTime = entry("ITR-2");
        noTime.remove("timestamp");
        QJsonObject noStore = entry("ITR-3");
        noStore.remove("storeData");
        // One entry lacks its time, one its store, and one is not an object at all. The readable
        // ITR-4 comes last to show that reading goes on after a bad entry.
        const QJsonObject reply{{"history", QJsonArray{entry("ITR-1"), noTime, noStore, "text", entry("ITR-4")}}};
        m_server->setReply(kHistory, {200, QJsonDocument(reply).toJson()});
        const auto history = waitForTask(
            InventoryTransferServices::getInventoryTransferHistoryService("2026-12-01", m_fixture->pushPage()));
        QStringList numbers;
        for (const auto &e : history.entries)
            numbers << e.inventoryTransferNo;
        QCOMPARE(numbers, (QStringList{"ITR-1", "ITR-4"}));
        // ITR-2, ITR-3 and "text" give one note each. The notes follow the order of the reply, so
        // the first belongs to ITR-2 and names the missing timestamp.
        QCOMPARE(history.skipped.size(), 3);
        QVERIFY(history.skipped.first().contains("timestamp"));
        // No "/" before the query, the date one query value.
        const RecordedRequest &request = m_server->requests().last();
        QCOMPARE(request.path, kHistory);
        QCOMPARE(request.query, "date=2026-12-01");
    }

    void historyFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Holds only the start of the expected message, because the test compares with startsWith.
        QTest::addColumn<QString>("message");
        QTest::newRow("500") << 500 << QByteArray("down for repair") << "Failed to load history: down for repair";
        // A good status and valid JSON still fail when "history" is an object instead of an array.
        QTest::newRow("no list") << 200 << QByteArray(R"({"history": {}})") << "the reply holds no history list";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "Failed to load history: ";
    }
    void historyFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_server->setReply(kHistory, {status, body});
        // Stays empty when nothing is thrown. No expected message is empty, so startsWith then
        // fails and a missing exception is caught too.
        QString thrown;
        try {
            waitForTask(InventoryTransferServices::getInventoryTransferHistoryService("2026-12-01", m_fixture->pushPage()));
        } catch (const InventoryTransferServices::HistoryError &error) {
            thrown = QString::fromUtf8(error.what());
        }
        QVERIFY2(thrown.startsWith(message), qPrintable(thrown));
    }

    void orderBodyKeepsTheServicesOrder()
    {
        // QJsonObject keeps its keys sorted, so the order written here is lost and QJsonDocument
        // would put "batchNo" first. The expected text starts with "inventoryID", so orderBody has
        // to set the order itself.
        const QJsonArray lines{QJsonObject{{"isAux", true},     {"tablet", 3},          {"quantity", 1},
                                           {"effectivePrice", 50.0}, {"mrp", 120.0}, {"expiry", "2027-01-31"},
                                           {"batchNo", "B/1"}, {"pack", "10 Tablets"},       {"productName", "Para"},
                                           {"skuID", "SKU-1"},  {"inventoryID", "INV-1"}}};
        const QString body = InventoryTransferServices::orderBody("STR-2", lines);
        // Prices keep a decimal (120.0, 50.0) while the counts 1 and 3 have none; the comparison
        // is on exact text, so both forms matter.
        const QString expected = QStringLiteral(R"({"target_storeID":"STR-2","inventoryList":[{"inventoryID":"INV-1",)"
                                                R"("skuID":"SKU-1","productName":"Para","pack":"10 Tablets","batchNo":"B/1",)"
                                                R"("expiry":"2027-01-31","mrp":120.0,"effectivePrice":50.0,"quantity":1,)"
                                                R"("tablet":3,"isAux":true}]})");
        QCOMPARE(body, expected);
        // The text has its own key order, so it is parsed once to prove that it is still valid
        // JSON.
        QVERIFY(!QJsonDocument::fromJson(body.toUtf8()).isNull());
        // With no lines the list is written as [] and the key stays in place.
        const QString empty = QStringLiteral(R"({"target_storeID":"S","inventoryList":[]})");
        QCOMPARE(InventoryTransferServices::orderBody("S", {}), empty);
    }
};

QTEST_MAIN(TestTransferServices)
#include "test_transfer_services.moc"
