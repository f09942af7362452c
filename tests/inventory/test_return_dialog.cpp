// The return dialog: whole packs of one batch back to its supplier. The by-expiry kind sends
// the return itself and hands the table a "Being Returned" record; the edit-by-SKU kind (its
// row given by plain values) leaves the return to the grid's handler.
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "inventory/by_expiry/controllers/inventory_controller.h"
#include "inventory/by_expiry/views/return_dialog.h"
#include "inventory/by_expiry/views/return_icon_button.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "widgets/dialogs/single_input_dialog_content.h"

#include <QEnterEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <stdexcept>

using namespace InventoryByExpiry;

// Test data columns hold their values in a QVariant, which needs ReturnItem known as a metatype.
Q_DECLARE_METATYPE(InventoryByExpiry::ReturnItem)

namespace {

// A by-expiry record of 11 whole packs and no loose units. The keys in extra replace or add
// fields, those in without are taken out. Each call makes a new record, so changes made by a
// return don't reach another test.
InventoryRecordPtr batch(const QJsonObject &extra = {}, const QStringList &without = {})
{
    QJsonObject json{
        {"inventoryID", "INV-000001"},
        {"batchNo", "MH20001"},
        {"quantityBulk", 11},
        {"quantityLoose", 0},
        {"mrp", 29.02},
        {"pack", "10 Tablets"},
        {"status", "Sellable"},
        {"inventoryStatus", 1},
        {"regBulkDiscount", "8"},
        {"sku", QJsonObject{{"skuID", "SKU-000001"}, {"medicine_name", "Parsanvo 500 10 Tablets"}}},
        {"supplier", QJsonObject{{"supplierID", "SUP-0002"}, {"entityName", "Medorra Medical Agencies"}}},
    };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    // Removal comes last, so a key named in both extra and without ends up missing.
    for (const QString &key : without)
        json.remove(key);
    // Built through fromJson, so a missing key reaches the record just as it would from a service
    // reply.
    return InventoryRecordPtr::create(InventoryModel::fromJson(json));
}

// The quantity is text here, unlike the number in a by-expiry record. Without a handler the row
// serves only for titles, messages and the button.
EditBySkuReturnItem row(const QString &skuName, const QString &medicineName, const QString &quantity,
                        std::function<QCoro::Task<bool>(QString)> handler = {})
{
    return EditBySkuReturnItem{skuName, medicineName, quantity, std::move(handler)};
}

// The supplier return drafts the stand-in keeps, read from its database file.
QList<QJsonObject> returnDrafts(const QString &dbPath)
{
    // A file that can't be opened or a query that fails gives an empty list, so the caller's count
    // check fails.
    QList<QJsonObject> found;
    {
        // The inner block makes the database handle and the query go away before removeDatabase()
        // below; Qt warns of a connection still in use otherwise. The connection has its own name
        // to keep clear of the default one.
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("return_drafts"));
        file.setDatabaseName(dbPath);
        if (file.open()) {
            QSqlQuery q(file);
            q.prepare(QStringLiteral("SELECT doc FROM drafts WHERE kind = ?"));
            q.addBindValue(QStringLiteral("purchaseReturn"));
            if (q.exec())
                while (q.next())
                    found.append(QJsonDocument::fromJson(q.value(0).toString().toUtf8()).object());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("return_drafts"));
    return found;
}

} // namespace

// Most tests take the same path: open the dialog on a fresh page, type a quantity, then wait with
// QTRY checks for what the coroutine behind it does. Refusals are read from the flash bar over the
// dialog, results from the one over the window, because the dialog has closed by then. A record is
// shared with the dialog, so a return shows in the test's own pointer.
class TestReturnDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    // Null when no such dialog is open, which the tests use to check that one has closed.
    SingleInputDialogContent *dialogNow() { return openDialog<SingleInputDialogContent>(m_fixture->window()); }

    // The window decides which bar is read: pass the dialog for a refusal, the fixture's window
    // for a message given after closing. With no bar the text is empty.
    QString flashOver(QWidget *window) const
    {
        FlashBar *bar = FlashBar::current(window);
        return bar ? bar->text() : QString();
    }

    // Types and submits with Return. The field is cleared first, so a second call replaces a
    // refused number instead of adding to it. An empty text submits the empty field.
    static void type(SingleInputDialogContent *dialog, const QString &text)
    {
        dialog->input()->clear();
        QTest::keyClicks(dialog->input(), text);
        QTest::keyClick(dialog->input(), Qt::Key_Return);
    }

private Q_SLOTS:
    // A new window for each test and data row, so a flash message left from one can't satisfy the
    // next.
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void titlesAndMessages_data()
    {
        QTest::addColumn<ReturnItem>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // Wraps a record without a completion callback; titles and messages don't need one.
        const auto byExpiry = [](const QJsonObject &extra, const QStringList &without = {}) {
            return ReturnItem(ByExpiryReturnItem{batch(extra, without), {}});
        };
        // By expiry the available packs are a decimal number shown with one place, so 11 reads
        // "11.0".
        QTest::newRow("by expiry") << byExpiry({}) << "Returning Parsanvo 500 10 Tablets"
                                   << "Enter quantity to return (Available: 11.0)?";
        QTest::newRow("by expiry, part packs") << byExpiry({{"quantityBulk", 2.5}}) << "Returning Parsanvo 500 10 Tablets"
                                               << "Enter quantity to return (Available: 2.5)?";
        // Missing packs count as 0.0, and without a SKU the title falls back to "Item".
        QTest::newRow("by expiry, no packs, no SKU") << byExpiry({}, {"quantityBulk", "sku"})
                                                     << "Returning Item" << "Enter quantity to return (Available: 0.0)?";
        // A SKU that is there but has no medicine_name gets the same fallback as no SKU.
        QTest::newRow("by expiry, SKU without a name")
            << byExpiry({{"sku", QJsonObject{{"skuID", "SKU-9"}}}}) << "Returning Item"
            << "Enter quantity to return (Available: 11.0)?";
        // The title takes the SKU name first, then the medicine name, then "Item"; the next two
        // rows walk down that order.
        QTest::newRow("edit by SKU") << ReturnItem(row("Parsanvo", "Parsanvo 500", "12")) << "Returning Parsanvo"
                                     << "Enter quantity to return (Available: 12)?";
        QTest::newRow("edit by SKU, no SKU name") << ReturnItem(row("", "Parsanvo 500", "abc"))
                                                  << "Returning Parsanvo 500" << "Enter quantity to return (Available: 0)?";
        // In this kind only a whole number counts as available, so "2.5" shows 0, while the
        // by-expiry kind shows 2.5 as it is.
        QTest::newRow("edit by SKU, no name") << ReturnItem(row("", "", "2.5")) << "Returning Item"
                                              << "Enter quantity to return (Available: 0)?";
    }
    void titlesAndMessages()
    {
        QFETCH(ReturnItem, item);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QCOMPARE(ReturnDialog::titleFor(item), title);
        QCOMPARE(ReturnDialog::messageFor(item), message);
        // The dialog shows them, with the focus in its field.
        ReturnDialog::show(m_fixture->pushPage(), item);
        // Taken without waiting: the dialog must be open by the time show() returns.
        SingleInputDialogContent *dialog = dialogNow();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), title);
        // Focus arrives through the event loop, so it is waited for.
        QTRY_VERIFY(dialog->input()->hasFocus());
        QTest::keyClick(dialog->input(), Qt::Key_Escape);
        QTRY_VERIFY(!dialogNow());
    }

    // Not a whole number above 0, in either kind: the warning, the dialog open with the text,
    // nothing sent and no handler asked.
    void refusedQuantities_data()
    {
        QTest::addColumn<bool>("editBySku");
        QTest::addColumn<QString>("typed");
        // Two kinds with five texts each make ten rows. The row name carries kind and text, so a
        // failure tells which pair it was.
        for (const bool editBySku : {false, true})
            for (const char *text : {"2.5", "abc", "", "0", "-3"})
                QTest::addRow("%s, '%s'", editBySku ? "edit by SKU" : "by expiry", text)
                    << editBySku << QString::fromLatin1(text);
    }
    void refusedQuantities()
    {
        QFETCH(bool, editBySku);
        QFETCH(QString, typed);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        // Counts both the edit-by-SKU handler and the by-expiry completion, so one check covers
        // either kind.
        int asked = 0;
        const InventoryRecordPtr record = batch();
        ReturnItem item = editBySku ? ReturnItem(row("Parsanvo", "", "12",
                                                     [&asked](QString) -> QCoro::Task<bool> {
                                                         // The lambda is a coroutine that refers to asked
                                                         // through its closure. The closure lives in item,
                                                         // which stays alive to the end of the test.
                                                         ++asked;
                                                         co_return true;
                                                     }))
                                    : ReturnItem(ByExpiryReturnItem{record, [&asked](InventoryRecordPtr) { ++asked; }});
        ReturnDialog::show(m_fixture->pushPage(), item);
        SingleInputDialogContent *dialog = dialogNow();
        QVERIFY(dialog);
        type(dialog, typed);
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(flashOver(dialog), QStringLiteral("Invalid quantity entered"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->input()->text(), typed);
        // Gives a request sent late the time to arrive; counting at once could miss it.
        QTest::qWait(20);
        QCOMPARE(server.requests().size(), 0);
        QCOMPARE(asked, 0);
        QCOMPARE(record->quantityBulk, std::optional<double>(11));
        // Closes the dialog so that the coroutine waiting on it can end before the fixture and the
        // locals go.
        dialog->reject();
    }

    // More packs than the batch holds: refused before anything is sent; as many as it holds go.
    void byExpiryAvailablePacks_data()
    {
        QTest::addColumn<QJsonValue>("packs"); // undefined: no such key
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        // 4 asked with 3 held is one too many.
        QTest::newRow("one more") << QJsonValue(3) << "4" << false;
        // A batch without the field holds 0 packs, so even 1 is refused.
        QTest::newRow("no packs field") << QJsonValue(QJsonValue::Undefined) << "1" << false;
        // The comparison uses the fraction: 3 is more than 2.5, with no rounding up to 3.
        QTest::newRow("part pack") << QJsonValue(2.5) << "3" << false;
        // The limit itself is allowed: 3 of 3 is sent.
        QTest::newRow("all of them") << QJsonValue(3) << "3" << true;
    }
    void byExpiryAvailablePacks()
    {
        QFETCH(QJsonValue, packs);
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        // The service refuses on purpose. Even the row that is sent then leaves dialog and record
        // as they were, so the closing checks hold for both branches.
        server.setReply("/handlePurchaseReturnFromInventory/",
                        {200, R"({"success": false, "processed": 0, "message": "Refused"})"});
        // An undefined value can't stand for a missing key in the JSON object, so that case takes
        // the key out instead.
        const InventoryRecordPtr record = packs.isUndefined() ? batch({}, {"quantityBulk"}) : batch({{"quantityBulk", packs}});
        const std::optional<double> before = record->quantityBulk;
        ReturnDialog::show(m_fixture->pushPage(), record, [](InventoryRecordPtr) {});
        SingleInputDialogContent *dialog = dialogNow();
        QVERIFY(dialog);
        type(dialog, typed);
        if (sent) {
            QTRY_COMPARE(server.countFor("/handlePurchaseReturnFromInventory/"), 1);
        } else {
            // The flash text is waited for first; only then does an empty request list mean that
            // the quantity was refused locally.
            QTRY_COMPARE(flashOver(dialog),
                         QStringLiteral("ERROR: Quantity entered for return exceeds available quantity"));
            QTest::qWait(20);
            QCOMPARE(server.requests().size(), 0);
        }
        QTRY_VERIFY(!dialog->isLoading());
        QVERIFY(dialog->isVisible());
        QCOMPARE(record->quantityBulk, before);
        dialog->reject();
    }

    // The request names the batch, its supplier and the packs typed; a refusal keeps the
    // dialog open with the number, the record as it was and the table untold.
    void aRefusedReturnKeepsTheDialog()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        // The refusal comes with status 200, so it is the success field in the body that decides,
        // not the HTTP status.
        server.setReply("/handlePurchaseReturnFromInventory/",
                        {200, R"({"success": false, "processed": 0, "failed": 1, "message": "Batch held",
                                  "errors": ["Batch MH20001: 4 packs asked, 3 held"]})"});
        const InventoryRecordPtr record = batch();
        int completions = 0;
        ReturnDialog::show(m_fixture->pushPage(), record, [&completions](InventoryRecordPtr) { ++completions; });
        SingleInputDialogContent *dialog = dialogNow();
        QVERIFY(dialog);
        // 4 is within the 11 packs of the record, so the dialog's own check lets it through and
        // the refusal is the service's.
        type(dialog, "4");
        QTRY_COMPARE(server.countFor("/handlePurchaseReturnFromInventory/"), 1);
        // Waited for after the request count, since the dialog is also not loading before it has
        // sent anything.
        QTRY_VERIFY(!dialog->isLoading());
        const QJsonObject body = QJsonDocument::fromJson(server.requests().first().body).object();
        // The typed "4" goes out as a number. skuName is the SKU's medicine_name, and the
        // comparison covers the whole body, so an added field fails it too.
        QCOMPARE(body, (QJsonObject{{"items", QJsonArray{QJsonObject{{"inventoryID", "INV-000001"},
                                                                     {"supplierID", "SUP-0002"},
                                                                     {"skuName", "Parsanvo 500 10 Tablets"},
                                                                     {"skuID", "SKU-000001"},
                                                                     {"quantityReturning", 4},
                                                                     {"batchNo", "MH20001"}}}}}));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->input()->text(), QStringLiteral("4"));
        // The message and the list of errors are joined into one text, the errors on a line of
        // their own.
        QCOMPARE(flashOver(dialog), QStringLiteral("ERROR: Batch held\nErrors: Batch MH20001: 4 packs asked, 3 held"));
        QCOMPARE(record->quantityBulk, std::optional<double>(11));
        QCOMPARE(completions, 0);
        dialog->reject();
    }

    // A batch without SKU, supplier or batch number still sends a body the service can read.
    void theBodyOfABareRecord()
    {
        const InventoryRecordPtr bare = batch({}, {"inventoryID", "batchNo", "sku", "supplier"});
        // The body is built without a dialog. Missing IDs of batch and supplier and a missing name
        // become empty text, while a missing skuID or batchNo becomes null; the keys are there in
        // both cases.
        QCOMPARE(ReturnDialog::returnBody(*bare, 2),
                 (QJsonObject{{"items", QJsonArray{QJsonObject{{"inventoryID", ""},
                                                              {"supplierID", ""},
                                                              {"skuName", ""},
                                                              {"skuID", QJsonValue::Null},
                                                              {"quantityReturning", 2},
                                                              {"batchNo", QJsonValue::Null}}}}}));
    }

    // One row returned against the stand-in: every pack of the batch goes, so its row leaves
    // the table, which gains a "Being Returned" row of those packs; the supplier's return
    // draft holds the batch, and the success is told on the page once the dialog has gone.
    void aOneRowReturnAgainstTheStandIn()
    {
        BackendProcess backend;
        QVERIFY2(backend.start(), backend.output().constData());
        QVERIFY(useStandInSession(backend));
        // 11 packs and no loose units: returning all 11 leaves nothing, which is what takes the
        // row out of the table.
        const InventoryRecordPtr record = batch({{"quantityLoose", 0}});
        const InventoryRecordPtr other = batch({{"inventoryID", "INV-000002"}, {"batchNo", "MH20002"}});
        InventoryController controller({record, other});
        // The other row is selected beforehand to show that completing a return clears the
        // selection, even of rows it didn't touch.
        controller.toggleSelection(other, true);
        QWidget *page = m_fixture->pushPage();
        // The dialog sends the return and reports it through this callback; the controller then
        // changes the table.
        ReturnDialog::show(page, record,
                           [&controller](InventoryRecordPtr returned) { controller.handleItemReturnCompletion(returned); });
        SingleInputDialogContent *dialog = dialogNow();
        QVERIFY(dialog);
        // The dialog may be deleted as it closes, so the wait below tests the guarded pointer
        // before asking for visibility.
        QPointer<SingleInputDialogContent> open(dialog);
        type(dialog, "11");
        // A longer limit than the QTRY default, as a real backend process answers here.
        QTRY_VERIFY_WITH_TIMEOUT(!open || !open->isVisible(), 10000);
        QCOMPARE(record->quantityBulk, std::optional<double>(0));
        // Two rows before and two after: the emptied record is gone, the new one has come in.
        QCOMPARE(controller.inventoryItems().size(), 2);
        QVERIFY(!controller.inventoryItems().contains(record));
        // The record for the returned packs is added at the end of the list.
        const InventoryRecordPtr onReturn = controller.inventoryItems().last();
        QCOMPARE(onReturn->status, std::optional<QString>("Being Returned"));
        QCOMPARE(onReturn->inventoryStatus, std::optional<int>(5));
        // The new record carries the packs returned, while the original went from 11 to 0.
        QCOMPARE(onReturn->quantityBulk, std::optional<double>(11));
        QCOMPARE(onReturn->quantityLoose, std::optional<double>(0));
        // The source batch has a discount of "8"; the record on return doesn't take it over.
        QCOMPARE(onReturn->regBulkDiscount, QStringLiteral("0.0"));
        QCOMPARE(onReturn->batch, std::optional<QString>("MH20001"));
        QVERIFY(!onReturn->isSelected);
        QVERIFY(onReturn->isViewMode);
        QVERIFY(controller.selectedItems().isEmpty());
        // Read over the window, not the dialog, which has closed.
        QCOMPARE(flashOver(m_fixture->window()),
                 QStringLiteral("1 item(s) successfully added to return.\n1 draft(s) created/updated."));

        const QList<QJsonObject> drafts = returnDrafts(backend.dbPath());
        // Exactly one draft of the kind purchaseReturn: the return made one and the backend
        // started with none.
        QCOMPARE(drafts.size(), 1);
        QCOMPARE(drafts.first().value("supplierID").toString(), QStringLiteral("SUP-0002"));
        const QJsonArray items = drafts.first().value("items").toArray();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().toObject().value("inventoryID").toString(), QStringLiteral("INV-000001"));
        QCOMPARE(items.first().toObject().value("quantityReturning").toInteger(), 11);
    }

    // A batch that keeps loose units stays in the table with 0 packs.
    void aBatchWithLooseUnitsStays()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/handlePurchaseReturnFromInventory/",
                        {200, R"({"success": true, "processed": 1, "draftsCreated": ["PRD-0001"]})"});
        // 3 packs and 4 loose units. Returning 2 packs leaves 1 pack and the 4 units.
        const InventoryRecordPtr record = batch({{"quantityBulk", 3}, {"quantityLoose", 4}});
        InventoryController controller({record});
        ReturnDialog::show(m_fixture->pushPage(), record,
                           [&controller](InventoryRecordPtr returned) { controller.handleItemReturnCompletion(returned); });
        SingleInputDialogContent *dialog = dialogNow();
        QVERIFY(dialog);
        QPointer<SingleInputDialogContent> open(dialog);
        type(dialog, "2");
        QTRY_VERIFY(!open || !open->isVisible());
        // The original row stays and the "Being Returned" one is added, so one row becomes two.
        QCOMPARE(controller.inventoryItems().size(), 2);
        QCOMPARE(controller.inventoryItems().first(), record);
        // 3 packs less the 2 returned; the loose units are untouched.
        QCOMPARE(record->quantityBulk, std::optional<double>(1));
        QCOMPARE(record->quantityLoose, std::optional<double>(4));
        QCOMPARE(controller.inventoryItems().last()->quantityBulk, std::optional<double>(2));
    }

    // The edit-by-SKU kind: the handler gets the text as typed; whatever it answers the dialog
    // closes and says how it went.
    void editBySkuHandlerDecides_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("told");
        QTest::newRow("returned") << true << "Item returned successfully!";
        QTest::newRow("refused") << false << "Failed to return item. This item may not be eligible for return.";
    }
    void editBySkuHandlerDecides()
    {
        QFETCH(bool, answer);
        QFETCH(QString, told);
        QStringList given;
        // Held in a local variable that outlives the wait below, as the coroutine refers to its
        // captures while it runs.
        auto handler = [&given, answer](QString typed) -> QCoro::Task<bool> {
            given.append(typed);
            co_return answer;
        };
        // open() gives the task to wait for, where show() only starts the dialog. Waiting for it
        // means that the handler has answered and the message is up before the checks.
        auto done = ReturnDialog::open(m_fixture->pushPage(), row("Parsanvo", "", "12", handler));
        SingleInputDialogContent *dialog = dialogNow();
        QVERIFY(dialog);
        // "012" reads as 12, within the 12 available, so it passes the check, yet the handler gets
        // the text and not the parsed number.
        type(dialog, "012");
        waitForTask(std::move(done));
        QCOMPARE(given, QStringList{"012"});
        QVERIFY(!dialogNow());
        QCOMPARE(flashOver(m_fixture->window()), told);
        // A refusal by the handler is told as a warning, not as an error.
        QCOMPARE(FlashBar::current(m_fixture->window())->kind(), answer ? FlashBar::Kind::Success : FlashBar::Kind::Warning);
    }

    // More than the row holds names both numbers and asks no handler; a handler that fails
    // leaves the dialog open.
    void editBySkuRefusals()
    {
        int asked = 0;
        auto handler = [&asked](QString) -> QCoro::Task<bool> {
            ++asked;
            throw std::runtime_error("grid gone");
            // Never reached, but it must stay: co_return makes the lambda a coroutine, so the
            // exception comes out when the task is awaited and not from the call itself.
            co_return true;
        };
        // show() and not open(), since neither attempt closes the dialog and there is no end to
        // wait for.
        ReturnDialog::show(m_fixture->pushPage(), row("Parsanvo", "", "2", handler));
        SingleInputDialogContent *dialog = dialogNow();
        QVERIFY(dialog);
        // 3 is more than the 2 available, so the handler isn't asked.
        type(dialog, "3");
        QTRY_COMPARE(flashOver(dialog), QStringLiteral("ERROR: Quantity entered for return (3) exceeds available quantity (2)"));
        QCOMPARE(asked, 0);
        // 2 of 2 passes the check and reaches the handler, which throws.
        type(dialog, "2");
        QTRY_COMPARE(asked, 1);
        // The loading state must end after the exception too, or the dialog would stay locked.
        QTRY_VERIFY(!dialog->isLoading());
        QVERIFY(dialog->isVisible());
        QVERIFY(logContains(QStringLiteral("Error in return dialog: grid gone")));
        // Ends the dialog while the handler's counter is still alive.
        dialog->reject();
    }

    // The close icon, Escape and a click beside the dialog return nothing.
    void closingReturnsNothing()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        const InventoryRecordPtr record = batch();
        // 0 is the close icon, 1 is Escape, 2 is a click near the corner of the dialog widget,
        // outside its content.
        for (int how = 0; how < 3; ++how) {
            auto done = ReturnDialog::open(m_fixture->pushPage(), ByExpiryReturnItem{record, {}});
            SingleInputDialogContent *dialog = dialogNow();
            QVERIFY(dialog);
            // A valid quantity is in the field but Return isn't pressed, so type() can't be used
            // here. Only the way of closing keeps it from being sent.
            QTest::keyClicks(dialog->input(), "2");
            if (how == 0)
                QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
            else if (how == 1)
                QTest::keyClick(dialog->input(), Qt::Key_Escape);
            else
                QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
            // The task must end for each way of closing; one that left it waiting would fail here.
            waitForTask(std::move(done));
        }
        // Leaves time for a stray request from any of the three rounds before they are counted.
        QTest::qWait(20);
        QCOMPARE(server.requests().size(), 0);
        QCOMPARE(record->quantityBulk, std::optional<double>(11));
    }

    // The return button of a row: grey, cyan under the pointer, a click hands on its item.
    void theReturnIconButton()
    {
        QList<EditBySkuReturnItem> tapped;
        // The button keeps its row item and passes it to the callback, so the list needs no other
        // link to the row.
        ReturnIconButton button(row("Parsanvo", "", "5"),
                                std::function<void(const EditBySkuReturnItem &)>(
                                    [&tapped](const EditBySkuReturnItem &item) { tapped.append(item); }));
        button.show();
        QCOMPARE(button.size(), QSize(24, 24));
        QCOMPARE(button.currentColor(), QColor(0xFF7F7F7F));
        // The enter and leave events are sent by hand, so the test doesn't depend on where the
        // real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button, &enter);
        QVERIFY(button.isHovered());
        QCOMPARE(button.currentColor(), QColor(0xFF00F0FF));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        // Leaving has to bring the grey back, not just end the hover.
        QCOMPARE(button.currentColor(), QColor(0xFF7F7F7F));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(tapped.first().skuName, QStringLiteral("Parsanvo"));
    }
};

// The dialogs and the button are widgets and need the QApplication this main() creates.
QTEST_MAIN(TestReturnDialog)
#include "test_return_dialog.moc"
