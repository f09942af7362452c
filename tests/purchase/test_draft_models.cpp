/*
 * Checks how drafts of purchases and of purchase returns are read from JSON. Table rows hold raw
 * JSON text, which parse() turns into the object given to a model's fromJson(). A purchase draft's
 * count and total are worked out from its line items, while a return draft carries its own count
 * and amount and is also written back with toJson(). The tests share no state, so their order
 * doesn't matter.
 */
#include "purchase/models/purchase_draft_model.h"
#include "purchase/models/purchase_return_draft_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// Text that isn't valid JSON gives an empty object, not an error, so a slip in a row's JSON looks
// the same as missing keys.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
} // namespace

class TestDraftModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void purchaseDraft_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("total");
        // Free pieces count towards the value: 10.5 × (2 + 1) + 4 × 5 = 51.5.
        QTest::newRow("numbers") << R"({"draftID":"P1","supplier_name":"Medline","line_items":[
            {"effectivePurchasedPrice":10.5,"purchasedQuantity":2,"freeQuantity":1},
            {"effectivePurchasedPrice":4,"purchasedQuantity":5}]})"
                                 << "Medline" << 2 << 51.5;
        // Numbers sent as text are read as numbers. The free quantity "x" counts 0, giving 12.25 ×
        // 4 = 49, and the price "abc" makes the second item worth 0, though it still counts as an
        // item.
        QTest::newRow("numbers as text, junk counts 0") << R"({"supplier_name":"A","line_items":[
            {"effectivePurchasedPrice":"12.25","purchasedQuantity":"4","freeQuantity":"x"},
            {"effectivePurchasedPrice":"abc","purchasedQuantity":3}]})"
                                                        << "A" << 2 << 49.0;
        QTest::newRow("no line items") << R"({"supplier_name":"B"})" << "B" << 0 << 0.0;
        QTest::newRow("reply of a save names the supplier differently")
            << R"({"supplierName":"C","line_items":[]})" << "C" << 0 << 0.0;
        // With both names present, supplierName is only the fallback.
        QTest::newRow("supplier_name wins") << R"({"supplier_name":"D","supplierName":"E"})" << "D" << 0 << 0.0;
    }
    void purchaseDraft()
    {
        QFETCH(QString, json);
        QFETCH(QString, supplier);
        QFETCH(int, count);
        QFETCH(double, total);
        // The temporary from toUtf8() lives until the end of the whole statement, so the pointer
        // stays valid while parse() reads it.
        const PurchaseDraftModel d = PurchaseDraftModel::fromJson(parse(json.toUtf8().constData()));
        QCOMPARE(d.supplierName, supplier);
        QCOMPARE(d.itemCount, count);
        QCOMPARE(d.totalValue, total);
    }

    void purchaseDraftTexts()
    {
        const PurchaseDraftModel d = PurchaseDraftModel::fromJson(
            parse(R"({"draftID":"P7","invoiceNo":"INV-9","invoiceDate":"2024-03-01","draftType":"aiUpload"})"));
        QCOMPARE(d.draftID, QStringLiteral("P7"));
        QCOMPARE(d.invoiceNo, QStringLiteral("INV-9"));
        QCOMPARE(d.invoiceDate, QStringLiteral("2024-03-01"));
        QCOMPARE(d.draftType, QStringLiteral("aiUpload"));
        // An object without keys still gives a usable draft, with empty texts and a count of 0.
        const PurchaseDraftModel empty = PurchaseDraftModel::fromJson({});
        QVERIFY(empty.draftID.isEmpty() && empty.supplierName.isEmpty() && empty.draftType.isEmpty());
        QCOMPARE(empty.itemCount, 0);
    }

    void returnDraft_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("amount");
        QTest::newRow("integral count as real") << R"({"itemCount":2.0,"returnAmount":150})" << 2 << 150.0;
        QTest::newRow("missing") << R"({})" << 0 << 0.0;
        // A JSON null reads the same as a missing key.
        QTest::newRow("null") << R"({"itemCount":null,"returnAmount":null})" << 0 << 0.0;
        QTest::newRow("real amount") << R"({"itemCount":3,"returnAmount":99.75})" << 3 << 99.75;
    }
    void returnDraft()
    {
        QFETCH(QString, json);
        QFETCH(int, count);
        QFETCH(double, amount);
        const PurchaseReturnDraftModel d = PurchaseReturnDraftModel::fromJson(parse(json.toUtf8().constData()));
        QCOMPARE(d.itemCount, count);
        QCOMPARE(d.returnAmount, amount);
    }

    void returnDraftRoundTrip()
    {
        const QJsonObject in = parse(R"({"draftID":"R1","supplierName":"Pharma Co","returnNo":"PR-4",
            "returnDate":"01-Apr-24","draftType":"expiryReturn","itemCount":4,"returnAmount":320.5})");
        const PurchaseReturnDraftModel d = PurchaseReturnDraftModel::fromJson(in);
        QCOMPARE(d.draftType, QStringLiteral("expiryReturn"));
        // Equal objects mean that toJson() writes these seven keys and no others; the order of
        // keys plays no part in the comparison.
        QCOMPARE(d.toJson(), in);
        QCOMPARE(PurchaseReturnDraftModel::fromJson(d.toJson()), d);
        // Missing texts are empty, never "null".
        QVERIFY(PurchaseReturnDraftModel::fromJson(parse(R"({"supplierName":null})")).supplierName.isEmpty());
    }
};

// Only JSON and plain values are used, so no GUI application is started.
QTEST_GUILESS_MAIN(TestDraftModels)
#include "test_draft_models.moc"
