// The stores stock can be transferred to, as the inventory home loads them.
#include "core/network/api_constants.h"
#include "core/session/session_context.h"
#include "core/session/session_utils.h"
#include "core/state/shared_states.h"
#include "support/app_fixture.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "transfer/controllers/transfer_inventory_provider.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

class TestTransferInventoryProvider : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    const QString kPath = QStringLiteral("/getInventoryTransferableStores/");

    TransferInventoryProvider *provider() { return SharedStates::get<TransferInventoryProvider>(); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        SessionContext::currentEntityID = QStringLiteral("ENT 1/&#");
    }
    void cleanup()
    {
        // A refused request (403) signs out after the row's checks; let it end here, so the
        // next row's session, and the order it holds, is its own.
        QTRY_VERIFY_WITH_TIMEOUT(!SessionUtils::forcedLogoutRunning(), 5000);
        m_fixture.reset();
        m_server.reset();
    }

    void storesReplaceBothListsAndNotify()
    {
        Transfer::Store second;
        second.storeID = QStringLiteral("STR-0002");
        second.storeName = QStringLiteral("Second");
        const QList<Transfer::Store> stores{second};
        m_server->setReply(kPath, {200, R"({"stores": [{"storeID": "STR-0002", "storeName": "Second"}]})"});
        QSignalSpy changed(provider(), &TransferInventoryProvider::changed);
        waitForTask(provider()->fetchStores(m_fixture->pushPage()));
        QCOMPARE(provider()->stores, stores);
        QCOMPARE(provider()->filteredStores, stores);
        QCOMPARE(changed.size(), 1);
        // The entity ID is one query value, whatever it holds.
        QCOMPARE(m_server->requests().last().query, "entityID=ENT%201%2F%26%23");
    }

    void noEntityAsksNothing()
    {
        SessionContext::currentEntityID.clear();
        waitForTask(provider()->fetchStores(m_fixture->pushPage()));
        QCOMPARE(m_server->countFor(kPath), 0);
    }

    void failuresKeepWhatItHad_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("500") << 500 << QByteArray(R"({"stores": []})");
        QTest::newRow("403") << 403 << QByteArray(R"({"message": "no"})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        QTest::newRow("a list") << 200 << QByteArray("[]");
        QTest::newRow("stores not a list") << 200 << QByteArray(R"({"stores": {}})");
        QTest::newRow("empty body") << 200 << QByteArray();
        QTest::newRow("a store with a number") << 200 << QByteArray(R"({"stores": [{"storeID": "S", "pin": 560001}]})");
    }
    void failuresKeepWhatItHad()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Transfer::Store kept;
        kept.storeID = QStringLiteral("STR-0009");
        const QList<Transfer::Store> before{kept};
        provider()->stores = before;
        provider()->filteredStores = before;
        m_server->setReply(kPath, {status, body});
        QSignalSpy changed(provider(), &TransferInventoryProvider::changed);
        waitForTask(provider()->fetchStores(m_fixture->pushPage()));
        QCOMPARE(m_server->countFor(kPath), 1);
        QCOMPARE(provider()->stores, before);
        QCOMPARE(provider()->filteredStores, before);
        QCOMPARE(changed.size(), 0);
    }

    // The order belongs to the store signed into: a sign-in into another store (a store switch
    // is one) starts with a new empty order, never the other store's rows, target or past entry.
    void aNewSessionStartsANewOrder()
    {
        Transfer::Store second;
        second.storeID = QStringLiteral("STR-0002");
        provider()->stores = {second};
        provider()->selectedStore = second;
        provider()->isViewMode = true;
        provider()->addItem();
        QCOMPARE(provider()->orderItems.size(), 2);
        SharedStates::renewSession();
        QVERIFY(!provider()->selectedStore);
        QVERIFY(!provider()->isViewMode);
        QVERIFY(provider()->stores.isEmpty());
        QCOMPARE(provider()->orderItems.size(), 1);
    }
};

QTEST_MAIN(TestTransferInventoryProvider)
#include "test_transfer_inventory_provider.moc"
