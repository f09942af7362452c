// Purchase drafts as the invoice screen keeps them: the list with its item
// counts and totals, saving a new and a saved draft, a refused save, opening
// and closing, and which service each draft's requests go to (the online
// service for "aiUpload" drafts; the store's own one stands apart here).
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "purchase/controllers/purchase_draft_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/services/purchase_services.h"
#include "support/app_fixture.h"
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace {

// Only the ID is set and the other fields keep the model's defaults, which is enough for a list
// entry that a test tells apart by its ID.
PurchaseDraftModel draftWithID(const QString &id)
{
    PurchaseDraftModel draft;
    draft.draftID = id;
    return draft;
}

// The service's answer to a save, with one line whose figures are texts: price 10, 2 bought and 1
// free. Free units count towards the value, so the entry made from it must total 10 x (2 + 1) =
// 30, as lifeCycle() expects.
QByteArray savedReply(const QString &id, const QString &type)
{
    return QJsonDocument(QJsonObject{{"draftID", id},
                                     {"draftType", type},
                                     {"supplierName", "Ram Medicals"},
                                     {"invoiceNo", "INV-5"},
                                     {"invoiceDate", "2025-03-05"},
                                     {"line_items", QJsonArray{QJsonObject{{"effectivePurchasedPrice", "10"},
                                                                           {"purchasedQuantity", "2"},
                                                                           {"freeQuantity", "1"}}}}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// Two scripted servers run side by side, one behind the base URL and one behind the local URL, so
// a request sent to the wrong service shows up in that server's count. Each test starts with new
// servers, a new fixture and a new page from init(), and talks to the controller through a
// PurchaseInvoiceProvider of its own.
class TestPurchaseDraftController : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Answers at the base URL, where requests for "aiUpload" drafts must arrive.
    std::unique_ptr<ScriptedServer> m_online;
    // Answers at the local URL, where the list and the drafts saved on the screen must arrive.
    std::unique_ptr<ScriptedServer> m_own;
    // Set anew by init() before each test; this class never deletes it.
    QWidget *m_page = nullptr;

    // Turns a thrown error into text that a test can compare. An empty text means only that
    // nothing was thrown: a save the server refuses also ends that way. The controller is taken by
    // value so that the coroutine holds its own copy, because the tests pass a temporary. The
    // invoice behind it must live until the task ends, which QCoro::waitFor() ensures.
    static QCoro::Task<QString> saveError(PurchaseDraftController controller, QWidget *page)
    {
        try {
            // An exception of the awaited save is rethrown at this point, so the await has to
            // stand inside the try block.
            co_await controller.savePurchaseDraft(page);
        } catch (const std::exception &error) {
            co_return QString::fromUtf8(error.what());
        }
        co_return QString();
    }

    // Fills in what a save needs: a supplier, an invoice number, a date in the screen's form and
    // two rows. Call it before setting a draft ID or type, as the tests do, so that a case reads
    // from the common state to its own.
    static void chooseSupplier(PurchaseInvoiceProvider &invoice)
    {
        SupplierSearchModel supplier;
        supplier.supplierID = "S1";
        supplier.gstin = "29AB";
        invoice.setSelectedSupplier(supplier);
        invoice.supplierSearchTextController() = "Ram Medicals";
        invoice.invoiceNoController() = "INV-5";
        invoice.invoiceDateController() = "05-Mar-25";
        PurchaseInvoiceRowData typed;
        typed.itemSearchText = "Dolo 650"; // typed, never chosen
        // The second row is blank. A save must leave it out of the request, while a failed save
        // must leave both rows on the screen.
        invoice.itemsList() = {typed, PurchaseInvoiceRowData()};
    }

    // Gives the body of the first request to that path, so requests from an earlier step must be
    // cleared before a later one can be read. No such request and a body that is no JSON object
    // both give an empty object, in which every key reads as an empty text.
    QJsonObject sent(const ScriptedServer &server, const QString &path) const
    {
        for (const RecordedRequest &request : server.requests())
            if (request.path == path)
                return QJsonDocument::fromJson(request.body).object();
        return {};
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and again for every data row, so no recorded
    // request carries over from one row to the next.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_online = std::make_unique<ScriptedServer>();
        m_own = std::make_unique<ScriptedServer>();
        // The servers must exist before this, since their addresses are read from them.
        ApiConstants::setBaseUrl(m_online->baseUrl());
        ApiConstants::setLocalUrl(m_own->baseUrl());
        m_page = m_fixture->pushPage();
    }
    void cleanup()
    {
        // The setting is static and would outlast the server whose address it holds, so it is
        // emptied before that server goes.
        ApiConstants::setLocalUrl(QString());
        m_own.reset();
        m_online.reset();
        m_fixture.reset();
    }

    void listCountsItemsAndValue_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("drafts");
        QTest::addColumn<int>("items");
        QTest::addColumn<double>("total");
        // Price and free quantity are texts and the bought quantity is a number, so both forms
        // must be read. One line is worth 10 x (2 + 1) = 30, and three lines give 90. The item
        // count is the number of lines, 3, and not the 9 units.
        const QByteArray line = R"({"effectivePurchasedPrice":"10","purchasedQuantity":2,"freeQuantity":"1"})";
        QTest::newRow("three lines") << 200 << QByteArray(R"({"drafts":[{"draftID":"PD-1","line_items":[)" + line
                                                          + "," + line + "," + line + "]}]}")
                                     << 1 << 3 << 90.0;
        // A price of "x" and a quantity of true count as 0, yet the line itself is still counted
        // as an item.
        QTest::newRow("values not numbers")
            << 200
            << QByteArray(R"({"drafts":[{"draftID":"PD-1","line_items":[{"effectivePurchasedPrice":"x",)"
                          R"("purchasedQuantity":true}]}]})")
            << 1 << 1 << 0.0;
        QTest::newRow("no lines") << 200 << QByteArray(R"({"drafts":[{"draftID":"PD-1"}]})") << 1 << 0 << 0.0;
        // The body alone would give one draft, so an empty list here shows that the status decides
        // and not the body.
        QTest::newRow("refused") << 500 << QByteArray(R"({"drafts":[{"draftID":"PD-1"}]})") << 0 << 0 << 0.0;
    }
    void listCountsItemsAndValue()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, drafts);
        QFETCH(int, items);
        QFETCH(double, total);
        PurchaseInvoiceProvider invoice;
        // With an old entry in place, a size of 1 proves that the list is replaced rather than
        // added to, and a size of 0 that a refused request empties it.
        invoice.savedDrafts() = {draftWithID("OLD")};
        m_own->setReply("/getPurchaseDrafts/", {status, body});
        QCoro::waitFor(PurchaseDraftController(&invoice).fetchAllDrafts(m_page));
        QCOMPARE(invoice.savedDrafts().size(), drafts);
        QCOMPARE(m_online->requests().size(), 0);
        // The refused case leaves no first entry to look at.
        if (drafts) {
            QCOMPARE(invoice.savedDrafts().first().itemCount, items);
            QCOMPARE(invoice.savedDrafts().first().totalValue, total);
        }
    }

    // The missing supplier is the one failure here that is thrown to the caller. The same text is
    // also shown on the page's window, and the check comes before any request is made.
    void savingWithoutSupplierSendsNothing()
    {
        PurchaseInvoiceProvider invoice;
        invoice.invoiceNoController() = "INV-5";
        QCOMPARE(QCoro::waitFor(saveError(PurchaseDraftController(&invoice), m_page)),
                 PurchaseDraftController::kSelectSupplier);
        // QVERIFY leaves the test when there is no flash bar, so the next line does not follow a
        // null pointer.
        QVERIFY(FlashBar::current(m_page->window()));
        QCOMPARE(FlashBar::current(m_page->window())->text(), PurchaseDraftController::kSelectSupplier);
        QCOMPARE(m_own->requests().size() + m_online->requests().size(), 0);
        // An early end must not leave the screen in its loading state, nor give the invoice an ID.
        QVERIFY(!invoice.isSearchLoading());
        QVERIFY(invoice.draftID().isEmpty());
    }

    // New, saved again, opened and closed: the draft's life on the screen.
    void lifeCycle()
    {
        PurchaseInvoiceProvider invoice;
        chooseSupplier(invoice);
        m_own->setReply("/savePurchaseDraft/", {200, savedReply("PD-7", "purchaseCustomSave")});
        QCOMPARE(QCoro::waitFor(saveError(PurchaseDraftController(&invoice), m_page)), QString());
        const QJsonObject first = sent(*m_own, "/savePurchaseDraft/");
        // A new draft goes out without an ID. A body that was never sent would read the same, so
        // the supplier's name on the next line proves that there was one.
        QCOMPARE(first.value("draftID").toString(), QString());
        QCOMPARE(first.value("supplierName").toString(), QStringLiteral("Ram Medicals"));
        // The screen's "05-Mar-25" is sent as year, month and day.
        QCOMPARE(first.value("invoiceDate").toString(), QStringLiteral("2025-03-05"));
        // The typed but unresolved item is kept; the empty row is not.
        QCOMPARE(first.value("lineItems").toArray().size(), 1);
        QCOMPARE(first.value("lineItems").toArray().first().toObject().value("skuID").toString(), QString());
        QCOMPARE(invoice.savedDrafts().size(), 1);
        QCOMPARE(invoice.savedDrafts().first().draftID, QStringLiteral("PD-7"));
        // 10 x (2 bought + 1 free), worked out from the lines in the save's reply.
        QCOMPARE(invoice.savedDrafts().first().totalValue, 30.0);
        // The invoice takes its ID and type from the reply. The next save then names the same
        // draft, and the type decides which service it goes to.
        QCOMPARE(invoice.draftID(), QStringLiteral("PD-7"));
        QCOMPARE(invoice.draftType(), QStringLiteral("purchaseCustomSave"));
        QVERIFY(invoice.isViewMode());
        QVERIFY(!invoice.isSearchLoading());
        QCOMPARE(FlashBar::current(m_page->window())->text(), QStringLiteral("Purchase Invoice Saved Successfully"));

        // Saved again: the same draft, its entry replaced, the list reloaded.
        m_own->clearRequests();
        // The name differs from the "Ram Medicals" of the save's reply, so its arrival in the
        // entry shows that the list was reloaded. It also comes under "supplier_name", where the
        // save's reply has "supplierName"; both must be read.
        m_own->setReply("/getPurchaseDrafts/", {200, R"({"drafts":[{"draftID":"PD-7","supplier_name":"Ram"}]})"});
        QCOMPARE(QCoro::waitFor(saveError(PurchaseDraftController(&invoice), m_page)), QString());
        QCOMPARE(sent(*m_own, "/savePurchaseDraft/").value("draftID").toString(), QStringLiteral("PD-7"));
        // Polled, since the end of the save need not be the end of the reload it starts.
        QTRY_COMPARE(m_own->countFor("/getPurchaseDrafts/"), 1);
        QTRY_COMPARE(invoice.savedDrafts().first().supplierName, QStringLiteral("Ram"));
        QCOMPARE(invoice.savedDrafts().size(), 1);

        // Opened from the list: fetched from the store's own service.
        m_own->setReply("/getPurchaseDraftById/",
                        {200, R"({"draftID":"PD-7","draftType":"purchaseCustomSave","invoiceNo":"INV-5",)"
                              R"("line_items":[{"skuID":"K1","skuName":"Dolo 650"}]})"});
        QCoro::waitFor(invoice.loadDraft("PD-7", m_page));
        QCOMPARE(m_own->countFor("/getPurchaseDraftById/"), 1);
        // One line in the reply gives two rows on the screen: the loaded one comes first and a
        // further row follows it.
        QTRY_COMPARE(invoice.itemsList().size(), 2);
        QCOMPARE(invoice.itemsList().first().skuID, QStringLiteral("K1"));
        QCOMPARE(invoice.savedDrafts().size(), 1);

        // Closed once its purchase is stored.
        m_own->setReply("/updatePurchaseDraftStatus/", {200, R"({"status":"closed"})"});
        QVERIFY(QCoro::waitFor(changePurchaseDraftStatus(invoice.draftID(), "INV-5", m_page, invoice.draftType())));
        QCOMPARE(sent(*m_own, "/updatePurchaseDraftStatus/").value("draftID").toString(), QStringLiteral("PD-7"));
        // Only the other server's record was cleared on the way, so this covers every step of the
        // test from the first save on.
        QCOMPARE(m_online->requests().size(), 0);
    }

    void uploadedDraftIsSavedBackOnline()
    {
        PurchaseInvoiceProvider invoice;
        chooseSupplier(invoice);
        invoice.setDraftID("AI-3");
        invoice.setDraftType("aiUpload");
        // The one entry has another ID, so the save finds nothing to replace and has to add its
        // own at the end.
        invoice.savedDrafts() = {draftWithID("OTHER")};
        m_online->setReply("/savePurchaseDraft/", {200, savedReply("AI-3", "aiUpload")});
        QCOMPARE(QCoro::waitFor(saveError(PurchaseDraftController(&invoice), m_page)), QString());
        QCOMPARE(sent(*m_online, "/savePurchaseDraft/").value("draftID").toString(), QStringLiteral("AI-3"));
        QCOMPARE(m_own->countFor("/savePurchaseDraft/"), 0);
        // Not in the list: appended, and no reload.
        QCOMPARE(invoice.savedDrafts().size(), 2);
        QCOMPARE(invoice.savedDrafts().last().draftID, QStringLiteral("AI-3"));
        // A request that must not come cannot be polled for, so a late reload gets 50 ms to show
        // itself before the count is read.
        QTest::qWait(50);
        QCOMPARE(m_own->countFor("/getPurchaseDrafts/"), 0);
    }

    void refusedOrUnreadableSaveKeepsTheIdentity_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refused") << 400 << QByteArray(R"({"errors":["no"]})");
        QTest::newRow("not JSON") << 200 << QByteArray("saved");
        // Status and syntax are fine and the other fields are texts; the number in "draftID" is
        // what makes this reply unreadable.
        QTest::newRow("number as ID") << 200
                                      << QByteArray(R"({"draftID":7,"draftType":"x","supplierName":"a",)"
                                                    R"("invoiceNo":"1","invoiceDate":"d"})");
    }
    // These failures end the save without an exception, unlike the missing supplier, so
    // saveError() gives an empty text for them. The screen must stay editable, with its rows and
    // its draft ID, so that another try still updates PD-1.
    void refusedOrUnreadableSaveKeepsTheIdentity()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        PurchaseInvoiceProvider invoice;
        chooseSupplier(invoice);
        invoice.setDraftID("PD-1");
        invoice.setDraftType("purchaseCustomSave");
        m_own->setReply("/savePurchaseDraft/", {status, body});
        QCOMPARE(QCoro::waitFor(saveError(PurchaseDraftController(&invoice), m_page)), QString());
        QCOMPARE(invoice.draftID(), QStringLiteral("PD-1"));
        QVERIFY(!invoice.isViewMode());
        QVERIFY(!invoice.isSearchLoading());
        QVERIFY(invoice.savedDrafts().isEmpty());
        // Both rows stay, the blank one included, although a request leaves the blank one out.
        QCOMPARE(invoice.itemsList().size(), 2);
    }

    void fetchedDraftChoosesItsService_data()
    {
        QTest::addColumn<QString>("draftType");
        QTest::addColumn<bool>("online");
        QTest::newRow("uploaded") << "aiUpload" << true;
        QTest::newRow("screen's own") << "purchaseCustomSave" << false;
    }
    void fetchedDraftChoosesItsService()
    {
        QFETCH(QString, draftType);
        QFETCH(bool, online);
        PurchaseInvoiceProvider invoice;
        // Naming the servers by their part in the case lets one body check both directions: one
        // request to the expected server and none to the other.
        ScriptedServer &expected = online ? *m_online : *m_own;
        ScriptedServer &other = online ? *m_own : *m_online;
        // The reply says "aiUpload" in both cases, so it is the type handed in by the caller that
        // picks the service, not the type that comes back.
        expected.setReply("/getPurchaseDraftById/", {200, R"({"draftID":"D-1","draftType":"aiUpload"})"});
        QCoro::waitFor(PurchaseDraftController(&invoice).setDraftDataToView("D-1", draftType, m_page));
        QCOMPARE(expected.countFor("/getPurchaseDraftById/"), 1);
        QCOMPARE(other.requests().size(), 0);
        QTRY_COMPARE(invoice.draftID(), QStringLiteral("D-1"));
        QVERIFY(!invoice.isSearchLoading());
    }

    // A 404 must end the loading state and leave the typed rows as they were, without giving the
    // invoice the ID that was asked for.
    void draftThatCannotBeFetchedLoadsNothing()
    {
        PurchaseInvoiceProvider invoice;
        chooseSupplier(invoice);
        m_own->setReply("/getPurchaseDraftById/", {404, "{}"});
        QCoro::waitFor(PurchaseDraftController(&invoice).setDraftDataToView("D-1", "purchaseCustomSave", m_page));
        QCOMPARE(invoice.itemsList().first().itemSearchText, QStringLiteral("Dolo 650"));
        QVERIFY(invoice.draftID().isEmpty());
        QVERIFY(!invoice.isSearchLoading());
    }
};

// The class is declared in this source file, so the moc output has to be included after it for its
// slots to be found and linked.
QTEST_MAIN(TestPurchaseDraftController)
#include "test_purchase_draft_controller.moc"
