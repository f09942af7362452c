// What the sales counter uses of the inventory screens: the open negative
// stock of SKUs, its adjustment rows, and reading a typed date.
#include "core/network/api_constants.h"
#include "inventory/controllers/add_inventory_controllers.h"
#include "inventory/services/inventory_services.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>
#include <optional>

// Lets the optional date travel through the QVariant-based test table, where addColumn() and
// QFETCH use it. It has to stand at global scope, ahead of that use.
Q_DECLARE_METATYPE(std::optional<QDate>)

class TestInventoryNeighbourCalls : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

private Q_SLOTS:
    // A new fixture for each test; its pushPage() gives the service calls the page they take as
    // first argument.
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    // Both SKUs go out in a single request as "skuIDList", and the records inside
    // "inventory_details" come back unchanged, without the object around them.
    void negativeStockOfTheSkus()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        const QJsonArray records{QJsonObject{{"skuID", "SKU-1"}, {"quantityToAdjust", 2}, {"tabletsToAdjust", 3}}};
        server.setReply("/getCurrentNegativeInventory/",
                        {200, QJsonDocument(QJsonObject{{"inventory_details", records}}).toJson()});
        // The fetch is a coroutine; waitFor() runs an event loop until it finishes and then hands
        // over its result.
        const QJsonArray got = QCoro::waitFor(
            InventoryServices::fetchCurrentNegativeInventory(m_fixture->pushPage(), {"SKU-1", "SKU-2"}));
        QCOMPARE(got, records);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(QJsonDocument::fromJson(server.requests().first().body).object(),
                 (QJsonObject{{"skuIDList", QJsonArray{"SKU-1", "SKU-2"}}}));
    }

    // Three ways to fail: an error status, a body that does not parse, and valid JSON that is a
    // list where an object is expected. The caller gets an empty list for each, the same as when
    // there is no negative stock.
    void failuresGiveAnEmptyList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refused") << 400 << QByteArray("{\"error\":\"bad\"}");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        QTest::newRow("a list") << 200 << QByteArray("[1,2]");
    }
    void failuresGiveAnEmptyList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/getCurrentNegativeInventory/", {status, body});
        QVERIFY(QCoro::waitFor(InventoryServices::fetchCurrentNegativeInventory(m_fixture->pushPage(), {"SKU-1"})).isEmpty());
    }

    void anUnreachableServiceGivesAnEmptyList()
    {
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QVERIFY(QCoro::waitFor(InventoryServices::fetchCurrentNegativeInventory(m_fixture->pushPage(), {"SKU-1"})).isEmpty());
        // The empty list alone does not tell a failed call from one without records, so the log
        // line is checked too.
        QVERIFY(logContains(QStringLiteral("error while fetching negative inventory")));
    }

    void anAdjustmentRowFromARecord()
    {
        const QJsonObject record{{"skuID", "SKU-1"},         {"medicineName", "Parsanvo"}, {"salesID", "BRI-7"},
                                 {"userID", "USR-9"},        {"quantityToAdjust", "2"},    {"tabletsToAdjust", 3}};
        // The record gives one quantity as the text "2" and the other as the number 3, and both
        // must arrive as whole numbers. The 4.6 is rounded to 5; cutting off the fraction would
        // give 4.
        const DummyBatchInventory row =
            InventoryServices::setNegativeInventoryDataToDummyModel(record, "B7", "10", "10 Tablets", 4.6);
        QCOMPARE(row.skuID, QStringLiteral("SKU-1"));
        QCOMPARE(row.medicineName, QStringLiteral("Parsanvo"));
        QCOMPARE(row.salesID, QStringLiteral("BRI-7"));
        QCOMPARE(row.userID, QStringLiteral("USR-9"));
        QCOMPARE(row.quantityToAdjust, 2);
        QCOMPARE(row.tabletsToAdjust, 3);
        QCOMPARE(row.batchNo, QStringLiteral("B7"));
        QCOMPARE(row.pack, QStringLiteral("10 Tablets"));
        QCOMPARE(row.boughtQuantity, 5);
    }

    // Both ways of writing 25 March 2027 must give the same date. Blank or unreadable text gives
    // an empty optional, and so does 31 February, which is not carried over into March.
    void typedDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QDate>>("date");
        QTest::newRow("blank") << "  " << std::optional<QDate>();
        QTest::newRow("day first with slashes") << "25/03/2027" << std::optional<QDate>(QDate(2027, 3, 25));
        QTest::newRow("ISO") << "2027-03-25" << std::optional<QDate>(QDate(2027, 3, 25));
        QTest::newRow("no date") << "soon" << std::optional<QDate>();
        QTest::newRow("day out of range") << "31/02/2027" << std::optional<QDate>();
    }
    void typedDates()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QDate>, date);
        // Two empty optionals compare equal, so the rows without a date need no branch of their
        // own.
        QCOMPARE(AddInventoryControllers::parseDateStringToDateTime(text), date);
    }
};

// Makes this test a program of its own, with its own main(), apart from the home screen's test.
QTEST_MAIN(TestInventoryNeighbourCalls)
#include "test_inventory_neighbour_calls.moc"
