// Submitting the add-inventory grid: the row rules in their order, stopping at the
// first failure; the batch records and their keys in order; the negative-stock review
// with and without a dismissed adjustment dialog; the upload and the page cleared after
// it, or kept when nothing was uploaded; one submission at a time; the provider.
#include "core/calculations/calculation_clock.h"
#include "core/models/negativeinventory_provider.h"
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "inventory/add/controllers/add_inventory_dialog_runner.h"
#include "inventory/add/controllers/add_inventory_submission.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/controllers/add_inventory_controllers.h"
#include "inventory/controllers/add_inventory_provider.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dialogs/negative_inventory_adjust_dialog.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "support/rest_targets.h"
#include "support/scripted_rest.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace InventoryAdd;

// QVariant has to know this list type before rowRules_data can use it as a column and QFETCH can
// read it back. The macro specialises a template of Qt, so it must stand outside the anonymous
// namespace below.
Q_DECLARE_METATYPE(QList<InventoryAdd::InventoryRowData>)

namespace {

// These paths are the keys under which replies are set, held and counted, and uploadBody compares
// them with the recorded path by equality. The slashes at both ends are therefore part of the
// match.
const QString kNegative = QStringLiteral("/getCurrentNegativeInventory/");
const QString kUpload = QStringLiteral("/addInventory/");

// A row that passes each of the submission rules under the clock set in init: 03/27 lies after
// December 2026, the price 60 is below the MRP 100, and there are 4 packs. Tests start from it and
// spoil one thing, so a failure can be traced to that one change.
InventoryRowData validRow(const QString &skuID = QStringLiteral("SKU-1"), const QString &batch = QStringLiteral("NB-1"))
{
    InventoryRowData row;
    row.skuID = skuID;
    row.itemName = QStringLiteral("Parsanvo 500");
    row.pack = QStringLiteral("10 Tablets");
    row.batch = batch;
    row.expiry = QStringLiteral("03/27");
    row.quantityBulk = QStringLiteral("4");
    row.quantityLoose = QStringLiteral("0");
    row.mrp = QStringLiteral("100");
    row.effectivePurchasePrice = QStringLiteral("60");
    // Fills the prices derived from the fields above. A test that changes a discount afterwards
    // has to call it again, as theBatchRecord does.
    row.calculatePrices();
    return row;
}

// Applies one change to a valid row. The derived prices are not calculated again, so they stay
// those of MRP 100 and price 60 even when the change touches a price field.
template <class Change>
InventoryRowData changed(Change change)
{
    InventoryRowData row = validRow();
    change(row);
    return row;
}

// One open sale to settle, in the form the negative-stock request returns it. The salesID and
// userID set here are expected back unchanged in the adjustments of the upload body. The tablets
// are fixed at 0, so the shortage is given in whole packs.
QJsonObject negativeEntry(const QString &skuID, int packs)
{
    return QJsonObject{{"skuID", skuID}, {"medicineName", "Parsanvo"}, {"salesID", "BRI-1"}, {"userID", "CUS-1"},
                       {"quantityToAdjust", packs}, {"tabletsToAdjust", 0}};
}

// Wraps the entries as the server does. An empty array is the reply for no open negative stock,
// which is what init sets up.
QByteArray negativeReply(const QJsonArray &entries)
{
    return QJsonDocument(QJsonObject{{"inventory_details", entries}}).toJson();
}

} // namespace

// Each test drives the submission against a scripted server and a fresh page model, then looks at
// three places: the requests the server recorded, the state left in the page, and what the user
// was shown. Dialogs go through AddInventoryDialogRunner, so a test can replace them with a
// coroutine that answers at once.
class TestAddInventorySubmission : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    std::unique_ptr<AddInventoryModel> m_page;
    // Counted by the runner that dialogAnswers installs. A test that sets its own runner, or
    // m_wired, leaves it untouched.
    int m_dialogOpened = 0;
    AddInventoryDialogRunner m_wired; // the dialogs the application opens

    ScriptedServer &server() { return *m_rest->server; }

    // Finds the first recorded upload and parses its body. When a test uploads twice, this is the
    // body of the first attempt and not of the last.
    QJsonObject uploadBody() const
    {
        for (const RecordedRequest &r : m_rest->server->requests())
            if (r.path == kUpload)
                return QJsonDocument::fromJson(r.body).object();
        // With no upload recorded the result is an empty object, whose values are undefined. A
        // comparison with an expected array or text then fails instead of passing by accident.
        return {};
    }

    // The adjustment dialog answered by the test: it types into the review rows and
    // presses update, or is closed without it.
    void dialogAnswers(std::function<void(QList<DummyBatchInventory> &)> type, bool update, int *rowsShown = nullptr)
    {
        // Starts from the runner in place and replaces one entry, so the other dialogs keep the
        // answers they had.
        AddInventoryDialogRunner runner = AddInventoryDialogRunner::get();
        // The captures of a coroutine lambda live in the closure and not in the coroutine frame,
        // so the closure has to outlive the suspension at onUpdate. The target of rowsShown must
        // also live until the task has finished.
        runner.negativeStock = [this, type, update, rowsShown](QWidget *context, double,
                                                                AddInventoryDialogRunner::UpdateAction onUpdate)
            -> QCoro::Task<std::optional<bool>> {
            ++m_dialogOpened;
            // A reference into the session list and not a copy: what the test types here is what
            // the update reads when it builds the adjustments.
            QList<DummyBatchInventory> &review = NegativeinventoryProvider::session().dummyBatchInventory;
            // Counted before the test types, so it tells how many rows the review prepared for the
            // dialog.
            if (rowsShown)
                *rowsShown = int(review.size());
            type(review);
            // An empty optional stands for a dialog closed without an update. The review then
            // returns false and marks the popup as dismissed, as aDismissedDialogIsNotAskedAgain
            // checks.
            if (!update)
                co_return std::nullopt;
            // A failed update keeps the dialog open; the test then closes it.
            if (!co_await onUpdate(context))
                co_return std::nullopt;
            co_return true;
        };
        AddInventoryDialogRunner::set(runner);
    }

    // Calculates the totals along with the rows, as tests that expect a total of 0 after clearing
    // must start from totals that belong to the rows.
    void setRows(const QList<InventoryRowData> &rows)
    {
        m_page->setItemsList(rows);
        AddInventoryControllers::calculateTotalInventory(*m_page);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no case sees
    // rows, replies or requests of an earlier one.
    void init()
    {
        // Pins today to 17 December 2026. The expiry cases are written around that day: 11/26 and
        // 12/26 count as past and 03/27 as future. With the real clock their results would change
        // over time.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); });
        m_rest = std::make_unique<ScriptedRest>();
        m_page = std::make_unique<AddInventoryModel>();
        m_dialogOpened = 0;
        // Must be read before dialogAnswers below installs the test's answer; in the other order
        // m_wired would hold that answer and not the application's dialog.
        m_wired = AddInventoryDialogRunner::get();
        // Default answer: the dialog is closed with nothing typed and no update. Tests that need
        // another answer install it themselves.
        dialogAnswers([](QList<DummyBatchInventory> &) {}, false);
        // Default replies for a smooth run: no open negative stock and an accepted upload. A test
        // overrides the one it is about.
        server().setReply(kNegative, {200, negativeReply({})});
        server().setReply(kUpload, {200, R"({"message": "Inventory added"})"});
    }
    // Qt Test runs this after a failed test too. The dialog runner and the clock are shared by the
    // whole program, and the runner may hold pointers to locals of the test that has just ended,
    // so both are put back here.
    void cleanup()
    {
        AddInventoryDialogRunner::set({});
        m_page.reset();
        m_rest.reset();
        CalculationClock::reset();
    }

    // Each case gives the grid rows and the messages expected from them. An empty list means the
    // rows pass. The number in brackets is the position of the row in the grid, counted from 1.
    void rowRules_data()
    {
        QTest::addColumn<QList<InventoryRowData>>("rows");
        QTest::addColumn<QStringList>("messages");
        const InventoryRowData empty;
        QTest::newRow("only empty rows") << QList<InventoryRowData>{empty, empty}
                                         << QStringList{"Please Enter at least some inventory to submit."};
        // Clearing the SKU leaves the item name, so the row does not count as empty and cannot be
        // skipped. The valid second row does not help, since checking ends at row 1.
        QTest::newRow("a typed name without SKU stops at once")
            << QList<InventoryRowData>{changed([](InventoryRowData &r) { r.skuID.clear(); }), validRow(), empty}
            << QStringList{"Do manual search in Row (1)"};
        // Zero is recognised with blanks around it: packs "0" and loose " 0 " together make no
        // quantity.
        QTest::newRow("no quantity") << QList<InventoryRowData>{changed([](InventoryRowData &r) {
            r.quantityBulk = "0";
            r.quantityLoose = " 0 ";
        }), empty} << QStringList{"Please enter some quantity (1)"};
        // The faulty row is the second one with content but the third in the grid. The message
        // says 3, so the user finds it where it stands on screen.
        QTest::newRow("rows are counted with the empty ones")
            << QList<InventoryRowData>{empty, validRow(), changed([](InventoryRowData &r) { r.quantityBulk = "0"; }), empty}
            << QStringList{"Please enter some quantity (3)"};
        // The second row, with a price of 200 against an MRP of 100, would fail the price rule. It
        // adds no message because the first row has already stopped the check.
        QTest::newRow("the first failure alone")
            << QList<InventoryRowData>{changed([](InventoryRowData &r) { r.quantityBulk = "0"; }),
                                       changed([](InventoryRowData &r) { r.effectivePurchasePrice = "200"; })}
            << QStringList{"Please enter some quantity (1)"};
        // There is no month 13, so the text cannot be read as a date. This is reported apart from
        // an expiry that is readable but past.
        QTest::newRow("unreadable expiry") << QList<InventoryRowData>{changed([](InventoryRowData &r) {
            r.expiry = "13/45";
        })} << QStringList{"Please select valid expiry date (1)"};
        QTest::newRow("a past expiry of a sellable batch")
            << QList<InventoryRowData>{changed([](InventoryRowData &r) { r.expiry = "11/26"; })}
            << QStringList{"Expiry date should be greater than current date (1)"};
        // December 2026 is refused on 17 December, although the batch record would store 12/26 as
        // the 25th, which is still to come. The current month as a whole counts as past.
        QTest::newRow("this month is past") << QList<InventoryRowData>{changed([](InventoryRowData &r) {
            r.expiry = "12/26";
        })} << QStringList{"Expiry date should be greater than current date (1)"};
        // The status Expired turns the date rule round: 03/27 is fine for a sellable batch but
        // lies in the future for one said to have expired.
        QTest::newRow("an expired batch expiring later")
            << QList<InventoryRowData>{changed([](InventoryRowData &r) { r.status = "Expired"; })}
            << QStringList{"Expiry date should be less than current date (1)"};
        // A supplier name without a supplier ID means the text was typed and no entry picked.
        // Unlike the other row messages, this one carries no row number.
        QTest::newRow("supplier typed, not chosen") << QList<InventoryRowData>{changed([](InventoryRowData &r) {
            r.selectedSupplier.entityName = "Apex";
        })} << QStringList{"Invalid supplier selection."};
        // One hundredth above the MRP of 100 is enough to fail. Together with the case of an equal
        // price below, this fixes the boundary: equal passes, greater does not.
        QTest::newRow("price above the MRP") << QList<InventoryRowData>{changed([](InventoryRowData &r) {
            r.effectivePurchasePrice = "100.01";
        })} << QStringList{"Eff.P should be less than mrp (1)"};
        QTest::newRow("a good row") << QList<InventoryRowData>{validRow(), empty} << QStringList();
        QTest::newRow("price equal to the MRP") << QList<InventoryRowData>{changed([](InventoryRowData &r) {
            r.effectivePurchasePrice = "100";
        })} << QStringList();
        // An empty loose field is not treated like a typed 0. Packs 0 with loose "0" is refused
        // above, while packs 0 with loose left empty goes through.
        QTest::newRow("packs 0 and no loose field") << QList<InventoryRowData>{changed([](InventoryRowData &r) {
            r.quantityBulk = "0";
            r.quantityLoose = "";
            r.quantityLoose.clear();
        }), changed([](InventoryRowData &r) { r.skuID = "SKU-2"; })} << QStringList();
        QTest::newRow("an expired batch that has expired")
            << QList<InventoryRowData>{changed([](InventoryRowData &r) {
                   r.status = "Expired";
                   r.expiry = "10/26";
               })}
            << QStringList();
        // An empty expiry skips the date rules for this sellable row; the unreadable-date message
        // is for text that was entered.
        QTest::newRow("no expiry passes") << QList<InventoryRowData>{changed([](InventoryRowData &r) { r.expiry.clear(); })}
                                          << QStringList();
    }
    void rowRules()
    {
        QFETCH(QList<InventoryRowData>, rows);
        QFETCH(QStringList, messages);
        setRows(rows);
        // Collects what the validation reports through its callback. The whole list is compared,
        // so a second message after the first failure would fail the case as well.
        QStringList added;
        const bool passed = AddInventoryControllers::validationBeforeInventoryFunction(
            *m_page, [&added](const QString &message) { added.append(message); });
        QCOMPARE(added, messages);
        // The return value has to agree with the messages: true exactly when none was reported.
        QCOMPARE(passed, messages.isEmpty());
    }

    // Empty discounts become "0" on the way; a blank one stays as typed.
    void emptyDiscountsBecomeZero()
    {
        // regLooseDiscount is not touched here. It is empty in a fresh row, so it tests the same
        // replacement as the field cleared below.
        InventoryRowData row = validRow();
        row.regBulkDiscount.clear();
        row.preLooseDiscount = QStringLiteral("5");
        row.preBulkDiscount = QStringLiteral(" ");
        setRows({row});
        QVERIFY(AddInventoryControllers::validationBeforeInventoryFunction(*m_page, [](const QString &) {}));
        // The validation writes the zeros into the rows of the page, so the result is read from
        // the model. The local row still has its empty fields.
        const InventoryRowData &checked = m_page->itemsList().first();
        QCOMPARE(checked.regBulkDiscount, QStringLiteral("0"));
        QCOMPARE(checked.regLooseDiscount, QStringLiteral("0"));
        QCOMPARE(checked.preLooseDiscount, QStringLiteral("5"));
        QCOMPARE(checked.preBulkDiscount, QStringLiteral(" "));
    }

    // Fixes the form of one uploaded record: the order of its keys, the text format of its values
    // and the prices worked out from the discounts.
    void theBatchRecord()
    {
        InventoryRowData row = validRow();
        row.itemName = QStringLiteral(" Parsanvo 500 ");
        row.mfgDate = QStringLiteral("03/26");
        row.purchaseDate = QStringLiteral("17-Dec-26");
        row.status = QStringLiteral("Hold");
        row.regBulkDiscount = QStringLiteral("10");
        row.regLooseDiscount = QStringLiteral("10");
        row.quantityLoose = QStringLiteral(" 3 ");
        row.supplier = QStringLiteral("Apex Pharma");
        row.selectedSupplier.supplierID = QStringLiteral("SUP-9");
        row.sellLoose = true;
        row.billProduct = QStringLiteral("PARSANVO");
        // The discounts were changed after validRow had calculated the prices, so they are worked
        // out again. With 10 percent off an MRP of 100 a pack sells at 90.0, and one of its 10
        // tablets at 9.0.
        row.calculatePrices();
        const OrderedJsonObject record = AddInventorySubmission::batchRecord(row, QStringLiteral("DR-1"));
        // The order is checked on the ordered object itself. The QJsonObject made from it below
        // sorts its keys and could not show it.
        QCOMPARE(record.keys(),
                 (QStringList{"skuID", "mfgDate", "tablets", "effectivePurchasePrice", "inventoryStatus",
                              "editorVisibility", "packagingType", "skuName", "pack", "batch", "expDate", "quantity",
                              "mrp", "pRate", "margin", "regBD", "preBD", "regLD", "preLD", "regLSP", "regBSP",
                              "preLSP", "preBSP", "supplierID", "supplierName", "purchaseDate", "sellLoose", "aux",
                              "bill_product", "draftID"}));
        const QJsonObject values = record.toJsonObject();
        QCOMPARE(values.value("skuName"), QJsonValue("Parsanvo 500"));
        // A month and year is stored as the 25th; the manufacturing month as its 1st.
        QCOMPARE(values.value("expDate"), QJsonValue("2027-03-25"));
        QCOMPARE(values.value("mfgDate"), QJsonValue("2026-03-01"));
        QCOMPARE(values.value("purchaseDate"), QJsonValue("2026-12-17"));
        // The status is sent as a code in text form, here "2" for Hold.
        QCOMPARE(values.value("inventoryStatus"), QJsonValue("2"));
        QCOMPARE(values.value("editorVisibility"), QJsonValue("false"));
        QCOMPARE(values.value("tablets"), QJsonValue("3"));
        QCOMPARE(values.value("effectivePurchasePrice"), QJsonValue("60.00"));
        QCOMPARE(values.value("pRate"), QJsonValue("60.00"));
        // The margin is the part of the MRP left after the purchase price: (100 - 60) / 100 gives
        // 40.00 percent.
        QCOMPARE(values.value("margin"), QJsonValue("40.00"));
        QCOMPARE(values.value("regBSP"), QJsonValue("90.0"));
        QCOMPARE(values.value("regLSP"), QJsonValue("9.0"));
        // No preBulkDiscount was entered, so this selling price stays at the full MRP of 100.
        QCOMPARE(values.value("preBSP"), QJsonValue("100.0"));
        QCOMPARE(values.value("supplierID"), QJsonValue("SUP-9"));
        QCOMPARE(values.value("supplierName"), QJsonValue("Apex Pharma"));
        QCOMPARE(values.value("sellLoose"), QJsonValue(true));
        QCOMPARE(values.value("aux"), QJsonValue(false));
        QCOMPARE(values.value("draftID"), QJsonValue("DR-1"));
        // Booleans only for the two flags: every other value is text.
        for (auto it = values.begin(); it != values.end(); ++it)
            QVERIFY2(it.value().isString() || it.key() == "sellLoose" || it.key() == "aux", qPrintable(it.key()));
    }

    void recordDates_data()
    {
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expDate");
        QTest::addColumn<QString>("code");
        QTest::newRow("month and year") << "03/27" << "Sellable" << "2027-03-25" << "1";
        // A date that names its day keeps it. The 25th is filled in when just month and year are
        // given.
        QTest::newRow("a full date as it is") << "31/03/2027" << "Sellable" << "2027-03-31" << "1";
        // Blanks are dropped and a month of one digit is accepted, so " 3/27 " gives the same date
        // as "03/27".
        QTest::newRow("blanks around") << " 3/27 " << "Written Off" << "2027-03-25" << "8";
        // A missing expiry is sent as empty text; no date is made up for it.
        QTest::newRow("no expiry") << "" << "Expired" << "" << "3";
        // A status the table does not know falls back to code 1, the same as Sellable.
        QTest::newRow("status outside the table") << "03/27" << "Soon" << "2027-03-25" << "1";
    }
    void recordDates()
    {
        QFETCH(QString, expiry);
        QFETCH(QString, status);
        InventoryRowData row = validRow();
        row.expiry = expiry;
        row.status = status;
        const QJsonObject values = AddInventorySubmission::batchRecord(row, {}).toJsonObject();
        QTEST(values.value("expDate").toString(), "expDate");
        QTEST(values.value("inventoryStatus").toString(), "code");
        // validRow sets no purchase date, and the record carries the key with empty text instead
        // of leaving it out.
        QCOMPARE(values.value("purchaseDate"), QJsonValue(""));
    }

    // A row is sent when its SKU holds more than blanks. The quantity of 3 in the blank row does
    // not make it count.
    void onlyRowsWithASkuAreSent()
    {
        InventoryRowData blank;
        blank.skuID = QStringLiteral("  ");
        blank.quantityBulk = QStringLiteral("3");
        setRows({validRow("SKU-1"), blank, validRow("SKU-2"), validRow("SKU-1", "NB-2"), InventoryRowData()});
        m_page->currentInventoryDraftID = QStringLiteral("DR-7");
        const AddInventoryPayload payload = AddInventorySubmission::arrangeInventoryDataToSubmit(*m_page);
        // The SKU list has one entry for each record sent, in grid order. SKU-1 stays in it twice
        // because its two batches are two records.
        QCOMPARE(payload.skuIDsList, (QStringList{"SKU-1", "SKU-2", "SKU-1"}));
        QCOMPARE(payload.inventoryData.size(), 3);
        // Index 2 counts the records sent and not the grid rows: NB-2 stands in the fourth grid
        // row, and the blank second one was left out.
        QCOMPARE(payload.inventoryArray().at(2).toObject().value("batch"), QJsonValue("NB-2"));
        QCOMPARE(payload.inventoryArray().at(1).toObject().value("draftID"), QJsonValue("DR-7"));
        const QJsonObject text = QJsonDocument::fromJson(payload.toJsonText().toUtf8()).object();
        // QJsonObject returns its keys sorted, so this shows which keys exist but not their order.
        // The order in the text is checked by the prefix below.
        QCOMPARE(text.keys(), (QStringList{"inventoryData", "skuIDsList"}));
        QVERIFY(payload.toJsonText().startsWith(QStringLiteral(R"({"inventoryData":[{"skuID":"SKU-1","mfgDate":)")));
    }

    // No open negative stock: uploaded at once, without adjustments, and the page cleared.
    void uploadedAtOnce()
    {
        setRows({validRow(), InventoryRowData()});
        m_page->currentInventoryDraftID = QStringLiteral("DR-1");
        // Set openly so that the missing dialog is explained by the empty reply and not by an
        // earlier dismissal, which skips the dialog as well.
        m_page->negativeInventoryPopupDismissed = false;
        QVERIFY(waitForTask(AddInventorySubmission::reviewNegativeInventory(m_page.get(), m_rest->page())));
        QCOMPARE(m_dialogOpened, 0);
        const QJsonObject body = uploadBody();
        QCOMPARE(body.value("negativeInventoryToAdjust"), QJsonValue(QJsonArray()));
        QCOMPARE(body.value("draftID"), QJsonValue("DR-1"));
        QCOMPARE(body.value("test"), QJsonValue(false));
        QCOMPARE(body.value("data").toArray().size(), 1);
        QCOMPARE(body.value("data").toArray().first().toObject().value("expDate"), QJsonValue("2027-03-25"));
        // Clearing leaves one empty row, so the user can go on typing in the grid.
        QCOMPARE(m_page->rowCount(), 1);
        QVERIFY(!m_page->itemsList().first().hasSku());
        QVERIFY(m_page->currentInventoryDraftID.isEmpty());
        QCOMPARE(m_page->totalQuantityBulk, qint64(0));
        FlashBar *bar = FlashBar::current(m_rest->fixture->window());
        QVERIFY(bar && bar->text() == QStringLiteral("Inventory uploaded successfully"));
        QVERIFY(logContains(QStringLiteral("no products found to review negative inventory. Proceeding to purchase")));
    }

    // A refused upload, or one that got no response, keeps the rows and the draft.
    void aFailedUploadKeepsThePage_data()
    {
        // When reachable is false the status column is not used: no response means no status,
        // which the log writes as null.
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("shown");
        QTest::newRow("refused") << true << 400 << "Failed to update inventory. Status code: 400"
                                 << "Effective price above MRP";
        QTest::newRow("no response") << false << 0 << "Failed to update inventory. Status code: null"
                                     << "Nothing was uploaded: the server did not answer. The rows are kept.";
    }
    void aFailedUploadKeepsThePage()
    {
        QFETCH(bool, reachable);
        QFETCH(int, status);
        if (reachable)
            server().setReply(kUpload, {status, R"({"error": "Effective price above MRP"})"});
        else
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        setRows({validRow(), InventoryRowData()});
        m_page->currentInventoryDraftID = QStringLiteral("DR-1");
        QVERIFY(!waitForTask(AddInventorySubmission::reviewNegativeInventory(m_page.get(), m_rest->page())));
        // Both rows are still there, the filled one and the empty one, so the same submission can
        // be tried again.
        QCOMPARE(m_page->rowCount(), 2);
        QCOMPARE(m_page->itemsList().first().skuID, QStringLiteral("SKU-1"));
        QCOMPARE(m_page->currentInventoryDraftID, QStringLiteral("DR-1"));
        QFETCH(QString, log);
        QFETCH(QString, shown);
        QVERIFY(logContains(log));
        FlashBar *bar = FlashBar::current(m_rest->fixture->window());
        QVERIFY(bar);
        QCOMPARE(bar->text(), shown);
    }

    // Two rows of one SKU with negative stock give two adjustment rows; only the rows
    // with something typed are sent.
    void settledThroughTheDialog()
    {
        // SKU-9 has negative stock but is not in the grid, and SKU-2 is in the grid without
        // negative stock. Neither gives a review row, so the two rows shown are the two batches of
        // SKU-1.
        server().setReply(kNegative, {200, negativeReply({negativeEntry("SKU-1", 3), negativeEntry("SKU-9", 1)})});
        int rowsShown = 0;
        dialogAnswers(
            [](QList<DummyBatchInventory> &review) {
                review[0].bulkAdjustController = QStringLiteral("2");
                // A typed 0 counts as nothing to adjust, so this second row is missing from the
                // upload checked below.
                review[1].looseAdjustController = QStringLiteral("0");
            },
            true, &rowsShown);
        setRows({validRow("SKU-1", "NB-1"), validRow("SKU-2"), validRow("SKU-1", "NB-2"), InventoryRowData()});
        QVERIFY(waitForTask(AddInventorySubmission::reviewNegativeInventory(m_page.get(), m_rest->page())));
        QCOMPARE(rowsShown, 2);
        // The session list still holds the review after the upload, which lets the test check the
        // batch and the bought quantity, 4 packs from the grid row.
        const QList<DummyBatchInventory> &review = NegativeinventoryProvider::session().dummyBatchInventory;
        QCOMPARE(review.at(0).batchNo, QStringLiteral("NB-1"));
        QCOMPARE(review.at(1).batchNo, QStringLiteral("NB-2"));
        QCOMPARE(review.at(0).boughtQuantity, qint64(4));
        // The adjusted amounts are numbers here, unlike the text values of the batch records. The
        // loose field left empty is sent as 0 tablets.
        QCOMPARE(uploadBody().value("negativeInventoryToAdjust"),
                 QJsonValue(QJsonArray{QJsonObject{{"skuID", "SKU-1"}, {"salesID", "BRI-1"}, {"userID", "CUS-1"},
                                                   {"batchNo", "NB-1"}, {"pack", "10 Tablets"},
                                                   {"quantityAdjusting", 2}, {"tabletsAdjusting", 0}}}));
        QCOMPARE(m_page->rowCount(), 1);
        QVERIFY(!m_page->negativeInventoryPopupDismissed);
    }

    // Closing the dialog without updating uploads nothing; the next Submit uploads
    // without adjustments and without asking again.
    void aDismissedDialogIsNotAskedAgain()
    {
        server().setReply(kNegative, {200, negativeReply({negativeEntry("SKU-1", 3)})});
        setRows({validRow(), InventoryRowData()});
        // Uses the answer installed by init, a dialog closed without an update. The result is
        // false because nothing was uploaded.
        QVERIFY(!waitForTask(AddInventorySubmission::reviewNegativeInventory(m_page.get(), m_rest->page())));
        QCOMPARE(m_dialogOpened, 1);
        QCOMPARE(server().countFor(kUpload), 0);
        QVERIFY(m_page->negativeInventoryPopupDismissed);
        QCOMPARE(m_page->rowCount(), 2);

        QVERIFY(waitForTask(AddInventorySubmission::reviewNegativeInventory(m_page.get(), m_rest->page())));
        // Still 1 after the second call: the dismissed flag led straight to the upload, although
        // the server would again report negative stock.
        QCOMPARE(m_dialogOpened, 1);
        QCOMPARE(uploadBody().value("negativeInventoryToAdjust"), QJsonValue(QJsonArray()));
        // The successful upload clears the page and this flag with it, so the next set of rows is
        // reviewed afresh.
        QVERIFY(!m_page->negativeInventoryPopupDismissed);
        QCOMPARE(m_page->rowCount(), 1);
        QVERIFY(logContains(QStringLiteral("negative inventory popup previously dismissed")));
    }

    // A refused upload from the dialog keeps it open; closed then, nothing is kept as done.
    void aFailedUpdateKeepsTheDialogOpen()
    {
        server().setReply(kNegative, {200, negativeReply({negativeEntry("SKU-1", 3)})});
        server().setReply(kUpload, {400, R"({"error": "Quantity must not be negative"})"});
        // Starts as true, so the check below proves that the update ran and reported the failure.
        bool updated = true;
        // A new runner instead of a copy of the current one: the negative-stock dialog is the one
        // entry set in this test.
        AddInventoryDialogRunner runner;
        runner.negativeStock = [&updated](QWidget *context, double,
                                          AddInventoryDialogRunner::UpdateAction onUpdate)
            -> QCoro::Task<std::optional<bool>> {
            updated = co_await onUpdate(context);
            co_return std::nullopt;
        };
        AddInventoryDialogRunner::set(runner);
        setRows({validRow(), InventoryRowData()});
        QVERIFY(!waitForTask(AddInventorySubmission::reviewNegativeInventory(m_page.get(), m_rest->page())));
        QVERIFY(!updated);
        QCOMPARE(server().countFor(kUpload), 1);
        QCOMPARE(m_page->rowCount(), 2);
        // Closing after a failed update counts as a dismissal too, so the next Submit would upload
        // without adjustments.
        QVERIFY(m_page->negativeInventoryPopupDismissed);
    }

    // The application's adjustment dialog: a refused upload keeps it open with what was
    // typed; the next update uploads and closes it.
    void theDialogStaysOpenUntilUploaded()
    {
        // Puts the application's dialog back in place of the answer installed by init, so real
        // buttons and fields are used below.
        AddInventoryDialogRunner::set(m_wired);
        server().setReply(kNegative, {200, negativeReply({negativeEntry("SKU-1", 3)})});
        server().setReply(kUpload, {400, R"({"error": "Quantity must not be negative"})"});
        bool openAfterFailure = false;
        QString keptBulk;
        // The test function is blocked in waitForTask while the dialog is open. Timers still fire
        // in the event loop that runs meanwhile, so the dialog is operated from there.
        auto *poll = new QTimer(m_rest->fixture->window());
        connect(poll, &QTimer::timeout, poll, [&, poll] {
            NegativeInventoryAdjustDialog *d = openDialog<NegativeInventoryAdjustDialog>(m_rest->fixture->window());
            if (!d)
                return;
            // Stopped before the click, so a later tick cannot press update a second time.
            poll->stop();
            poll->deleteLater();
            d->bulkInput(0)->setText(QStringLiteral("2"));
            // Becomes null if the dialog is destroyed, so a late tick of the retry timer does not
            // reach a deleted widget.
            const QPointer<NegativeInventoryAdjustDialog> dialog(d);
            d->updateButton()->click();
            auto *retry = new QTimer(m_rest->fixture->window());
            connect(retry, &QTimer::timeout, retry, [&, dialog, retry] {
                // Waits until the first upload has reached the server and the dialog is idle
                // again. Without the count, a tick that came before the request went out could
                // take the dialog for finished.
                if (!dialog || dialog->isLoading() || server().countFor(kUpload) == 0)
                    return;
                retry->stop();
                retry->deleteLater();
                openAfterFailure = dialog->isVisible();
                keptBulk = dialog->bulkInput(0)->text();
                // The reply has to change before the second click, or the retry would be refused
                // again and the dialog would stay open.
                server().setReply(kUpload, {200, R"({"message": "Inventory added successfully"})"});
                dialog->updateButton()->click();
            });
            retry->start(10);
        });
        poll->start(10);
        setRows({validRow(), InventoryRowData()});
        QVERIFY(waitForTask(AddInventorySubmission::reviewNegativeInventory(m_page.get(), m_rest->page())));
        QVERIFY(openAfterFailure);
        QCOMPARE(keptBulk, QStringLiteral("2"));
        QCOMPARE(server().countFor(kUpload), 2);
        QVERIFY(!openDialog<NegativeInventoryAdjustDialog>(m_rest->fixture->window()));
        // uploadBody returns the first upload, here the refused one. The typed 2 packs were thus
        // sent on the first press; keptBulk shows that they were still in the field for the
        // second.
        QCOMPARE(uploadBody().value("negativeInventoryToAdjust").toArray().first().toObject().value("quantityAdjusting"),
                 QJsonValue(2));
        QCOMPARE(m_page->rowCount(), 1);
        QVERIFY(!m_page->negativeInventoryPopupDismissed);
    }

    // Submit: the rules first (their messages kept by the provider), busy while the
    // review runs, and a second press while one runs is ignored.
    void submitIsOneAtATime()
    {
        AddInventoryProvider provider(m_page.get());
        // Stands in for the grid's form, whose checks are registered under this object. They pass,
        // so the row rules decide the result.
        QObject form;
        m_page->setFormChecks(&form, [] { return true; });
        setRows({changed([](InventoryRowData &r) { r.quantityBulk = "0"; }), InventoryRowData()});
        QVERIFY(!waitForTask(AddInventorySubmission::submit(&provider, m_rest->page())));
        QCOMPARE(provider.getErrors(), QStringList{"Please enter some quantity (1)"});
        // The failed row rule ended the submission before any request, so not even the negative
        // stock was asked for.
        QCOMPARE(server().countFor(kNegative), 0);

        setRows({validRow(), InventoryRowData()});
        // Holds back the reply so that the first submission stays suspended in its review and the
        // busy state can be looked at.
        server().hold(kNegative);
        QCoro::Task<bool> first = AddInventorySubmission::submit(&provider, m_rest->page());
        QTRY_COMPARE(server().heldCount(kNegative), 1);
        QVERIFY(provider.isSubmitLoading());
        QVERIFY(m_page->isSubmitLoading);
        // The message of the earlier failed submission is gone: a new one starts with an empty
        // error list.
        QVERIFY(!provider.hasErrors());
        // The second press returns false at once. The counts at the end show that it sent no
        // request of its own.
        QVERIFY(!waitForTask(AddInventorySubmission::submit(&provider, m_rest->page())));
        server().release(kNegative);
        // A QCoro task can be moved but not copied, so the running one is handed over to be waited
        // for.
        QVERIFY(waitForTask(std::move(first)));
        QVERIFY(!provider.isSubmitLoading());
        QCOMPARE(server().countFor(kNegative), 1);
        QCOMPARE(server().countFor(kUpload), 1);
    }

    // Without the grid's form on screen, or with a field check failing, nothing is checked further.
    void theGridsFieldChecksComeFirst()
    {
        AddInventoryProvider provider(m_page.get());
        // One empty row would give the message about missing inventory if the row rules ran. The
        // empty error list below shows that they were not reached.
        setRows({InventoryRowData()});
        QVERIFY(!provider.validateInventory());
        QVERIFY(!provider.hasErrors());
        // Held by pointer so that the test can destroy it midway, as happens when the grid leaves
        // the screen.
        auto form = std::make_unique<QObject>();
        m_page->setFormChecks(form.get(), [&provider] {
            provider.addValidationError(QStringLiteral("Enter a whole number"));
            return false;
        });
        QVERIFY(!provider.validateInventory());
        QCOMPARE(provider.getErrors(), QStringList{"Enter a whole number"});
        // With the form destroyed its check is not called again. Validation fails as it did
        // without a form, and the error of the previous run has been cleared.
        form.reset();
        QVERIFY(!provider.validateInventory());
        QVERIFY(!provider.hasErrors());
    }

    // The provider stores its flags in the page, so both must agree after each call. The
    // notifications are counted as well, since listeners redraw on them.
    void theProviderKeepsItsFlagsInThePage()
    {
        m_page->isBulkUploadView = true;
        m_page->isSearchLoading = true;
        m_page->isDraftSaved = true;
        m_page->isFileProcessing = true;
        AddInventoryProvider provider(m_page.get());
        QSignalSpy changes(&provider, &ChangeNotifier::changed);
        // Taking over the page resets the search and draft-saved flags, keeps the bulk view and
        // file processing, and notifies nobody.
        provider.initializeFromModel();
        QCOMPARE(changes.count(), 0);
        QVERIFY(provider.isBulkUploadView());
        QVERIFY(provider.isFileProcessing());
        QVERIFY(!provider.isSearchLoading() && !m_page->isSearchLoading);
        QVERIFY(!provider.isDraftSaved() && !m_page->isDraftSaved);
        provider.toggleBulkUploadView();
        QVERIFY(!m_page->isBulkUploadView);
        provider.setIsDraftSaved(true);
        QVERIFY(m_page->isDraftSaved);
        provider.addValidationError(QStringLiteral("one"));
        // Taken between two additions: the list handed out is a snapshot that does not grow when
        // the next error is added.
        const QStringList held = provider.getErrors();
        provider.addValidationError(QStringLiteral("two"));
        QCOMPARE(held, QStringList{"one"});
        // Four changes so far: the toggle, the draft flag and the two errors, one notification
        // each.
        QCOMPARE(changes.count(), 4);
        provider.refreshInventory();
        QVERIFY(!provider.hasErrors());
        QVERIFY(!provider.isDraftSaved() && !m_page->isDraftSaved);
        // The refresh clears the errors and the draft flag together but notifies once, taking the
        // count from 4 to 5.
        QCOMPARE(changes.count(), 5);
    }

    // Calls the clearing step directly, without an upload. Rows, totals, draft ID and the
    // dismissed flag belong to one submission and are reset; the chosen file name and the bulk
    // view outlast it.
    void clearingThePageKeepsFileAndFlags()
    {
        setRows({validRow(), InventoryRowData()});
        m_page->currentInventoryDraftID = QStringLiteral("DR-1");
        m_page->negativeInventoryPopupDismissed = true;
        m_page->selectedFileName = QStringLiteral("apex.xlsx");
        m_page->isBulkUploadView = true;
        AddInventorySubmission::clearAddInventoryPage(*m_page);
        QCOMPARE(m_page->rowCount(), 1);
        QCOMPARE(m_page->totalQuantityBulk, qint64(0));
        QVERIFY(m_page->currentInventoryDraftID.isEmpty());
        QVERIFY(!m_page->negativeInventoryPopupDismissed);
        QCOMPARE(m_page->selectedFileName, QStringLiteral("apex.xlsx"));
        QVERIFY(m_page->isBulkUploadView);
    }
};

// Supplies main with an application object and runs the slots of the class. As the class with
// Q_OBJECT is declared in a .cpp, the moc output has to be included after it.
QTEST_MAIN(TestAddInventorySubmission)
#include "test_add_inventory_submission.moc"
