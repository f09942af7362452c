// Saving a bill tab as a main-sales draft, and reopening it.
#include "core/network/api_constants.h"
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/controllers/payment_settlement.h"
#include "sales/controllers/sales_drafts.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/seed_files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

namespace {

// The member names of a one-level JSON text, in the order written.
QStringList keysInText(const QString &text)
{
    // QJsonObject sorts its members by name, so a parsed object could not show the written order;
    // the raw text has to be searched instead.
    QStringList keys;
    // A name counts only when the colon follows its closing quote directly, so string values,
    // which are followed by a comma or a brace, are passed over. Names inside nested objects would
    // match too, which is why callers pass one-level records.
    static const QRegularExpression key(QStringLiteral("\"(\\w+)\":"));
    for (auto it = key.globalMatch(text); it.hasNext();)
        keys.append(it.next().captured(1));
    return keys;
}

// The amount is taken as given and not worked out from packs and rate, so a test can ask for an
// awkward one such as 10.126. The inventory ID follows from the batch number: "B1" gives "INV-B1".
std::shared_ptr<SalesMultipleBatchGridData> batchRow(const QString &batchNo, const QString &packs, const QString &loose,
                                                     const QString &rate, double amount)
{
    auto batch = std::make_shared<SalesMultipleBatchGridData>();
    batch->batchNo = batchNo;
    batch->quantityBulk = packs;
    batch->quantityLoose = loose;
    batch->sellRate = rate;
    batch->mrp = QStringLiteral("50.00");
    batch->discount = QStringLiteral("10.00");
    batch->expiry = QStringLiteral("Mar-28");
    batch->originalExpiryDate = QStringLiteral("25/03/2028");
    batch->amount = Money::fromDouble(amount);
    batch->batchInventory.inventoryID = "INV-" + batchNo;
    return batch;
}

// The GST cell and the item's own GST are set apart on purpose: the item's rate is fixed at 18, so
// a record showing 5 took it from the cell and one showing 18 fell back to the item. Packs and
// loose units are set on the batches only, not on the row.
std::shared_ptr<SalesGridData> itemRow(const QString &skuID, const QString &gstCell,
                                       QList<std::shared_ptr<SalesMultipleBatchGridData>> batches)
{
    auto row = std::make_shared<SalesGridData>();
    row->skuID = skuID;
    row->gst = gstCell;
    row->selectedItem.skuID = skuID;
    row->selectedItem.medicineName = "Item " + skuID;
    row->selectedItem.pack = QStringLiteral("10 Tablets");
    row->selectedItem.gst = QStringLiteral("18");
    row->selectedItem.hsn = QStringLiteral("3004");
    row->selectedItem.sellLoose = true;
    row->multipleBatches = std::move(batches);
    return row;
}

// The user ID is also that of a record in the seeded customers.json, which draftRoundTrip looks
// up. The customer is premium, so a test that needs the other case must clear the flag itself.
// Fields such as dob, gender and pinCode stay unset.
SalesCustomerSearchData demoCustomer()
{
    SalesCustomerSearchData c;
    c.userID = QStringLiteral("CUS-0002");
    c.name = QStringLiteral("Vikram Nair");
    c.phoneNo = QStringLiteral("+919000001002");
    c.whatsappNo = QStringLiteral("+919000001002");
    c.address = QStringLiteral("357, Patil Main Road");
    c.isPremium = true;
    c.age = QStringLiteral("57");
    c.city = QStringLiteral("Bengaluru");
    return c;
}

} // namespace

// One backend process serves the whole class, while the fixture and the session's tabs and drafts
// are renewed around each test. Tests that need a chosen reply or a failure point the base URL at
// a ScriptedServer of their own; those that need seeded data call useStandInSession with the
// shared backend.
class TestSalesDrafts : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Held by pointer so that init can build a new one for each test and cleanup can destroy it at
    // a chosen moment, after the session has been reset.
    std::unique_ptr<AppFixture> m_fixture;

    // Appends a new tab to the session and makes it the current one; the index is read after the
    // append, since it is the size less one. The session and the caller then share ownership, so a
    // test that wants the tab gone must clear the session's list and drop its own pointer as well.
    std::shared_ptr<SalesTabModel> openTab()
    {
        auto tab = std::make_shared<SalesTabModel>();
        SalesModel::session().tabs().append(SalesTab{tab, nullptr});
        SalesModel::session().currentSalesTabIndex = int(SalesModel::session().salesViewModel().size()) - 1;
        return tab;
    }

private Q_SLOTS:
    // Runs once, before the first test. If the backend does not start, Qt Test skips the test
    // functions and the backend's own output is shown as the reason.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    // Qt Test calls this before each test function and again before each data row. The session
    // outlives a single test, so it is emptied here; the tabs are cleared after the reset, so that
    // a test starts with none whatever the reset leaves behind.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().tabs().clear();
        SalesModel::session().salesDrafts.clear();
    }
    // A failed check returns from its test at once, so anything a test must undo in the session
    // belongs here and not at the end of the test. The fixture goes last, once the session has
    // been reset.
    void cleanup()
    {
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().salesDrafts.clear();
        m_fixture.reset();
    }

    // Checks the member order of the record and of its nested objects, which a comparison of
    // parsed objects would not notice. The nested ones are built by their own arrange methods,
    // because keysInText reads one level only.
    void recordKeysInOrder()
    {
        SalesTabModel tab;
        tab.itemsList = {itemRow("A", "5", {batchRow("B1", "2", "0", "45", 90)})};
        tab.selectedCustomer = demoCustomer();
        tab.paymentModeAmounts.insert("Cash", 90);
        const OrderedJsonObject record = MainSalesControllers::arrangeDataToSubmitDraft(tab);
        QCOMPARE(record.keys(),
                 (QStringList{"draftID", "invoiceDate", "medicineArray", "paymentArray", "userDetails"}));
        const QString text = record.toJsonText();
        // A tab not saved before sends an empty draft ID, not a missing one. Only the beginning of
        // the invoice date is compared, so the record may carry more after the tab's date text.
        QVERIFY(text.startsWith(QStringLiteral("{\"draftID\":\"\",\"invoiceDate\":\"") + tab.invoiceDateController));
        // The written text and the object form must hold the same content; order plays no part in
        // this comparison.
        QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object(), record.toJsonObject());

        // The tab has one item with one batch, so the first line is the only one. Its flags and
        // inventory ID are written as members even where the row leaves them at their defaults.
        const QList<OrderedJsonObject> lines = MainSalesControllers::arrangeMedicineArrayDataToSubmitDraft(tab);
        QCOMPARE(keysInText(lines.first().toJsonText()),
                 (QStringList{"skuID", "quantity", "tablets", "unitPrice", "batchNo", "mrp", "pack", "expDate",
                              "originalExpiryDate", "discount", "medicineName", "gst", "hsn", "sellLoose",
                              "totalAmount", "isReturnRow", "isManualReturn", "isNegativeInventoryEnabled",
                              "inventoryID"}));
        // Names are compared letter by letter, patienWhNo included, so respelling one in the
        // controller fails here. Members the demo customer leaves unset, such as abhaNumber and
        // profession, must still be written.
        QCOMPARE(keysInText(MainSalesControllers::arrangeCustomerDataToSubmit(tab).toJsonText()),
                 (QStringList{"name", "mobileNo", "patienWhNo", "abhaNumber", "doctorRegNo", "doctorName", "patientName",
                              "neighbour", "premium", "userID", "address", "dob", "pinCode", "gender", "age", "city",
                              "profession", "counterpartyGSTIN"}));
    }

    // The amounts live in a QMap, which runs through its keys alphabetically, so neither the order
    // of entry nor the map's own order gives the expected list. For "a few" the map yields
    // Advances, Cash, UPI, yet the draft must send Advances, UPI, Cash.
    void paymentOrder_data()
    {
        QTest::addColumn<QStringList>("entered"); // in the order the map got them
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("none") << QStringList{} << QStringList{};
        QTest::newRow("every method")
            << QStringList{"Write Off", "Cash", "To Return", "UPI", "Add Balance", "Card", "HVVoucher", "Credit",
                           "Voucher", "Advances", "Online Discount"}
            << QStringList{"Online Discount", "Advances", "UPI", "Cash", "Card", "Credit", "Voucher", "HVVoucher",
                           "Add Balance", "To Return", "Write Off"};
        QTest::newRow("a few") << QStringList{"Cash", "Advances", "UPI"} << QStringList{"Advances", "UPI", "Cash"};
    }
    void paymentOrder()
    {
        QFETCH(QStringList, entered);
        QFETCH(QStringList, sent);
        SalesTabModel tab;
        qint64 amount = 0;
        // Each method gets its own amount, so an amount sent under the wrong method shows up. For
        // "a few", Cash gets 10, Advances 20 and UPI 30, and the draft must then send 20, 30, 10.
        for (const QString &method : entered)
            tab.paymentModeAmounts.insert(method, ++amount * 10);
        QStringList methods;
        for (const OrderedJsonObject &payment : MainSalesControllers::arrangePaymentDataForDraftToSend(tab)) {
            const QJsonObject o = payment.toJsonObject();
            methods.append(o.value("paymentMethod").toString());
            // The amount goes as it is in the map.
            QCOMPARE(o.value("paymentAmount").toInteger(), tab.paymentModeAmounts.value(methods.last()));
            // A payment has just these two members, the method ahead of the amount.
            QCOMPARE(payment.keys(), (QStringList{"paymentMethod", "paymentAmount"}));
        }
        // Comparing whole lists also catches a method left out or sent twice, which the checks
        // inside the loop would let pass.
        QCOMPARE(methods, sent);
    }

    // A draft has one line for each batch, not for each row. Item A has two batches and gives two
    // lines, the row without batches gives none, and R and G give one each, which makes four in
    // the order of the rows.
    void itemRecords()
    {
        SalesTabModel tab;
        auto returned = itemRow("R", "5", {batchRow("RB", "1", "0", "45", 45)});
        returned->isReturnRow = true;
        returned->isManualReturn = true;
        // The first batch has a fractional pack count and an amount with three decimals; the
        // second has text where loose units and rate should be numbers. The last row's GST cell is
        // filled but is not a number, unlike the empty cell of the first row.
        tab.itemsList = {itemRow("A", "", {batchRow("B1", "1.5", "3", "45.5", 10.126), batchRow("B2", "2", "x", "abc", 0)}),
                         std::make_shared<SalesGridData>(), returned, itemRow("G", "n/a", {batchRow("G1", "1", "0", "9", 9)})};
        const QList<OrderedJsonObject> lines = MainSalesControllers::arrangeMedicineArrayDataToSubmitDraft(tab);
        QCOMPARE(lines.size(), 4); // the empty row sends nothing
        const QJsonObject first = lines.at(0).toJsonObject();
        const QJsonObject second = lines.at(1).toJsonObject();
        QCOMPARE(first.value("skuID").toString(), QStringLiteral("A"));
        QCOMPARE(second.value("skuID").toString(), QStringLiteral("A"));
        QCOMPARE(first.value("quantity").toInteger(), 0); // 1.5 packs is no whole number
        QCOMPARE(first.value("tablets").toInteger(), 3);
        QCOMPARE(first.value("unitPrice").toDouble(), 45.5);
        // The amount is sent to two decimals, rounded and not cut: 10.126 becomes 10.13.
        QCOMPARE(first.value("totalAmount").toDouble(), 10.13);
        QCOMPARE(first.value("gst").toDouble(), 18.0); // the item's rate when the cell is empty
        QCOMPARE(first.value("mrp").toDouble(), 50.0);
        QCOMPARE(first.value("discount").toDouble(), 10.0);
        QCOMPARE(first.value("expDate").toString(), QStringLiteral("Mar-28"));
        QCOMPARE(first.value("originalExpiryDate").toString(), QStringLiteral("25/03/2028"));
        QCOMPARE(first.value("pack").toString(), QStringLiteral("10 Tablets"));
        QCOMPARE(first.value("medicineName").toString(), QStringLiteral("Item A"));
        QCOMPARE(first.value("hsn").toString(), QStringLiteral("3004"));
        QCOMPARE(first.value("inventoryID").toString(), QStringLiteral("INV-B1"));
        QVERIFY(first.value("sellLoose").toBool());
        // Text that is no number costs only its own field: "x" loose units and the rate "abc" are
        // sent as 0, while the 2 packs beside them are kept.
        QCOMPARE(second.value("quantity").toInteger(), 2);
        QCOMPARE(second.value("tablets").toInteger(), 0);
        QCOMPARE(second.value("unitPrice").toDouble(), 0.0);
        const QJsonObject ret = lines.at(2).toJsonObject();
        QVERIFY(ret.value("isReturnRow").toBool());
        QVERIFY(ret.value("isManualReturn").toBool());
        // A filled GST cell wins over the item: the cell says 5 and the item 18, so 5 is sent.
        QCOMPARE(ret.value("gst").toDouble(), 5.0);
        // Only an empty cell falls back to the item's 18. The cell "n/a" is not empty, so it is
        // read as a number and gives 0.
        QCOMPARE(lines.at(3).toJsonObject().value("gst").toDouble(), 0.0);
    }

    // The record draws on two sources. The name, phone and user ID come from the selected
    // customer, while the patient name, doctor and GSTIN come from the tab's own fields, so "name"
    // and "patientName" may differ in one record.
    void customerOfTheDraft()
    {
        SalesTabModel tab;
        tab.selectedCustomer = demoCustomer();
        tab.customerNameController = QStringLiteral("Bill To Name");
        tab.doctorNameController = QStringLiteral("Dr Rao");
        tab.doctorRegNoController = QStringLiteral("KMC-1");
        tab.gstinController = QStringLiteral("29ABCDE1234F1Z5");
        const QJsonObject user = MainSalesControllers::arrangeCustomerDataToSubmit(tab).toJsonObject();
        QCOMPARE(user.value("name").toString(), QStringLiteral("Vikram Nair"));
        QCOMPARE(user.value("patientName").toString(), QStringLiteral("Bill To Name"));
        QCOMPARE(user.value("doctorName").toString(), QStringLiteral("Dr Rao"));
        QCOMPARE(user.value("doctorRegNo").toString(), QStringLiteral("KMC-1"));
        QCOMPARE(user.value("counterpartyGSTIN").toString(), QStringLiteral("29ABCDE1234F1Z5"));
        QCOMPARE(user.value("mobileNo").toString(), QStringLiteral("+919000001002"));
        QCOMPARE(user.value("userID").toString(), QStringLiteral("CUS-0002"));
        // One flag on the customer feeds both members, neighbour and premium. Trying both values
        // on the same tab shows that the record follows the current flag and that neither member
        // is fixed.
        for (const bool premium : {true, false}) {
            tab.selectedCustomer.isPremium = premium;
            const QJsonObject u = MainSalesControllers::arrangeCustomerDataToSubmit(tab).toJsonObject();
            QCOMPARE(u.value("neighbour").toBool(), premium);
            QCOMPARE(u.value("premium").toBool(), premium);
        }
    }

    // The first save sends an empty ID and the tab takes over the one in the reply; the second
    // save sends that ID back, so it counts as an edit of the same draft and the session's list
    // keeps a single entry.
    void savingTwiceSendsTheIdOnce()
    {
        ScriptedServer server;
        server.setReply("/saveOrEditSalesDraft/", {200, R"({"draftID":"SDR-0777"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        auto tab = openTab();
        tab->itemsList = {itemRow("A", "5", {batchRow("B1", "2", "0", "45", 90)})};
        tab->selectedCustomer = demoCustomer();
        // Set by hand, as if a load were under way, so that the later check proves the save itself
        // clears the flag. The failure test does the same.
        tab->isLoading = true;
        QWidget *page = m_fixture->pushPage();

        // A save is a coroutine that needs the event loop for its reply; waitFor runs that loop
        // until the save ends and hands back its result, true when the draft was stored.
        QVERIFY(QCoro::waitFor(MainSalesControllers::saveEditSalesDraft(tab, page)));
        QCOMPARE(tab->draftID, QStringLiteral("SDR-0777"));
        QVERIFY(tab->isViewMode);
        QVERIFY(!tab->isLoading);
        QCOMPARE(SalesModel::session().salesDrafts.size(), 1);
        // This refers into the session's list, so it must not be read once the second save has had
        // a chance to change that list.
        const SalesDraftModel &entry = SalesModel::session().salesDrafts.first();
        QCOMPARE(entry.draftID, QStringLiteral("SDR-0777"));
        QCOMPARE(entry.name, QStringLiteral("Vikram Nair"));
        QCOMPARE(entry.mobileNo, QStringLiteral("+919000001002"));
        // Listed with the lines and amount it was stored with.
        QCOMPARE(entry.itemCount, 1);
        QCOMPARE(entry.totalAmount, 90.0);
        QVERIFY(FlashBar::current(page->window()));
        QCOMPARE(FlashBar::current(page->window())->text(), QStringLiteral("Draft saved successfully!"));
        QVERIFY(logContains(QStringLiteral("SALES      |  arranging data to send to backend for saving draft")));

        // A successful save leaves the tab in view mode, so the tab is put back to editing before
        // it is saved again.
        tab->isViewMode = false;
        QCoro::waitFor(MainSalesControllers::saveEditSalesDraft(tab, page));
        // Still one entry: saving under a known ID must not list the draft a second time.
        QCOMPARE(SalesModel::session().salesDrafts.size(), 1);
        QCOMPARE(server.countFor("/saveOrEditSalesDraft/"), 2);
        const QJsonObject firstSent = QJsonDocument::fromJson(server.requests().at(0).body).object();
        const QJsonObject secondSent = QJsonDocument::fromJson(server.requests().at(1).body).object();
        QCOMPARE(firstSent.value("draftID").toString(), QString());
        QCOMPARE(secondSent.value("draftID").toString(), QStringLiteral("SDR-0777"));
        // Without payments the member is still sent, as an empty array. An absent member would
        // read as undefined and would not compare equal to it.
        QCOMPARE(firstSent.value("paymentArray"), QJsonValue(QJsonArray()));
        QCOMPARE(firstSent.value("medicineArray").toArray().size(), 1);
        QCOMPARE(firstSent.value("medicineArray").toArray().first().toObject().value("totalAmount").toDouble(), 90.0);
    }

    // A server error must leave the tab as the user had it: same ID, still editable, no longer
    // loading, and nothing added to the list of drafts. The tab starts with an ID of its own so
    // that a lost or replaced one would show.
    void failedSaveLeavesTheTabEditable()
    {
        ScriptedServer server;
        server.setReply("/saveOrEditSalesDraft/", {500, R"({"error":"down"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        auto tab = openTab();
        tab->selectedCustomer = demoCustomer();
        tab->draftID = QStringLiteral("SDR-0005");
        tab->isLoading = true;
        QVERIFY(!QCoro::waitFor(MainSalesControllers::saveEditSalesDraft(tab, m_fixture->pushPage())));
        QCOMPARE(tab->draftID, QStringLiteral("SDR-0005"));
        QVERIFY(!tab->isViewMode);
        QVERIFY(!tab->isLoading);
        QVERIFY(SalesModel::session().salesDrafts.isEmpty());
    }

    void replyForAClosedTabIsDropped()
    {
        ScriptedServer server;
        server.setReply("/saveOrEditSalesDraft/", {200, R"({"draftID":"SDR-0778"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        auto tab = openTab();
        tab->selectedCustomer = demoCustomer();
        // The save runs up to its first wait and returns here. Its reply needs the event loop,
        // which does not run again before waitFor, so the tab is surely closed before the reply is
        // handled.
        auto task = MainSalesControllers::saveEditSalesDraft(tab, m_fixture->pushPage());
        SalesModel::session().tabs().clear();
        // The session's list and this pointer both own the tab. If this one were kept, the tab
        // would outlive its place in the list and the save could still complete on it.
        tab.reset();
        // The dropped reply counts as a save that did not succeed, and the ID it carried must not
        // reach the list of drafts either.
        QVERIFY(!QCoro::waitFor(std::move(task)));
        QVERIFY(SalesModel::session().salesDrafts.isEmpty());
        QVERIFY(logContains(QStringLiteral("SALES      |  draft reply dropped: its tab was closed")));
    }

    // The payments a draft keeps are the settled ones, change and kept
    // balance included, in the draft's fixed order.
    void theDraftOfASettledBill_data()
    {
        // Net is what the customer owes, negative when the shop owes the customer. In "change
        // back", 100 by UPI and 550 in cash make 650 against 500, so 150 goes back. In "rest
        // written off", 450 against 500 leaves 50 to write off. In "refund kept as balance", the
        // whole 200 owed goes to the balance.
        QTest::addColumn<double>("net");
        QTest::addColumn<QStringList>("fields"); // upi, cash, addBalance; write-off switch as "writeoff"
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("change back") << 500.0 << QStringList{"100", "550", ""}
                                     << QStringList{"UPI 100", "Cash 550", "To Return 150"};
        QTest::newRow("overpayment kept") << 500.0 << QStringList{"", "600", "100"}
                                          << QStringList{"Cash 600", "Add Balance 100"};
        QTest::newRow("rest written off") << 500.0 << QStringList{"450", "", "", "writeoff"}
                                          << QStringList{"UPI 450", "Write Off 50"};
        QTest::newRow("refund kept as balance") << -200.0 << QStringList{"", "", "200"}
                                                << QStringList{"Add Balance 200"};
    }
    void theDraftOfASettledBill()
    {
        QFETCH(double, net);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, sent);
        SalesTabModel tab;
        tab.totalAmountNet = Money::fromDouble(net);
        tab.upiAmountController = fields.at(0);
        tab.cashAmountController = fields.at(1);
        tab.addBalanceAmountController = fields.at(2);
        // Only the presence of a fourth field counts; its text is there for the reader of the
        // table.
        tab.isWriteOffSelected = fields.size() > 3;
        // Settling comes first: it turns the amounts typed in the tab's fields into the payments
        // that the draft then lists, including To Return and Write Off, which no field holds.
        QVERIFY(PaymentSettlement::recalculate(tab));

        QStringList payments;
        for (const OrderedJsonObject &payment : SalesDrafts::arrangePaymentDataForDraftToSend(tab)) {
            const QJsonObject o = payment.toJsonObject();
            payments.append(o.value("paymentMethod").toString() + " "
                            + QString::number(o.value("paymentAmount").toInteger()));
        }
        QCOMPARE(payments, sent);
        // The record sends the same list.
        const QJsonArray inRecord =
            SalesDrafts::arrangeDataToSubmitDraft(tab).toJsonObject().value("paymentArray").toArray();
        // Sizes are compared first, so that the loop below can index both lists by the same
        // number.
        QCOMPARE(inRecord.size(), sent.size());
        for (int i = 0; i < sent.size(); ++i)
            QVERIFY(sent.at(i).startsWith(inRecord.at(i).toObject().value("paymentMethod").toString() + " "));
    }

    // The drafts list is the session's: a controller gone while the list is
    // fetched leaves it filled, a session begun meanwhile gets nothing of the old.
    void theListBelongsToTheSession()
    {
        // Uses the shared backend because the test looks for a seeded draft in the fetched list.
        QVERIFY(useStandInSession(m_backend));
        QWidget *page = m_fixture->pushPage();
        auto controller = std::make_unique<MainSalesControllers>();
        auto task = controller->fetchAllMainSalesDrafts(page);
        // The controller is destroyed while its fetch is still waiting, so the rest of the
        // coroutine must not use any member of it. The result belongs in the session, which is
        // still there.
        controller.reset();
        QCoro::waitFor(std::move(task));
        QStringList ids;
        for (const SalesDraftModel &d : SalesModel::session().salesDrafts)
            ids.append(d.draftID);
        // Only the presence of the seeded draft is checked. The backend is shared by the tests of
        // this class, so its list may hold others.
        QVERIFY(ids.contains(QStringLiteral("SDR-0001")));

        auto fetch = SalesDrafts::fetchAllMainSalesDrafts(page);
        // The new session begins before the reply can be handled. The fetch must notice this,
        // return false and leave the new session's list empty.
        SharedStates::renewSession();
        QVERIFY(!QCoro::waitFor(std::move(fetch)));
        QVERIFY(SalesModel::session().salesDrafts.isEmpty());
    }

    void aDraftSavedAcrossASessionChangeJoinsNoList()
    {
        ScriptedServer server;
        server.setReply("/saveOrEditSalesDraft/", {200, R"({"draftID":"SDR-0779"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        // This tab is not put in the session's list; the local pointer keeps it alive through the
        // change of session, unlike in replyForAClosedTabIsDropped, where the tab itself goes
        // away.
        auto tab = std::make_shared<SalesTabModel>();
        tab->selectedCustomer = demoCustomer();
        auto task = SalesDrafts::saveEditSalesDraft(tab, m_fixture->pushPage());
        SharedStates::renewSession();
        QCoro::waitFor(std::move(task));
        // The tab still learns its ID, so saving it again would send that ID and not an empty one.
        // Only the list of the new session stays untouched.
        QCOMPARE(tab->draftID, QStringLiteral("SDR-0779"));
        QVERIFY(SalesModel::session().salesDrafts.isEmpty());
    }

    // A three-item bill saved, fetched by its ID and opened in a new tab is the same bill.
    void draftRoundTrip()
    {
        QVERIFY(useStandInSession(m_backend));
        QWidget *page = m_fixture->pushPage();
        auto tab = openTab();
        QJsonObject customerRecord;
        for (const QJsonValue &c : seedFile(QStringLiteral("customers.json")))
            if (c.toObject().value("userID").toString() == QLatin1String("CUS-0002"))
                customerRecord = c.toObject();
        const auto customer = SalesCustomerSearchData::setDataToModel(customerRecord);
        QVERIFY(customer);
        // The customer comes from the seed data and not from demoCustomer, so that the backend
        // knows the same record when the draft is opened again.
        tab->selectedCustomer = *customer;
        tab->customerNameController = customer->name;

        const QStringList skus{"SKU-000001", "SKU-000002", "SKU-000003"};
        QHash<QString, QString> names; // as the item search suggests them
        for (const QJsonValue &sku : seedFile(QStringLiteral("skus.json")))
            names.insert(sku.toObject().value("skuID").toString(), sku.toObject().value("skuName").toString());
        tab->itemsList.clear();
        for (int i = 0; i < skus.size(); ++i) {
            auto row = std::make_shared<SalesGridData>();
            tab->itemsList.append(row);
            SalesItemSearchModel item;
            item.skuID = skus.at(i);
            item.medicineName = names.value(skus.at(i));
            // A SKU absent from the seed file would give an empty name, so a change in the seed
            // data fails here and not somewhere in the later comparisons.
            QVERIFY(!item.medicineName.isEmpty());
            QCoro::waitFor(CommonSalesController::onSelectItemController(row, item, page));
            QCOMPARE(row->multipleBatches.size(), 1);
            // The quantities 1, 2 and 3 differ, so swapped rows would show. Both places are
            // written because the draft's lines are built from the batches, while the row's own
            // quantity is compared after reopening.
            row->quantityBulk = row->multipleBatches.first()->quantityBulk = QString::number(i + 1);
        }
        // The quantities were set directly, so the totals have to be worked out before the
        // payments are derived from the net amount.
        CommonSalesController::completeCalculationController(*tab);
        QVERIFY(tab->totalAmountNet.toDouble() > 10);
        tab->upiAmountController = QStringLiteral("10");
        // UPI takes 10 and cash the rest of the rounded total, so a bill of 250 would be 10 and
        // 240. The check above that the total exceeds 10 keeps the cash part from going negative.
        tab->cashAmountController = QString::number(tab->totalAmountNet.roundedRupees() - 10);
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*tab);
        // Copied before the save, so the reopened tab is compared with what was settled here,
        // whatever saving does to the tab.
        const QMap<QString, qint64> paid = tab->paymentModeAmounts;
        QCOMPARE(paid.value("UPI"), 10);

        QCoro::waitFor(MainSalesControllers::saveEditSalesDraft(tab, page));
        QVERIFY(tab->draftID.startsWith(QStringLiteral("SDR-")));

        // The draft is fetched by a separate test client with its own session headers, so what is
        // opened next is the backend's stored copy and not anything the app still holds.
        BackendTestClient client(m_backend.baseUrl());
        const HttpResult fetched = client.postJson("getSalesDraftByID/", QJsonObject{{"draftID", tab->draftID}},
                                                   client.sessionHeaders(kDemoPhone, kDemoStore));
        QCOMPARE(fetched.status, 200);
        // The reopened bill gets a second tab, so the first one stays as it was and can be
        // compared field by field.
        auto reopened = openTab();
        QVERIFY(QCoro::waitFor(MainSalesControllers::setBackendDataToView(
            reopened, fetched.object().value("draft").toObject(), "mainSalesDraft", page)));

        QCOMPARE(reopened->draftID, tab->draftID);
        QCOMPARE(reopened->itemsList.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const SalesGridData &was = *tab->itemsList.at(i);
            const SalesGridData &now = *reopened->itemsList.at(i);
            QCOMPARE(now.skuID, was.skuID);
            QCOMPARE(now.itemName, was.itemName);
            QCOMPARE(now.quantityBulk, was.quantityBulk);
            QCOMPARE(now.multipleBatches.size(), 1);
            const SalesMultipleBatchGridData &wasBatch = *was.multipleBatches.first();
            const SalesMultipleBatchGridData &nowBatch = *now.multipleBatches.first();
            QCOMPARE(nowBatch.batchNo, wasBatch.batchNo);
            QCOMPARE(nowBatch.quantityBulk, wasBatch.quantityBulk);
            QCOMPARE(nowBatch.batchInventory.inventoryID, wasBatch.batchInventory.inventoryID);
            // A sent line has no member for isAuxSale or regularBulkPrice, so equal values mean
            // that reopening restored them from something other than the line as it was sent.
            QCOMPARE(nowBatch.batchInventory.isAuxSale, wasBatch.batchInventory.isAuxSale);
            QCOMPARE(nowBatch.batchInventory.regularBulkPrice, wasBatch.batchInventory.regularBulkPrice);
        }
        QCOMPARE(reopened->selectedCustomer.userID, tab->selectedCustomer.userID);
        QCOMPARE(reopened->selectedCustomer.name, tab->selectedCustomer.name);
        QCOMPARE(reopened->selectedCustomer.phoneNo, tab->selectedCustomer.phoneNo);
        QCOMPARE(reopened->isPremiumCustomer, tab->selectedCustomer.isPremium);
        QCOMPARE(reopened->customerNameController, tab->customerNameController);
        QCOMPARE(reopened->totalAmountNet, tab->totalAmountNet);
        // The payments must come back unchanged, and the UPI field is filled in again as well, so
        // the bill can be edited further from what was entered.
        QCOMPARE(reopened->paymentModeAmounts, paid);
        QCOMPARE(reopened->upiAmountController, QStringLiteral("10"));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included after it;
// without that its meta-object code would be missing at link time.
QTEST_MAIN(TestSalesDrafts)
#include "test_sales_drafts.moc"
