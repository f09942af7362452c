// The seeded supplier's sample invoice files (.xlsx and .csv) imported through its
// personal column format as the stand-in keeps it: the rows reach the invoice, each
// mapped to its SKU but the one of no catalogue, with the catalogue's HSN and GST
// where the file gives none and every expiry on the 25th.
#include "purchase/controllers/excel_format_provider.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/services/purchase_invoice_services.h"
#include "support/app_fixture.h"
#include "support/purchase_stand_in.h"
#include "support/wait_for.h"

#include <QJsonObject>
#include <QtTest>
#include <memory>

class TestPurchaseFileImportStandIn : public QObject {
    Q_OBJECT

    BackendProcess m_backend;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(startSignedIn(m_backend), m_backend.output().constData()); }

    void theSampleFilesImport_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << QStringLiteral(BRIVANA_SEED_DIR "/samples/purchase_invoice_sample.xlsx");
        QTest::newRow("csv") << QStringLiteral(BRIVANA_SEED_DIR "/samples/purchase_invoice_sample.csv");
    }
    void theSampleFilesImport()
    {
        QFETCH(QString, file);
        AppFixture fixture;
        useStandInSession(m_backend);
        QWidget *page = fixture.pushPage(QStringLiteral("purchase"));
        page->show();
        auto *bundle = new PurchaseInvoiceMultiProvider(page);
        bundle->wire();
        PurchaseInvoiceProvider *invoice = bundle->invoice();
        SupplierSearchModel supplier;
        supplier.supplierID = QStringLiteral("SUP-0001");
        supplier.gstin = QStringLiteral("29WDTFP9974H1ZB");
        invoice->setSelectedSupplier(supplier);

        const PurchaseInvoiceServices services;
        const std::optional<QJsonValue> formats = waitForTask(services.getSupplierExcelFormatService("SUP-0001", page));
        QVERIFY(formats);
        const QJsonObject own = formats->toObject().value("localFormat").toObject();
        QVERIFY(!own.isEmpty());
        invoice->setExcelLocalFormat(own);
        invoice->setExcelGlobalFormat(formats->toObject().value("globalFormat").toObject());
        QCOMPARE(invoice->getFormatsAvailableList(invoice->excelLocalFormat(), invoice->excelGlobalFormat()).first(),
                 ExcelFormatProvider::kPersonalFormat);
        invoice->setOwnFormatSelected(true);
        invoice->setExcelFile(file);
        invoice->setFileName(QFileInfo(file).fileName());

        waitForTask(invoice->processFile(page));
        QTRY_COMPARE_WITH_TIMEOUT(invoice->itemsList().size(), 6, 10000);
        QTRY_VERIFY(invoice->totalAmount() > Money());
        const QList<PurchaseInvoiceRowData> &rows = invoice->itemsList();
        QStringList skus, expiries;
        for (int i = 0; i < 5; ++i) {
            skus.append(rows.at(i).skuID);
            expiries.append(rows.at(i).expiry);
        }
        QCOMPARE(skus, (QStringList{"SKU-000002", "SKU-000006", "SKU-000024", "SKU-000029", ""}));
        QCOMPARE(expiries, (QStringList{"25/06/28", "25/03/28", "25/11/27", "25/09/28", "25/01/29"}));
        QCOMPARE(rows.at(0).itemSearchText, QStringLiteral("Parlumo 500 10 Tablets"));
        QCOMPARE(rows.at(0).quantity, QStringLiteral("30"));
        QCOMPARE(rows.at(0).free, QStringLiteral("2"));
        QCOMPARE(rows.at(0).gst, QStringLiteral("5.0")); // SGST 2.5 and CGST 2.5 of the file
        QCOMPARE(rows.at(2).hsn, QStringLiteral("30049099")); // the catalogue's, the file has none
        QCOMPARE(rows.at(3).gst, QStringLiteral("5"));        // the catalogue's, the file has none
        QCOMPARE(rows.at(4).billProduct, QStringLiteral("HERBACALM SYRUP 100 ML"));
        QVERIFY(!invoice->isFileLoading());
        QVERIFY(invoice->fileName().isEmpty());
    }
};

QTEST_MAIN(TestPurchaseFileImportStandIn)
#include "test_purchase_file_import_stand_in.moc"
