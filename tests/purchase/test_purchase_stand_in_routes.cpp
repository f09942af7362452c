// The invoice's own documents and REST functions against the stand-in: an invoice built
// through the invoice state is stored, its batch becomes stock with a movement, and the
// saved purchase's edit and delete move it again; the supplier list, item search and column
// formats read back into the app's records.
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/models/purchase_item_search_model.h"
#include "purchase/models/supplier_search_model.h"
#include "purchase/services/purchase_invoice_services.h"
#include "purchase/services/purchase_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/purchase_stand_in.h"
#include "support/rest_targets.h"

#include <QDate>
#include <QJsonDocument>
#include <QLocale>
#include <QtTest>
#include <memory>

// Each test starts its own backend process and signs in before it pushes a page. The first test is
// one chain: the stock of the batch goes from 5 to 3 to 0 packs, so a step cannot be moved or
// dropped without changing the numbers after it.
class TestPurchaseStandInRoutes : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    // The packs in stock of the SKU's batch, as the inventory screens read them.
    static qint64 packsOf(const BackendProcess &backend, const QString &skuID, const QString &batchNo)
    {
        // The check uses a test client with its own session headers, so stock is read without
        // going through the app's services under test.
        BackendTestClient client(backend.baseUrl());
        const QJsonObject summary = client.get("getTotalInventoryByskuID/?skuID=" + skuID, client.sessionHeaders(kDemoPhone, kDemoStore))
                                        .object()
                                        .value("result")
                                        .toObject();
        for (const QJsonValue &batch : summary.value("inventoryDetails").toArray())
            if (batch.toObject().value("batchNo").toString() == batchNo)
                return batch.toObject().value("quantity").toInteger();
        // Returning -1 tells a batch that is not listed from one listed with no packs. After the
        // deletion the test expects 0, so the emptied batch must still be in the reply.
        return -1;
    }
    // The SKU's statement lines of purchases, as "kind packs".
    static QStringList purchaseMovements(const BackendProcess &backend, const QString &skuID)
    {
        BackendTestClient client(backend.baseUrl());
        const QDate today = QDate::currentDate();
        // The range reaches one day to either side of today, so a day change during the run does
        // not lose a line. The invoice is dated 01-Dec-26, yet its lines are looked up around
        // today, so they have to be dated by when they were booked. The C locale keeps the month
        // names English on any machine.
        const QString range = QStringLiteral("?fromDate=%1&toDate=%2&skuID=%3")
                                  .arg(QLocale::c().toString(today.addDays(-1), "dd-MMM-yy"),
                                       QLocale::c().toString(today.addDays(1), "dd-MMM-yy"), skuID);
        QStringList out;
        for (const QJsonValue &v : client.get("getskuReoprtByDateRange/" + range, client.sessionHeaders(kDemoPhone, kDemoStore))
                                       .json()
                                       .array()) {
            const QString kind = v.toObject().value("transactionType").toString();
            // The prefix lets purchase, purchaseEdit and purchaseDeleted through and drops other
            // kinds of movement, such as those of sales. The order of the reply is kept, because
            // the tests compare by position.
            if (kind.startsWith("purchase"))
                out << kind + ' ' + QString::number(v.toObject().value("quantity").toInteger());
        }
        return out;
    }

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void anInvoiceOfTheStateIsStoredEditedAndDeleted()
    {
        BackendProcess backend;
        // On failure the backend's own output is printed, which is where the cause of a failed
        // start would show.
        QVERIFY2(startSignedIn(backend), backend.output().constData());
        QWidget *page = m_fixture->pushPage();

        PurchaseInvoiceProvider invoice;
        // The row holds 4 paid packs and 1 free one, which gives the 5 packs expected in stock
        // once the invoice is stored.
        PurchaseInvoiceRowData row = typedPurchaseRow("SKU-000040", "100", "4", "1", "200");
        row.batch = QStringLiteral("APP-B1");
        // The expiry is typed as day, month and two-digit year; it is read back from stock further
        // down as 2028-06-25.
        row.expiry = QStringLiteral("25/06/28");
        row.pack = QStringLiteral("10 Tablets");
        row.gst = QStringLiteral("5");
        const QString supplierID = QStringLiteral("SUP-0008");
        typePurchaseInvoice(invoice, supplierID, "29AAAAA0000A1Z5", "APP-1", "01-Dec-26", row);

        // Called without an argument, arrangeDataToSubmit builds the document of a new purchase;
        // the edit further down passes true.
        const PurchaseSubmissionDocument document = PurchaseInvoiceMainController(&invoice).arrangeDataToSubmit();
        // The document is posted directly instead of through the submission controller, so no
        // confirmation or refresh gets in between and the raw status and body can be checked.
        const HttpResponse stored = QCoro::waitFor(CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("upsert_purchase/"), RequestBody(document.purchaseData.text()), page));
        QCOMPARE(stored.statusCode, 200);
        const QJsonObject reply = QJsonDocument::fromJson(stored.body).object();
        // The type is checked before the size because a missing key would also read as an array of
        // size 0.
        QVERIFY2(reply.value("not_inserted_combinations").isArray(), stored.body.constData());
        QCOMPARE(reply.value("not_inserted_combinations").toArray().size(), 0);
        // The server assigns this ID, and the edit and the deletion below both refer to the
        // purchase by it.
        const QString purchaseID = reply.value("purchaseID").toString();
        QVERIFY(purchaseID.startsWith("PUR-"));
        QCOMPARE(packsOf(backend, row.skuID, row.batch), 5);
        QCOMPARE(purchaseMovements(backend, row.skuID), QStringList{"purchase 5"});
        BackendTestClient client(backend.baseUrl());
        // It stays empty when no batch matches. The check after the loop therefore also guards the
        // two comparisons inside it, which would otherwise be skipped unnoticed.
        QString inventoryID;
        for (const QJsonValue &batch : client.get("getTotalInventoryByskuID/?skuID=" + row.skuID,
                                                  client.sessionHeaders(kDemoPhone, kDemoStore))
                                           .object()
                                           .value("result")
                                           .toObject()
                                           .value("inventoryDetails")
                                           .toArray())
            if (batch.toObject().value("batchNo").toString() == row.batch) {
                inventoryID = batch.toObject().value("inventoryID").toString();
                QCOMPARE(batch.toObject().value("expDate").toString(), QStringLiteral("2028-06-25"));
                QCOMPARE(batch.toObject().value("purchaseID").toString(), purchaseID);
            }
        QVERIFY(!inventoryID.isEmpty());

        // The saved purchase opened for editing, its row down to 2 paid and 1 free.
        invoice.setPurchaseID(purchaseID);
        // The old supplier and the old batch are the same as the current ones, since this edit
        // changes nothing but the quantity.
        invoice.setOldSupplierID(supplierID);
        invoice.setIsPurchaseEdit(true);
        // The inventory ID ties the edited row to the stock entry that the first submission
        // created.
        invoice.itemsList()[0].inventoryID = inventoryID;
        invoice.itemsList()[0].oldBatchNo = row.batch;
        invoice.itemsList()[0].isRowEdited = true;
        invoice.itemsList()[0].quantity = QStringLiteral("2");
        const PurchaseSubmissionDocument edit = PurchaseInvoiceMainController(&invoice).arrangeDataToSubmit(true);
        const std::optional<HttpResponse> edited =
            QCoro::waitFor(PurchaseInvoiceServices().editPurchaseService(edit.purchaseData.toObject(), page));
        QVERIFY(edited);
        QCOMPARE(edited->statusCode, 200);
        // 2 paid and 1 free make 3 packs.
        QCOMPARE(packsOf(backend, row.skuID, row.batch), 3);
        // The edit's line carries the difference, 5 - 3 = 2, and not the new total. The first line
        // stays as it was.
        QCOMPARE(purchaseMovements(backend, row.skuID), (QStringList{"purchase 5", "purchaseEdit 2"}));

        // The date is the invoice's 01-Dec-26 written in ISO form.
        const std::optional<HttpResponse> deleted = QCoro::waitFor(PurchaseInvoiceServices().deleteCompletePurchaseService(
            QJsonObject{{"purchaseID", purchaseID}, {"supplierID", supplierID}, {"purchaseDate", "2026-12-01"},
                        {"isAux", false}},
            page));
        QVERIFY(deleted);
        QCOMPARE(deleted->statusCode, 200);
        QCOMPARE(packsOf(backend, row.skuID, row.batch), 0);
        // What the deletion takes out is the 3 packs left after the edit, not the 5 first bought.
        // Reading with value(2) gives an empty string if there is no third line, so the comparison
        // fails instead of asserting on the index.
        QCOMPARE(purchaseMovements(backend, row.skuID).value(2), QStringLiteral("purchaseDeleted 3"));
        // Deleting it again is refused with the reasons the screen shows.
        const std::optional<HttpResponse> again = QCoro::waitFor(PurchaseInvoiceServices().deleteCompletePurchaseService(
            QJsonObject{{"purchaseID", purchaseID}, {"supplierID", supplierID}}, page));
        // A refusal still comes back as a set result with its status and body, so a caller has to
        // look at the status and not just at whether there is a reply.
        QVERIFY(again);
        QCOMPARE(again->statusCode, 400);
        QVERIFY(!QJsonDocument::fromJson(again->body).object().value("errors").toArray().isEmpty());
    }

    void theScreensReadsFillTheAppsRecords()
    {
        BackendProcess backend;
        QVERIFY2(startSignedIn(backend), backend.output().constData());
        QWidget *page = m_fixture->pushPage();

        const std::optional<QJsonValue> suppliers = QCoro::waitFor(getSuppliersService(page));
        QVERIFY(suppliers && suppliers->isArray());
        bool unregistered = false;
        for (const QJsonValue &v : suppliers->toArray()) {
            const SupplierSearchModel model = SupplierSearchModel::setSupplierSearchDataToModel(v.toObject());
            QVERIFY(!model.supplierID.isEmpty() && !model.entityName.isEmpty() && !model.city.isEmpty());
            // The flag is overwritten and not accumulated, so the last supplier without a GSTIN in
            // the list decides the outcome.
            if (model.gstin.isEmpty())
                unregistered = model.entityName == QLatin1String("Laxmi Medical Stores");
        }
        QVERIFY(unregistered);

        const QJsonObject found = QCoro::waitFor(searchProductForPurchases(QStringLiteral("teldryx"), 42, page));
        // The request ID goes in as the number 42 and comes back as text.
        QCOMPARE(found.value("requestID").toString(), QStringLiteral("42"));
        const QJsonArray result = found.value("result").toArray();
        QVERIFY(!result.isEmpty());
        // The first hit is the one examined, so the order of the search result matters here.
        const PurchaseItemSearchModel item = PurchaseItemSearchModel::setItemsSearchDateToModel(result.first().toObject());
        QCOMPARE(item.skuID, QStringLiteral("SKU-000131"));
        QCOMPARE(item.pack, QStringLiteral("15 Tablets"));
        QCOMPARE(item.gst, QStringLiteral("5"));
        // The model keeps the flag as text, hence the comparison with a string and not with a
        // bool.
        QCOMPARE(item.gstPackFlag, QStringLiteral("true"));

        const PurchaseInvoiceServices services;
        std::optional<QJsonValue> formats = QCoro::waitFor(services.getSupplierExcelFormatService("SUP-0001", page));
        QVERIFY(formats);
        QCOMPARE(formats->toObject().value("localFormat").toObject().value("skuNameIndex").toString(), QStringLiteral("B"));
        // The format is saved for a different supplier than the one just read, then fetched again
        // under that supplier's ID to show that it was stored. Row and column positions travel as
        // text.
        const QJsonObject own{{"rowStartIndex", "4"}, {"skuNameIndex", "C"}, {"supplierID", "SUP-0003"}};
        QVERIFY(QCoro::waitFor(saveSupplierExcelFormatService(own, page)));
        formats = QCoro::waitFor(services.getSupplierExcelFormatService("SUP-0003", page));
        QVERIFY(formats);
        QCOMPARE(formats->toObject().value("localFormat").toObject().value("rowStartIndex").toString(), QStringLiteral("4"));

        // The seeded invoices' latest lines, as the draft loader asks for them.
        const std::optional<QJsonValue> latest = QCoro::waitFor(services.getLatestPurchaseService(
            QJsonObject{{"skuIDList", QJsonArray{"SKU-000002"}}, {"supplierID", "SUP-0001"}}, page));
        QVERIFY(latest && latest->isArray());
        // On an empty array first() gives an undefined value, so the comparison fails cleanly
        // instead of crashing.
        QCOMPARE(latest->toArray().first().toObject().value("skuID").toString(), QStringLiteral("SKU-000002"));
    }
};

QTEST_MAIN(TestPurchaseStandInRoutes)
#include "test_purchase_stand_in_routes.moc"
