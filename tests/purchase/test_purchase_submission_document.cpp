// The documents a purchase and a draft are sent as: keys in the server's
// order, number texts, aux and edit keys.
#include "core/calculations/calculation_clock.h"
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/models/purchase_invoice_row_data.h"
#include "support/app_fixture.h"

#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace {

// Checks the JSON that a purchase, an edited purchase and a draft are sent as. Each test fills a
// fresh invoice provider with the same two item rows and a blank one, has a main controller
// arrange them, and checks the resulting text or single values parsed from it. Key order can be
// checked only on the text, because QJsonObject sorts its keys when it parses. The row helper
// takes the cells that matter for the amounts and gives the others fixed values, so expiry and
// last margin are left for the caller to set.
PurchaseInvoiceRowData line(const QString &sku, const QString &rate, const QString &qty, const QString &disc1,
                            const QString &gst, const QString &mrp, const QString &pack)
{
    PurchaseInvoiceRowData row;
    row.skuID = sku;
    row.itemSearchText = QStringLiteral("Item ") + sku;
    row.pRate = rate;
    row.quantity = qty;
    row.disc1 = disc1;
    row.gst = gst;
    row.mrp = mrp;
    row.pack = pack;
    row.batch = QStringLiteral("B1");
    row.skuHsn = QStringLiteral("3004");
    row.gstPackFlag = QStringLiteral("true");
    row.packagingType = QStringLiteral("Strip");
    return row;
}

// The totals follow from the two rows: 10 x 100 less 10% is 900, plus 5% GST is 945, and 2 x 20 is
// 40, plus 18% is 47.2. So goods are 1040, GST is 45 + 7.2 = 52.2 with half each in SGST and CGST,
// and the invoice is 992.2. Effective prices are per unit, 945 / 10 = 94.5 and 47.2 / 2 = 23.6.
// Pack 1x10 divides the MRP 150 into a loose price of 15.0, while an empty pack leaves loose and
// bulk both at 30.0.
const char kGoldenPurchase[] =
    R"({"purchaseData":{"invoiceNo":"INV-7","invoiceDate":"2026-03-05","supplierID":"S1","noOfItems":2,)"
    R"("valueOfGoods":1040,"purchaseDiscountAmount":100,"SGSTAmount":26.1,"CGSTAmount":26.1,"IGSTAmount":52.2,)"
    R"("totalGSTAmount":52.2,"invoiceAmount":992.2,"paymentType":"Credit","GSTIN":"29AB","paymentStatus":"Unpaid",)"
    R"("purchaseCreditPeriod":30,"purchaseInventory":[)"
    R"({"skuID":"K1","skuName":"Item K1","packagingType":"Strip","sellLoose":false,"expiryDate":"2027-03-31",)"
    R"("batchNo":"B1","hsn":"3004","pack":"1x10","MRP":"150","purchaseScheme":"Scheme123","purchasedQuantity":"10",)"
    R"("freeQuantity":"0","purchasedPrice":"100","purchaseDiscountPercent":"10","purchaseDiscountPercent2":"0",)"
    R"("purchaseDiscountAmount":"100.0","effectivePurchasedPrice":94.5,"purchaseNotes":"This is a sample note.",)"
    R"("gst":"5.0","PRatexGST":"100","gstPackFlag":"true","Reg_Loose_S_Price":"15.0","Reg_Bulk_S_Price":"150.0",)"
    R"("Pre_Loose_S_Price":"15.0","Pre_Bulk_S_Price":"150.0","regLD":"0","regBD":"0","preLD":"0","preBD":"0",)"
    R"("forcedInsertion":false,"bill_product":"","lastMargin":null},)"
    R"({"skuID":"K1","skuName":"Item K1","packagingType":"Strip","sellLoose":false,"expiryDate":"",)"
    R"("batchNo":"B1","hsn":"3004","pack":"","MRP":"30","purchaseScheme":"Scheme123","purchasedQuantity":"2",)"
    R"("freeQuantity":"0","purchasedPrice":"20","purchaseDiscountPercent":"0","purchaseDiscountPercent2":"0",)"
    R"("purchaseDiscountAmount":"0.0","effectivePurchasedPrice":23.6,"purchaseNotes":"This is a sample note.",)"
    R"("gst":"18.0","PRatexGST":"20","gstPackFlag":"true","Reg_Loose_S_Price":"30.0","Reg_Bulk_S_Price":"30.0",)"
    R"("Pre_Loose_S_Price":"30.0","Pre_Bulk_S_Price":"30.0","regLD":"0","regBD":"0","preLD":"0","preBD":"0",)"
    R"("forcedInsertion":false,"bill_product":"","lastMargin":12.5}],)"
    R"("aux":false,"oldAux":false,"is_ai_upload":false,"force":false},"skuIDsList":["K1","K1"]})";

} // namespace

class TestPurchaseSubmissionDocument : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Members are destroyed in reverse order, so the invoice goes before the fixture here too, as
    // it does in cleanup.
    std::unique_ptr<PurchaseInvoiceProvider> m_invoice;

    // Both rows hold item K1, which shows that a repeated item stays two lines and appears twice
    // in skuIDsList.
    void twoLines()
    {
        SupplierSearchModel supplier;
        supplier.supplierID = QStringLiteral("S1");
        supplier.gstin = QStringLiteral("29AB");
        m_invoice->setSelectedSupplier(supplier);
        m_invoice->invoiceNoController() = QStringLiteral("INV-7");
        // The typed date form is not the sent one: 05-Mar-26 goes out as 2026-03-05, and the
        // expiry 31/03/27 below as 2027-03-31.
        m_invoice->invoiceDateController() = QStringLiteral("05-Mar-26");
        m_invoice->supplierSearchTextController() = QStringLiteral("Zenvora");
        PurchaseInvoiceRowData first = line("K1", "100", "10", "10", "5", "150", "1x10");
        first.expiry = QStringLiteral("31/03/27");
        PurchaseInvoiceRowData second = line("K1", "20", "2", "", "18", "30", "");
        // Only this row has a margin, so the document shows both forms: 12.5 here and null for the
        // first row.
        second.lastMargin = 12.5;
        // The blank last row must not be sent: noOfItems stays 2.
        m_invoice->itemsList() = {first, second, PurchaseInvoiceRowData()};
    }

    // Parsing loses the key order, so this serves checks of single values only.
    QJsonObject purchaseData(const PurchaseSubmissionDocument &document) const
    {
        return QJsonDocument::fromJson(document.text().toUtf8()).object().value("purchaseData").toObject();
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_invoice = std::make_unique<PurchaseInvoiceProvider>();
    }
    void cleanup()
    {
        // The invoice is released while the fixture it was created under still exists.
        m_invoice.reset();
        m_fixture.reset();
    }

    void aNewPurchase()
    {
        twoLines();
        // An error left from an earlier check. Arranging has to clear it, or the getErrors check
        // at the end fails.
        m_invoice->validationErrors().append(QStringLiteral("stale"));
        const PurchaseSubmissionDocument document = PurchaseInvoiceMainController(m_invoice.get()).arrangeDataToSubmit();
        QCOMPARE(document.text(), QString::fromUtf8(kGoldenPurchase));
        // The empty discount cells now read 0, as sent.
        QCOMPARE(m_invoice->itemsList().at(1).disc1, QStringLiteral("0"));
        // The second discount was never set on this row, so arranging writes the 0 back into the
        // provider's own rows and not just into the document.
        QCOMPARE(m_invoice->itemsList().at(0).disc2, QStringLiteral("0"));
        QVERIFY(m_invoice->getErrors().isEmpty());
    }

    void auxSendsNoGst()
    {
        twoLines();
        // The flags are set after the rows are filled, and the cells still hold GST 5 and 18 at
        // this point. The document has to leave the GST out by the flag.
        m_invoice->setIsAux(true);
        m_invoice->setIsAuxOriginal(true);
        const QJsonObject data = purchaseData(PurchaseInvoiceMainController(m_invoice.get()).arrangeDataToSubmit());
        QCOMPARE(data.value("aux").toBool(), true);
        QCOMPARE(data.value("oldAux").toBool(), true);
        QCOMPARE(data.value("totalGSTAmount").toDouble(), 0.0);
        // The discounted goods alone: 900 + 40, without the 52.2 of GST.
        QCOMPARE(data.value("invoiceAmount").toDouble(), 940.0);
        for (const QJsonValue &entry : data.value("purchaseInventory").toArray())
            QCOMPARE(entry.toObject().value("gst").toString(), QString());
    }

    void anEditCarriesItsKeys()
    {
        twoLines();
        m_invoice->setPurchaseID(QStringLiteral("P9"));
        m_invoice->setOldSupplierID(QStringLiteral("S0"));
        m_invoice->itemsList()[0].inventoryID = QStringLiteral("INV1");
        m_invoice->itemsList()[0].oldBatchNo = QStringLiteral("B0");
        // Only the first row gets edit values, and the expected text below holds them in the order
        // old batch, inventory ID, edited, new.
        m_invoice->itemsList()[0].isRowEdited = true;
        const PurchaseSubmissionDocument document =
            PurchaseInvoiceMainController(m_invoice.get()).arrangeDataToSubmit(true);
        // The closing brace in the expected text proves that the two edit keys come last in
        // purchaseData, after "force".
        QVERIFY(document.text().contains(R"("force":false,"purchaseID":"P9","oldSupplierID":"S0"})"));
        QVERIFY(document.text().contains(
            R"("lastMargin":null,"oldBatchNo":"B0","inventoryID":"INV1","isRowEdited":true,"isNewRowAdded":false})"));
    }

    void anUploadedDraftIsMarked_data()
    {
        QTest::addColumn<QString>("draftID");
        QTest::addColumn<QString>("draftType");
        QTest::addColumn<bool>("marked");
        // The mark needs both a draft ID and an upload type: "aiUpload" without an ID is not
        // marked, nor is a draft of type "purchaseCustomSave".
        QTest::newRow("no draft") << "" << "aiUpload" << false;
        QTest::newRow("own draft") << "PD-1" << "purchaseCustomSave" << false;
        QTest::newRow("uploaded") << "PD-1" << "aiUpload" << true;
        QTest::newRow("inventory draft") << "PD-1" << "inventoryUpload" << true;
    }
    void anUploadedDraftIsMarked()
    {
        QFETCH(QString, draftID);
        QFETCH(QString, draftType);
        QFETCH(bool, marked);
        twoLines();
        m_invoice->setDraftID(draftID);
        m_invoice->setDraftType(draftType);
        QCOMPARE(purchaseData(PurchaseInvoiceMainController(m_invoice.get()).arrangeDataToSubmit())
                     .value("is_ai_upload")
                     .toBool(),
                 marked);
    }

    void aDraftKeepsTypedItemsCostsAndPayment()
    {
        twoLines();
        PurchaseInvoiceRowData typed;
        typed.itemSearchText = QStringLiteral("Unknown syrup");
        // Inserted before the blank row, which moves to index 3. The typed row has text but no
        // skuID.
        m_invoice->itemsList().insert(2, typed);
        m_invoice->setDraftID(QStringLiteral("PD-4"));
        m_invoice->setPurchaseMode(QStringLiteral("Cash"));
        m_invoice->pushAdditionalCost({QStringLiteral("Freight"), QStringLiteral("120"), AdditionalCost::ByRupeeValue});
        // The second argument asks for the draft form, whose keys differ from a purchase's:
        // "gstin" is in lower case and the rows are under "lineItems".
        const PurchaseSubmissionDocument document =
            PurchaseInvoiceMainController(m_invoice.get()).arrangeDataToSubmit(false, true);
        const QString text = document.text();
        QVERIFY(text.startsWith(
            R"({"gstin":"29AB","invoiceDate":"2026-03-05","invoiceNo":"INV-7","supplierID":"S1","supplierName":"Zenvora","lineItems":[)"));
        // The tail is compared as text to fix the order of draft ID, costs and payment, and the
        // amount 120 stays a string as typed.
        QVERIFY(text.endsWith(
            R"(],"draftID":"PD-4","additionalCosts":[{"name":"Freight","amount":"120","distributeBy":"rupee_value"}],"paymentType":"Cash"})"));
        const QJsonArray lines = QJsonDocument::fromJson(text.toUtf8()).object().value("lineItems").toArray();
        // Two items and the typed row make three; the blank row is dropped here as well.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(2).toObject().value("skuName").toString(), QStringLiteral("Unknown syrup"));
        // A draft keeps an empty sale discount at 0 price, not the full price.
        QCOMPARE(lines.at(0).toObject().value("Reg_Bulk_S_Price").toString(), QStringLiteral("0.0"));
    }
};

QTEST_MAIN(TestPurchaseSubmissionDocument)
#include "test_purchase_submission_document.moc"
