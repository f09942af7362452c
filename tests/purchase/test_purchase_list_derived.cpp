// The purchase list's derived lists (filters, search, supplier groups) and the rebuild of
// the working list from loaded rows, including a reply holding a row of the wrong kind.
#include "purchase/list/models/purchase_function.h"
#include "purchase/models/purchase_order_model.h"
#include "purchase/models/purchase_view_model.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Unlike a loaded row, the result keeps the dirty mark of a default row, which does not matter
// here because these tests read lists and never save. The supplier ID is empty unless given.
PurchaseOrderModel item(const QString &sku, const QString &status, const QString &name, const QString &supplier,
                        const QString &supplierID = QString())
{
    PurchaseOrderModel m;
    m.skuID = sku;
    m.status = status;
    m.medicineNameInput = name;
    m.supplierNameInput = supplier;
    m.supplierID = supplierID;
    return m;
}

// The derived lists hold indexes into allPurchaseItems(), not copies of rows, so they can be read
// only against the model as it now stands. Turning them into SKUs makes a failed comparison
// readable.
QStringList skus(const PurchaseViewModel &model, const QList<int> &indexes)
{
    QStringList out;
    for (int i : indexes)
        out << model.allPurchaseItems().at(i).skuID;
    return out;
}

// Text that does not parse gives an empty object instead of an error, so a typing mistake in a
// test's JSON looks like a row without fields.
QJsonObject row(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Needs no fixture state, controller or timers: each test builds its own view model and reads the
// derived lists directly after a change.
class TestPurchaseListDerived : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filtersAndSearch_data()
    {
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("buyNow");
        QTest::addColumn<QStringList>("buyLater");
        QTest::newRow("none") << "" << "" << QStringList{"A", "B", "C"} << QStringList{"L1", "L2"};
        QTest::newRow("supplier exact") << "ABC Pharma" << "" << QStringList{"A"} << QStringList{"L1"};
        // The supplier filter compares the exact text, so "abc pharma" finds B and not A, while
        // the search below it ignores case.
        QTest::newRow("supplier case counts") << "abc pharma" << "" << QStringList{"B"} << QStringList{};
        QTest::newRow("search ignores case") << "" << "PARA" << QStringList{"A", "C"} << QStringList{"L2"};
        // Both conditions must hold. L1 has the supplier but not the text, and L2 has the text but
        // not the supplier, so no buy-later row is left.
        QTest::newRow("both") << "ABC Pharma" << "para" << QStringList{"A"} << QStringList{};
    }
    void filtersAndSearch()
    {
        QFETCH(QString, supplier);
        QFETCH(QString, search);
        QFETCH(QStringList, buyNow);
        QFETCH(QStringList, buyLater);
        PurchaseViewModel model;
        // D and P match a search for "para" but have the statuses "Deleted" and "PO", which belong
        // to neither list. M stands between the buy-now rows to show that its status keeps it out
        // of them.
        model.setAllPurchaseItems({item("A", "BuyNow", "Paracetamol 500", "ABC Pharma"),
                                   item("B", "BuyNow", "Dolvex", "abc pharma"),
                                   item("M", "MovedToPurchaseOrder", "Paracetamol 650", "ABC Pharma"),
                                   item("C", "BuyNow", "paracold", "Zen"),
                                   item("L1", "BuyLater", "Amoxil", "ABC Pharma"),
                                   item("D", "Deleted", "Paracetamol", ""), item("P", "PO", "Para", ""),
                                   item("L2", "BuyLater", "Paraflex", "Zen")});
        model.setFilters(supplier, search);
        QCOMPARE(skus(model, model.purchaseOrderList1()), buyNow);
        QCOMPARE(skus(model, model.buyLaterList()), buyLater);
        // The purchase order is never filtered.
        QCOMPARE(model.totalNumberOfItemsInpurchaseOrder(), 1);
    }

    // Only the name decides the group. Rows 1 and 3 share "Unknown Supplier" although their IDs
    // are S1 and S2, and rows 2 and 5 share "Zen" with S9 and S8. Row 4 is still buy-now, so the
    // total is 2 + 2 = 4.
    void groupsBySupplierName()
    {
        PurchaseViewModel model;
        model.setAllPurchaseItems({item("1", "MovedToPurchaseOrder", "a", "", "S1"),
                                   item("2", "MovedToPurchaseOrder", "b", "Zen", "S9"),
                                   item("3", "MovedToPurchaseOrder", "c", "", "S2"),
                                   item("4", "BuyNow", "d", "Zen"), item("5", "MovedToPurchaseOrder", "e", "Zen", "S8")});
        const auto &groups = model.supplierItemMapPurchaseOrder();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).first, QStringLiteral("Unknown Supplier"));
        QCOMPARE(skus(model, groups.at(0).second), (QStringList{"1", "3"}));
        QCOMPARE(groups.at(1).first, QStringLiteral("Zen"));
        QCOMPARE(skus(model, groups.at(1).second), (QStringList{"2", "5"}));
        QCOMPARE(model.totalNumberOfItemsInpurchaseOrder(), 4);
    }

    void derivedListsFollowInPlaceEdits()
    {
        PurchaseViewModel model;
        model.setAllPurchaseItems({item("1", "BuyNow", "a", "Zen"), item("2", "BuyNow", "b", "Zen")});
        QSignalSpy changed(&model, &PurchaseViewModel::changed);
        model.itemAt(0).status = QStringLiteral("BuyLater");
        // Announces the edit above: the lists are rebuilt and changed() is emitted exactly once.
        model.itemsChanged();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(skus(model, model.purchaseOrderList1()), QStringList{"2"});
        QCOMPARE(skus(model, model.buyLaterList()), QStringList{"1"});
        // An index given twice removes one row. Two rows become one, and the row left is "1", now
        // buy-later, so the buy-now list is empty.
        model.removeItems({1, 1});
        QCOMPARE(model.allPurchaseItems().size(), 1);
        QVERIFY(model.purchaseOrderList1().isEmpty());
    }

    // Both cases end with the same SKUs, so the expected list alone cannot tell them apart.
    // Whether the first row came from the server shows which S1 survived.
    void rebuildKeepsOrDropsAddedRows_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("firstFromServer");
        QTest::newRow("keep added rows") << true << QStringList{"S1", "S2"} << false;
        QTest::newRow("drop added rows") << false << QStringList{"S1", "S2"} << true;
    }
    void rebuildKeepsOrDropsAddedRows()
    {
        QFETCH(bool, keep);
        QFETCH(QStringList, expected);
        QFETCH(bool, firstFromServer);
        PurchaseViewModel model;
        PurchaseOrderModel added = item("S1", "BuyNow", "typed", "");
        PurchaseOrderModel loaded = *PurchaseOrderModel::fromJson(row(R"({"skuID": "OLD"})"));
        // OLD counts as loaded and disappears in both cases because the new rows lack it. The
        // typed S1 was not loaded, so it stays only when added rows are kept, and then the loaded
        // S1 is skipped as a duplicate.
        model.setAllPurchaseItems({loaded, added});
        // Rows with an empty or absent SKU are skipped, and of two rows with the same SKU the
        // first one counts.
        const QList<QJsonObject> rows{row(R"({"skuID": "S1", "medicine_name": "loaded"})"), row(R"({"skuID": ""})"),
                                      row(R"({"medicine_name": "no sku"})"), row(R"({"skuID": "S2"})"),
                                      row(R"({"skuID": "S2", "medicine_name": "second S2"})")};
        QVERIFY(PurchaseFunction::processAllPurchaseItems(model, rows, keep));
        QStringList got;
        for (const PurchaseOrderModel &m : model.allPurchaseItems())
            got << m.skuID;
        QCOMPARE(got, expected);
        QCOMPARE(model.allPurchaseItems().first().isFromServer, firstFromServer);
        QCOMPARE(model.allPurchaseItems().first().medicineNameInput,
                 firstFromServer ? QStringLiteral("loaded") : QStringLiteral("typed"));
        // The first S2 has no name, so an empty name here proves that "second S2" did not replace
        // it.
        QCOMPARE(model.allPurchaseItems().last().medicineNameInput, QString());
    }

    // The rebuild is all or nothing. N1 is valid and comes first, but the number in N2's status
    // refuses the whole set, so N1 is not added and KEEP stays. The error text names the field at
    // fault.
    void aRowOfTheWrongKindKeepsThePreviousList()
    {
        PurchaseViewModel model;
        model.setAllPurchaseItems({item("KEEP", "BuyNow", "kept", "Zen")});
        QString error;
        QVERIFY(!PurchaseFunction::processAllPurchaseItems(
            model, {row(R"({"skuID": "N1"})"), row(R"({"skuID": "N2", "status": 3})")}, false, &error));
        QVERIFY(error.contains("status"));
        QCOMPARE(model.allPurchaseItems().size(), 1);
        QCOMPARE(model.allPurchaseItems().first().skuID, QStringLiteral("KEEP"));
    }

    // A row read from JSON starts clean and turns dirty on the first typed change. A new row is
    // dirty from the start, so it is saved even if nobody edits it again.
    void editAfterSaveMarksDirty()
    {
        PurchaseOrderModel loaded = *PurchaseOrderModel::fromJson(row(R"({"skuID": "S1", "supplierName": "Zen"})"));
        QVERIFY(!loaded.isDirty);
        loaded.setSupplierNameText(QStringLiteral("Zena"));
        QVERIFY(loaded.isDirty);
        QVERIFY(PurchaseOrderModel().isDirty);
    }
};

// These tests use no widgets, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestPurchaseListDerived)
#include "test_purchase_list_derived.moc"
