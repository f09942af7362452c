// The stand-in's duplicate-invoice check against stored purchases: true for
// that supplier's stored number (typed with blanks too), false for another
// supplier, another number, a deleted purchase or the purchase being edited.
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/services/purchase_invoice_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/purchase_stand_in.h"

#include <QJsonDocument>
#include <QtTest>
#include <memory>

// A single test, because its steps build on each other: the purchase has to be stored before its
// number can be a duplicate, and deleting it has to come last.
class TestPurchaseDuplicateInvoiceStandIn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedNumbersAreDuplicates()
    {
        AppFixture fixture;
        BackendProcess backend;
        QVERIFY2(startSignedIn(backend), backend.output().constData());
        QWidget *page = fixture.pushPage();

        PurchaseInvoiceProvider invoice;
        PurchaseInvoiceRowData row = typedPurchaseRow("SKU-000040", "100", "4", "1", "200");
        row.batch = QStringLiteral("DUP-B1");
        row.expiry = QStringLiteral("25/06/28");
        row.pack = QStringLiteral("10 Tablets");
        row.gst = QStringLiteral("5");
        typePurchaseInvoice(invoice, "SUP-0008", "29AAAAA0000A1Z5", "DUP-77", "01-Dec-26", row);
        // The purchase goes through the same document the screen submits, so the stored number and
        // supplier are in the form the app really sends.
        const PurchaseSubmissionDocument document = PurchaseInvoiceMainController(&invoice).arrangeDataToSubmit();
        const HttpResponse stored = QCoro::waitFor(CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("upsert_purchase/"), RequestBody(document.purchaseData.text()), page));
        QCOMPARE(stored.statusCode, 200);
        // The case of the edited purchase and the deletion both need this ID. With an empty one
        // they would not name the stored purchase, so the test stops here.
        const QString purchaseID = QJsonDocument::fromJson(stored.body).object().value("purchaseID").toString();
        QVERIFY(!purchaseID.isEmpty());

        auto check = [page](const QJsonObject &query) {
            return QCoro::waitFor(PurchaseInvoiceServices().checkDuplicateInvoice(query, page));
        };
        // Each case carries its own name, since the loop's checks would otherwise not tell which
        // query failed.
        struct Case {
            const char *what;
            QJsonObject query;
            bool duplicate;
        };
        // Each query changes one thing from the first, so a wrong answer points at one condition.
        // The number with blanks must still match, so it is compared without them. With the
        // purchase's own ID the stored number must not count against itself.
        const Case cases[] = {
            {"same supplier and number", {{"supplierID", "SUP-0008"}, {"invoiceNo", "DUP-77"}}, true},
            {"number with blanks", {{"supplierID", "SUP-0008"}, {"invoiceNo", " DUP-77 "}}, true},
            {"another supplier", {{"supplierID", "SUP-0007"}, {"invoiceNo", "DUP-77"}}, false},
            {"another number", {{"supplierID", "SUP-0008"}, {"invoiceNo", "DUP-78"}}, false},
            {"the purchase being edited",
             {{"supplierID", "SUP-0008"}, {"invoiceNo", "DUP-77"}, {"purchaseID", purchaseID}},
             false},
            {"no number", {{"supplierID", "SUP-0008"}, {"invoiceNo", ""}}, false},
        };
        for (const Case &c : cases) {
            const QJsonObject reply = check(c.query);
            QVERIFY2(reply.value("isDuplicate").toBool() == c.duplicate, c.what);
            // A message must be there exactly when the number is a duplicate. For a duplicate,
            // isEmpty() is false and differs from true; for a free number, isEmpty() is true and
            // differs from false.
            QVERIFY2(reply.value("message").toString().isEmpty() != c.duplicate, c.what);
        }
        QCOMPARE(check({{"supplierID", "SUP-0008"}, {"invoiceNo", "DUP-77"}}).value("message").toString(),
                 QStringLiteral("Invoice number DUP-77 already exists for this supplier."));

        const std::optional<HttpResponse> deleted = QCoro::waitFor(PurchaseInvoiceServices().deleteCompletePurchaseService(
            QJsonObject{{"purchaseID", purchaseID}, {"supplierID", "SUP-0008"}, {"purchaseDate", "2026-12-01"},
                        {"isAux", false}},
            page));
        QVERIFY(deleted);
        QCOMPARE(deleted->statusCode, 200);
        // The same query gave true above, so only the deletion can have changed the answer.
        QVERIFY(!check({{"supplierID", "SUP-0008"}, {"invoiceNo", "DUP-77"}}).value("isDuplicate").toBool());
    }
};

QTEST_MAIN(TestPurchaseDuplicateInvoiceStandIn)
#include "test_purchase_duplicate_invoice_stand_in.moc"
