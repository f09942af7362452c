// The purchase list on the stand-in: the seeded entries, status changes (and removal), the
// store boundary, and a supplier group of the purchase order saved as a purchase draft.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <memory>

// The slots share one backend and run in declaration order. An entry left by one slot stays for
// the later ones, which is why the slots that test changes work on different SKUs.
class TestPurchaseListRoutes : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner;
    Headers m_secondStore;

    QJsonObject list(const Headers &headers) { return m_client->get("get_purchase_list/", headers).object(); }
    // Fetches the list anew at each call, so it shows the state after the latest request. The
    // empty object for an unlisted SKU is what the tests read as "removed" or "not added yet".
    QJsonObject entryOf(const QString &skuID, const Headers &headers)
    {
        for (const QJsonValue &row : list(headers).value("purchase_list").toArray())
            if (row.toObject().value("skuID").toString() == skuID)
                return row.toObject();
        return {};
    }
    // The store's sellable packs of the SKU, as its stock summary counts them.
    QString stockOf(const QString &skuID)
    {
        const QJsonObject stock = m_client->get("getTotalInventoryByskuID/?skuID=" + skuID, m_owner).object();
        // Turned into text because the list's currentQuantity is compared as text. A reply without
        // the total gives "0", so a test that relies on this value should first know the stock is
        // positive.
        return QString::number(stock.value("result").toObject().value("total_quantity").toInteger());
    }
    // Adds the SKU to the list or changes the entry already there. The quantity goes out as the
    // text "4" and is expected back as that text.
    int put(const QString &skuID, const Headers &headers)
    {
        return m_client
            ->postJson("updatePurchaseList/",
                       {{"skuID", skuID}, {"buyingQuantity", "4"}, {"supplierID", "SUP-0002"},
                        {"supplierName", "Any"}, {"medicine_name", "Route item"}},
                       headers)
            .status;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_secondStore = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
    }

    // Runs first after the setup, so it sees the seed before other slots add entries. The counts
    // are lower bounds, and a seed with more entries still passes.
    void seededEntriesWithAndWithoutSuppliers()
    {
        const QJsonArray rows = list(m_owner).value("purchase_list").toArray();
        int with = 0;
        int without = 0;
        QSet<QString> statuses;
        for (const QJsonValue &value : rows) {
            const QJsonObject row = value.toObject();
            QVERIFY(!row.value("skuID").toString().isEmpty());
            (row.value("supplierID").toString().isEmpty() ? without : with)++;
            statuses.insert(row.value("status").toString());
        }
        QVERIFY(with >= 3);
        QVERIFY(without >= 1);
        QVERIFY(statuses.contains("BuyLater"));
        QVERIFY(statuses.contains("MovedToPurchaseOrder"));
    }

    void statusChangesAndRemoval()
    {
        QCOMPARE(put("SKU-000005", m_owner), 200);
        HttpResult r = m_client->postJson("updatePurchaseListStatus/",
                                          {{"skuIDs", QJsonArray{"SKU-000005", "SKU-NOT-LISTED"}}, {"status", "BuyLater"}},
                                          m_owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("success").toBool(), true);
        // Two IDs were sent and one is listed, so the count is 1. The unlisted ID is passed over
        // without failing the request.
        QCOMPARE(r.object().value("updated").toInt(), 1);
        QCOMPARE(entryOf("SKU-000005", m_owner).value("status").toString(), QStringLiteral("BuyLater"));

        r = m_client->postJson("updatePurchaseListStatus/", {{"skuIDs", QJsonArray{"SKU-000005"}}, {"status", "Deleted"}},
                               m_owner);
        QCOMPARE(r.status, 200);
        // "Deleted" works as a request to remove: the entry is gone from the list and does not
        // stay there under that status.
        QVERIFY(entryOf("SKU-000005", m_owner).isEmpty());
    }

    // A row saved from the screen carries only its edits: the stored entry keeps its status,
    // stock, creator and the SKU's pack, HSN and GST; a new entry gets them from the store.
    void savedRowKeepsWhatTheScreenDoesNotSend()
    {
        // The seeded status has to differ from the BuyNow that a new entry gets. Otherwise a save
        // that reset the status would look the same as one that kept it.
        const QJsonObject seeded = entryOf("SKU-000161", m_owner);
        QCOMPARE(seeded.value("status").toString(), QStringLiteral("BuyLater"));
        QCOMPARE(put("SKU-000161", m_owner), 200);
        const QJsonObject saved = entryOf("SKU-000161", m_owner);
        QCOMPARE(saved.value("buyingQuantity").toString(), QStringLiteral("4"));
        QCOMPARE(saved.value("medicine_name").toString(), QStringLiteral("Route item"));
        // The values are compared as JSON values, so the type counts too: a number 5 saved back as
        // the text "5" would fail. The key is the failure message.
        for (const char *key : {"status", "createdBy", "createdTime", "pack", "hsn", "gst"})
            QVERIFY2(saved.value(key) == seeded.value(key), key);
        QCOMPARE(saved.value("currentQuantity").toString(), stockOf("SKU-000161"));

        // The SKU must not be listed yet, or the next request would take the update path and say
        // nothing about a new entry's defaults.
        QVERIFY(entryOf("SKU-000001", m_owner).isEmpty());
        QCOMPARE(put("SKU-000001", m_owner), 200);
        const QJsonObject added = entryOf("SKU-000001", m_owner);
        QCOMPARE(added.value("status").toString(), QStringLiteral("BuyNow"));
        // The request held no pack, so this text must come from the store's record of the SKU.
        QCOMPARE(added.value("pack").toString(), QStringLiteral("10 Tablets"));
        QVERIFY(!added.value("createdBy").toString().isEmpty());
        // Without this check the comparison below could pass on "0" against "0" and prove little.
        QVERIFY(stockOf("SKU-000001").toInt() > 0);
        QCOMPARE(added.value("currentQuantity").toString(), stockOf("SKU-000001"));
    }

    void refusesBadRequests_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("unknown status") << QJsonObject{{"skuIDs", QJsonArray{"SKU-000001"}}, {"status", "Bought"}};
        QTest::newRow("no status") << QJsonObject{{"skuIDs", QJsonArray{"SKU-000001"}}};
        QTest::newRow("ids not a list") << QJsonObject{{"skuIDs", "SKU-000001"}, {"status", "BuyNow"}};
        QTest::newRow("id not a text") << QJsonObject{{"skuIDs", QJsonArray{7}}, {"status", "BuyNow"}};
        // The quotes in this ID must stay part of the text compared. Read as part of a condition,
        // '1'='1' holds for any row and the status "Deleted" would empty the list; read as a
        // value, it matches no entry.
        QTest::newRow("injection-like id stays a value")
            << QJsonObject{{"skuIDs", QJsonArray{"x' OR '1'='1"}}, {"status", "Deleted"}};
    }
    void refusesBadRequests()
    {
        QFETCH(QJsonObject, body);
        const int before = int(list(m_owner).value("purchase_list").toArray().size());
        const HttpResult r = m_client->postJson("updatePurchaseListStatus/", body, m_owner);
        // The row's name picks the expectation: names starting with "injection" expect an accepted
        // request that updates nothing, the others a 400. Renaming that row changes what is
        // tested.
        if (QByteArray(QTest::currentDataTag()).startsWith("injection"))
            QCOMPARE(r.object().value("updated").toInt(), 0);
        else
            QCOMPARE(r.status, 400);
        QCOMPARE(int(list(m_owner).value("purchase_list").toArray().size()), before);
    }

    // Both stores list the same SKU, so a removal that looked at the SKU alone would take the
    // first store's entry as well.
    void anotherStoresEntryIsNotTouched()
    {
        QCOMPARE(put("SKU-000006", m_secondStore), 200);
        QCOMPARE(put("SKU-000006", m_owner), 200);
        QCOMPARE(m_client
                     ->postJson("updatePurchaseListStatus/",
                                {{"skuIDs", QJsonArray{"SKU-000006"}}, {"status", "Deleted"}}, m_secondStore)
                     .status,
                 200);
        QVERIFY(entryOf("SKU-000006", m_secondStore).isEmpty());
        QCOMPARE(entryOf("SKU-000006", m_owner).value("buyingQuantity").toString(), QStringLiteral("4"));
    }

    // The empty draft ID asks for a new draft. The empty draft type is expected back filled in,
    // with something other than the type named below.
    void supplierGroupBecomesADraft()
    {
        const QJsonObject group{
            {"supplierID", "SUP-0002"}, {"supplier_name", "Group supplier"}, {"GSTIN", "29ABCDE1234F1Z5"},
            {"status", "active"}, {"draftID", ""}, {"draftType", ""}, {"invoiceDate", ""}, {"invoiceNo", ""},
            {"line_items", QJsonArray{QJsonObject{{"skuID", "SKU-000031"}, {"medicine_name", "Group one"}, {"quantity", "3"}},
                                      QJsonObject{{"skuID", "SKU-000032"}, {"medicine_name", "Group two"}, {"quantity", "5"}}}}};
        const HttpResult saved = m_client->postJson("savePurchaseDraft/", group, m_owner);
        QCOMPARE(saved.status, 200);
        const QString draftID = saved.object().value("draftID").toString();
        QVERIFY(!draftID.isEmpty());

        const QJsonObject draft = m_client->postJson("getPurchaseDraftById/", {{"draftID", draftID}}, m_owner).object();
        QVERIFY(draft.value("draftType").toString() != QStringLiteral("purchaseCustomSave"));
        QVERIFY(!draft.value("draftType").toString().isEmpty());
        QCOMPARE(draft.value("supplier_name").toString(), QStringLiteral("Group supplier"));
        QCOMPARE(draft.value("supplierID").toString(), QStringLiteral("SUP-0002"));
        QCOMPARE(draft.value("line_items").toArray().size(), 2);

        QStringList ids;
        // These SKUs were not put on the purchase list in this slot; they show up here because the
        // draft holds them.
        for (const QJsonValue &id : list(m_owner).value("draft_sku_ids").toArray())
            ids << id.toString();
        QVERIFY(ids.contains("SKU-000031"));
        QVERIFY(ids.contains("SKU-000032"));

        // A copy with just the lines changed, from objects to a bare SKU text, so the 400 can be
        // put down to that one difference.
        QJsonObject broken = group;
        broken.insert("line_items", QJsonArray{"SKU-000031"});
        QCOMPARE(m_client->postJson("savePurchaseDraft/", broken, m_owner).status, 400);
    }
};

// No GUI is needed: the slots talk to the backend through requests and run under a
// QCoreApplication.
QTEST_GUILESS_MAIN(TestPurchaseListRoutes)
#include "test_purchase_list_routes.moc"
