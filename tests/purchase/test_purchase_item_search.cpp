// Finding and choosing items: numbered searches whose stale replies are
// dropped, the create-new entry, a choice written into its row (the last row
// stays empty), the last purchase's sale discounts, a new SKU from the
// dialog, the delete guards and the last margins.
#include "core/state/search_request_counter.h"
#include "core/views/flash_bar.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_item_controller.h"
#include "support/scripted_rest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace {

// Builds a search reply that echoes the request number as a string. That number decides whether
// the reply is accepted, so a test must pass the one it searched with. SKU IDs are derived from
// the names: "Dolo 650" becomes "K-Dolo 650".
QByteArray searchReply(qint64 id, const QStringList &names)
{
    QJsonArray result;
    for (const QString &name : names)
        result.append(QJsonObject{{"skuID", "K-" + name}, {"medicine_name", name}, {"gst", "12"}, {"hsn", "3004"}});
    return QJsonDocument(QJsonObject{{"requestID", QString::number(id)}, {"result", result}})
        .toJson(QJsonDocument::Compact);
}

// Keeps the list order, so comparing names also checks where the create-new entry stands.
QStringList names(const QList<PurchaseItemSearchModel> &list)
{
    QStringList out;
    for (const PurchaseItemSearchModel &entry : list)
        out.append(entry.medicineName);
    return out;
}

// Makes an item as if picked from the search list, so tests of the choice need no search first.
// Its SKU ID follows the same "K-" rule as searchReply().
PurchaseItemSearchModel option(const QString &name, const QString &gst = "12")
{
    PurchaseItemSearchModel entry;
    entry.skuID = "K-" + name;
    entry.medicineName = name;
    entry.gst = gst;
    entry.hsn = "3004";
    entry.pack = "1x10";
    entry.gstPackFlag = "true";
    return entry;
}

} // namespace

// Most tests build their own PurchaseInvoiceProvider, hand it to a PurchaseItemController, wait
// for the returned task and then read the provider. The controller's results land in the
// provider's search list, rows, discounts and total, which is why the provider has to outlive each
// task. Only the scripted server and the page are shared through members, and init() renews both.
class TestPurchaseItemSearch : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    // This pointer and m_page are borrowed from m_rest and are valid only from init() until
    // cleanup() resets it.
    ScriptedServer *m_server = nullptr;
    QWidget *m_page = nullptr;

    // Returns an empty string when no bar is shown, so a case that expects no warning can simply
    // compare with "".
    QString flashText() const
    {
        FlashBar *bar = FlashBar::current(m_page->window());
        return bar ? bar->text() : QString();
    }

private Q_SLOTS:
    void init()
    {
        m_rest = std::make_unique<ScriptedRest>();
        m_server = m_rest->server.get();
        // Choosing an existing item asks for its latest purchase. An empty list is the default
        // answer, and tests that care about discounts replace it.
        m_server->setReply("/getLatestPurchaseForSkuID/", {200, "[]"});
        m_page = m_rest->page();
    }
    void cleanup() { m_rest.reset(); }

    void laterSearchWinsWhateverTheOrder_data()
    {
        QTest::addColumn<bool>("newestFirst");
        QTest::newRow("replies 8, 7") << true;
        QTest::newRow("replies 7, 8") << false;
    }
    // Two searches run at once and their replies come back in either order. The list must end up
    // the same both ways, because the request number decides and not the time of arrival.
    void laterSearchWinsWhateverTheOrder()
    {
        QFETCH(bool, newestFirst);
        PurchaseInvoiceProvider invoice;
        m_server->hold("/searchProductForPurchases/");
        // The number is drawn before the search starts, since the scripted reply has to carry the
        // same one.
        const qint64 first = SearchRequestCounter::next();
        m_server->setReply("/searchProductForPurchases/", {200, searchReply(first, {"Dolo 500"})});
        // The controller is a temporary that is gone at the end of this statement while the
        // request is still held, so the task must do without it from then on.
        QCoro::Task<void> older = PurchaseItemController(&invoice).searchProduct("dol", first, m_page);
        QTRY_COMPARE(m_server->heldCount("/searchProductForPurchases/"), 1);
        // Drawing this number is what makes the first search stale, even before the second one is
        // sent.
        const qint64 second = SearchRequestCounter::next();
        QCoro::Task<void> newer = PurchaseItemController(&invoice).searchProduct("dolo", second, m_page);
        QTRY_COMPARE(m_server->heldCount("/searchProductForPurchases/"), 2);

        if (newestFirst) {
            // The reply is set just before the release so that the released request gets the body
            // with its own number.
            m_server->setReply("/searchProductForPurchases/", {200, searchReply(second, {"Dolo 650", "Dolo 1000"})});
            // Lets the second request go first while the older one stays held.
            QVERIFY(m_server->releaseNewest("/searchProductForPurchases/"));
            QCoro::waitFor(std::move(newer));
            m_server->setReply("/searchProductForPurchases/", {200, searchReply(first, {"Dolo 500"})});
            QVERIFY(m_server->release("/searchProductForPurchases/"));
            QCoro::waitFor(std::move(older));
        } else {
            // The held request gets the body set at the start, which carries the first number.
            QVERIFY(m_server->release("/searchProductForPurchases/"));
            QCoro::waitFor(std::move(older));
            // The older reply came alone and was still dropped: "Dolo 500" must not show up even
            // for a moment while the newer search is running.
            QVERIFY(invoice.purchaseItemSearchList().isEmpty());
            m_server->setReply("/searchProductForPurchases/", {200, searchReply(second, {"Dolo 650", "Dolo 1000"})});
            QVERIFY(m_server->release("/searchProductForPurchases/"));
            QCoro::waitFor(std::move(newer));
        }
        // The two results of the newer search come first, then the create-new entry; nothing of
        // the older reply is mixed in.
        QCOMPARE(names(invoice.purchaseItemSearchList()),
                 (QStringList{"Dolo 650", "Dolo 1000", PurchaseItemSearchModel::kCreateNewSku}));
        const QJsonObject sent = QJsonDocument::fromJson(m_server->requests().last().body).object();
        QCOMPARE(sent.value("requestID").toString(), QString::number(second));
    }

    void createNewEntryEndsTheList_data()
    {
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QStringList>("expected");
        const QString createNew = PurchaseItemSearchModel::kCreateNewSku;
        QTest::newRow("results") << QStringList{"Dolo 650"} << QStringList{"Dolo 650", createNew};
        QTest::newRow("none") << QStringList{} << QStringList{createNew};
        // An entry the server already sent is neither added a second time nor moved to the end.
        QTest::newRow("already there") << QStringList{createNew, "Dolo 650"} << QStringList{createNew, "Dolo 650"};
    }
    void createNewEntryEndsTheList()
    {
        QFETCH(QStringList, results);
        QFETCH(QStringList, expected);
        PurchaseInvoiceProvider invoice;
        const qint64 id = SearchRequestCounter::next();
        m_server->setReply("/searchProductForPurchases/", {200, searchReply(id, results)});
        QCoro::waitFor(PurchaseItemController(&invoice).searchProduct("dol", id, m_page));
        QCOMPARE(names(invoice.purchaseItemSearchList()), expected);
        const PurchaseItemSearchModel &last = invoice.purchaseItemSearchList().last();
        // With no results the last entry is certain to be the one added on the client, so its
        // fields can be checked: no SKU ID, no loose sale, and the pack flag as the text "false".
        if (results.isEmpty()) {
            QCOMPARE(last.gstPackFlag, QStringLiteral("false"));
            QVERIFY(!last.sellLoose);
            QVERIFY(last.skuID.isEmpty());
        }
    }

    void failedOrStaleSearchKeepsTheList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        // A well-formed reply with an empty result: if its number were ignored, it would replace
        // the list.
        QTest::newRow("stale number") << 200 << QByteArray(R"({"requestID":"-5","result":[]})");
        // Valid JSON, but an array where an object with requestID and result is expected.
        QTest::newRow("a list") << 200 << QByteArray("[]");
    }
    void failedOrStaleSearchKeepsTheList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        PurchaseInvoiceProvider invoice;
        // The kept list has no create-new entry, so the check also shows that a rejected reply
        // does not add one.
        invoice.purchaseItemSearchList() = {option("Kept")};
        const qint64 id = SearchRequestCounter::next();
        m_server->setReply("/searchProductForPurchases/", {status, body});
        QCoro::waitFor(PurchaseItemController(&invoice).searchProduct("dol", id, m_page));
        QCOMPARE(names(invoice.purchaseItemSearchList()), QStringList{"Kept"});
    }

    // Choosing in the last row adds an empty row below it, so two rows become three. Choosing in
    // the row above leaves two, because the empty last row is still there.
    void choiceFillsTheRow_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("aux");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("last row") << 1 << false << 3;
        QTest::newRow("row above") << 0 << false << 2;
        QTest::newRow("last row, aux") << 1 << true << 3;
    }
    void choiceFillsTheRow()
    {
        QFETCH(int, index);
        QFETCH(bool, aux);
        QFETCH(int, rowsAfter);
        PurchaseInvoiceProvider invoice;
        invoice.setIsAux(aux);
        PurchaseInvoiceRowData filled;
        filled.skuID = "K-old";
        filled.batch = "B1";
        filled.quantity = "4";
        filled.pRate = "20";
        invoice.itemsList() = {filled, PurchaseInvoiceRowData()};
        // A batch typed before the choice, which must survive it. In the "row above" case it takes
        // the place of B1.
        invoice.itemsList()[index].batch = "B9";
        // The regular and premium-style keys each have their own cell: regBD, regLD, preBD and
        // preLD land as 10, 5, 12 and 6 in the order checked below.
        m_server->setReply("/getLatestPurchaseForSkuID/",
                           {200, R"([{"regBD":"10","regLD":"5","preBD":"12","preLD":"6"}])"});
        QCoro::waitFor(PurchaseItemController(&invoice).onSelectItem(option("Dolo 650"), index, m_page));

        // Taken only after the task has ended, because adding a row can move the list's storage
        // and leave an earlier reference dangling.
        const PurchaseInvoiceRowData &row = invoice.itemsList().at(index);
        QCOMPARE(row.skuID, QStringLiteral("K-Dolo 650"));
        QCOMPARE(row.itemSearchText, QStringLiteral("Dolo 650"));
        QCOMPARE(row.batch, QStringLiteral("B9"));
        // With aux set the row's own GST cell stays empty, while skuGst still records the item's
        // 12.
        QCOMPARE(row.gst, aux ? QString() : QStringLiteral("12"));
        QCOMPARE(row.skuGst, QStringLiteral("12"));
        QCOMPARE(row.hsn, QStringLiteral("3004"));
        QCOMPARE(row.skuHsn, QStringLiteral("3004"));
        QVERIFY(row.isNewRowAdded);
        QCOMPARE((QStringList{row.regBulkDiscount, row.regLooseDiscount, row.preBulkDiscount, row.preLooseDiscount}),
                 (QStringList{"10", "5", "12", "6"}));
        QCOMPARE(invoice.itemsList().size(), rowsAfter);
        QVERIFY(invoice.itemsList().last().skuID.isEmpty());
        // The row that was added carries the new-row flag as well, not only the one that was
        // filled.
        if (rowsAfter == 3)
            QVERIFY(invoice.itemsList().last().isNewRowAdded);
        const QJsonObject sent = QJsonDocument::fromJson(m_server->requests().last().body).object();
        QCOMPARE(sent.value("skuIDList").toArray(), QJsonArray{"K-Dolo 650"});
        // The full calculation ran.
        QVERIFY(invoice.totalAmount() > Money());
    }

    void failedLatestPurchaseKeepsTheDiscountCells()
    {
        PurchaseInvoiceProvider invoice;
        // Discounts left from an earlier item. After the failed request they must be gone from the
        // provider, and 99 must not reach the row.
        invoice.lastPurchaseSalesDiscounts() = {QJsonObject{{"regBD", "99"}}};
        PurchaseInvoiceRowData typed;
        typed.regBulkDiscount = "3";
        invoice.itemsList() = {typed};
        m_server->setReply("/getLatestPurchaseForSkuID/", {500, "{}"});
        QCoro::waitFor(PurchaseItemController(&invoice).onSelectItem(option("Dolo 650"), 0, m_page));
        QVERIFY(invoice.lastPurchaseSalesDiscounts().isEmpty());
        QCOMPARE(invoice.itemsList().first().regBulkDiscount, QStringLiteral("3"));
        // The failure affects only the discounts: the choice still went through and the empty last
        // row was added.
        QCOMPARE(invoice.itemsList().size(), 2);
    }

    void newSkuFromTheDialog_data()
    {
        QTest::addColumn<bool>("created");
        QTest::newRow("created") << true;
        QTest::newRow("closed") << false;
    }
    void newSkuFromTheDialog()
    {
        QFETCH(bool, created);
        PurchaseInvoiceProvider invoice;
        PurchaseInvoiceRowData typed;
        typed.itemSearchText = "Zincovit";
        typed.gst = "18";
        invoice.itemsList() = {typed};
        // A named controller here, because the dialog has to be set on the same object whose
        // onSelectItem() opens it.
        PurchaseItemController controller(&invoice);
        // Stands in for the dialog and finishes at once; an empty optional means it was closed
        // without creating anything.
        controller.setCreateSkuDialog([created](QWidget *) -> QCoro::Task<std::optional<QVariantMap>> {
            if (!created)
                co_return std::nullopt;
            co_return QVariantMap{{"skuID", "K-new"}, {"skuName", "Zincovit Tab"}, {"pack", "1x15"},
                                  {"packagingType", "Strip"}, {"hsn", "3004"}, {"gst", "12"}};
        });
        PurchaseItemSearchModel createNew;
        // The name alone marks this as the create-new entry; it has no SKU ID.
        createNew.medicineName = PurchaseItemSearchModel::kCreateNewSku;
        QCoro::waitFor(controller.onSelectItem(createNew, 0, m_page));
        const PurchaseInvoiceRowData &row = invoice.itemsList().first();
        QCOMPARE(row.skuID, created ? QStringLiteral("K-new") : QString());
        QCOMPARE(row.itemSearchText, created ? QStringLiteral("Zincovit Tab") : QStringLiteral("Zincovit"));
        QCOMPARE(row.hsn, created ? QStringLiteral("3004") : QString());
        // The GST typed in the row wins over the 12 returned by the dialog, and skuGst is left
        // empty.
        QCOMPARE(row.gst, QStringLiteral("18"));
        QVERIFY(row.skuGst.isEmpty());
        // Closing the dialog leaves the single row as it was; creating a SKU fills it and adds an
        // empty one.
        QCOMPARE(invoice.itemsList().size(), created ? 2 : 1);
        // No latest purchase is asked for, whether the SKU was created or the dialog was closed.
        QCOMPARE(m_server->countFor("/getLatestPurchaseForSkuID/"), 0);
    }

    void deleteGuards_data()
    {
        QTest::addColumn<QStringList>("skuIDs");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("warning");
        QTest::newRow("one row") << QStringList{""} << 0 << QStringList{""} << "At least one item is required";
        // An SKU ID of one space counts as empty, so this is the only empty row and has to stay.
        QTest::newRow("only empty row") << QStringList{"K1", " "} << 1 << QStringList{"K1", " "}
                                        << "Cannot delete the only empty row";
        QTest::newRow("filled row") << QStringList{"K1", "K2", ""} << 0 << QStringList{"K2", ""} << "";
        // Two rows are empty, so the first may go and the last one still keeps the list ending in
        // an empty row.
        QTest::newRow("one of two empty") << QStringList{"", "K1", ""} << 0 << QStringList{"K1", ""} << "";
    }
    void deleteGuards()
    {
        QFETCH(QStringList, skuIDs);
        QFETCH(int, index);
        QFETCH(QStringList, left);
        QFETCH(QString, warning);
        PurchaseInvoiceProvider invoice;
        for (const QString &id : skuIDs) {
            PurchaseInvoiceRowData row;
            row.skuID = id;
            row.quantity = "1";
            row.pRate = "10";
            invoice.itemsList().append(row);
        }
        // Done after the appends, so the rows are now exactly those of the case, in the same
        // order.
        invoice.itemsList().removeFirst(); // the initial empty row
        // A total that none of these rows can add up to. If it is still there after a delete, the
        // calculation did not run.
        invoice.setTotalAmount(Money::fromPaise(99999));
        invoice.deleteItem(index, m_page);
        QStringList ids;
        for (const PurchaseInvoiceRowData &row : invoice.itemsList())
            ids.append(row.skuID);
        QCOMPARE(ids, left);
        QCOMPARE(flashText(), warning);
        if (warning.isEmpty())
            QVERIFY(invoice.totalAmount() != Money::fromPaise(99999));
    }

    void marginsFromTheReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // (100 - 80) / 100 gives 20 percent. The rate comes as text and the MRP as a number, and
        // both forms are read.
        QTest::newRow("rate 80 of 100") << QByteArray(
            R"({"lastMargins":{"K1":{"effectivePurchaseRateIncFreeQty":"80","mrp":100}}})") << "K1=20";
        // An MRP of 0 would mean dividing by zero; the SKU gets a margin of 0 and still has its
        // entry.
        QTest::newRow("mrp 0") << QByteArray(R"({"lastMargins":{"K1":{"effectivePurchaseRateIncFreeQty":80,"mrp":0}}})")
                               << "K1=0";
        // No rate, a null rate, a rate that is not a number, and an entry that is not an object:
        // each SKU is left out, where a 0 would look like a real margin.
        QTest::newRow("missing or null") << QByteArray(
            R"({"lastMargins":{"K1":{"mrp":100},"K2":{"effectivePurchaseRateIncFreeQty":null,"mrp":100},)"
            R"("K3":{"effectivePurchaseRateIncFreeQty":"x","mrp":100},"K4":7}})") << "";
        // A list in place of the map gives no margins.
        QTest::newRow("no map") << QByteArray(R"({"lastMargins":[]})") << "";
    }
    void marginsFromTheReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        QHash<QString, double> result;
        PurchaseItemController::extractMarginsFromResponse(QJsonDocument::fromJson(reply).object(), result);
        QStringList pairs;
        // QHash has no fixed order, but no case expects more than one pair, so the joined text is
        // stable.
        for (auto it = result.begin(); it != result.end(); ++it)
            pairs.append(it.key() + "=" + QString::number(it.value()));
        QCOMPARE(pairs.join(","), expected);
    }

    void marginsNeedSupplierAndDate_data()
    {
        QTest::addColumn<QString>("supplierID");
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("requests");
        QTest::newRow("both") << "S1" << "05-Mar-25" << 1;
        QTest::newRow("no supplier") << "" << "05-Mar-25" << 0;
        // The controller itself sends nothing without a date; asking for today when the invoice
        // date is empty happens in PurchaseItemProvider.
        QTest::newRow("no date") << "S1" << "" << 0;
    }
    void marginsNeedSupplierAndDate()
    {
        QFETCH(QString, supplierID);
        QFETCH(QString, date);
        QFETCH(int, requests);
        m_server->setReply("/getRetailPurchaseLastMargin/",
                           {200, R"({"lastMargins":{"K1":{"effectivePurchaseRateIncFreeQty":"80","mrp":"100"}}})"});
        PurchaseInvoiceProvider invoice;
        // Supplier and date are passed in as arguments, so the invoice is left without either.
        const QHash<QString, double> margins = QCoro::waitFor(
            PurchaseItemController(&invoice).fetchRetailLastMargins({"K1"}, supplierID, date, m_page));
        QCOMPARE(m_server->countFor("/getRetailPurchaseLastMargin/"), requests);
        // One SKU is asked for, so the expected number of requests is also the expected number of
        // margins.
        QCOMPARE(margins.size(), requests);
        if (requests) {
            QCOMPARE(margins.value("K1"), 20.0);
            const QJsonObject sent = QJsonDocument::fromJson(m_server->requests().last().body).object();
            QCOMPARE(sent.value("invoiceDate").toString(), QStringLiteral("2025-03-05"));
        }
    }
};

QTEST_MAIN(TestPurchaseItemSearch)
#include "test_purchase_item_search.moc"
