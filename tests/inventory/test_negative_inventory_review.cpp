// Saving a new batch of one SKU with its open negative stock reviewed first: saved at once
// when the SKU has none, else through the adjustment dialog, which is awaited; a dismissed
// dialog saves nothing and a failed save keeps it open with what was typed.
#include "backend/backend_test_client.h"
#include "core/models/negativeinventory_provider.h"
#include "core/network/api_constants.h"
#include "core/state/shared_states.h"
#include "inventory/services/inventory_services.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dialogs/negative_inventory_adjust_dialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// A new row has an empty inventoryID; the service's reply to the save supplies the ID that
// review() gives back. The quantity is a QJsonValue so that tests can pass text ("4", "2.5") as
// well as a plain number.
QJsonObject newBatch(const QString &skuID = QStringLiteral("SKU-1"), const QJsonValue &quantity = QStringLiteral("4"))
{
    return QJsonObject{{"inventoryID", ""}, {"skuID", skuID}, {"batchNo", "NB-1"}, {"pack", "10 Tablets"},
                       {"quantity", quantity}};
}

// One open negative entry with no loose units. A test that needs some replaces tabletsToAdjust on
// the object it gets back.
QJsonObject negativeEntry(const QString &skuID, const QString &salesID, int packs)
{
    return QJsonObject{{"skuID", skuID},   {"medicineName", "Parsanvo"}, {"salesID", salesID}, {"userID", "CUS-1"},
                       {"quantityToAdjust", packs}, {"tabletsToAdjust", 0}};
}

// An empty array gives the reply for a SKU that has nothing open.
QByteArray negativeReply(const QJsonArray &entries)
{
    return QJsonDocument(QJsonObject{{"inventory_details", entries}}).toJson();
}

} // namespace

// review() blocks until the whole flow has ended, so whatever must happen in the dialog is queued
// with whenTheDialogOpens() before review() is called. That step then runs from the event loop
// while review() waits. The scripted replies must be in place by then too.
class TestNegativeInventoryReview : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    // Runs step on the adjustment dialog once it is open (each time it is asked to).
    void whenTheDialogOpens(std::function<void(NegativeInventoryAdjustDialog *)> step)
    {
        // The window owns the timer, so a dialog that never opens leaves no poll running after the
        // fixture is gone.
        auto *poll = new QTimer(m_fixture->window());
        // The step is captured by value, as the timer fires after this function has returned.
        connect(poll, &QTimer::timeout, poll, [this, poll, step] {
            NegativeInventoryAdjustDialog *d = openDialog<NegativeInventoryAdjustDialog>(m_fixture->window());
            if (!d)
                return;
            // Stopped before the step runs, so that one call acts on one dialog only. The delete
            // is deferred because this lambda is running from the timer's own signal.
            poll->stop();
            poll->deleteLater();
            step(d);
        });
        poll->start(10);
    }

    // Gives the saved batch's ID, or nullopt when nothing was saved, be it a dismissed dialog or a
    // failed save. A row that can't be read comes out as an exception instead.
    std::optional<QString> review(const QJsonObject &row)
    {
        return waitForTask(InventoryServices::reviewNegativeInventory(row, m_fixture->pushPage(), 900));
    }

    // The body of the first request to the path. After a failed save and a retry this is the body
    // of the failed one. With no such request the object is empty, so a comparison with a real
    // body fails rather than crashes.
    static QJsonObject bodyOf(const ScriptedServer &server, const QString &path)
    {
        for (const RecordedRequest &r : server.requests())
            if (r.path == path)
                return QJsonDocument::fromJson(r.body).object();
        return {};
    }

private Q_SLOTS:
    // Runs before each test and each data row, so no dialog or window carries over from one to the
    // next.
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    // No open entry of this SKU: saved at once, with no adjustment, and no dialog.
    void savedAtOnce_data()
    {
        QTest::addColumn<QJsonArray>("entries");
        QTest::newRow("no entry") << QJsonArray();
        // The reply may hold entries of SKUs that were not asked for; they must not open the
        // dialog.
        QTest::newRow("other SKUs only") << QJsonArray{negativeEntry("SKU-2", "BRI-1", 2), negativeEntry("SKU-3", "BRI-2", 1)};
    }
    void savedAtOnce()
    {
        QFETCH(QJsonArray, entries);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/getCurrentNegativeInventory/", {200, negativeReply(entries)});
        server.setReply("/editInventory/", {200, R"({"inventoryID": "INV-77"})"});
        bool dialogSeen = false;
        // Should a dialog open after all, it is dismissed so that review() can end and the test
        // fails on its checks instead of hanging.
        whenTheDialogOpens([&dialogSeen](NegativeInventoryAdjustDialog *d) {
            dialogSeen = true;
            d->reject();
        });
        QCOMPARE(review(newBatch()), std::optional<QString>("INV-77"));
        QVERIFY(!dialogSeen);
        // The lookup asks for the row's own SKU only, as a list of one.
        QCOMPARE(bodyOf(server, "/getCurrentNegativeInventory/"), (QJsonObject{{"skuIDList", QJsonArray{"SKU-1"}}}));
        // The row goes out unchanged, its quantity still the text "4", and the adjustments are an
        // empty array, not a missing key.
        QCOMPARE(bodyOf(server, "/editInventory/"),
                 (QJsonObject{{"data", QJsonArray{newBatch()}}, {"negativeInventoryToAdjust", QJsonArray()}}));
        // The session's list is shared state that the dialog path fills; saving at once must leave
        // nothing in it.
        QVERIFY(NegativeinventoryProvider::session().dummyBatchInventory.isEmpty());
        QVERIFY(logContains(QStringLiteral("Inventory uploaded successfully")));
    }

    // The save fails with no open entry: nothing to name, no success told.
    void aFailedSaveAtOnceGivesNothing()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/getCurrentNegativeInventory/", {200, negativeReply({})});
        server.setReply("/editInventory/", {500, R"({"error": "down"})"});
        // The failure comes back as nullopt, not as an exception.
        QCOMPARE(review(newBatch()), std::nullopt);
        QVERIFY(!logContains(QStringLiteral("Inventory uploaded successfully")));
    }

    // The dialog offers the SKU's first entry only, and the packs coming in rounded.
    void theFirstEntryIsOffered()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        // The SKU's entry stands second, behind another SKU's, and a second one of its own
        // follows. Taking the reply's first entry would offer BRI-0, and taking all of the SKU's
        // would give two rows.
        server.setReply("/getCurrentNegativeInventory/",
                        {200, negativeReply({negativeEntry("SKU-2", "BRI-0", 9), negativeEntry("SKU-1", "BRI-1", 2),
                                             negativeEntry("SKU-1", "BRI-2", 5)})});
        // Starts at a count no dialog can report, so a dialog that never opened fails the check
        // below.
        int rows = -1;
        whenTheDialogOpens([&rows](NegativeInventoryAdjustDialog *d) {
            rows = d->rowCount();
            d->reject();
        });
        // The text "2.5" is rounded to the 3 packs checked below as boughtQuantity.
        QCOMPARE(review(newBatch("SKU-1", "2.5")), std::nullopt);
        QCOMPARE(rows, 1);
        // The offered entries stay in the session's list after the dialog is dismissed, which is
        // why they can be read here.
        const QList<DummyBatchInventory> &offered = NegativeinventoryProvider::session().dummyBatchInventory;
        QCOMPARE(offered.size(), 1);
        QCOMPARE(offered.first().salesID, QStringLiteral("BRI-1"));
        QCOMPARE(offered.first().boughtQuantity, 3);
        QCOMPARE(offered.first().batchNo, QStringLiteral("NB-1"));
        // Dismissed: nothing saved.
        QCOMPARE(server.countFor("/editInventory/"), 0);
    }

    // A failed save keeps the dialog open with what was typed; the next try saves and closes it.
    void aFailedSaveKeepsTheDialog()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/getCurrentNegativeInventory/", {200, negativeReply({negativeEntry("SKU-1", "BRI-1", 2)})});
        server.setReply("/editInventory/", {500, R"({"error": "down"})"});
        // The defaults of these three differ from what is expected, so a retry that never ran
        // shows up as a failure.
        bool openAfterFailure = false;
        QString keptBulk;
        int savesWhileOpen = 0;
        // Capturing by reference holds here because review() doesn't return before the dialog has
        // closed, and the locals outlive that.
        whenTheDialogOpens([&](NegativeInventoryAdjustDialog *d) {
            d->bulkInput(0)->setText(QStringLiteral("1"));
            d->looseInput(0)->setText(QString());
            // The dialog may be deleted between two ticks of the retry timer; the guarded pointer
            // turns null then.
            const QPointer<NegativeInventoryAdjustDialog> dialog(d);
            d->updateButton()->click();
            // The click only starts the save. The wait for its result is a second timer, so this
            // step can return and let the event loop deliver the reply.
            auto *retry = new QTimer(m_fixture->window());
            connect(retry, &QTimer::timeout, retry, [&, dialog, retry] {
                // Not loading is also true before the save has started, so a request must have
                // been counted as well.
                if (!dialog || dialog->isLoading() || server.countFor("/editInventory/") == 0)
                    return;
                retry->stop();
                retry->deleteLater();
                openAfterFailure = dialog->isVisible();
                keptBulk = dialog->bulkInput(0)->text();
                savesWhileOpen = server.countFor("/editInventory/");
                // The values above are taken and the reply is swapped before the second click;
                // otherwise they would describe the retry, or the retry would fail like the first.
                server.setReply("/editInventory/", {200, R"({"inventoryID": "INV-88"})"});
                dialog->updateButton()->click();
            });
            retry->start(10);
        });
        QCOMPARE(review(newBatch()), std::optional<QString>("INV-88"));
        QVERIFY(openAfterFailure);
        QCOMPARE(keptBulk, QStringLiteral("1"));
        QCOMPARE(savesWhileOpen, 1);
        QCOMPARE(server.countFor("/editInventory/"), 2);
        QVERIFY(!openDialog<NegativeInventoryAdjustDialog>(m_fixture->window()));
        QVERIFY(logContains(QStringLiteral("Error updating negative inventory: ")));
        const QJsonArray adjustments = bodyOf(server, "/editInventory/").value("negativeInventoryToAdjust").toArray();
        // The sale and user IDs come from the open entry, batch number and pack from the new row.
        // The bulk text "1" becomes the number 1 and the empty loose field becomes 0.
        QCOMPARE(adjustments,
                 (QJsonArray{QJsonObject{{"skuID", "SKU-1"}, {"salesID", "BRI-1"}, {"userID", "CUS-1"}, {"batchNo", "NB-1"},
                                         {"pack", "10 Tablets"}, {"quantityAdjusting", 1}, {"tabletsAdjusting", 0}}}));
    }

    // Entries left empty become "0" and send no adjustment; loose units alone do.
    void theAdjustmentsOfTheEntries_data()
    {
        QTest::addColumn<QString>("bulk");
        QTest::addColumn<QString>("loose");
        QTest::addColumn<QJsonArray>("sent");
        // With both fields empty the batch is still saved; only the adjustments stay away.
        QTest::newRow("both empty") << "" << "" << QJsonArray();
        // 0 packs and 4 loose units make one adjustment, so a zero in one field alone doesn't drop
        // the entry.
        QTest::newRow("loose only") << "0" << "4"
                                    << QJsonArray{QJsonObject{{"skuID", "SKU-1"}, {"salesID", "BRI-1"}, {"userID", "CUS-1"},
                                                              {"batchNo", "NB-1"}, {"pack", "10 Tablets"},
                                                              {"quantityAdjusting", 0}, {"tabletsAdjusting", 4}}};
    }
    void theAdjustmentsOfTheEntries()
    {
        QFETCH(QString, bulk);
        QFETCH(QString, loose);
        QFETCH(QJsonArray, sent);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        QJsonObject entry = negativeEntry("SKU-1", "BRI-1", 2);
        // 6 loose units are open, so the 4 typed in the second data row stay within them.
        entry.insert("tabletsToAdjust", 6);
        server.setReply("/getCurrentNegativeInventory/", {200, negativeReply({entry})});
        server.setReply("/editInventory/", {200, R"({"inventoryID": "INV-5"})"});
        whenTheDialogOpens([bulk, loose](NegativeInventoryAdjustDialog *d) {
            d->bulkInput(0)->setText(bulk);
            d->looseInput(0)->setText(loose);
            d->updateButton()->click();
        });
        QCOMPARE(review(newBatch()), std::optional<QString>("INV-5"));
        QCOMPARE(bodyOf(server, "/editInventory/").value("negativeInventoryToAdjust").toArray(), sent);
        // The new batch is sent with its full quantity whatever was settled; the client doesn't
        // subtract anything.
        QCOMPARE(bodyOf(server, "/editInventory/").value("data").toArray(), QJsonArray{newBatch()});
    }

    // A row whose fields have the wrong kind fails before anything is sent.
    void aBrokenRowSendsNothing_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QJsonObject row = newBatch();
        // Text is accepted as a quantity only if it reads as a number: "4" passes elsewhere,
        // "four" doesn't.
        row.insert("quantity", "four");
        QTest::newRow("quantity not a number") << row;
        row = newBatch();
        row.insert("skuID", 12);
        QTest::newRow("SKU ID a number") << row;
        row = newBatch();
        row.remove("pack");
        QTest::newRow("no pack") << row;
    }
    void aBrokenRowSendsNothing()
    {
        QFETCH(QJsonObject, row);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, review(row));
        // Not even the lookup of open entries went out, so the row is checked ahead of the first
        // request.
        QVERIFY(server.requests().isEmpty());
    }

    // Against the stand-in: a sale beyond stock leaves negative stock, the new batch settles
    // a pack of it, and the batch holds what came in less what was settled.
    void settledAgainstTheStandIn()
    {
        BackendProcess backend;
        QVERIFY2(backend.start(), backend.output().constData());
        // Needs the running backend, since the session points at its address.
        QVERIFY(useStandInSession(backend));
        BackendTestClient client(backend.baseUrl());
        const Headers owner = client.sessionHeaders(kDemoPhone, kDemoStore);
        // The line sells 2 packs from the batch Dummy001, which is what leaves 2 packs open.
        const QJsonObject line{{"skuID", "SKU-000001"}, {"inventoryID", "Dummy001"}, {"batchNo", "Dummy001"},
                               {"quantity", 2},         {"tablets", 0},             {"pack", "10 Tablets"},
                               {"medicineName", "Parsanvo"}};
        const HttpResult sold = client.postJson(
            "createSalesOrderWrapper/",
            QJsonObject{{"mainOrderObject", QJsonObject{{"userID", "CUS-0003"},
                                                        {"medicineArray", QJsonArray{line}},
                                                        {"userDetails", QJsonObject{{"userID", "CUS-0003"}}}}},
                        {"auxOrderObject", QJsonObject()}},
            owner);
        QVERIFY2(sold.status == 200, sold.body.constData());

        // Settles 1 of the 2 open packs, so that both a remainder and a reduced batch can be
        // checked.
        whenTheDialogOpens([](NegativeInventoryAdjustDialog *d) {
            d->bulkInput(0)->setText(QStringLiteral("1"));
            d->looseInput(0)->setText(QStringLiteral("0"));
            d->updateButton()->click();
        });
        QJsonObject row = newBatch("SKU-000001", 5);
        row.insert("tablets", 0);
        row.insert("expDate", "2030-06-30");
        const std::optional<QString> id = review(row);
        // The ID is dereferenced further down, so an empty one has to end the test here.
        QVERIFY(id);

        const QJsonArray open = waitForTask(
            InventoryServices::fetchCurrentNegativeInventory(m_fixture->pushPage(), QStringList{"SKU-000001"}));
        // Summed over the entries, so the check doesn't depend on how many there are: 2 sold less
        // 1 settled leaves 1.
        qint64 stillOpen = 0;
        for (const QJsonValue &entry : open)
            stillOpen += entry.toObject().value("quantityToAdjust").toInteger();
        QCOMPARE(stillOpen, 1);
        const InventoryItem stock = waitForTask(InventoryServices::getInventoryByskuID("SKU-000001", m_fixture->pushPage()));
        QJsonObject saved;
        for (const QJsonValue &b : stock.inventoryDetails)
            if (b.toObject().value("inventoryID").toString() == *id)
                saved = b.toObject();
        // If no batch has the returned ID, saved stays empty and this comparison fails.
        QCOMPARE(saved.value("batchNo").toString(), QStringLiteral("NB-1"));
        // 5 packs came in and 1 was settled, which leaves 4 to sell.
        QCOMPARE(saved.value("sellableInventory").toInteger(), 4);
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include below belongs here
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestNegativeInventoryReview)
#include "test_negative_inventory_review.moc"
