// The records of a purchase invoice read from saved, imported and searched
// data, and the session's fallback copies of the open invoice.
#include "core/calculations/calculation_clock.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/models/additional_cost.h"
#include "purchase/models/purchase_constants.h"
#include "purchase/models/purchase_invoice_data.h"
#include "purchase/models/purchase_invoice_row_data.h"
#include "purchase/models/purchase_item_search_model.h"
#include "purchase/models/supplier_search_model.h"
#include "support/app_fixture.h"

#include <QJsonDocument>
#include <QtTest>
#include <memory>

// Checks how purchase records are built from JSON and how the static invoice store is emptied.
// Most tests parse a literal with object(), hand it to a model's factory function and compare the
// fields with expected text, several of them once per row of a _data() table. The last test
// instead writes through the references PurchaseInvoiceData returns, so it works on state that no
// test object owns. QtTest runs init() and cleanup() around every test function and data row,
// which gives each its own AppFixture.
class TestPurchaseInvoiceRecords : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    // A syntax error aborts the whole run through qFatal, so a typo in a literal cannot pass as an
    // empty record. A valid document that is not a map, such as a list, gets past that check and
    // comes back as an empty object.
    static QJsonObject object(const QByteArray &json)
    {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError)
            qFatal("bad fixture: %s", qPrintable(error.errorString()));
        return doc.object();
    }

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        // The fixture goes first, so its teardown still sees the clock the test ran with; the
        // static clock is then reset for the next test.
        m_fixture.reset();
        CalculationClock::reset();
    }

    // Missing keys must leave a row equal to a default-constructed one. lastMargin is checked for
    // having no value at all, which is different from a margin of 0.
    void emptyMapGivesANewRow()
    {
        const PurchaseInvoiceRowData row = PurchaseInvoiceRowData::fromJson(QJsonObject(), false);
        QVERIFY(row.sameData(PurchaseInvoiceRowData()));
        QVERIFY(!row.lastMargin.has_value());
        QCOMPARE(row.gstPackFlag, QString());
    }

    void readsASavedLine()
    {
        // Numbers and quoted numbers are mixed on purpose, since both must end up as cell text:
        // MRP 150 gives "150" and freeQuantity "2" gives "2". A null discount and an empty preBD
        // both give an empty cell, and the ISO expiry 2027-03-31 is turned into 31/03/27.
        const QJsonObject line = object(R"({"skuName": "Dolvex 650", "batchNo": "B12", "MRP": 150,
            "expiry": "2027-03-31", "purchasedQuantity": 10, "freeQuantity": "2", "purchasedPrice": 100.5,
            "purchaseDiscountPercent": 10, "purchaseDiscountPercent2": null, "gst": 18, "hsn": 3004,
            "regLD": "5", "regBD": 4, "preLD": 7.5, "preBD": "", "skuID": "K1", "pack": "1x10",
            "packagingType": "Strip", "sellLoose": "TRUE", "gstPackFlag": "true", "inventoryID": "INV9",
            "oldBatchNo": "B11", "bill_product": "DOLVEX 650MG", "isRowEdited": 1, "forcedInsertion": true})");
        const PurchaseInvoiceRowData row = PurchaseInvoiceRowData::fromJson(line, false);
        // The extra parentheses are needed because the preprocessor would otherwise take the
        // commas inside the braces as separators between macro arguments.
        QCOMPARE((QStringList{row.itemSearchText, row.batch, row.mrp, row.expiry, row.quantity, row.free, row.pRate,
                              row.disc1, row.disc2, row.gst, row.hsn, row.regLooseDiscount, row.regBulkDiscount,
                              row.preLooseDiscount, row.preBulkDiscount}),
                 (QStringList{"Dolvex 650", "B12", "150", "31/03/27", "10", "2", "100.5", "10", "", "18", "3004", "5",
                              "4", "7.5", ""}));
        // hsn and gst are each read into two fields, the grid cell and its sku counterpart, so
        // 3004 and 18 show up in both comparisons. gstPackFlag stays the text "true", unlike
        // sellLoose, which becomes a bool.
        QCOMPARE((QStringList{row.skuID, row.pack, row.packagingType, row.skuHsn, row.skuGst, row.gstPackFlag,
                              row.inventoryID, row.oldBatchNo, row.billProduct}),
                 (QStringList{"K1", "1x10", "Strip", "3004", "18", "true", "INV9", "B11", "DOLVEX 650MG"}));
        QVERIFY(row.sellLoose);
        // The flags arrive in three forms: the text "TRUE", the number 1 and a real true.
        // isNewRowAdded has no entry in the line and must stay false.
        QVERIFY(row.isRowEdited);
        QVERIFY(!row.isNewRowAdded);
        QVERIFY(row.forcedInsertion);
    }

    // With an aux invoice the gst cell stays empty although the line holds 18, while skuGst still
    // keeps the 18. A null provider is accepted and reads the line as a plain invoice, so its cell
    // does show 18.
    void auxKeepsTheGstBesideAnEmptyCell()
    {
        PurchaseInvoiceProvider invoice;
        invoice.setIsAux(true);
        const PurchaseInvoiceRowData aux = PurchaseInvoiceRowData::fromJson(object(R"({"gst": 18})"), &invoice);
        QCOMPARE(aux.gst, QString());
        QCOMPARE(aux.skuGst, QStringLiteral("18"));
        const PurchaseInvoiceRowData plain = PurchaseInvoiceRowData::fromJson(object(R"({"gst": 18})"), nullptr);
        QCOMPARE(plain.gst, QStringLiteral("18"));
    }

    // Each row tests a margin and an edited flag together, though the two are read independently.
    // Where hasMargin is false the 0.0 is only a filler that is not compared.
    void lastMarginAndFlags_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("hasMargin");
        QTest::addColumn<double>("margin");
        QTest::addColumn<bool>("edited");
        QTest::newRow("text margin") << QByteArray(R"({"lastMargin": "12.5", "isRowEdited": true})") << true << 12.5
                                     << true;
        QTest::newRow("whole margin") << QByteArray(R"({"lastMargin": 7, "isRowEdited": "TRUE"})") << true << 7.0
                                      << true;
        // Unreadable text must give no margin instead of 0, and "yes" does not count as true
        // although "TRUE" does.
        QTest::newRow("no number") << QByteArray(R"({"lastMargin": "abc", "isRowEdited": "yes"})") << false << 0.0
                                   << false;
        QTest::newRow("null") << QByteArray(R"({"lastMargin": null, "isRowEdited": 1})") << false << 0.0 << true;
        QTest::newRow("a list") << QByteArray(R"({"lastMargin": [1], "isRowEdited": 0})") << false << 0.0 << false;
    }
    void lastMarginAndFlags()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, hasMargin);
        QFETCH(double, margin);
        QFETCH(bool, edited);
        const PurchaseInvoiceRowData row = PurchaseInvoiceRowData::fromJson(object(json), false);
        QCOMPARE(row.lastMargin.has_value(), hasMargin);
        // Reading an empty optional is undefined, so the value is compared only for rows that
        // expect one. If the optional were unexpectedly empty, the QCOMPARE above would already
        // have left the function.
        if (hasMargin)
            QCOMPARE(*row.lastMargin, margin);
        QCOMPARE(row.isRowEdited, edited);
    }

    // Clearing the item drops what describes it and keeps what belongs to the line. The two GST
    // fields show the split: skuGst becomes empty while the gst cell keeps its 5. The hsn cell, in
    // contrast, is cleared along with skuHsn.
    void clearingTheItemKeepsTheTypedNumbers()
    {
        PurchaseInvoiceRowData row = PurchaseInvoiceRowData::fromJson(
            object(R"({"skuName": "Dolvex", "skuID": "K1", "hsn": "3004", "gst": 5, "pack": "1x10",
                       "purchasedQuantity": 4, "purchasedPrice": 20, "batchNo": "B1", "sellLoose": true,
                       "lastMargin": 9})"),
            false);
        // Set by hand so that the check after the call sees a real change from true to false.
        row.isLastMarginLoading = true;
        row.clearRowErasingSkuName();
        QCOMPARE((QStringList{row.itemSearchText, row.hsn, row.skuID, row.skuHsn, row.skuGst, row.pack}),
                 (QStringList{"", "", "", "", "", ""}));
        QVERIFY(!row.sellLoose);
        QVERIFY(!row.isLastMarginLoading);
        QVERIFY(!row.lastMargin);
        QCOMPARE((QStringList{row.quantity, row.pRate, row.gst, row.batch}), (QStringList{"4", "20", "5", "B1"}));
    }

    void supplierRecord_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected"); // id, name, gstin, contact, email, address
        // Both the main and the fallback keys are present here, and the main ones must win: gstin
        // 29AB over gst XX, contactNo 98 over 11, a@b over c@d.
        QTest::newRow("own keys") << QByteArray(R"({"supplierID": "S1", "entityName": "Zenvora", "gstin": "29AB",
            "gst": "XX", "contactNo": "98", "adminContactNo": "11", "email": "a@b", "adminEmail": "c@d",
            "unitNo": "4", "street": "MG Road", "city": "Pune", "pin": "411001", "state": "MH"})")
                                  << QStringList{"S1", "Zenvora", "29AB", "98", "a@b",
                                                 "4, MG Road, Pune, 411001, MH"};
        // Without the main keys the values come from gst, adminContactNo and adminEmail. Absent
        // address parts are skipped together with their separator, which leaves "Pune, 411001"
        // with no stray commas.
        QTest::newRow("fallback keys") << QByteArray(R"({"supplierID": "S2", "gst": "27CD", "adminContactNo": "11",
            "adminEmail": "c@d", "city": "Pune", "pin": "411001"})")
                                       << QStringList{"S2", "", "27CD", "11", "c@d", "Pune, 411001"};
        QTest::newRow("empty") << QByteArray("{}") << QStringList{"", "", "", "", "", ""};
    }
    void supplierRecord()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        const SupplierSearchModel s = SupplierSearchModel::setSupplierSearchDataToModel(object(json));
        QCOMPARE((QStringList{s.supplierID, s.entityName, s.gstin, s.contactNo, s.email, s.supplierAddress()}),
                 expected);
    }

    // The flag is "true" only in the row where GST and HSN both hold something. A missing hsn key
    // and an empty hsn text give the same "false", and gst is passed through whatever the flag
    // says.
    void itemSearchResult_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("gst");
        QTest::addColumn<QString>("flag");
        QTest::newRow("gst and hsn") << QByteArray(R"({"gst": 12, "hsn": "3004"})") << "12" << "true";
        QTest::newRow("empty gst") << QByteArray(R"({"gst": "", "hsn": "3004"})") << "" << "false";
        QTest::newRow("no hsn key") << QByteArray(R"({"gst": 12})") << "12" << "false";
        QTest::newRow("empty hsn") << QByteArray(R"({"gst": "5", "hsn": ""})") << "5" << "false";
    }
    void itemSearchResult()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, gst);
        QFETCH(QString, flag);
        const PurchaseItemSearchModel item = PurchaseItemSearchModel::setItemsSearchDateToModel(object(json));
        QCOMPARE(item.gst, gst);
        QCOMPARE(item.gstPackFlag, flag);
    }

    void itemSearchResultFields()
    {
        const PurchaseItemSearchModel item = PurchaseItemSearchModel::setItemsSearchDateToModel(
            object(R"({"skuID": "K1", "medicine_name": "Dolvex", "pack": "1x10", "packagingType": "Strip",
                       "sellLoose": "true"})"));
        QCOMPARE((QStringList{item.skuID, item.medicineName, item.pack, item.packagingType}),
                 (QStringList{"K1", "Dolvex", "1x10", "Strip"}));
        QVERIFY(item.sellLoose);
    }

    void additionalCostRoundTrip_data()
    {
        QTest::addColumn<QString>("by");
        QTest::addColumn<int>("expected");
        QTest::newRow("quantity") << "quantity" << int(AdditionalCost::ByQuantity);
        QTest::newRow("capitals") << "QUANTITY" << int(AdditionalCost::ByQuantity);
        QTest::newRow("rupee value") << "rupee_value" << int(AdditionalCost::ByRupeeValue);
        // A null QString stands for a record without the distributeBy key; such a cost falls back
        // to distribution by rupee value.
        QTest::newRow("missing") << QString() << int(AdditionalCost::ByRupeeValue);
    }
    void additionalCostRoundTrip()
    {
        QFETCH(QString, by);
        QFETCH(int, expected);
        QJsonObject json{{"name", "Freight"}, {"amount", "120"}};
        // isNull() rather than isEmpty() decides, so an empty but non-null text in a new row would
        // still be inserted as a key.
        if (!by.isNull())
            json.insert("distributeBy", by);
        const AdditionalCost cost = AdditionalCost::fromJson(json);
        QCOMPARE(cost.distributeBy, expected);
        // QJsonObject returns its keys sorted, so the expected list is alphabetical, not in
        // insertion order.
        QCOMPARE(cost.toJson().keys(), (QStringList{"amount", "distributeBy", "name"}));
        // Reading back its own output must give an equal cost, so the text toJson() writes for
        // distributeBy has to be one that fromJson() maps to the same value.
        QCOMPARE(AdditionalCost::fromJson(cost.toJson()), cost);
    }

    void gridHeaders()
    {
        QCOMPARE(PurchaseConstants::purchaseInvoiceItemHeaders.size(), 17);
        // Columns are found by position here: a header inserted before index 14 moves the margin
        // column and fails this check as well as the count. The last of the 17, at index 16, has
        // an empty title.
        QCOMPARE(PurchaseConstants::purchaseInvoiceItemHeaders.at(14), QStringLiteral("Margin\nCurr | Last"));
        QCOMPARE(PurchaseConstants::purchaseInvoiceItemHeaders.last(), QString());
    }

    void clearAllDataKeepsSuppliersAndBill()
    {
        // The store must start with exactly one row, because the next line calls first(), which is
        // not allowed on an empty list.
        QCOMPARE(PurchaseInvoiceData::itemsList().size(), 1);
        PurchaseInvoiceData::itemsList().first().skuID = QStringLiteral("K1");
        PurchaseInvoiceData::itemsList().append(PurchaseInvoiceRowData());
        // The accessors return references, so these assignments write straight into the static
        // store.
        PurchaseInvoiceData::invoiceNo() = QStringLiteral("INV-1");
        PurchaseInvoiceData::invoiceDate() = QStringLiteral("01-Mar-27");
        PurchaseInvoiceData::supplierSearchText() = QStringLiteral("Zen");
        PurchaseInvoiceData::selectedSupplier().supplierID = QStringLiteral("S1");
        PurchaseInvoiceData::lastMarginCache().insert(QStringLiteral("K1"), 12.0);
        PurchaseInvoiceData::purchaseItemSearchList().append(PurchaseItemSearchModel());
        PurchaseInvoiceData::availableSuppliersList().append(SupplierSearchModel());

        PurchaseInvoiceData::clearAllData();

        // The list shrinks from two rows to one blank row, not to none, and the K1 set on the
        // first row is gone too.
        QCOMPARE(PurchaseInvoiceData::itemsList().size(), 1);
        QVERIFY(PurchaseInvoiceData::itemsList().first().sameData(PurchaseInvoiceRowData()));
        QVERIFY(PurchaseInvoiceData::invoiceNo().isEmpty());
        QVERIFY(PurchaseInvoiceData::invoiceDate().isEmpty());
        QVERIFY(PurchaseInvoiceData::supplierSearchText().isEmpty());
        QCOMPARE(PurchaseInvoiceData::selectedSupplier(), SupplierSearchModel());
        QVERIFY(PurchaseInvoiceData::lastMarginCache().isEmpty());
        QVERIFY(PurchaseInvoiceData::purchaseItemSearchList().isEmpty());
        // The supplier appended above survives the clearing. The count of 1 also relies on that
        // list being empty when the test began.
        QCOMPARE(PurchaseInvoiceData::availableSuppliersList().size(), 1);
    }
};

QTEST_MAIN(TestPurchaseInvoiceRecords)
#include "test_purchase_invoice_records.moc"
