// The small dialogs of the by-expiry table: the sales-price choice, the bulk discounts, the
// extra purchase of a batch and the item-name search. Each opens with the keyboard in its
// field, Enter does what the dialog's action is, Escape and a click beside it change nothing.
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "inventory/by_expiry/controllers/inventory_controller.h"
#include "inventory/by_expiry/views/bulk_update_dialog.h"
#include "inventory/by_expiry/views/purchase_dialog.h"
#include "inventory/by_expiry/views/sales_price_edit_dialog.h"
#include "inventory/by_expiry/views/sku_search_dialog.h"
#include "inventory/services/inventory_services.h"
#include "support/app_fixture.h"
#include "support/open_dialog.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dialogs/single_input_dialog_content.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <optional>

using namespace InventoryByExpiry;

namespace {

// Goes through InventoryModel::fromJson, so a test row is filled the way a JSON record would be.
// The id is worked into the keys: "1" gives batch "B-1" and item "SKU-1", which the purchase test
// looks for. All four discounts start at "5", a value no dialog offers by default, so an untouched
// row can be told from one set to "0".
InventoryRecordPtr batch(const QString &id, const QString &name, double packs = 5, double mrp = 100)
{
    return InventoryRecordPtr::create(InventoryModel::fromJson(QJsonObject{
        {"inventoryID", id},
        {"batchNo", "B-" + id},
        {"quantityBulk", packs},
        {"quantityLoose", 0},
        {"mrp", mrp},
        {"pack", "10 Tablets"},
        {"sellLoose", true},
        {"expiry", "2027-03-31"},
        {"sku", QJsonObject{{"skuID", "SKU-" + id}, {"medicine_name", name}, {"hsn", "3004"}}},
        {"supplier", QJsonObject{{"supplierID", "SUP-1"}, {"entityName", "Medorra Medical Agencies"}}},
        {"regLooseDiscount", "5"},
        {"regBulkDiscount", "5"},
        {"preLooseDiscount", "5"},
        {"preBulkDiscount", "5"},
    }));
}

// Index and id differ by one: rows.at(0) is id "1", Parsanvo. Each call builds new records, so
// edits made by one test can't show in another.
QList<InventoryRecordPtr> fourBatches()
{
    return {batch("1", "Parsanvo"), batch("2", "Dolizen"), batch("3", "Amoxil"), batch("4", "Cetrin")};
}

// The order matters: bulkTextsGoAsTyped compares this list directly with the texts typed into
// fields 0 to 3, so it has to match the order of the dialog's fields.
QStringList discountsOf(const InventoryModel &r)
{
    return {r.regLooseDiscount, r.regBulkDiscount, r.preLooseDiscount, r.preBulkDiscount};
}

// Takes the first request with this path and ignores later ones, so a test that cares about
// repeats has to check countFor as well. No match, or a body that isn't a JSON object, gives an
// empty object, whose values then fail the comparisons.
QJsonObject bodyOf(const ScriptedServer &server, const QString &path)
{
    for (const RecordedRequest &r : server.requests())
        if (r.path == path)
            return QJsonDocument::fromJson(r.body).object();
    return {};
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// one with the same name. The fixture is the only state the tests share through the class;
// records, controllers and servers are locals of each test.
class TestByExpiryDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    // The bar shown over the dialog while it is open, else over the window.
    QString lastFlash(QWidget *dialog = nullptr) const
    {
        // With no bar up the result is an empty string, so a missing warning shows as a failed
        // text comparison instead of a null dereference.
        FlashBar *bar = FlashBar::current(dialog ? dialog : m_fixture->window());
        return bar ? bar->text() : QString();
    }

    // Looks the dialog up afresh at each call, so the tests use it both ways: to get the dialog
    // just opened, and, when it gives null, to prove that one is closed or was never opened.
    template <class T>
    T *dialogNow()
    {
        return openDialog<T>(m_fixture->window());
    }

    // A click on the veil, beside the dialog's card.
    static void clickBeside(QDialog *dialog) { QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3)); }

private Q_SLOTS:
    // Runs before each test function and again before each of its data rows, so every row starts
    // with a new window and no dialog left from the row before.
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    // "One by One" makes exactly the selected rows editable, from the keyboard.
    void oneByOneMakesTheSelectedRowsEditable()
    {
        // The controller is given the same shared records that this list holds, so what it changes
        // can be read back through rows.
        const QList<InventoryRecordPtr> rows = fourBatches();
        InventoryController controller(rows);
        // Row 1 is left out between selected ones, so a change applied to the whole range from
        // first to last would be caught.
        for (int i : {0, 2, 3})
            controller.toggleSelection(rows.at(i), true);
        QWidget *page = m_fixture->pushPage();
        auto shown = SalesPriceEditDialog::show(page, &controller);
        auto *dialog = dialogNow<SalesPriceEditDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->headerText(), QStringLiteral("Sales Price Edit: Mention Sales Discount in %"));
        // Focus arrives through the event loop, so it is polled. The key press below only tests
        // the keyboard path if the button already has focus.
        QTRY_VERIFY(dialog->oneByOneButton()->hasFocus());
        QTest::keyClick(dialog->oneByOneButton(), Qt::Key_Return);
        waitForTask(std::move(shown));
        QVERIFY(controller.isEditMode());
        QCOMPARE(rows.at(0)->isViewMode, false);
        QCOMPARE(rows.at(1)->isViewMode, true);
        QCOMPARE(rows.at(2)->isViewMode, false);
        QCOMPARE(rows.at(3)->isViewMode, false);
        QVERIFY(!dialogNow<BulkUpdateDialog>());
    }

    // "Bulk Update" closes the choice and opens the bulk dialog, every field at "0"; applying
    // it untouched sets the selected rows' four discounts to "0" and leaves the others alone.
    void bulkUpdateUntouchedSetsZero()
    {
        const QList<InventoryRecordPtr> rows = fourBatches();
        InventoryController controller(rows);
        // The middle rows are selected, leaving rows 0 and 3 as controls on either side.
        controller.toggleSelection(rows.at(1), true);
        controller.toggleSelection(rows.at(2), true);
        QWidget *page = m_fixture->pushPage();
        auto shown = SalesPriceEditDialog::show(page, &controller);
        auto *choice = dialogNow<SalesPriceEditDialog>();
        QVERIFY(choice);
        QTest::mouseClick(choice->bulkUpdateButton(), Qt::LeftButton);
        QTRY_VERIFY(dialogNow<BulkUpdateDialog>());
        // The two dialogs must not be stacked: once the bulk one can be found, the choice has to
        // be gone. The task from the first show() is still pending and is awaited only after the
        // discounts are applied.
        QVERIFY(!dialogNow<SalesPriceEditDialog>());
        auto *bulk = dialogNow<BulkUpdateDialog>();
        QCOMPARE(bulk->fields().size(), 4);
        for (QLineEdit *field : bulk->fields())
            QCOMPARE(field->text(), QStringLiteral("0"));
        QTRY_VERIFY(bulk->fields().first()->hasFocus());
        // Choosing the bulk path does not yet switch the table to edit mode; that is checked again
        // after applying, when it must be on.
        QVERIFY(!controller.isEditMode());
        QTest::mouseClick(bulk->applyButton(), Qt::LeftButton);
        waitForTask(std::move(shown));
        QVERIFY(!dialogNow<BulkUpdateDialog>());
        QCOMPARE(discountsOf(*rows.at(1)), QStringList(4, QStringLiteral("0")));
        QCOMPARE(discountsOf(*rows.at(2)), QStringList(4, QStringLiteral("0")));
        QCOMPARE(discountsOf(*rows.at(0)), QStringList(4, QStringLiteral("5")));
        QCOMPARE(discountsOf(*rows.at(3)), QStringList(4, QStringLiteral("5")));
        QVERIFY(controller.isEditMode());
        // The prices follow the new discounts: MRP 100 at 0 % is 100 a pack, 10 a unit.
        QCOMPARE(rows.at(1)->regBulkPrice, std::optional<Money>(Money::fromRupees(100)));
        QCOMPARE(rows.at(1)->regLoosePrice, std::optional<Money>(Money::fromRupees(10)));
    }

    // The texts reach the controller as typed, numbers or not; Enter walks the fields to the
    // button and Enter there applies.
    void bulkTextsGoAsTyped_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<qint64>("bulkPricePaise");
        // The second text is the one behind regBulkPrice: 12.5 % off an MRP of 100 leaves 87.50,
        // which is 8750 paise. The qint64 wrapper is needed because a value streamed into a row
        // must have exactly the column's type.
        QTest::newRow("decimals") << QStringList{"7", "12.5", "3", "4"} << qint64(8750);
        // A text that isn't a number is stored as it is but takes nothing off the price, so "abc"
        // leaves the full 100, or 10000 paise.
        QTest::newRow("not numbers") << QStringList{"abc", "abc", "", "x1"} << qint64(10000);
    }
    void bulkTextsGoAsTyped()
    {
        QFETCH(QStringList, typed);
        QFETCH(qint64, bulkPricePaise);
        const QList<InventoryRecordPtr> rows = fourBatches();
        InventoryController controller(rows);
        controller.toggleSelection(rows.at(0), true);
        auto shown = BulkUpdateDialog::show(m_fixture->pushPage(), &controller);
        auto *bulk = dialogNow<BulkUpdateDialog>();
        QVERIFY(bulk);
        QTRY_VERIFY(bulk->fields().at(0)->hasFocus());
        for (int i = 0; i < 4; ++i) {
            QLineEdit *field = bulk->fields().at(i);
            QTRY_VERIFY(field->hasFocus());
            // Empties the field first, so that the row with "" really submits an empty text;
            // typing nothing would otherwise leave the initial "0".
            field->clear();
            QTest::keyClicks(field, typed.at(i));
            QTest::keyClick(field, Qt::Key_Return);
            // Enter in a field moves on; nothing is applied yet.
            QVERIFY(bulk->isVisible());
        }
        QTRY_VERIFY(bulk->applyButton()->hasFocus());
        QTest::keyClick(bulk->applyButton(), Qt::Key_Return);
        waitForTask(std::move(shown));
        QCOMPARE(discountsOf(*rows.at(0)), typed);
        QCOMPARE(rows.at(0)->regBulkPrice, std::optional<Money>(Money::fromPaise(bulkPricePaise)));
    }

    // Each field starts as "0": what is typed after Enter brought the focus there replaces it.
    void typingAfterEnterReplacesTheZero()
    {
        const QList<InventoryRecordPtr> rows = fourBatches();
        InventoryController controller(rows);
        controller.toggleSelection(rows.at(0), true);
        auto shown = BulkUpdateDialog::show(m_fixture->pushPage(), &controller);
        auto *bulk = dialogNow<BulkUpdateDialog>();
        QVERIFY(bulk);
        const QStringList typed{"10", "10", "5", "5"};
        for (int i = 0; i < 4; ++i) {
            QLineEdit *field = bulk->fields().at(i);
            QTRY_VERIFY(field->hasFocus());
            // The selection is what lets typing replace the zero. Without it "10" would end up as
            // "010" or "100", depending on the cursor. This test therefore never calls clear(),
            // unlike the one above.
            QTRY_COMPARE(field->selectedText(), QStringLiteral("0"));
            QTest::keyClicks(field, typed.at(i));
            QCOMPARE(field->text(), typed.at(i));
            QTest::keyClick(field, Qt::Key_Return);
        }
        QTRY_VERIFY(bulk->applyButton()->hasFocus());
        QTest::keyClick(bulk->applyButton(), Qt::Key_Return);
        waitForTask(std::move(shown));
        QCOMPARE(discountsOf(*rows.at(0)), typed);
    }

    // Escape and a click beside either dialog close it with no effect.
    void closingChangesNothing_data()
    {
        QTest::addColumn<bool>("bulk");
        QTest::addColumn<bool>("escape");
        QTest::newRow("choice, Escape") << false << true;
        QTest::newRow("choice, click beside") << false << false;
        QTest::newRow("bulk, Escape") << true << true;
        QTest::newRow("bulk, click beside") << true << false;
    }
    void closingChangesNothing()
    {
        QFETCH(bool, bulk);
        QFETCH(bool, escape);
        const QList<InventoryRecordPtr> rows = fourBatches();
        InventoryController controller(rows);
        controller.toggleSelection(rows.at(0), true);
        QWidget *page = m_fixture->pushPage();
        auto shown = bulk ? BulkUpdateDialog::show(page, &controller) : SalesPriceEditDialog::show(page, &controller);
        // The casts give both branches one type, as the conditional operator can't join two
        // unrelated dialog pointers by itself. A null stays null, so the check below still works.
        QDialog *dialog = bulk ? static_cast<QDialog *>(dialogNow<BulkUpdateDialog>())
                               : static_cast<QDialog *>(dialogNow<SalesPriceEditDialog>());
        QVERIFY(dialog);
        // Leaves an unsaved edit in the dialog, so the closing has something to discard; the
        // discounts must still be "5" at the end.
        if (bulk)
            QTest::keyClicks(dialogNow<BulkUpdateDialog>()->fields().first(), "9");
        // Sends the key where a user's would land, the focused widget, and falls back to the
        // dialog when nothing inside it has focus.
        if (escape)
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
        else
            clickBeside(dialog);
        waitForTask(std::move(shown));
        QVERIFY(!dialogNow<SalesPriceEditDialog>());
        QVERIFY(!dialogNow<BulkUpdateDialog>());
        QVERIFY(!controller.isEditMode());
        QVERIFY(rows.at(0)->isViewMode);
        QCOMPARE(discountsOf(*rows.at(0)), QStringList(4, QStringLiteral("5")));
    }

    // A quantity that is not a whole number above 0 is refused: the warning, the dialog stays
    // open with the text, nothing is sent.
    void purchaseRefusesBadQuantities_data()
    {
        QTest::addColumn<QString>("typed");
        // "1.5" and "3 packs" begin with a valid number, so they catch a parser that stops at the
        // first bad character. The empty text gets the row name "empty", since a blank name would
        // identify nothing in the results.
        for (const char *text : {"0", "-2", "1.5", "", "abc", "3 packs"})
            QTest::newRow(*text ? text : "empty") << QString::fromLatin1(text);
    }
    void purchaseRefusesBadQuantities()
    {
        QFETCH(QString, typed);
        ScriptedServer server;
        // Has to come before the dialog is used, so that any request goes to this test's own
        // server and is counted there.
        ApiConstants::setBaseUrl(server.baseUrl());
        const QList<InventoryRecordPtr> rows = fourBatches();
        InventoryController controller(rows);
        PurchaseDialog::show(m_fixture->pushPage(), rows.at(0), &controller);
        auto *dialog = dialogNow<SingleInputDialogContent>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Purchasing Parsanvo"));
        QTRY_VERIFY(dialog->input()->hasFocus());
        QTest::keyClicks(dialog->input(), typed);
        QTest::keyClick(dialog->input(), Qt::Key_Return);
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(lastFlash(dialog), QStringLiteral("Invalid quantity entered"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->input()->text(), typed);
        // Runs the event loop for a moment so that a request started by mistake can reach the
        // server; checking at once could find zero simply because it was still on its way.
        QTest::qWait(20);
        QCOMPARE(server.requests().size(), 0);
        // The refusal leaves the dialog open, so it is closed here while the controller, a local
        // of this function, still exists. The window itself goes only later, in cleanup().
        dialog->reject();
    }

    // Three packs: the dialog closes first, then the draft holds the batch with 3 packs and the
    // purchase list gets the item.
    void purchaseClosesThenOrders()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/savePurchaseDraftFromInventory/", {200, R"({"draftID": "DRF-0001"})"});
        server.setReply("/getSupplierByID/", {200, R"({"entityName": "Medorra Medical Agencies", "gst": "29AB"})"});
        server.setReply("/updatePurchaseList/", {200, R"({"skuID": "SKU-1", "buyingQuantity": 3})"});
        QList<QJsonObject> listed;
        // The hooks are set through static calls and don't belong to the fixture, so the present
        // set is kept to be put back at the end.
        const InventoryPurchaseHooks kept = InventoryServices::purchaseHooks();
        // Only the middle hook is replaced, to record what is added to the purchase list; the
        // other two are passed on as they were.
        InventoryServices::setPurchaseHooks(
            {kept.getSupplierByID, [&listed](const QJsonObject &entry) { listed.append(entry); }, kept.getSuppliersService});
        const QList<InventoryRecordPtr> rows = fourBatches();
        InventoryController controller(rows);
        auto ordered = PurchaseDialog::open(m_fixture->pushPage(), rows.at(0), &controller);
        auto *dialog = dialogNow<SingleInputDialogContent>();
        QVERIFY(dialog);
        // Starts at -1 so that a finished signal that never came can't be taken for the expected
        // 0.
        int draftsWhenClosed = -1;
        // Counts the draft requests at the moment the dialog finishes. A 0 here and a 1 after the
        // task prove the order: first the dialog closes, then the draft is saved.
        connect(dialog, &QDialog::finished, this,
                [&] { draftsWhenClosed = server.countFor("/savePurchaseDraftFromInventory/"); });
        QTest::keyClicks(dialog->input(), "3");
        QTest::keyClick(dialog->input(), Qt::Key_Return);
        waitForTask(std::move(ordered));
        QCOMPARE(draftsWhenClosed, 0);
        QCOMPARE(server.countFor("/savePurchaseDraftFromInventory/"), 1);
        const QJsonObject draft = bodyOf(server, "/savePurchaseDraftFromInventory/");
        QCOMPARE(draft.value("invoiceNo").toString(), QStringLiteral("added from inventory"));
        const QJsonObject line = draft.value("lineItems").toArray().first().toObject();
        QCOMPARE(line.value("purchasedQuantity").toInteger(), 3);
        QCOMPARE(line.value("batchNo").toString(), QStringLiteral("B-1"));
        // Polled, so the entry may also arrive after the awaited task has ended. The body of the
        // list update is read only after that.
        QTRY_COMPARE(listed.size(), 1);
        QCOMPARE(bodyOf(server, "/updatePurchaseList/").value("buyingQuantity").toInteger(), 3);
        InventoryServices::setPurchaseHooks(kept);
    }

    // Escape or a click beside the purchase dialog orders nothing.
    void purchaseClosedOrdersNothing()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        const QList<InventoryRecordPtr> rows = fourBatches();
        InventoryController controller(rows);
        // Both ways of closing share one server, so the single count after the loop covers the two
        // rounds.
        for (const bool escape : {true, false}) {
            auto ordered = PurchaseDialog::open(m_fixture->pushPage(), rows.at(0), &controller);
            auto *dialog = dialogNow<SingleInputDialogContent>();
            QVERIFY(dialog);
            // A 4 would be accepted as a quantity, so an empty request list is due to the closing
            // and not to a refusal.
            QTest::keyClicks(dialog->input(), "4");
            if (escape)
                QTest::keyClick(dialog->input(), Qt::Key_Escape);
            else
                clickBeside(dialog);
            waitForTask(std::move(ordered));
        }
        QTest::qWait(20);
        QCOMPARE(server.requests().size(), 0);
    }

    // Only "Search" gives the text ("" when empty); Enter in the field does not search; the
    // close icon and Escape give nothing.
    void skuSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        // The optional keeps two outcomes apart: an empty string means Search was pressed with
        // nothing typed, while no value means the dialog was closed without searching.
        QTest::addColumn<std::optional<QString>>("result");
        QTest::newRow("search") << "para" << "search" << std::optional<QString>("para");
        QTest::newRow("search, empty") << "" << "search" << std::optional<QString>("");
        QTest::newRow("close icon") << "para" << "close" << std::optional<QString>();
        QTest::newRow("escape") << "para" << "escape" << std::optional<QString>();
        QTest::newRow("click beside") << "para" << "beside" << std::optional<QString>();
    }
    void skuSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(std::optional<QString>, result);
        auto asked = SkuSearchDialog::show(m_fixture->pushPage());
        auto *dialog = dialogNow<SkuSearchDialog>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->field()->hasFocus());
        QTest::keyClicks(dialog->field(), typed);
        // Sent in every row before the closing action, so each one also checks that Enter neither
        // searches nor closes. The short wait lets a close that goes through the event loop happen
        // before visibility is checked.
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        QTest::qWait(10);
        QVERIFY(dialog->isVisible());
        if (how == "search")
            QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
        else if (how == "close")
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        else if (how == "escape")
            QTest::keyClick(dialog->field(), Qt::Key_Escape);
        else
            clickBeside(dialog);
        // The task's result is compared as an optional, so "" and no value don't count as equal.
        QCOMPARE(waitForTask(std::move(asked)), result);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestByExpiryDialogs)
#include "test_by_expiry_dialogs.moc"
