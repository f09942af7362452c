// A purchase draft's life on the stand-in: saved from the invoice's document,
// listed, fetched, updated with its type kept, kept across a restart and
// closed, all through the app's own REST functions.
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/models/purchase_draft_model.h"
#include "purchase/services/purchase_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/purchase_stand_in.h"

#include <QJsonDocument>
#include <QtTest>
#include <memory>

// Every test starts a backend process of its own and signs in to it, so the drafts of one test are
// not seen by another. The requests go through the service functions directly, without the draft
// controller.
class TestPurchaseDraftsStandIn : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    // Builds the draft's body the way the screen does, from the invoice's submission document. The
    // text is parsed back into an object because the save service takes one.
    static QJsonObject documentOf(PurchaseInvoiceProvider &invoice)
    {
        const PurchaseSubmissionDocument document =
            PurchaseInvoiceMainController(&invoice).arrangeDataToSubmit(false, true);
        return QJsonDocument::fromJson(document.text().toUtf8()).object();
    }

    // A request without a reply gives an empty list, just as a store without drafts does. Absence
    // from the list is therefore weak proof by itself, which is why lifeCycle() also asks for the
    // closed draft by its ID.
    static QList<PurchaseDraftModel> listed(QWidget *page)
    {
        QList<PurchaseDraftModel> drafts;
        const std::optional<QJsonValue> reply = QCoro::waitFor(getPurchaseDraftsService(page));
        if (reply)
            for (const QJsonValue &draft : reply->toObject().value("drafts").toArray())
                drafts.append(PurchaseDraftModel::fromJson(draft.toObject()));
        return drafts;
    }

    // Gives the first draft with that ID, or nullptr when none has it.
    static const PurchaseDraftModel *find(const QList<PurchaseDraftModel> &drafts, const QString &id)
    {
        for (const PurchaseDraftModel &draft : drafts)
            if (draft.draftID == id)
                return &draft;
        return nullptr;
    }

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void lifeCycle()
    {
        BackendProcess backend;
        // The backend's own output is the failure message, since a process that did not start
        // explains itself only there.
        QVERIFY2(startSignedIn(backend), backend.output().constData());
        QWidget *page = m_fixture->pushPage();

        PurchaseInvoiceProvider invoice;
        // The invoice carries no draft ID yet, so the first save has to create the draft and hand
        // out an ID.
        typePurchaseInvoice(invoice, "SUP-0002", "29AB", "D-1", "05-Mar-26",
                            typedPurchaseRow("SKU-000001", "10", "3", "1", "20"));
        invoice.supplierSearchTextController() = QStringLiteral("Zenvora");
        invoice.setPurchaseMode(QStringLiteral("Cash"));
        // The enum value must come back as the text "quantity" when the draft is fetched after the
        // restart.
        invoice.pushAdditionalCost({QStringLiteral("Freight"), QStringLiteral("80"), AdditionalCost::ByQuantity});

        // A new draft of the screen.
        const std::optional<QJsonValue> saved = QCoro::waitFor(savePurchaseDraftService(documentOf(invoice), page));
        QVERIFY(saved && saved->isObject());
        const QJsonObject reply = saved->toObject();
        const QString draftID = reply.value("draftID").toString();
        QVERIFY(!draftID.isEmpty());
        QCOMPARE(reply.value("draftType").toString(), QStringLiteral("purchaseCustomSave"));
        QCOMPARE(reply.value("supplierName").toString(), QStringLiteral("Zenvora"));
        // toString() gives an empty text for a number or a missing key, so the kind of each value
        // is checked by itself. The app does not accept a reply whose "draftID" is a number.
        for (const char *key : {"invoiceNo", "invoiceDate", "draftType", "supplierName", "draftID"})
            QVERIFY2(reply.value(key).isString(), key);
        // The typed "05-Mar-26" is stored as year, month and day.
        QCOMPARE(reply.value("invoiceDate").toString(), QStringLiteral("2026-03-05"));
        QCOMPARE(reply.value("line_items").toArray().size(), 1);

        const PurchaseDraftModel *entry = find(listed(page), draftID);
        QVERIFY(entry);
        QCOMPARE(entry->supplierName, QStringLiteral("Zenvora"));
        QCOMPARE(entry->itemCount, 1);
        QCOMPARE(entry->totalValue, 30.0); // 7.5 a unit, 3 + 1 units

        // Updating the same draft keeps its type and its place.
        invoice.setDraftID(draftID);
        invoice.invoiceNoController() = QStringLiteral("D-2");
        const std::optional<QJsonValue> updated = QCoro::waitFor(savePurchaseDraftService(documentOf(invoice), page));
        QVERIFY(updated);
        QCOMPARE(updated->toObject().value("draftID").toString(), draftID);
        QCOMPARE(updated->toObject().value("draftType").toString(), QStringLiteral("purchaseCustomSave"));

        // Kept across a restart, with the costs and payment mode the loader reads.
        const QString dbPath = backend.dbPath();
        backend.stop();
        BackendProcess again;
        QVERIFY2(startSignedIn(again, dbPath), again.output().constData());
        // No draft type is given; a fetch by ID works without it.
        const std::optional<QJsonObject> fetched = QCoro::waitFor(getPurchaseDraftById(draftID, QString(), page));
        QVERIFY(fetched);
        QCOMPARE(fetched->value("invoiceNo").toString(), QStringLiteral("D-2"));
        // A stored draft names its supplier under "supplier_name", while the reply to a save uses
        // "supplierName".
        QCOMPARE(fetched->value("supplier_name").toString(), QStringLiteral("Zenvora"));
        QCOMPARE(fetched->value("paymentType").toString(), QStringLiteral("Cash"));
        QCOMPARE(fetched->value("additionalCosts").toArray().first().toObject().value("distributeBy").toString(),
                 QStringLiteral("quantity"));

        // Closing it takes it off the list.
        QVERIFY(QCoro::waitFor(changePurchaseDraftStatus(draftID, QStringLiteral("D-2"), page, QString())));
        QVERIFY(!find(listed(page), draftID));
        QVERIFY(!QCoro::waitFor(getPurchaseDraftById(draftID, QString(), page)));
    }

    // Two bodies must be refused: one with an ID the backend never gave out, so that an update
    // cannot create a draft under a made-up ID, and one whose "lineItems" is a text instead of an
    // array. A refusal comes back as an empty optional.
    void aDraftOfAnotherSortIsRefused()
    {
        BackendProcess backend;
        QVERIFY2(startSignedIn(backend), backend.output().constData());
        QWidget *page = m_fixture->pushPage();
        QVERIFY(!QCoro::waitFor(savePurchaseDraftService(QJsonObject{{"draftID", "NO-SUCH"}, {"lineItems", QJsonArray()}}, page)));
        QVERIFY(!QCoro::waitFor(savePurchaseDraftService(QJsonObject{{"lineItems", "x"}}, page)));
    }
};

QTEST_MAIN(TestPurchaseDraftsStandIn)
#include "test_purchase_drafts_stand_in.moc"
