// The purchase list's working logic with its requests replaced: the automatic saving on
// short timers, row validation, duplicate SKUs, the status actions with what they send,
// and a supplier group's draft.
#include "purchase/list/controllers/purchase_list_controller.h"
#include "purchase/models/purchase_order_model.h"
#include "purchase/models/purchase_view_model.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QtTest>
#include <QHash>
#include <functional>

namespace {

using Reply = PurchaseListController::Reply;

// One status request as the updateStatus fake received it. Tests compare both fields, since the
// SKUs grouped into one request matter as much as the status they get.
struct Sent {
    QStringList ids;
    QString status;
};

// Builds a row that passes validation unless a test blanks something: it has a supplier ID, a
// quantity of 3 and a name made from its SKU, so SKU C is called "Name C". The supplier name and
// ID are separate arguments, so a row with an empty supplier name still carries SUP-1 unless the
// ID is blanked too.
PurchaseOrderModel item(const QString &sku, const QString &status, const QString &supplier,
                        const QString &supplierID = QStringLiteral("SUP-1"), const QString &quantity = QStringLiteral("3"))
{
    PurchaseOrderModel m;
    m.skuID = sku;
    m.status = status;
    m.medicineNameInput = QStringLiteral("Name ") + sku;
    m.supplierNameInput = supplier;
    m.supplierID = supplierID;
    m.buyingQuantityInput = quantity;
    m.pack = QStringLiteral("10 Tablets");
    m.hsn = QStringLiteral("3004");
    m.gst = QStringLiteral("12");
    // A default-constructed row starts dirty. Without this, each row built here would count as
    // unsaved and the counts of saved rows would be wrong.
    m.isDirty = false;
    return m;
}

} // namespace

// Runs the controller against a real view model, with its requests and messages going to fakes
// that write into the members below. One fixture object serves all the tests, so a record kept
// here must be cleared in init() or it leaks into the next test.
class TestPurchaseListController : public QObject {
    Q_OBJECT

    PurchaseViewModel *m_model = nullptr;
    // Built on *m_model, so the model is created before it and deleted after it.
    PurchaseListController *m_controller = nullptr;
    // The JSON handed to saveRow, one entry per request in sending order. An entry keeps the
    // values as they were sent, even if the row is edited later.
    QList<QJsonObject> m_savedRows;
    QList<Sent> m_statuses;
    QStringList m_warnings;
    QStringList m_successes;
    // Row numbers as shown to the user, counted from 1: a refusal of the row at index 1 is
    // recorded as 2.
    QList<int> m_missingSupplier;
    QList<QJsonObject> m_drafts;
    // Makes saveDraft answer with an empty reply, which stands for a failed request.
    bool m_draftFails = false;
    // An empty Reply means that the request failed. Both load replies start empty, so a test that
    // needs a successful load must fill them first.
    Reply m_listReply;
    Reply m_suppliersReply;
    // The text and request number of each search that was really sent, so text replaced before its
    // timer ran out does not appear here.
    QList<std::pair<QString, int>> m_searches;
    // Search replies by request number; the reply echoes the number.
    QHash<int, QJsonArray> m_searchResults;
    // Runs while a draft is being saved.
    std::function<void()> m_duringDraft;
    // Runs while a row's request is under way, before its reply is merged.
    std::function<void()> m_duringSave;

    // Each closure holds only the fixture pointer and reads the members when it is called, so a
    // test can set replies, failures and hooks after init() has built the controller. None of the
    // coroutines contains a co_await, so once started they run to their end without suspending,
    // and the model is already up to date when the caller resumes.
    PurchaseListController::Services fakes()
    {
        PurchaseListController::Services s;
        s.getPurchaseList = [this](QWidget *) -> QCoro::Task<Reply> { co_return m_listReply; };
        s.getSuppliers = [this](QWidget *) -> QCoro::Task<Reply> { co_return m_suppliersReply; };
        s.searchProduct = [this](QString text, int n, QWidget *) -> QCoro::Task<QJsonObject> {
            m_searches.append({text, n});
            // A request number without an entry gives an empty object, the shape of a failed
            // search. Falling through to value(n) would give an empty result array instead, which
            // is an answered search with no matches.
            if (!m_searchResults.contains(n))
                co_return QJsonObject();
            // The number goes back as text, so the controller has to match a string against its
            // own counter.
            co_return QJsonObject{{"result", m_searchResults.value(n)}, {"requestID", QString::number(n)}};
        };
        // Returns nothing to the controller, so the stored values reach the model only through the
        // merge below. The order is fixed: record the request, run the hook, then merge.
        s.saveRow = [this](QJsonObject row, QWidget *) -> QCoro::Task<void> {
            m_savedRows.append(row);
            // Called after the row's JSON was taken and before the merge, which is the window in
            // which a user can type into a row that is being saved.
            if (m_duringSave)
                m_duringSave();
            // The merge gets the values that were sent, not the row as it stands now. That
            // difference lets the model tell a saved row from one edited in the meantime.
            QJsonObject stored = row;
            stored.insert("supplierGST", "");
            m_model->mergeStoredEntry(stored);
            co_return;
        };
        // Accepts each update, so the tests look at which SKUs and status were sent and in what
        // order, not at a refused update.
        s.updateStatus = [this](QStringList ids, QString status, QWidget *) -> QCoro::Task<Reply> {
            m_statuses.append({ids, status});
            co_return QJsonValue(QJsonObject{{"success", true}});
        };
        s.saveDraft = [this](PurchaseRequest::OrderedJson draft, QWidget *) -> QCoro::Task<Reply> {
            // Converting to QJsonObject drops the order of the keys, so the tests on m_drafts can
            // check values and key counts but not the sequence of fields.
            m_drafts.append(draft.toObject());
            // The draft is already recorded but its reply has not been given, so the controller
            // still regards this supplier's draft as under way when the hook runs.
            if (m_duringDraft)
                m_duringDraft();
            if (m_draftFails)
                co_return std::nullopt;
            co_return QJsonValue(QJsonObject{{"draftID", "PDR-1"}});
        };
        // The message fakes drop the parent widget and keep only the text or number, so no dialog
        // opens and blocks the run.
        s.warn = [this](QWidget *, const QString &t) { m_warnings.append(t); };
        s.success = [this](QWidget *, const QString &t) { m_successes.append(t); };
        s.showMissingSupplier = [this](QWidget *, int n) { m_missingSupplier.append(n); };
        return s;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each row of a data-driven one.
    // A new model and controller mean that no filter, pending timer or search number carries over.
    void init()
    {
        m_model = new PurchaseViewModel;
        // fakes() can run before the records are cleared because its closures read the members
        // only when a request is made.
        m_controller = new PurchaseListController(*m_model, fakes(), {40, 80, 20, 60}, nullptr);
        m_savedRows.clear();
        m_statuses.clear();
        m_warnings.clear();
        m_successes.clear();
        m_missingSupplier.clear();
        m_drafts.clear();
        m_draftFails = false;
        // A hook left set by an earlier test would otherwise run in the middle of this one's save
        // or draft.
        m_duringSave = nullptr;
        m_duringDraft = nullptr;
        // Back to the failed state, so a test cannot pass on a reply that an earlier one loaded.
        m_listReply.reset();
        m_suppliersReply.reset();
        m_searches.clear();
        m_searchResults.clear();
    }
    // Runs after a failed test as well. The controller goes first because it was built on the
    // model.
    void cleanup()
    {
        delete m_controller;
        delete m_model;
    }

    // Apart from the "ok" row, each row breaks one field and leaves the others valid, so the
    // expected message can come from that field alone. A blank SKU or supplier ID counts as
    // missing, spaces around a quantity are accepted, and "5a" and "2.5" are refused like 0
    // because the quantity must be a whole number.
    void validationMessages_data()
    {
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("supplierID");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        QTest::newRow("ok") << "S1" << "SUP" << " 4 " << "";
        QTest::newRow("no sku") << "  " << "SUP" << "4" << "Please enter sku name at 3.";
        QTest::newRow("no supplier") << "S1" << " " << "4" << "Please enter supplier name at 3.";
        QTest::newRow("zero") << "S1" << "SUP" << "0" << "Quantity should be greater than 0 at 3.";
        QTest::newRow("empty") << "S1" << "SUP" << "" << "Quantity should be greater than 0 at 3.";
        QTest::newRow("5a") << "S1" << "SUP" << "5a" << "Quantity should be greater than 0 at 3.";
        QTest::newRow("fraction") << "S1" << "SUP" << "2.5" << "Quantity should be greater than 0 at 3.";
    }
    void validationMessages()
    {
        QFETCH(QString, sku);
        QFETCH(QString, supplierID);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        // The position goes into the message unchanged: 3 gives "at 3.", so the caller must pass a
        // number counted from 1. An empty result means the row is valid. The supplier name is
        // "Zen" throughout, so the supplier message depends on the ID.
        QCOMPARE(PurchaseListController::validationMessage(item(sku, "BuyNow", "Zen", supplierID, quantity), 3), message);
    }

    // One automatic save meets four kinds of row: S1 is clean, S2 is dirty but invalid, S3 is
    // dirty but set to buy later, and S4 is dirty and valid. Only S4 is sent.
    void autoSaveSendsDirtyListedRowsOnly()
    {
        PurchaseOrderModel bad = item("S2", "BuyNow", "", "");
        bad.isDirty = true;
        PurchaseOrderModel later = item("S3", "BuyLater", "Zen");
        later.isDirty = true;
        m_model->setAllPurchaseItems({item("S1", "BuyNow", "Zen"), bad, later, item("S4", "BuyNow", "Zen")});
        m_controller->open();
        // Positions count within the buy-now list, not the whole list. S3 is left out of it, so
        // S1, S2, S4 puts S4 at position 2 although it is at index 3 overall.
        m_controller->onQuantityTextChanged(2, QStringLiteral("9")); // S4
        QVERIFY(m_controller->autoSavePending());
        // Waits in the event loop until the save timer fires; nothing has been sent when the edit
        // returns.
        QTRY_COMPARE(m_savedRows.size(), 1);
        QCOMPARE(m_savedRows.first().value("skuID").toString(), QStringLiteral("S4"));
        QCOMPARE(m_savedRows.first().value("buyingQuantity").toString(), QStringLiteral("9"));
        // An invalid row brings a warning and is passed over without stopping the rows after it.
        // S2 is the second listed row, hence "at 2", and it stays dirty for a later save.
        QCOMPARE(m_warnings, QStringList{"Please enter supplier name at 2."});
        QVERIFY(!m_model->itemOf("S4")->isDirty);
        QVERIFY(m_model->itemOf("S2")->isDirty);
        QVERIFY(!m_controller->isSaving());
    }

    // Edits go straight to the model here, past the controller's text handlers, so only the
    // recurring check started by open() can find them.
    void dirtyCheckArmsTheSaveWheneverRowsWait()
    {
        m_model->setAllPurchaseItems({item("S1", "BuyNow", "Zen")});
        m_controller->open();
        // itemAt() hands out the row for editing in place. itemsChanged() must follow, because the
        // derived lists are not rebuilt by the edit itself.
        m_model->itemAt(0).setBuyingQuantityText(QStringLiteral("5"));
        m_model->itemsChanged();
        QTRY_COMPARE(m_savedRows.size(), 1);
        // A second edit made without re-arming (an inventory merge, say) is still picked up.
        m_model->itemAt(0).setBuyingQuantityText(QStringLiteral("6"));
        m_model->itemsChanged();
        QTRY_COMPARE(m_savedRows.size(), 2);
        QCOMPARE(m_savedRows.last().value("buyingQuantity").toString(), QStringLiteral("6"));
        m_controller->close();
        m_model->itemAt(0).setBuyingQuantityText(QStringLiteral("7"));
        m_model->itemsChanged();
        // Long enough for several rounds of the short test timers, so a check still running after
        // close() would have sent the 7.
        QTest::qWait(300);
        QCOMPARE(m_savedRows.size(), 2);
    }

    // The quantity goes from 3 to 5 and 5 is sent; the hook then types 12 before the merge of 5
    // arrives. The merge must leave 12 in place and the row dirty, or the newer text would be
    // lost. The second save sends 12 and, with nothing typed meanwhile, leaves the row clean.
    void anEditDuringItsSaveIsKeptAndSavedNext()
    {
        m_model->setAllPurchaseItems({item("S1", "BuyNow", "Zen")});
        m_duringSave = [this] {
            m_duringSave = nullptr;
            m_controller->onQuantityTextChanged(0, QStringLiteral("12"));
        };
        m_model->itemAt(0).setBuyingQuantityText(QStringLiteral("5"));
        m_model->itemsChanged();
        // waitFor() runs the coroutine to its end here, so the test does not depend on the save
        // timer.
        QCoro::waitFor(m_controller->savePurchaseList());
        QCOMPARE(m_savedRows.size(), 1);
        QCOMPARE(m_model->itemOf("S1")->buyingQuantityInput, QStringLiteral("12"));
        QVERIFY(m_model->itemOf("S1")->isDirty);
        QCoro::waitFor(m_controller->savePurchaseList());
        QCOMPARE(m_savedRows.size(), 2);
        QCOMPARE(m_savedRows.last().value("buyingQuantity").toString(), QStringLiteral("12"));
        QVERIFY(!m_model->itemOf("S1")->isDirty);
    }

    // Saving covers the rows now listed. S2 is dirty but hidden by the "Zen" filter, so the first
    // save sends nothing; S2 keeps its dirty mark and goes out once the filter is undone.
    void hiddenRowsWaitForTheFilter()
    {
        PurchaseOrderModel other = item("S2", "BuyNow", "Other");
        other.isDirty = true;
        m_model->setAllPurchaseItems({item("S1", "BuyNow", "Zen"), other});
        // Writing the filter text does not filter anything yet; filterList() applies it.
        m_model->supplierNameToFilter() = QStringLiteral("Zen");
        m_controller->filterList();
        QCoro::waitFor(m_controller->savePurchaseList());
        QVERIFY(m_savedRows.isEmpty());
        m_controller->undoFilterList();
        QCoro::waitFor(m_controller->savePurchaseList());
        QCOMPARE(m_savedRows.size(), 1);
    }

    // Each SKU is found in exactly one place: three by the status of a row, D1 only in the list of
    // draft SKUs. FREE is nowhere, and its empty place marks the case that must be accepted.
    void duplicatePlaces_data()
    {
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("place");
        QTest::newRow("purchase list") << "N1" << "purchase list";
        QTest::newRow("buy later") << "L1" << "buy later";
        QTest::newRow("purchase order") << "M1" << "purchase order";
        QTest::newRow("draft") << "D1" << "purchase draft";
        QTest::newRow("new") << "FREE" << "";
    }
    void duplicatePlaces()
    {
        QFETCH(QString, sku);
        QFETCH(QString, place);
        // The default row at the end counts as buy-now. L1 and M1 are not in that list, so the
        // added row is at position 1 after N1.
        m_model->setAllPurchaseItems({item("N1", "BuyNow", "Zen"), item("L1", "BuyLater", "Zen"),
                                      item("M1", "MovedToPurchaseOrder", "Zen"), PurchaseOrderModel()});
        m_model->setDraftSkuIds({"D1"});
        // A choice is looked up by product name, so the product must be known under "Chosen"
        // before onSkuChosen() runs.
        m_model->allProductsPR().insert("Chosen", QJsonObject{{"skuID", sku}, {"hsn", "30"}, {"pack", "10"}, {"gst", "5"}});
        m_controller->onSkuChosen(1, QStringLiteral("Chosen")); // the added row
        const PurchaseOrderModel &added = m_model->allPurchaseItems().last();
        if (place.isEmpty()) {
            QCOMPARE(added.skuID, sku);
            QCOMPARE(added.gst, QStringLiteral("5"));
            QVERIFY(m_controller->bottomMessage().isEmpty());
        } else {
            QCOMPARE(m_controller->bottomMessage(), QStringLiteral("SKU is already present in ") + place);
            // A refused duplicate leaves the row without a SKU, so it cannot be saved under one
            // used elsewhere. The message then goes away on a timer, which the next check waits
            // for.
            QVERIFY(added.skuID.isEmpty());
            QTRY_VERIFY(m_controller->bottomMessage().isEmpty());
        }
    }

    // Each position refers to a derived list that the previous action has just changed, so the
    // order of the calls matters. After A moves to buy later, B becomes row 0 of the buy-now list;
    // after D leaves, the buy-later list is A, C.
    void statusActionsSendTheirRequests()
    {
        m_model->setAllPurchaseItems({item("A", "BuyNow", "Zen"), item("B", "BuyNow", "Zen"), item("C", "BuyLater", ""),
                                      item("D", "BuyLater", "Zen")});
        m_controller->onBuyLater(0);
        QCOMPARE(m_model->itemOf("A")->status, QStringLiteral("BuyLater"));
        // A status change sends its own request at once and also marks the row dirty, so the
        // automatic save is armed too.
        QVERIFY(m_model->itemOf("A")->isDirty);
        QVERIFY(m_controller->autoSavePending());
        m_controller->deleteRow(0); // B
        QVERIFY(!m_model->itemOf("B"));
        // Moving from the buy-later list does not ask for a supplier, unlike moveRow() and
        // moveTickedRows(), which refuse such a row.
        m_controller->moveBuyLaterRow(2); // buyLaterList is A, C, D: D
        QCOMPARE(m_model->itemOf("D")->status, QStringLiteral("MovedToPurchaseOrder"));
        m_controller->moveBuyLaterRow(1); // C, with no supplier, goes to "Unknown Supplier"
        // Groups come in the order of their first item in the list: C stands before D.
        QCOMPARE(m_model->supplierItemMapPurchaseOrder().first().first, QStringLiteral("Unknown Supplier"));
        QCOMPARE(m_model->supplierItemMapPurchaseOrder().last().first, QStringLiteral("Zen"));
        m_controller->onBuyNow(0); // A
        m_controller->returnGroup(QStringLiteral("Zen"));
        m_controller->onDeleteBuyLaterItem(5); // out of range: nothing
        QTRY_COMPARE(m_statuses.size(), 6);
        // One request per action, in the order of the calls. The out-of-range delete adds none,
        // and returning the "Zen" group sends D alone because C is under "Unknown Supplier".
        const QList<std::pair<QStringList, QString>> expected{
            {{"A"}, "BuyLater"}, {{"B"}, "Deleted"}, {{"D"}, "MovedToPurchaseOrder"},
            {{"C"}, "MovedToPurchaseOrder"}, {{"A"}, "BuyNow"}, {{"D"}, "BuyNow"}};
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(m_statuses.at(i).ids, expected.at(i).first);
            QCOMPARE(m_statuses.at(i).status, expected.at(i).second);
        }
    }

    void tickedRowsBuyLaterAndDelete()
    {
        m_model->setAllPurchaseItems({item("A", "BuyNow", "Zen"), item("B", "BuyNow", "Zen"), item("C", "BuyNow", "Zen")});
        // With nothing ticked no status is sent, as the single request counted at the end shows,
        // yet the automatic save is still armed.
        m_controller->onBuyLaterSelected(); // nothing ticked
        QVERIFY(m_controller->autoSavePending());
        m_controller->makeAllCheckBoxValueChangeLeft(true);
        QVERIFY(m_model->selectAllTicked());
        // Unticking B leaves A and C for the delete, which sends both SKUs in one request, not one
        // each.
        m_controller->setRowTicked(1, false);
        m_controller->parentDeleteFun();
        QCOMPARE(m_model->allPurchaseItems().size(), 1);
        QVERIFY(!m_model->selectAllTicked());
        QTRY_COMPARE(m_statuses.size(), 1);
        QCOMPARE(m_statuses.first().ids, (QStringList{"A", "C"}));
        QCOMPARE(m_statuses.first().status, QStringLiteral("Deleted"));
    }

    // The heading tick stands for all rows being ticked, and an empty list has none, so asking for
    // it has no effect.
    void headingTickOverAnEmptyListStaysUnticked()
    {
        m_controller->makeAllCheckBoxValueChangeLeft(true);
        QVERIFY(!m_model->selectAllTicked());
    }

    // The supplier check covers all ticked rows before any of them changes. A stands before B and
    // is valid, but it must stay put too. B still has the ID SUP-1 from item(), so an ID does not
    // make up for an empty supplier name.
    void movingTickedRowsMovesNoneWhenOneLacksASupplier()
    {
        m_model->setAllPurchaseItems({item("A", "BuyNow", "Zen"), item("B", "BuyNow", ""), item("C", "BuyNow", "Zen")});
        for (int i = 0; i < 3; ++i)
            m_controller->setRowTicked(i, true);
        m_controller->moveTickedRows();
        QCOMPARE(m_missingSupplier, QList<int>{2});
        for (const PurchaseOrderModel &m : m_model->allPurchaseItems())
            QCOMPARE(m.status, QStringLiteral("BuyNow"));
        // Gives a request that was wrongly queued time to appear before the list is checked for
        // being empty.
        QTest::qWait(20);
        QVERIFY(m_statuses.isEmpty());

        // The refusal leaves the ticks alone, so unticking B is enough for A and C to move on the
        // second try.
        m_controller->setRowTicked(1, false);
        m_controller->moveTickedRows();
        QCOMPARE(m_model->totalNumberOfItemsInpurchaseOrder(), 2);
        QTRY_COMPARE(m_statuses.size(), 1);
        QCOMPARE(m_statuses.first().ids, (QStringList{"A", "C"}));
    }

    // The single-row move applies the same supplier rule as the ticked move, and reports index 1
    // as row 2.
    void aRowWithoutSupplierIsNotMovedByItsArrow()
    {
        m_model->setAllPurchaseItems({item("A", "BuyNow", "Zen"), item("B", "BuyNow", "")});
        m_controller->moveRow(1);
        QCOMPARE(m_missingSupplier, QList<int>{2});
        QCOMPARE(m_model->itemOf("B")->status, QStringLiteral("BuyNow"));
        m_controller->moveRow(0);
        QCOMPARE(m_model->itemOf("A")->status, QStringLiteral("MovedToPurchaseOrder"));
    }

    // The group has three rows, one without a SKU. The draft takes the two with a SKU, and its
    // heading fields come from the shared supplier.
    void draftOfAGroup()
    {
        m_model->setAllPurchaseItems({item("A", "MovedToPurchaseOrder", "Zen", "SUP-1"),
                                      item("", "MovedToPurchaseOrder", "Zen", "SUP-1"),
                                      item("C", "MovedToPurchaseOrder", "Zen", "SUP-1", "7")});
        // item() has no argument for the GST number, so it is set afterwards on A, the only row of
        // the group that has one.
        m_model->itemAt(0).supplierGST = QStringLiteral("29GST");
        m_model->itemsChanged();
        QCoro::waitFor(m_controller->createPurchase(QStringLiteral("Zen")));
        QCOMPARE(m_drafts.size(), 1);
        const QJsonObject draft = m_drafts.first();
        QCOMPARE(draft.value("supplierID").toString(), QStringLiteral("SUP-1"));
        QCOMPARE(draft.value("supplier_name").toString(), QStringLiteral("Zen"));
        QCOMPARE(draft.value("GSTIN").toString(), QStringLiteral("29GST"));
        QCOMPARE(draft.value("status").toString(), QStringLiteral("active"));
        const QJsonArray lines = draft.value("line_items").toArray();
        // The row without a SKU is left out, so C is the second line although it is the third row.
        QCOMPARE(lines.size(), 2);
        const QJsonObject second = lines.at(1).toObject();
        QCOMPARE(second.value("skuID").toString(), QStringLiteral("C"));
        QCOMPARE(second.value("product").toString(), QStringLiteral("Name C"));
        QCOMPARE(second.value("quantity").toString(), QStringLiteral("7"));
        QCOMPARE(second.value("free_quantity").toString(), QStringLiteral("0"));
        // The default of true makes the check fail when the key is missing, not only when it holds
        // the wrong value.
        QCOMPARE(second.value("sellLoose").toBool(true), false);
        // Fixes the shape of a draft line: adding or dropping a field must change this number as
        // well.
        QCOMPARE(second.keys().size(), 19);
        QTRY_COMPARE(m_statuses.size(), 1);
        // The status request names only the SKUs that went into the draft.
        QCOMPARE(m_statuses.first().ids, (QStringList{"A", "C"}));
        QCOMPARE(m_statuses.first().status, QStringLiteral("PO"));
        QCOMPARE(m_successes, QStringList{"Draft added successfully"});
        // The items stay in the purchase order until the next load.
        QCOMPARE(m_model->totalNumberOfItemsInpurchaseOrder(), 3);
    }

    // The rows may become "PO" only once the draft exists, so a failure sends no status and shows
    // no success. The under-way mark must be cleared as well, or this supplier could not be tried
    // again.
    void aFailedDraftSendsNoStatus()
    {
        m_draftFails = true;
        m_model->setAllPurchaseItems({item("A", "MovedToPurchaseOrder", "Zen")});
        QCoro::waitFor(m_controller->createPurchase(QStringLiteral("Zen")));
        QCOMPARE(m_drafts.size(), 1);
        QTest::qWait(20);
        QVERIFY(m_statuses.isEmpty());
        QVERIFY(m_successes.isEmpty());
        QVERIFY(!m_controller->isCreatingDraft(QStringLiteral("Zen")));
    }

    // Three keystrokes lead to one request. "P" has sent nothing by the end of the wait, and "Pa"
    // is replaced by "Par" before its delay is over, so the first search sent has number 1, the
    // key its results are stored under.
    void productSearchDebouncesAndTakesTheLatestReply()
    {
        m_model->setAllPurchaseItems({PurchaseOrderModel()});
        m_searchResults.insert(1, QJsonArray{QJsonObject{{"medicine_name", "Paracetamol 500"}, {"skuID", "S1"},
                                                         {"hsn", "3004"}, {"pack", "10"}}});
        m_controller->onSkuTextChanged(0, QStringLiteral("P"));
        QTest::qWait(60);
        QVERIFY(m_searches.isEmpty());
        m_controller->onSkuTextChanged(0, QStringLiteral("Pa"));
        m_controller->onSkuTextChanged(0, QStringLiteral("Par"));
        QTRY_COMPARE(m_searches.size(), 1);
        QCOMPARE(m_searches.first(), (std::pair<QString, int>{"Par", 1}));
        QCOMPARE(m_model->skuSuggestions(), QStringList{"Paracetamol 500"});
        // The product in the reply has no gst, so it is stored as "0".
        QCOMPARE(m_model->allProductsPR().value("Paracetamol 500").value("gst").toString(), QStringLiteral("0"));
        // An older reply empties the suggestions and does not refill them.
        m_searchResults.insert(0, QJsonArray{QJsonObject{{"medicine_name", "Old"}, {"skuID", "S0"}}});
        QCoro::waitFor(m_controller->searchProduct(QStringLiteral("Pa"), 0));
        QVERIFY(m_model->skuSuggestions().isEmpty());
        // A failed search leaves them as they are.
        m_model->skuSuggestions() = QStringList{"kept"};
        // No results are stored for number 5, so this is the failed search.
        QCoro::waitFor(m_controller->searchProduct(QStringLiteral("Pa"), 5));
        QCOMPARE(m_model->skuSuggestions(), QStringList{"kept"});
        m_controller->onSkuTextChanged(0, QString());
        QVERIFY(m_model->skuSuggestions().isEmpty());
    }

    void suppliersFeedTheSupplierField()
    {
        m_suppliersReply = QJsonValue(QJsonArray{
            QJsonObject{{"entityName", "Zenvora Pharma"}, {"supplierID", "SUP-7"}, {"GSTIN", "29ZEN"}},
            QJsonObject{{"entityName", "Medorra"}, {"supplierID", "SUP-8"}, {"GSTIN", "29MED"}}});
        QCoro::waitFor(m_controller->getSuppliersSuggestions());
        QCOMPARE(m_model->supplierSuggestions(), (QStringList{"Zenvora Pharma", "Medorra"}));
        // The typed text may match anywhere in the name and in any case: "PHAR" finds "Zenvora
        // Pharma" but not "Medorra".
        QCOMPARE(m_controller->supplierChoicesFor(QStringLiteral("PHAR")), QStringList{"Zenvora Pharma"});
        m_model->setAllPurchaseItems({PurchaseOrderModel()});
        // Choosing a name fills three fields from the loaded supplier: the name, its ID and its
        // GST number.
        m_controller->onSupplierChosen(0, QStringLiteral("Medorra"));
        const PurchaseOrderModel &row = m_model->allPurchaseItems().first();
        QCOMPARE(row.supplierID, QStringLiteral("SUP-8"));
        QCOMPARE(row.supplierGST, QStringLiteral("29MED"));
        QCOMPARE(row.supplierNameInput, QStringLiteral("Medorra"));
        // Clearing the text keeps the chosen identity.
        m_controller->onSupplierTextChanged(0, QString());
        QCOMPARE(m_model->allPurchaseItems().first().supplierID, QStringLiteral("SUP-8"));
    }

    // The hook calls createPurchase() again for the same supplier while the first call waits for
    // its draft. The second call must return without sending anything, so one draft is recorded,
    // and the mark is gone when the first call ends.
    void createPurchaseIsRefusedWhileItsDraftIsSaved()
    {
        m_model->setAllPurchaseItems({item("A", "MovedToPurchaseOrder", "Zen")});
        bool underWay = false;
        m_duringDraft = [&] {
            m_duringDraft = nullptr;
            underWay = m_controller->isCreatingDraft(QStringLiteral("Zen"));
            QCoro::waitFor(m_controller->createPurchase(QStringLiteral("Zen")));
        };
        QCoro::waitFor(m_controller->createPurchase(QStringLiteral("Zen")));
        QVERIFY(underWay);
        QCOMPARE(m_drafts.size(), 1);
        QVERIFY(!m_controller->isCreatingDraft(QStringLiteral("Zen")));
    }

    // A refresh replaces the working list with the loaded rows. ADDED was not loaded from the
    // server and is dropped, and OLD goes because the new load does not contain it.
    void refreshRebuildsFromTheLoad()
    {
        m_model->setPurchaseListData({QJsonObject{{"skuID", "OLD"}}});
        m_model->setAllPurchaseItems({item("ADDED", "BuyNow", "Zen")});
        m_model->itemAt(0).isFromServer = false;
        m_model->setPurchaseListLoading(false);
        // The draft SKUs mix kinds on purpose: the blank one is dropped and the number 7 becomes
        // the text "7".
        m_listReply = QJsonValue(QJsonObject{{"purchase_list", QJsonArray{QJsonObject{{"skuID", "R1"}}}},
                                             {"draft_sku_ids", QJsonArray{"D1", "", 7}}});
        QCoro::waitFor(m_controller->refreshPurchaseList());
        QCOMPARE(m_model->allPurchaseItems().size(), 1);
        QCOMPARE(m_model->allPurchaseItems().first().skuID, QStringLiteral("R1"));
        QCOMPARE(m_model->draftSkuIds(), (QStringList{"D1", "7"}));
        QVERIFY(!m_model->purchaseListLoading());

        // A failed load rebuilds from the rows of the previous one.
        m_model->appendItem(PurchaseOrderModel());
        m_listReply.reset();
        QCoro::waitFor(m_controller->refreshPurchaseList());
        QCOMPARE(m_model->allPurchaseItems().size(), 1);
        QCOMPARE(m_model->allPurchaseItems().first().skuID, QStringLiteral("R1"));
        // The loading mark is cleared after a failure too, otherwise the list would seem to load
        // for good.
        QVERIFY(!m_model->purchaseListLoading());
    }

    // Groups are formed by supplier name, so two suppliers with the same name fall into one group.
    // A draft has a single supplierID, so the group is refused with a warning and nothing is sent.
    void aGroupOfTwoSupplierIDsIsRefused()
    {
        m_model->setAllPurchaseItems({item("A", "MovedToPurchaseOrder", "Zen", "SUP-1"),
                                      item("B", "MovedToPurchaseOrder", "Zen", "SUP-2")});
        QCoro::waitFor(m_controller->createPurchase(QStringLiteral("Zen")));
        QVERIFY(m_drafts.isEmpty());
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY(m_warnings.first().contains("different suppliers"));
    }

    // The new row has no supplier yet, so the "Zen" filter would hide it at once. With the filter
    // gone all three rows are listed, and the new one is dirty so that it will be saved.
    void addRowClearsTheFilter()
    {
        m_model->setAllPurchaseItems({item("A", "BuyNow", "Zen"), item("B", "BuyNow", "Other")});
        m_model->supplierNameToFilter() = QStringLiteral("Zen");
        m_controller->filterList();
        QCOMPARE(m_model->purchaseOrderList1().size(), 1);
        m_controller->addRow();
        QVERIFY(!m_model->supplierFilterApplied());
        QCOMPARE(m_model->purchaseOrderList1().size(), 3);
        QVERIFY(m_model->allPurchaseItems().last().isDirty);
        QCOMPARE(m_model->allPurchaseItems().last().status, QStringLiteral("BuyNow"));
    }

    void aListReplyWithAWrongRowKeepsThePreviousRows()
    {
        m_model->setAllPurchaseItems({item("KEEP", "BuyNow", "Zen")});
        // The supplier ID is a number where text is expected. That one field fails the whole
        // rebuild, and the user gets a single warning.
        m_model->setPurchaseListData({QJsonObject{{"skuID", "N1"}, {"supplierID", 5}}});
        QVERIFY(!m_controller->addAllToPurchaseModel(true));
        QCOMPARE(m_model->allPurchaseItems().size(), 1);
        QCOMPARE(m_warnings.size(), 1);
    }
};

QTEST_MAIN(TestPurchaseListController)
#include "test_purchase_list_controller.moc"
