// The purchase list against the stand-in through the app's own services: the seeded list
// read, a row added and saved automatically, deleted, and a supplier group turned into a
// draft whose SKUs the next load reports as drafted.
#include "purchase/list/controllers/purchase_list_controller.h"
#include "purchase/models/purchase_order_model.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/services/purchase_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/purchase_stand_in.h"

#include <QJsonArray>
#include <QtTest>
#include <memory>

namespace {

// The stored entry of the SKU; empty when the list has none.
QJsonObject storedEntry(QWidget *page, const QString &skuID)
{
    // Each call fetches anew, so a polling check sees a save as soon as the backend has it. A
    // failed fetch looks the same as a missing SKU.
    const std::optional<QJsonValue> reply = QCoro::waitFor(getPurchaseListService(page));
    if (reply)
        for (const QJsonValue &row : reply->toObject().value("purchase_list").toArray())
            if (row.toObject().value("skuID").toString() == skuID)
                return row.toObject();
    return {};
}

// Gives the position in the shown list, which is what the controller's row calls take, and not the
// index into allPurchaseItems(). With the list as {4, 2} and the SKU in item 2 the result is 1; an
// SKU that is not listed gives -1.
int listedIndexOf(PurchaseViewModel &model, const QString &skuID)
{
    const QList<int> &listed = model.purchaseOrderList1();
    for (int n = 0; n < listed.size(); ++n)
        if (model.allPurchaseItems().at(listed.at(n)).skuID == skuID)
            return n;
    return -1;
}

} // namespace

class TestPurchaseListStandIn : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    // Drives the controller directly, without a screen, through load, edit, delete and draft.
    // Later steps use the rows the earlier ones leave behind.
    void aRowSavedDeletedAndAGroupDrafted()
    {
        BackendProcess backend;
        QVERIFY2(startSignedIn(backend), backend.output().constData());
        QWidget *page = m_fixture->pushPage();
        QStringList warnings;
        QStringList successes;
        PurchaseListController::Services services = PurchaseListController::Services::standard();
        // Only the two message calls are replaced, so their texts can be checked; the other
        // services stay the standard ones and reach the backend. Both lists are declared before
        // the controller and so outlive it.
        services.warn = [&](QWidget *, const QString &t) { warnings << t; };
        services.success = [&](QWidget *, const QString &t) { successes << t; };
        PurchaseViewModel &model = PurchaseViewModel::session();
        PurchaseListController list(model, services, {50, 100, 20, 100}, page);

        QCoro::waitFor(list.getPurchaseList());
        QVERIFY(list.addAllToPurchaseModel(true));
        QVERIFY(model.purchaseOrderList1().size() >= 3);
        QVERIFY(model.totalNumberOfItemsInpurchaseOrder() >= 2);
        list.open();
        // The suggestions arrive some time after open(), and the new row below takes the first of
        // them.
        QTRY_VERIFY(!model.supplierSuggestions().isEmpty());

        // A new row: SKU, supplier and quantity, then saved by the timers.
        list.addRow();
        // Puts the product into the look-up table by hand in place of a search. The key has to be
        // the very text passed to onSkuChosen() below.
        model.allProductsPR().insert("Route item", QJsonObject{{"skuID", "SKU-000001"}, {"hsn", "3004"},
                                                               {"pack", "10 Tablets"}, {"gst", "12"}});
        // The new row is expected at the end: with 4 rows listed its position is 3.
        const int added = int(model.purchaseOrderList1().size()) - 1;
        list.onSkuChosen(added, QStringLiteral("Route item"));
        list.onSupplierChosen(added, model.supplierSuggestions().first());
        list.onQuantityTextChanged(added, QStringLiteral("6"));
        // No save is called here. The cleared flag shows that the timers have done it, and the
        // next line confirms that the backend holds the value.
        QTRY_VERIFY_WITH_TIMEOUT(!model.itemOf("SKU-000001")->isDirty, 5000);
        QCOMPARE(storedEntry(page, "SKU-000001").value("buyingQuantity").toString(), QStringLiteral("6"));
        QVERIFY(warnings.isEmpty());
        list.close();

        // The position is looked up again by SKU, as the one noted earlier may have changed since.
        list.deleteRow(listedIndexOf(model, "SKU-000001"));
        // The model loses the row at once, while the backend is polled because its deletion may
        // finish later.
        QVERIFY(!model.itemOf("SKU-000001"));
        QTRY_VERIFY_WITH_TIMEOUT(storedEntry(page, "SKU-000001").isEmpty(), 5000);

        // Name and SKUs are copied before the draft is made, since drafting may regroup the map
        // they come from.
        const QString group = model.supplierItemMapPurchaseOrder().first().first;
        QStringList groupSkus;
        for (int i : model.supplierItemMapPurchaseOrder().first().second)
            groupSkus << model.allPurchaseItems().at(i).skuID;
        QCoro::waitFor(list.createPurchase(group));
        // The coroutine has finished by now, so the message can be compared without polling. The
        // exact list also rules out a second message.
        QCOMPARE(successes, QStringList{"Draft added successfully"});
        const std::optional<QJsonValue> reply = QCoro::waitFor(getPurchaseListService(page));
        QVERIFY(reply);
        QStringList drafted;
        for (const QJsonValue &id : reply->toObject().value("draft_sku_ids").toArray())
            drafted << id.toString();
        for (const QString &sku : groupSkus) {
            QVERIFY2(drafted.contains(sku), qPrintable(sku));
            // The new status is polled, as it can reach the backend later than the draft does.
            QTRY_COMPARE_WITH_TIMEOUT(storedEntry(page, sku).value("status").toString(), QStringLiteral("PO"), 5000);
        }
    }
};

QTEST_MAIN(TestPurchaseListStandIn)
#include "test_purchase_list_stand_in.moc"
