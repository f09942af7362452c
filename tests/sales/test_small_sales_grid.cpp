// The compact-sales grid: columns, rows and colours, pay-mode radios, saving a
// row, Edit and pay-mode correction, delete and its auto-draft, the quantity
// pause and allocation, negative stock, manual batches, checks, keyboard.
#include "core/network/api_constants.h"
#include "core/state/shared_states.h"
#include "sales/controllers/sales_side_view_controller.h"
#include "widgets/search/create_new_sku_dialog.h"
#include "core/session/store_settings.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/sales_submission_seam.h"
#include "sales/controllers/small_sales_controllers.h"
#include "sales/grid/payment_mode_radio.h"
#include "sales/grid/sales_grid_navigator.h"
#include "widgets/busy_spinner.h"
#include "widgets/buttons/focusable_button.h"
#include "sales/grid/sales_batch_cell.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_item_cell.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/grid/small_sales_grid_rows.h"
#include "sales/grid/small_sales_grid_section.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_inventory_item_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/small_sales_model.h"
#include "support/app_fixture.h"
#include "support/open_dialog.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/search/common_search.h"
#include "support/backend_process.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QCoroTimer>
#include <QtTest>
#include <memory>

namespace {

// Builds one stock record in the shape SalesInventoryItemData::fromJson reads in stockRow(). Loose
// stock is fixed at 0, so packs is the whole sellable amount. The defaults leave a wide margin,
// cost 60 against MRP 100; tests about price pass their own figures.
QJsonObject batchRecord(const QString &inventoryID, const QString &batchNo, qint64 packs, const QString &expDate,
                        double mrp = 100.0, double cost = 60.0)
{
    return QJsonObject{{"inventoryID", inventoryID},
                       {"batchID", batchNo},
                       {"expDate", expDate},
                       {"sellableInventory", packs},
                       {"looseInventoryDetails", QJsonObject{{"sellableInventory", 0}}},
                       {"effectivePurchaseRateIncFreeQty", cost},
                       {"mrp", mrp}};
}

// A row with its item chosen and the given stock batches offered.
std::shared_ptr<SalesGridData> stockRow(const QString &skuID, const QList<QJsonObject> &batches)
{
    // The same values go to the row and to its selectedItem, so that the two copies start out
    // equal. packEditableOnlyForSubscriptionItems relies on that when it checks that editing the
    // pack changes both.
    auto row = std::make_shared<SalesGridData>();
    row->skuID = row->selectedItem.skuID = skuID;
    row->itemName = row->selectedItem.medicineName = "Item " + skuID;
    row->pack = row->packController = row->selectedItem.pack = "10 Tablets";
    row->gst = row->selectedItem.gst = "5";
    QList<SalesInventoryItemData> offered;
    for (const QJsonObject &b : batches)
        offered.append(SalesInventoryItemData::fromJson(b));
    row->sellableBatches = offered;
    // With several batches the first one gives the row its batch number and MRP; with none both
    // stay empty. multipleBatches is left empty on purpose, so the split over batches has to come
    // from a quantity edit in the test. QString::number writes 100.0 as "100", without decimals.
    if (!offered.isEmpty()) {
        row->batchNo = offered.first().batchNo;
        row->mrp = QString::number(offered.first().mrp);
    }
    return row;
}

// Reads the pack quantity of the row's batch rows in list order, so a comparison with {6, 4}
// checks the order of the batches as well as the amounts. Empty or non-numeric text counts as 0,
// because toLongLong gives 0 on failure.
QList<qint64> batchPacks(const SalesGridData &row)
{
    QList<qint64> packs;
    for (const auto &b : row.multipleBatches)
        packs.append(b->quantityBulk.toLongLong());
    return packs;
}

// Gives back the real dialog function in the type of the grid's static hook. createNewSku replaces
// that hook and puts this one back itself, since cleanup() does not restore it.
SmallSalesGridSection::CreateSkuDialog creatNewSkuDialogDefault()
{
    return creatNewSkuDialog;
}

// Shared by init()'s dialog hook and the tests: the hook counts how often it was asked and returns
// the prepared answer. They sit at namespace level so that the coroutine lambda needs no captures,
// which would live in the closure and not in the coroutine. init() resets both.
int negativeQuestions = 0;
bool negativeAnswer = false;

} // namespace

// Tests put rows into the first tab's itemsList, build a grid over them with makeGrid(), act
// through clicks, keys or the grid's own methods, and then read the rows, the row views and the
// requests the server received. Fixture, server and session state are renewed for each test by
// init() and cleanup(); the backend process is started once for the whole run.
class TestSmallSalesGrid : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Owns the application window and the pages pushed on it. It is created first in init() and
    // destroyed last in cleanup(), because the grid is a child of one of its pages.
    std::unique_ptr<AppFixture> m_fixture;
    // Answers with the replies a test scripts and keeps the requests it got, so countFor() starts
    // from 0 in each test.
    std::unique_ptr<ScriptedServer> m_server;
    // The page owns the grid; this pointer just watches it. Several tests delete the grid
    // themselves, and a QPointer then turns null, so the delete in cleanup() does nothing the
    // second time.
    QPointer<SmallSalesGridSection> m_grid;
    // Calls of the grid's search callback as text and row number. Row numbers handed to callbacks
    // start at 1, while itemsList and view() count from 0: typing in the first row records {"par",
    // 1}.
    QList<QPair<QString, int>> m_searches;
    QList<QPair<QString, int>> m_picks;

    // Looks the model up at each call, because init() and cleanup() reset the sales view model and
    // a kept pointer could belong to an earlier test. The tab list must not be empty. A test that
    // drops the tab has to hold its own shared_ptr, as the Loss Alert test for a missing row does.
    std::shared_ptr<SmallSalesModel> tab() { return SalesModel::session().salesViewModel().first().small; }

    // Makes the grid over the first tab's rows with callbacks that just record, then shows the
    // window and waits for it, since the focus, visibility and grab checks need a window that is
    // on screen. Set StoreSettings and itemsList before calling it; rows added later need
    // tab()->notifyListeners(). A test that needs stock loaded by a pick must build its own grid,
    // as wholeSaleFromTheKeyboard does.
    SmallSalesGridSection *makeGrid()
    {
        QWidget *page = m_fixture->pushPage("SmallSales");
        auto *grid = new SmallSalesGridSection(
            tab(), 800, 1400, [this](const QString &text, int n) { m_searches.append({text, n}); },
            [this](SalesItemSearchModel item, int n) -> QCoro::Task<void> {
                m_picks.append({item.medicineName, n});
                // Makes the lambda a coroutine that ends without suspending, so a pick is finished
                // as soon as it is recorded and no stock is fetched.
                co_return;
            },
            page);
        grid->show();
        m_fixture->window()->resize(1500, 900);
        m_fixture->window()->show();
        // Warns instead of failing here: QVERIFY contains a plain return and cannot be used in a
        // function that returns a value. A test that depends on the window then fails at its own
        // focus or visibility check.
        if (!QTest::qWaitForWindowExposed(m_fixture->window()))
            qWarning("the window was not exposed");
        m_grid = grid;
        return grid;
    }

    // Finds the view through the row object, not through a position in the grid, so it stays right
    // after rows were deleted or replaced. Rows outside the visible part have no editors until
    // they are built; without ensureBuilt() their cells could not be reached. Use
    // m_grid->rowView() directly when the test is about whether a view is built.
    SmallSalesItemRowView *view(int index)
    {
        SmallSalesItemRowView *v = m_grid->rowView(tab()->itemsList.at(index).get());
        if (v)
            v->ensureBuilt();
        return v;
    }

    // A valid open row ready to sell, with one batch row.
    std::shared_ptr<SalesGridData> sellableRow(const QString &payMode)
    {
        // The stand-in's batch MH20001 of SKU-000001.
        auto row = stockRow("SKU-000001", {batchRecord("INV-000001", "MH20001", 11, "2029-09-25", 29.02, 20.86)});
        // Row and batch row are filled by hand to agree with each other, so that no quantity pause
        // or allocation is needed before a sale: 1 pack at 29.02 with 0 discount makes 29.02 in
        // each of the money fields below. Change a quantity or a rate here and the amounts have to
        // follow.
        row->quantityBulk = "1";
        row->paymentMode = payMode;
        row->sellRate = "29.02";
        auto batch = std::make_shared<SalesMultipleBatchGridData>();
        batch->batchNo = "MH20001";
        batch->quantityBulk = "1";
        batch->quantityLoose = "0";
        batch->mrp = "29.02";
        batch->sellRate = "29.02";
        batch->discount = "0";
        batch->gst = "5";
        batch->expiry = "Sep-29";
        batch->originalExpiryDate = "25/09/2029";
        // Links the batch row to its stock record, which carries the cost of 20.86. lossAlert
        // depends on this figure to tell a discount that loses money from one that does not.
        batch->batchInventory = row->sellableBatches.first();
        batch->amount = Money::fromDouble(29.02);
        row->multipleBatches.append(batch);
        row->totalAmount = Money::fromDouble(29.02);
        row->goodsValue = Money::fromDouble(29.02);
        row->rowAmount = Money::fromDouble(29.02);
        return row;
    }

private Q_SLOTS:
    // Runs once before the tests. When the process does not start, its own output becomes the
    // failure message.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        // The session and StoreSettings are shared by the whole process, so the values the tests
        // depend on are set here one by one and not taken over from the test before.
        m_fixture = std::make_unique<AppFixture>();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().smallSalesEnabled = true;
        SalesModel::session().currentSalesTabIndex = 0;
        SalesModel::session().salesHistoryLoading = false;
        // A complete walk-in customer lets a sale go ahead without looking one up.
        // saveValidRowOnTheStandIn and noWalkInCustomerRecord clear it to force the lookup.
        SalesModel::session().cashUserDetails = SalesCustomerSearchData();
        SalesModel::session().cashUserDetails.userID = "CUS-0001";
        SalesModel::session().cashUserDetails.name = "Cash Customer";
        SalesModel::session().cashUserDetails.phoneNo = "0000000000";
        // Both settings start switched off. A test that wants the Aux column or negative stock
        // turns its setting on before it makes the grid.
        StoreSettings::isCrossSalesAllowed = false;
        StoreSettings::allowNegativeInventory = false;
        // The base URL has to be set after the server exists, since the address comes from the
        // server. Tests that call useStandInSession() work with the backend process instead.
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_searches.clear();
        m_picks.clear();
        negativeQuestions = 0;
        negativeAnswer = false;
        // Answers the negative stock question without opening a window and without suspending.
        // gridGoneDuringTheStockQuestion replaces it with a version that takes its time.
        SmallSalesGridSection::negativeInventoryDialog = [](QWidget *, double, double) -> QCoro::Task<bool> {
            ++negativeQuestions;
            co_return negativeAnswer;
        };
    }
    void cleanup()
    {
        // The order matters. The grid goes first, while its page still exists; then the
        // auto-drafts under way are waited for, while the server can still answer them; then the
        // process-wide hooks and settings are put back; the server and the fixture go last.
        delete m_grid;
        QCoro::waitFor(SmallSalesControllers::autoDraftsSaved());
        SmallSalesGridSection::negativeInventoryDialog = {};
        // A default-made seam drops the submit functions that single tests put in, so that a later
        // test does not sell through a replaced one.
        SalesSubmissionSeam::instance() = SalesSubmissionSeam();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().smallSalesEnabled = false;
        StoreSettings::isCrossSalesAllowed = false;
        StoreSettings::allowNegativeInventory = false;
        m_server.reset();
        m_fixture.reset();
    }

    // --- columns and rows ---
    void columns_data()
    {
        QTest::addColumn<bool>("crossSales");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("count");
        // Cross sales put Aux in front of the other columns, so 13 titles become 14. The end of
        // the list is the same in both cases: Pay Mode at count - 2, which is index 12 or 11, and
        // an untitled column last.
        QTest::newRow("cross sales") << true << "Aux" << 14;
        QTest::newRow("no cross sales") << false << "S.No." << 13;
    }
    void columns()
    {
        QFETCH(bool, crossSales);
        QFETCH(QString, first);
        QFETCH(int, count);
        const QStringList titles = SmallSalesGridSection::getSmallSalesItemHeaders(crossSales);
        QCOMPARE(titles.size(), count);
        QCOMPARE(titles.first(), first);
        QCOMPARE(titles.at(count - 2), QStringLiteral("Pay Mode"));
        QVERIFY(titles.last().isEmpty());
        // getSmallSalesItemHeaders takes the setting as an argument, but the grid itself reads it
        // from StoreSettings, so it must be set before makeGrid().
        StoreSettings::isCrossSalesAllowed = crossSales;
        makeGrid();
        QCOMPARE(view(0)->auxBox() != nullptr, crossSales);
        // Header cells are found by object name, which is "column:" followed by the title.
        QVERIFY(m_grid->findChild<QWidget *>("column:" + first));
        // The compact header has no delete-all cell.
        QVERIFY(!m_grid->findChild<QWidget *>("column:delete"));
    }

    void batchRowsListedOnlyWhileSpread_data()
    {
        QTest::addColumn<int>("batches");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<int>("listed");
        // Listing takes two things: the hasMultipleBatches flag and at least two batch rows. The
        // last data row has the flag set with one batch and still lists none.
        QTest::newRow("three, spread") << 3 << true << 3;
        QTest::newRow("three, folded") << 3 << false << 0;
        QTest::newRow("one") << 1 << true << 0;
    }
    void batchRowsListedOnlyWhileSpread()
    {
        QFETCH(int, batches);
        QFETCH(bool, multi);
        QFETCH(int, listed);
        auto row = stockRow("SKU-1", {});
        for (int j = 0; j < batches; ++j) {
            auto b = std::make_shared<SalesMultipleBatchGridData>();
            b->batchNo = "B" + QString::number(j);
            row->multipleBatches.append(b);
        }
        row->hasMultipleBatches = multi;
        // The row is a duplicate and also has a scheduled type. The duplicate colour is expected,
        // so this covers the precedence in the drawn row that rowColours checks on the function
        // alone.
        row->isDuplicateSku = true;
        row->selectedItem.type = {QStringLiteral("Schedule H")};
        // Three empty rows go first so that the tested row has index 3 and serial number 4. Its
        // third batch row must then read "4.3": the parent's serial number, a dot and the position
        // counted from 1.
        tab()->itemsList = {std::make_shared<SalesGridData>(), std::make_shared<SalesGridData>(),
                            std::make_shared<SalesGridData>(), row};
        makeGrid();
        SmallSalesItemRowView *v = view(3);
        QCOMPARE(v->batchRowViews().size(), listed);
        QCOMPARE(v->backgroundName(), QStringLiteral("#34a0a4"));
        // As drawn: the row's colour shows around its serial number, and the texts keep the row's colour.
        const QPoint corner = v->serialLabel()->mapTo(v, QPoint(1, 1));
        // Grabs a single pixel just inside the serial label. backgroundName() tells which colour
        // was chosen; the pixel shows that it is really painted and not covered by the label.
        QCOMPARE(v->grab(QRect(corner, QSize(1, 1))).toImage().pixelColor(0, 0).name(), QStringLiteral("#34a0a4"));
        QCOMPARE(v->amountLabel()->palette().color(QPalette::WindowText).name(), QStringLiteral("#28589c"));
        QCOMPARE(v->mrpCell()->palette().color(QPalette::Text).name(), QStringLiteral("#28589c"));
        // The arrow depends on the number of batch rows alone, not on whether they are spread,
        // because a folded row needs it to open again.
        QCOMPARE(v->batchRowsArrow()->isVisible(), batches >= 2);
        if (listed == 3)
            QCOMPARE(v->batchRowViews().at(2)->serialLabel()->text(), QStringLiteral("4.3"));
        if (listed > 0) {
            // Listed batch rows sit inside the row's coloured block.
            QCOMPARE(v->batchRowViews().first()->parentWidget(), static_cast<QWidget *>(v));
            // While the batch rows are listed, each has its own rate, so the parent's rate cell is
            // hidden.
            QVERIFY(v->sellRateCell()->isHidden());
        }
        // The arrow folds and unfolds them.
        if (batches >= 2) {
            // One click turns the flag over and rebuilds the list at once: a spread row goes from
            // 3 views to 0, a folded one from 0 to 3.
            QTest::mouseClick(v->batchRowsArrow(), Qt::LeftButton);
            QCOMPARE(row->hasMultipleBatches, !multi);
            QCOMPARE(v->batchRowViews().size(), multi ? 0 : 3);
        }
    }

    void rowColours_data()
    {
        QTest::addColumn<bool>("returnRow");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("colour");
        // The rows are ordered by precedence, and an upper row also carries the marks of the lower
        // ones: a return beats a duplicate, a duplicate beats the item type, and a row with no
        // mark gets no colour.
        QTest::newRow("return first") << true << true << "Narcotic" << "#fbcbb3";
        QTest::newRow("duplicate") << false << true << "Narcotic" << "#34a0a4";
        QTest::newRow("narcotic") << false << false << "Narcotic" << "#f6bcca";
        QTest::newRow("plain") << false << false << "" << "";
    }
    void rowColours()
    {
        QFETCH(bool, returnRow);
        QFETCH(bool, duplicate);
        QFETCH(QString, type);
        QFETCH(QString, colour);
        SalesGridData row;
        row.isReturnRow = returnRow;
        row.isDuplicateSku = duplicate;
        if (!type.isEmpty())
            row.selectedItem.type = {type};
        // A missing value means that the row has no colour of its own and is compared as an empty
        // string. QColor::name() gives #rrggbb, so the alpha part of the value is not checked
        // here.
        const std::optional<quint32> c = SmallSalesGridSection::rowBackground(row);
        QCOMPARE(c ? QColor::fromRgba(*c).name() : QString(), colour);
    }

    // --- checks ---
    void checks_data()
    {
        QTest::addColumn<QString>("mrp");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("gst");
        QTest::addColumn<QStringList>("lines");
        // The number in the text is the second argument given to cellChecks(), which is 2
        // throughout this test. The texts are compared whole, so changing a word in the grid means
        // changing it here too.
        const QString negative = "Row-2 The sales rate can't be a -ve number. Please enter a correct sales rate.";
        const QString aboveMrp = "Row-2 The sales rate can't be greater than mrp. Please enter a correct sales rate.";
        const QString gstLine = "Row-2 Please enter correct value in GST column, it can be only 0%, 5%, 18% and 40%";
        const QString mrpLine = "Row-2 Please enter correct value in MRP.";
        QTest::newRow("valid") << "100" << "10" << "90" << "5" << QStringList();
        // With no rate typed, the rate follows from the MRP and the discount: 100 less 150% is
        // -50, which gives the line about a negative rate.
        QTest::newRow("disc 150") << "100" << "150" << "" << "5" << QStringList{negative};
        // A discount above 100 is caught also when it is not whole.
        QTest::newRow("disc 100.5") << "100" << "100.5" << "" << "5" << QStringList{negative};
        QTest::newRow("disc 150.5") << "100" << "150.5" << "" << "" << QStringList{negative};
        // The upper limit of a valid discount: 100 less 100% is 0, and a rate of zero is not
        // negative, so no line is expected.
        QTest::newRow("disc 100") << "100" << "100" << "" << "0" << QStringList();
        QTest::newRow("gst 12") << "100" << "" << "" << "12" << QStringList{gstLine};
        QTest::newRow("gst 18 and 40") << "100" << "" << "" << "40" << QStringList();
        // An empty MRP is reported, but the empty GST next to it is not: the GST check concerns a
        // value that was entered.
        QTest::newRow("empty mrp") << "" << "" << "" << "" << QStringList{mrpLine};
        // One hundredth above the MRP is enough to be refused, so the comparison must not round to
        // whole amounts.
        QTest::newRow("rate above mrp") << "100" << "" << "100.01" << "18" << QStringList{aboveMrp};
    }
    void checks()
    {
        QFETCH(QString, mrp);
        QFETCH(QString, discount);
        QFETCH(QString, rate);
        QFETCH(QString, gst);
        QFETCH(QStringList, lines);
        SalesGridData row;
        row.skuID = "SKU-1";
        row.mrp = mrp;
        row.discount = discount;
        row.sellRate = rate;
        row.gst = gst;
        // Compares the full list, so an additional line fails the test just as a missing one does.
        QCOMPARE(SmallSalesGridSection::cellChecks(row, 2), lines);
        // A row without an item is never checked.
        row.skuID = "  ";
        // Two spaces count as no item. The wrong values of the data row are still in place, so the
        // empty result comes from the missing item alone.
        QVERIFY(SmallSalesGridSection::cellChecks(row, 2).isEmpty());
    }

    void batchRowChecksReportUnderTheParent()
    {
        SalesGridData row;
        row.skuID = "SKU-1";
        // A row with several batches holds "*" where the batches may differ. The check must not
        // read it as a wrong MRP; it looks at the batch rows instead.
        row.mrp = row.discount = "*";
        row.hasMultipleBatches = true;
        for (const QString &disc : {QStringLiteral("100.5"), QStringLiteral("5")}) {
            auto b = std::make_shared<SalesMultipleBatchGridData>();
            b->mrp = "50";
            b->discount = disc;
            row.multipleBatches.append(b);
        }
        // The first batch row gives a rate below zero, 50 less 100.5% being -0.25, and the second
        // is valid. One line is expected, under the parent's number 4 and not under a batch number
        // such as 4.1.
        QCOMPARE(SmallSalesGridSection::cellChecks(row, 4),
                 QStringList{"Row-4 The sales rate can't be a -ve number. Please enter a correct sales rate."});
    }

    void checkLinesStopTheSaleAndKeepTheText()
    {
        // Replaces the step that posts the sale, so that reaching it fails the test. qFail is
        // called directly because the QFAIL macro contains a plain return, which a coroutine does
        // not allow.
        SalesSubmissionSeam::instance().submitSmallSale = [](QJsonObject, QJsonObject, QString, QWidget *,
                                                             QString) -> QCoro::Task<std::optional<QJsonObject>> {
            QTest::qFail("a row failing its checks was posted", __FILE__, __LINE__);
            co_return std::nullopt;
        };
        // The wrong row is the second one while Save is pressed on the valid first row. The sale
        // has to stop all the same, with a line that names row 2.
        auto bad = sellableRow("Cash");
        bad->discount = "150.5";
        tab()->itemsList = {sellableRow("UPI"), bad, std::make_shared<SalesGridData>()};
        makeGrid();
        waitForTask(m_grid->onSaveButton(tab()->itemsList.first()));
        // Every row's checks run at any row's submission.
        QVERIFY(tab()->errorProvider->errors.contains(
            "Row-2 The sales rate can't be a -ve number. Please enter a correct sales rate."));
        QVERIFY(!tab()->itemsList.first()->isPastRow);
        QCOMPARE(view(1)->discountCell()->text(), QStringLiteral("150.5"));
    }

    void replacedGridKeepsTheNewFormCheck()
    {
        // 12 is not among the accepted GST rates, so this row fails only if the check of a living
        // grid is reached through the tab's formKey.
        auto bad = sellableRow("Cash");
        bad->gst = "12";
        tab()->itemsList = {bad};
        auto *old = makeGrid();
        // The screen is replaced: the new grid is made before the old one goes.
        QWidget *page = m_fixture->pushPage("SmallSales");
        // For a moment two grids share one tab. The new one registers its check in formKey, and
        // the old one's end must leave that entry alone; otherwise validation would lose the check
        // and let the row pass.
        auto *replacement = new SmallSalesGridSection(tab(), 800, 1400, {}, {}, page);
        delete old;
        m_grid = replacement;
        QVERIFY(tab()->formKey);
        // False means the sale is refused. The call goes through the controller, not the grid, so
        // it proves that the registered check is still in use.
        QVERIFY(!SmallSalesControllers::validationBeforeSubmission(page, *bad, 1, *tab(), 800, 1400));
        QVERIFY(tab()->errorProvider->errors.contains(
            "Row-1 Please enter correct value in GST column, it can be only 0%, 5%, 18% and 40%"));
        // Once the grid that owns the check is gone, formKey has to be empty, so that no later
        // validation calls into a deleted grid.
        delete replacement;
        QVERIFY(!tab()->formKey);
    }

    // --- pay mode ---
    void radioChoosesByKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<QString>("mode");
        QTest::newRow("Enter") << int(Qt::Key_Return) << false << "UPI";
        QTest::newRow("numpad Enter") << int(Qt::Key_Enter) << false << "UPI";
        QTest::newRow("Space") << int(Qt::Key_Space) << false << "UPI";
        // A key held down sends repeated presses marked as auto-repeat. They choose nothing, so an
        // Enter still held from the cell before cannot pick a pay mode.
        QTest::newRow("held Enter") << int(Qt::Key_Return) << true << "";
        QTest::newRow("letter") << int(Qt::Key_U) << false << "";
    }
    void radioChoosesByKey()
    {
        QFETCH(int, key);
        QFETCH(bool, autoRepeat);
        QFETCH(QString, mode);
        // Choosing a pay mode can save an auto-draft, so a reply is ready for it.
        m_server->setReply("/saveSmallSalesAutoDraft/", {200, "{}"});
        makeGrid();
        auto row = tab()->itemsList.first();
        QRadioButton *upi = view(0)->payModeRadio("UPI")->radio();
        upi->setFocus();
        QTRY_VERIFY(upi->hasFocus());
        QVERIFY(view(0)->payModeRadio("UPI")->isHighlighted());
        // The event is built by hand because QTest::keyClick has no way to set the auto-repeat
        // mark. sendEvent delivers it at once, so the row can be checked on the next line.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "", autoRepeat);
        QApplication::sendEvent(upi, &press);
        QCOMPARE(row->paymentMode, mode);
        QCOMPARE(upi->isChecked(), !mode.isEmpty());
        QVERIFY(!view(0)->payModeRadio("Cash")->isSelected());
    }

    void tabLeavesTheRadio()
    {
        makeGrid();
        QRadioButton *cash = view(0)->payModeRadio("Cash")->radio();
        cash->setFocus();
        QTRY_VERIFY(cash->hasFocus());
        // Tab moves from Cash to UPI, the next radio, and chooses neither. Passing through the pay
        // modes with the keyboard must leave the row's mode empty.
        QTest::keyClick(cash, Qt::Key_Tab);
        QTRY_VERIFY(view(0)->payModeRadio("UPI")->radio()->hasFocus());
        QVERIFY(tab()->itemsList.first()->paymentMode.isEmpty());
    }

    void payModeChoiceSavesAutoDrafts()
    {
        m_server->setReply("/saveSmallSalesAutoDraft/", {200, "{}"});
        tab()->itemsList = {sellableRow(""), std::make_shared<SalesGridData>()};
        makeGrid();
        QTest::mouseClick(view(0)->payModeRadio("Card")->radio(), Qt::LeftButton);
        QCOMPARE(tab()->itemsList.first()->paymentMode, QStringLiteral("Card"));
        // The choice is written to the row at once, but the draft is posted asynchronously, so the
        // request has to be waited for while the mode does not.
        QTRY_COMPARE(m_server->countFor("/saveSmallSalesAutoDraft/"), 1);
        const QJsonArray lines =
            QJsonDocument::fromJson(m_server->requests().last().body).object().value("medicineArray").toArray();
        QCOMPARE(lines.first().toObject().value("paymentMode").toString(), QStringLiteral("Card"));
    }

    // --- saving a row ---
    void saveValidRowOnTheStandIn()
    {
        QVERIFY(useStandInSession(m_backend));
        // Removes the customer set by init(). The sale must then find the walk-in customer itself
        // and store it in the session, which is checked after the sale.
        SalesModel::session().cashUserDetails = SalesCustomerSearchData();
        // The middle row is the one saved, so the test can see both sides of it: the row before
        // stays open and the empty row after receives the focus.
        tab()->itemsList = {sellableRow("Cash"), sellableRow("UPI"), std::make_shared<SalesGridData>()};
        makeGrid();
        auto second = tab()->itemsList.at(1);
        QTest::mouseClick(view(1)->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!second->isRowSaving, 10000);
        FlashBar *bar = FlashBar::current(m_fixture->window());
        // On failure the message joins the tab's error lines with the flash bar's text, which
        // tells a refused check from a refused request.
        QVERIFY2(second->isPastRow, qPrintable(tab()->errorProvider->errors.join('|') + " / " + (bar ? bar->text() : QString())));
        QVERIFY(second->isRowSubmitted);
        QVERIFY(!second->isRowSaving);
        // rowDraftID has two uses: before the sale it is the draft's ID, after it the invoice
        // number. The later correction of the pay mode sends it as invoiceID.
        QVERIFY2(second->rowDraftID.startsWith("BRI"), qPrintable(second->rowDraftID));
        // A single save gives 2 here and 1 in auxInvoiceWhenNoMainOne. The value follows the
        // number of the saved row, not how many saves were made.
        QCOMPARE(tab()->submittedRowCount, 2);
        QCOMPARE(FlashBar::current(m_fixture->window())->text(), QStringLiteral("Sales Succesfull"));
        QVERIFY(!SalesModel::session().cashUserDetails.userID.isEmpty());
        QTRY_VERIFY(tab()->itemsList.at(2)->itemSearchTextFocus.hasFocus());
        // Locked: the saved pay mode in capitals, Edit in place of Save.
        QVERIFY(view(1)->payModeText()->isVisible());
        QCOMPARE(view(1)->payModeText()->text(), QStringLiteral("UPI"));
        QVERIFY(!view(1)->payModeRadio("UPI")->isVisible());
        QVERIFY(!view(1)->deleteButton()->isVisible());
        QVERIFY(!view(1)->itemCell()->field()->isEnabled() || view(1)->itemCell()->field()->isReadOnly());
        // The sale also has the sales history loaded again; the flag has to be false once that is
        // over.
        QTRY_VERIFY(!SalesModel::session().salesHistoryLoading);
        QVERIFY(tab()->showCashMngmt);
        // The first row was left alone.
        QVERIFY(!tab()->itemsList.first()->isPastRow);
    }

    // Pick, quantity, pay mode and Save, all on the stand-in.
    void wholeSaleFromTheKeyboard()
    {
        QVERIFY(useStandInSession(m_backend));
        QWidget *page = m_fixture->pushPage("SmallSales");
        auto compact = tab();
        // Built here and not with makeGrid(), whose pick callback just records. This callback
        // loads the item's stock through the controller, as a pick needs before a quantity can be
        // allocated.
        auto *grid = new SmallSalesGridSection(
            compact, 800, 1400, {},
            [page, compact](SalesItemSearchModel item, int n) -> QCoro::Task<void> {
                co_await SmallSalesControllers::onSelectSkuFromSearch(page, compact, item, n);
            },
            page);
        m_grid = grid;
        grid->show();
        m_fixture->window()->resize(1500, 900);
        m_fixture->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        auto row = compact->itemsList.first();
        SalesItemSearchModel item;
        item.skuID = "SKU-000001";
        item.medicineName = "Picked";
        grid->onItemChosen(row, item);
        // A pick has two results to wait for: the item's batches arrive, and a second, empty row
        // is added below for the next item.
        QTRY_VERIFY_WITH_TIMEOUT(!row->sellableBatches.isEmpty() && compact->itemsList.size() == 2, 10000);
        QTRY_VERIFY(!compact->isLoading);
        SalesGridCellEditor *bulk = view(0)->quantityCell()->bulk();
        bulk->setFocus();
        QTRY_VERIFY(bulk->hasFocus());
        QTest::qWait(20);
        QTest::keyClicks(bulk, "2");
        // Runs the waiting allocation now instead of sitting out the pause. Without it the row
        // could still have no batch rows and no amount.
        grid->runPendingQuantityChange();
        QVERIFY(!row->multipleBatches.isEmpty());
        QVERIFY(row->rowAmount.toDouble() > 0);
        QCOMPARE(view(0)->amountLabel()->text(), QString::number(row->rowAmount.toDouble(), 'f', 2));
        QRadioButton *cash = view(0)->payModeRadio("Cash")->radio();
        cash->setFocus();
        QTRY_VERIFY(cash->hasFocus());
        QTest::keyClick(cash, Qt::Key_Space);
        QCOMPARE(row->paymentMode, QStringLiteral("Cash"));
        waitForTask(grid->onSaveButton(row));
        FlashBar *bar = FlashBar::current(m_fixture->window());
        QVERIFY2(row->isPastRow, qPrintable(compact->errorProvider->errors.join('|') + " / " + (bar ? bar->text() : QString())));
        QCOMPARE(bar->text(), QStringLiteral("Sales Succesfull"));
        QTRY_VERIFY2(compact->itemsList.at(1)->itemSearchTextFocus.hasFocus(),
                     qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() + " in "
                                                                  + QApplication::focusWidget()->parentWidget()->objectName()
                                                            : QString("none")));
    }

    void auxInvoiceWhenNoMainOne()
    {
        SalesSubmissionSeam::instance().submitSmallSale = [](QJsonObject, QJsonObject, QString, QWidget *,
                                                             QString) -> QCoro::Task<std::optional<QJsonObject>> {
            // The main invoice ID is empty, as for a sale that is wholly auxiliary, so the row has
            // to take the auxiliary ID as its own.
            co_return QJsonObject{{"mainInvoiceID", ""}, {"auxInvoiceID", "BRIA26MG0009"}};
        };
        m_server->setReply("/getInvoiceNumber/", {200, R"({"invoice_number": 12})"});
        tab()->itemsList = {sellableRow("Card")};
        makeGrid();
        waitForTask(m_grid->onSubmit(tab()->itemsList.first(), 1));
        QCOMPARE(tab()->itemsList.first()->rowDraftID, QStringLiteral("BRIA26MG0009"));
        QCOMPARE(tab()->submittedRowCount, 1);
        // No row follows: the focus stays where it was.
        QVERIFY(!tab()->itemsList.first()->itemSearchTextFocus.hasFocus());
    }

    void refusedSaleStaysOpen()
    {
        m_server->setReply("/getInvoiceNumber/", {200, R"({"invoice_number": 12})"});
        // The invoice number is given out but the order itself fails with 500. The row must come
        // back open with its entries kept, so that the clerk can try again.
        m_server->setReply("/createSalesOrderWrapper/", {500, R"({"error":"down"})"});
        tab()->itemsList = {sellableRow("Cash"), std::make_shared<SalesGridData>()};
        makeGrid();
        auto row = tab()->itemsList.first();
        waitForTask(m_grid->onSaveButton(row));
        const QString line = "Sales can not be submitted. Please try again later.";
        QCOMPARE(tab()->errorProvider->errors, QStringList{line});
        QVERIFY(!row->isRowSaving);
        QVERIFY(!row->isPastRow);
        QVERIFY(!row->isRowSubmitted);
        QVERIFY(view(0)->saveButton()->isVisible());
        QVERIFY(!view(0)->savingSpinner()->isVisible());
        QCOMPARE(row->quantityBulk, QStringLiteral("1"));
        // A second Save removes the line first and tries again.
        m_server->setReply("/createSalesOrderWrapper/", {200, R"({"mainInvoiceID":"BRI26MG0100"})"});
        // The second Save uses the same row after the server recovered. The empty error list
        // proves that the line of the first try was removed, and the count of 2 that the order was
        // really sent again.
        waitForTask(m_grid->onSaveButton(row));
        QVERIFY(tab()->errorProvider->errors.isEmpty());
        QVERIFY(row->isPastRow);
        QCOMPARE(m_server->countFor("/createSalesOrderWrapper/"), 2);
    }

    void noWalkInCustomerRecord()
    {
        SalesModel::session().cashUserDetails = SalesCustomerSearchData();
        // The lookup succeeds but finds nobody. A sale without a customer must not be posted, so
        // the order count stays 0 and the row is released from its saving state.
        m_server->setReply("/searchUserByContactNo/", {200, R"({"data":[]})"});
        tab()->itemsList = {sellableRow("Cash")};
        makeGrid();
        waitForTask(m_grid->onSubmit(tab()->itemsList.first(), 1));
        QCOMPARE(tab()->errorProvider->errors,
                 QStringList{"Sales can not be submitted. Please try again later."});
        QVERIFY(!tab()->itemsList.first()->isRowSaving);
        QCOMPARE(m_server->countFor("/createSalesOrderWrapper/"), 0);
    }

    void saveWithoutPayMode()
    {
        // Both rows lack a pay mode and the second is saved. The message names row 2, the row
        // being saved, and the empty request list shows that the refusal comes before anything is
        // sent.
        tab()->itemsList = {sellableRow(""), sellableRow("")};
        makeGrid();
        waitForTask(m_grid->onSaveButton(tab()->itemsList.at(1)));
        QVERIFY(tab()->errorProvider->errors.contains("Row: 2 Please select a payment mode to complete sale."));
        QVERIFY(!tab()->itemsList.at(1)->isRowSaving);
        QVERIFY(m_server->requests().isEmpty());
    }

    // --- Edit and pay-mode correction ---
    void payModeCorrection_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("shown");
        // A taken correction keeps the new mode and locks the row again. A refused one leaves the
        // row open and goes back to Cash, the mode the server still has.
        QTest::newRow("taken") << 200 << true << "UPI";
        // A refused correction stays in pay-mode edit with the stored mode.
        QTest::newRow("refused") << 500 << false << "Cash";
    }
    void payModeCorrection()
    {
        QFETCH(int, status);
        QFETCH(bool, locked);
        QFETCH(QString, shown);
        m_server->setReply("/updateSalesDetails/", {status, status == 200 ? R"({"status":"ok"})" : R"({"error":"no"})"});
        auto row = sellableRow("Cash");
        // Two flags describe a saved sale. isPastRow locks the row, and Edit clears it;
        // isRowSubmitted says that the sale exists and stays set, which keeps the other cells
        // disabled while the pay mode can be changed.
        row->isPastRow = row->isRowSubmitted = true;
        row->rowDraftID = "BRI26MG0100";
        tab()->itemsList = {row, std::make_shared<SalesGridData>()};
        makeGrid();
        QVERIFY(view(0)->payModeText()->isVisible());
        QTest::mouseClick(view(0)->saveButton(), Qt::LeftButton); // Edit
        QVERIFY(!row->isPastRow);
        QVERIFY(view(0)->payModeRadio("UPI")->isVisible());
        // The other cells stay read-only while the sale stands.
        QVERIFY(!view(0)->quantityCell()->bulk()->isEnabled());
        QTest::mouseClick(view(0)->payModeRadio("UPI")->radio(), Qt::LeftButton);
        QCOMPARE(row->paymentMode, QStringLiteral("UPI"));
        // Because the row is already submitted, Save posts a correction to /updateSalesDetails/
        // and not a new order.
        waitForTask(m_grid->onSaveButton(row));
        QCOMPARE(m_server->countFor("/updateSalesDetails/"), 1);
        // Reads the first request, not the last, since others may follow the correction. It also
        // shows that choosing the mode on a submitted row sent no auto-draft ahead of it.
        const QJsonObject body = QJsonDocument::fromJson(m_server->requests().at(0).body).object();
        QCOMPARE(body.value("invoiceID").toString(), QStringLiteral("BRI26MG0100"));
        QCOMPARE(row->isPastRow, locked);
        QCOMPARE(row->paymentMode, shown);
        QVERIFY(!row->isRowSaving);
        QVERIFY(view(0)->payModeRadio(shown)->isSelected());
        QCOMPARE(view(0)->payModeRadio(shown)->isVisible(), !locked);
        QCOMPARE(view(0)->payModeText()->isVisible(), locked);
        QVERIFY(!SalesModel::session().salesHistoryLoading);
    }

    void enterPressesTheRowButton()
    {
        auto row = sellableRow("Card");
        row->isPastRow = row->isRowSubmitted = true;
        tab()->itemsList = {row, std::make_shared<SalesGridData>()};
        makeGrid();
        FocusableButton *edit = view(0)->saveButton();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // The grid leaves Enter on an icon cell to the button itself.
        QTest::keyClick(edit, Qt::Key_Return);
        // Enter unlocked the row, and the focus is still on the button. Had the grid handled the
        // key as well, the focus would have moved on to another cell.
        QVERIFY(!row->isPastRow);
        QVERIFY(view(0)->payModeRadio("Card")->isVisible());
        QVERIFY(edit->hasFocus());
    }

    void refusedCorrectionAfterTheScreenWasReplaced()
    {
        m_server->setReply("/updateSalesDetails/", {500, R"({"error":"no"})"});
        auto row = sellableRow("Cash");
        row->isPastRow = row->isRowSubmitted = true;
        row->rowDraftID = "BRI26MG0101";
        tab()->itemsList = {row};
        auto *first = makeGrid();
        // The first grid unlocks the row and is then deleted, and a second one does the save. The
        // mode to return to must therefore be kept outside the grid, or the refusal would leave
        // Card in the row.
        waitForTask(first->onSaveButton(row)); // Edit
        // Written straight into the row, so the second grid gets a changed mode that it did not
        // see being chosen.
        row->paymentMode = "Card";
        delete first;
        makeGrid();
        waitForTask(m_grid->onSaveButton(row));
        QVERIFY(!row->isPastRow);
        QCOMPARE(row->paymentMode, QStringLiteral("Cash"));
        QVERIFY(view(0)->payModeRadio("Cash")->isSelected());
    }

    // --- delete ---
    void deleteRows()
    {
        m_server->setReply("/deleteSmallSalesDrafts/", {200, "{}"});
        // A draft ID on an unsold row means that the server holds a draft of it. Deleting the row
        // must delete that draft too.
        auto drafted = sellableRow("Cash");
        drafted->rowDraftID = "BSD_SKU-000001_x";
        tab()->itemsList = {drafted, std::make_shared<SalesGridData>()};
        makeGrid();
        // The only row without an item stays.
        QTest::mouseClick(view(1)->deleteButton(), Qt::LeftButton);
        QCOMPARE(tab()->itemsList.size(), 2);
        QCOMPARE(FlashBar::current(m_fixture->window())->text(), QStringLiteral("Cannot delete the only empty row."));
        // The view is not destroyed during the click, so a QPointer is used and its turning null
        // is waited for further down.
        QPointer<SmallSalesItemRowView> gone = view(0);
        // Kept for comparing addresses in the navigator. After the delete the field may be gone,
        // so the pointer must not be followed any more.
        QLineEdit *oldField = view(0)->itemCell()->field();
        QVERIFY(m_grid->navigator()->isTracked(oldField));
        QTest::mouseClick(view(0)->deleteButton(), Qt::LeftButton);
        QCOMPARE(tab()->itemsList.size(), 1);
        QVERIFY(!m_grid->navigator()->isTracked(oldField));
        QTRY_COMPARE(m_server->countFor("/deleteSmallSalesDrafts/"), 1);
        QCOMPARE(QJsonDocument::fromJson(m_server->requests().last().body).object().value("draftID").toString(),
                 drafted->rowDraftID);
        QTRY_VERIFY(!gone);
        // The remaining row moves up and is numbered again from 1.
        QCOMPARE(view(0)->serialLabel()->text(), QStringLiteral("1"));
        // A released row's editors are no longer tracked.
        QVERIFY(!drafted->itemSearchTextFocus.isBound());
    }

    void clearedTabGetsNewRowViews()
    {
        tab()->itemsList = {sellableRow("Cash"), sellableRow("UPI"), std::make_shared<SalesGridData>()};
        makeGrid();
        QLineEdit *old = view(1)->itemCell()->field();
        auto oldRow = tab()->itemsList.at(1);
        // clearData() replaces the rows by a single empty one. The grid must build a new view for
        // it and not show the old texts under new data.
        tab()->clearData();
        QCOMPARE(tab()->itemsList.size(), 1);
        // The old rows' editors are released and no longer followed by the grid.
        QVERIFY(!m_grid->navigator()->isTracked(old));
        QVERIFY(!oldRow->itemSearchTextFocus.isBound());
        QVERIFY(view(0)->itemCell()->field()->text().isEmpty());
        QCOMPARE(view(0)->serialLabel()->text(), QStringLiteral("1"));
        // One open row without cross sales offers 14 cells to the keyboard. Cells left over from
        // the three old rows would make the number larger.
        QCOMPARE(m_grid->buildVisibleCellRefs().size(), 14);
    }

    void twoEmptyRowsReduceToOne()
    {
        tab()->itemsList = {std::make_shared<SalesGridData>(), std::make_shared<SalesGridData>()};
        makeGrid();
        // With two empty rows either may go. deleteRows covers the other side: the last empty row
        // cannot be deleted.
        QTest::mouseClick(view(0)->deleteButton(), Qt::LeftButton);
        QCOMPARE(tab()->itemsList.size(), 1);
    }

    // --- quantity pause ---
    void quantityPauseAllocatesOnce()
    {
        // The batches differ in size and expiry so that the split can be predicted: 10 packs take
        // the 6 of A1, which expires first, and the remaining 4 from B1.
        auto row = stockRow("SKU-1", {batchRecord("INV-A", "A1", 6, "2027-01-31"), batchRecord("INV-B", "B1", 20, "2028-01-31")});
        tab()->itemsList = {row, std::make_shared<SalesGridData>()};
        makeGrid();
        SalesGridCellEditor *bulk = view(0)->quantityCell()->bulk();
        bulk->setFocus();
        QTest::keyClicks(bulk, "10");
        // The typed text reaches the row at each key, but the batch rows wait for the pause.
        // Otherwise the "1" of "10" would already have been allocated.
        QCOMPARE(row->quantityBulk, QStringLiteral("10"));
        QVERIFY(row->multipleBatches.isEmpty());
        QVERIFY(m_grid->hasPendingQuantityChange());
        QTRY_VERIFY_WITH_TIMEOUT(!m_grid->hasPendingQuantityChange(), 3000);
        QCOMPARE(batchPacks(*row), (QList<qint64>{6, 4}));
        // Once two batches share the quantity, the row's own batch number becomes "*" and the
        // batch rows open.
        QCOMPARE(row->batchNo, QStringLiteral("*"));
        QVERIFY(row->hasMultipleBatches);
        QCOMPARE(view(0)->batchRowViews().size(), 2);
    }

    void quantityEditsInTwoRowsAreBothAllocated()
    {
        auto first = stockRow("SKU-1", {batchRecord("INV-A", "A1", 9, "2027-01-31")});
        auto second = stockRow("SKU-2", {batchRecord("INV-C", "C1", 9, "2027-01-31")});
        tab()->itemsList = {first, second, std::make_shared<SalesGridData>()};
        makeGrid();
        // The grid holds one waiting quantity change. An edit in another row must first carry out
        // the one that waits, or the first row would keep a quantity without batch rows.
        QTest::keyClicks(view(0)->quantityCell()->bulk(), "3");
        QTest::keyClicks(view(1)->quantityCell()->bulk(), "4");
        // The first row's pause was cut short by the second row's edit.
        QCOMPARE(batchPacks(*first), QList<qint64>{3});
        QTRY_COMPARE_WITH_TIMEOUT(batchPacks(*second), QList<qint64>{4}, 3000);
        QCOMPARE(batchPacks(*first), QList<qint64>{3});
    }

    void looseChangeSavesNoDraft_data()
    {
        QTest::addColumn<bool>("pack");
        QTest::addColumn<int>("saves");
        // A changed pack quantity saves one draft, a changed loose quantity none.
        QTest::newRow("pack") << true << 1;
        QTest::newRow("loose") << false << 0;
    }
    void looseChangeSavesNoDraft()
    {
        QFETCH(bool, pack);
        QFETCH(int, saves);
        m_server->setReply("/saveSmallSalesAutoDraft/", {200, "{}"});
        auto row = stockRow("SKU-1", {batchRecord("INV-A", "A1", 9, "2027-01-31")});
        // The loose field can be edited only for an item that is sold loose, so the flag is needed
        // before typing into it.
        row->selectedItem.sellLoose = true;
        tab()->itemsList = {row, std::make_shared<SalesGridData>()};
        makeGrid();
        QTest::keyClicks(pack ? view(0)->quantityCell()->bulk() : view(0)->quantityCell()->loose(), "2");
        m_grid->runPendingQuantityChange();
        // Waits for the saves that are already under way. The short wait after it gives an
        // unwanted late request time to arrive, since the absence of a request cannot be waited
        // for.
        QCoro::waitFor(SmallSalesControllers::autoDraftsSaved());
        QTest::qWait(50);
        QCOMPARE(m_server->countFor("/saveSmallSalesAutoDraft/"), saves);
    }

    void beyondStock_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QList<qint64>>("packs");
        // The allocator keeps the row's earlier batch rows when the stock falls short.
        QTest::newRow("setting off") << false << false << 0 << QList<qint64>{};
        QTest::newRow("declined") << true << false << 1 << QList<qint64>{};
        // 8 packs are asked for and 5 are in stock. With negative stock allowed, A1 gives its 5
        // and a batch row named "Dummy001" takes the missing 3.
        QTest::newRow("allowed") << true << true << 1 << QList<qint64>{5, 3};
    }
    void beyondStock()
    {
        QFETCH(bool, allowed);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        QFETCH(QList<qint64>, packs);
        StoreSettings::allowNegativeInventory = allowed;
        negativeAnswer = answer;
        auto row = stockRow("SKU-1", {batchRecord("INV-A", "A1", 5, "2027-01-31")});
        tab()->itemsList = {row, std::make_shared<SalesGridData>()};
        makeGrid();
        QTest::keyClicks(view(0)->quantityCell()->bulk(), "8");
        m_grid->runPendingQuantityChange();
        // The question and what follows its answer run in a coroutine, so both the count and the
        // batch rows are waited for.
        QTRY_COMPARE(negativeQuestions, questions);
        QTRY_COMPARE(batchPacks(*row), packs);
        // The typed quantity stays in all three cases, also when nothing could be allocated for
        // it.
        QCOMPARE(row->quantityBulk, QStringLiteral("8"));
        QCOMPARE(row->isNegativeInventoryEnabled, answer);
        if (!allowed)
            QCOMPARE(FlashBar::current(m_fixture->window())->text(),
                     QStringLiteral("You have entered quantity more than avialable. Please enable negative "
                                    "inventory from setup if you want."));
        if (answer) {
            QCOMPARE(row->multipleBatches.last()->batchNo, QStringLiteral("Dummy001"));
            QTRY_VERIFY(row->quantityBulkFocus.hasFocus());
            // Allowed once: a later quantity asks no more.
            row->quantityBulk = "9";
            // Calls the handler directly after setting the quantity, in place of typing.
            // isNegativeInventoryEnabled is set on the row by now, so the question count has to
            // stay at 1.
            m_grid->onQuantityEdited(row, nullptr, true);
            m_grid->runPendingQuantityChange();
            QCOMPARE(negativeQuestions, 1);
        }
    }

    void placeholderRowCopiesQuantities()
    {
        auto row = stockRow("SKU-1", {});
        // A row on the placeholder batch has no stock to divide. The new quantity is copied into
        // its existing batch row, and no second one is added.
        row->batchNo = "Dummy001";
        auto b = std::make_shared<SalesMultipleBatchGridData>();
        b->batchNo = "Dummy001";
        row->multipleBatches.append(b);
        tab()->itemsList = {row};
        makeGrid();
        QTest::keyClicks(view(0)->quantityCell()->bulk(), "7");
        m_grid->runPendingQuantityChange();
        QCOMPARE(b->quantityBulk, QStringLiteral("7"));
        QCOMPARE(row->multipleBatches.size(), 1);
    }

    // --- manual and systematic batches ---
    void typedBatchMakesAManualSale()
    {
        auto row = stockRow("SKU-1", {batchRecord("INV-A", "B12", 9, "2027-01-31")});
        tab()->itemsList = {row, std::make_shared<SalesGridData>()};
        makeGrid();
        // Starts with 2 packs allocated from stock, so that the change to a manual batch has
        // something to remove and a quantity to carry over.
        QTest::keyClicks(view(0)->quantityCell()->bulk(), "2");
        m_grid->runPendingQuantityChange();
        QCOMPARE(row->multipleBatches.size(), 1);

        // Another letter case of a stock batch keeps the row systematic.
        m_grid->onBatchTyped(row, "b12");
        QVERIFY(!row->isManualBatching);
        // The row takes the spelling of the stock record, not the typed "b12".
        QCOMPARE(row->batchNo, QStringLiteral("B12"));

        m_grid->onBatchTyped(row, "X9");
        QVERIFY(row->isManualBatching);
        QCOMPARE(row->batchNo, QStringLiteral("X9"));
        // An unknown number makes the row manual and drops the batch rows, since they pointed to
        // stock that is no longer meant.
        QVERIFY(row->multipleBatches.isEmpty());
        row->mrp = "80";
        // The manual batch row appears once the MRP is entered. It has no stock record to take a
        // cost from, so its purchase rate is the MRP itself, 80, and the quantity of 2 is taken
        // from the row.
        m_grid->onMrpEdited(row);
        QCOMPARE(row->multipleBatches.size(), 1);
        QCOMPARE(row->multipleBatches.first()->batchNo, QStringLiteral("X9"));
        QCOMPARE(row->multipleBatches.first()->batchInventory.effectivePurchaseRate, 80.0);
        QCOMPARE(row->multipleBatches.first()->quantityBulk, QStringLiteral("2"));

        // Choosing a stock batch switches back.
        m_grid->onBatchChosen(row, row->sellableBatches.first());
        // Choosing from stock clears the manual mark and allocates again, so X9 is replaced by B12
        // and does not stay beside it.
        QVERIFY(!row->isManualBatching);
        QCOMPARE(row->multipleBatches.size(), 1);
        QCOMPARE(row->multipleBatches.first()->batchNo, QStringLiteral("B12"));
    }

    void typedBatchWithoutItemIsIgnored()
    {
        makeGrid();
        auto row = tab()->itemsList.first();
        // With no item chosen there is nothing a batch could belong to, so the text must not turn
        // the row into a manual sale.
        m_grid->onBatchTyped(row, "X9");
        QVERIFY(!row->isManualBatching);
        QVERIFY(row->batchNo.isEmpty());
    }

    // --- cells ---
    void filtersKeepTheLongestFittingBeginning_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // The third decimal is refused and the text before it stays. In the GST case the letter is
        // refused, but the digit typed after it is still accepted, so "1x8" ends as "18".
        QTest::newRow("discount") << "cell:discount" << "12.345" << "12.34";
        QTest::newRow("rate") << "cell:sellRate" << "5a" << "5";
        QTest::newRow("gst letters") << "cell:gst" << "1x8" << "18";
    }
    void filtersKeepTheLongestFittingBeginning()
    {
        QFETCH(QString, cell);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        // The cost of 1 keeps the Loss Alert away while typing. With the default cost of 60, a
        // rate of 5 would lie below it.
        tab()->itemsList = {stockRow("SKU-1", {batchRecord("INV-A", "A1", 9, "2027-01-31", 100.0, 1.0)})};
        makeGrid();
        auto *editor = view(0)->findChild<SalesGridCellEditor *>(cell);
        QVERIFY(editor);
        editor->clear();
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClicks(editor, typed);
        QCOMPARE(editor->text(), kept);
    }

    void lockedRowCellsAreReadOnly()
    {
        auto row = sellableRow("Cash");
        // Both flags together make a saved and locked row. Its one remaining button is the save
        // button, which acts as Edit in this state.
        row->isPastRow = row->isRowSubmitted = true;
        tab()->itemsList = {row};
        makeGrid();
        SmallSalesItemRowView *v = view(0);
        QVERIFY(!v->quantityCell()->bulk()->isEnabled());
        QVERIFY(!v->mrpCell()->isEnabled());
        QVERIFY(!v->alternateButton()->isVisible());
        QVERIFY(!v->deleteButton()->isVisible());
        QVERIFY(v->saveButton()->isVisible());
    }

    void auxBoxFollowsTheRowState()
    {
        StoreSettings::isCrossSalesAllowed = true;
        auto open = sellableRow("Cash");
        auto editing = sellableRow("Cash");
        // Submitted but not locked: the state a saved row is in after Edit was pressed.
        editing->isRowSubmitted = true;
        tab()->itemsList = {open, editing};
        makeGrid();
        // A check box reacts to clicks on its indicator and label, not on its full width. The
        // point is therefore 6 pixels from the left edge at half height.
        QTest::mouseClick(view(0)->auxBox(), Qt::LeftButton, {}, QPoint(6, view(0)->auxBox()->height() / 2));
        QVERIFY(open->isAuxSale);
        QVERIFY(view(0)->auxBox()->isChecked());
        view(0)->auxBox()->setFocus();
        QTRY_VERIFY(view(0)->auxBox()->hasFocus());
        // Space is the key a QCheckBox handles by itself; here Enter has to switch it as well.
        QTest::keyClick(view(0)->auxBox(), Qt::Key_Return);
        QVERIFY(!open->isAuxSale);
        m_grid->toggleAux(editing, false);
        QVERIFY(!editing->isAuxSale);
    }

    void rowsOutOfViewHaveNoEditors()
    {
        // The tab starts with one row, so there are 62 rows in the end, far more than the window
        // can show. Index 50 is well below the visible part.
        for (int i = 0; i < 60; ++i)
            tab()->itemsList.append(sellableRow("Cash"));
        tab()->itemsList.append(std::make_shared<SalesGridData>());
        makeGrid();
        auto far = tab()->itemsList.at(50);
        // Asks rowView() and not view(), which would build the row and make the check pointless.
        QVERIFY(!m_grid->rowView(far.get())->isBuilt());
        QVERIFY(!far->mrpFocus.isBound());
        // The empty last row, where the focus goes next, has its editors.
        QVERIFY(m_grid->rowView(tab()->itemsList.last().get())->isBuilt());
        // A focus move binds the cell first and scrolls its row into view.
        m_grid->navigator()->focusCell(SalesGridCellRef::main(SmallSalesGridCol::mrp, &far->mrpFocus, 50));
        QTRY_VERIFY(far->mrpFocus.hasFocus());
        QVERIFY(m_grid->rowView(far.get())->isBuilt());
    }

    void suggestionsEndWithCreateNewSku()
    {
        makeGrid();
        auto row = tab()->itemsList.first();
        QLineEdit *field = view(0)->itemCell()->field();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, "dol");
        // An empty answer shows no list, not even the create entry.
        tab()->notifyListeners();
        QTest::qWait(20);
        QVERIFY(!view(0)->itemCell()->isListShown());
        SalesItemSearchModel a;
        a.medicineName = "Dolo 650";
        a.skuID = "SKU-000001";
        SalesItemSearchModel b = a;
        b.medicineName = "Dolo 500";
        b.skuID = "SKU-000002";
        // Results reach the item cell through the model: the search fills itemsSearchList and the
        // notification makes the cell show it.
        tab()->itemsSearchList = {a, b};
        tab()->notifyListeners();
        QTRY_VERIFY(view(0)->itemCell()->isListShown());
        auto *search = view(0)->itemCell()->search();
        // Two found items and the entry for creating a new one make 3 options.
        QCOMPARE(search->optionCount(), 3);
        QCOMPARE(search->optionLabelAt(2), QStringLiteral("+ Create New Sku"));
        // The first option is highlighted when the list opens, so one Down moves from "Dolo 650"
        // to "Dolo 500" and Enter takes it.
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(m_picks.size(), 1);
        QCOMPARE(m_picks.first(), (QPair<QString, int>("Dolo 500", 1)));
        // The list is emptied after a pick, so the old suggestions cannot open again at the next
        // cell.
        QVERIFY(tab()->itemsSearchList.isEmpty());
        QCOMPARE(row->itemName, QStringLiteral("Dolo 500"));
    }

    void lossAlert_data()
    {
        QTest::addColumn<bool>("batchRow");
        QTest::addColumn<bool>("proceed");
        QTest::newRow("item row, cancel") << false << false;
        QTest::newRow("item row, proceed") << false << true;
        QTest::newRow("batch row, cancel") << true << false;
    }
    void lossAlert()
    {
        QFETCH(bool, batchRow);
        QFETCH(bool, proceed);
        auto row = sellableRow("Cash");
        // A second batch row is needed because a single one is not listed. It also serves as a
        // control: a discount on the first must leave the second at "0".
        row->multipleBatches.append(row->multipleBatches.first()->clone());
        row->multipleBatches.last()->batchInventory = row->multipleBatches.first()->batchInventory;
        row->hasMultipleBatches = batchRow;
        if (batchRow)
            row->discount = row->mrp = "*";
        tab()->itemsList = {row, std::make_shared<SalesGridData>()};
        makeGrid();
        // 29.02 less 40% is below the batch's cost of 20.86.
        SalesGridCellEditor *cell = batchRow ? view(0)->batchRowViews().first()->discountCell() : view(0)->discountCell();
        cell->setFocus();
        QTRY_VERIFY(cell->hasFocus());
        // The check runs at each key. "4" gives 29.02 less 4%, about 27.86, which is above the
        // cost of 20.86; "40" gives about 17.41, which is below it and opens the dialog.
        QTest::keyClicks(cell, "40");
        WarningDialog *dialog = nullptr;
        // The assignment is inside the macro so that each new try looks for the dialog again.
        QTRY_VERIFY((dialog = openDialog<WarningDialog>(m_fixture->window())));
        QCOMPARE(dialog->title(), QStringLiteral("Loss Alert!"));
        QCOMPARE(dialog->message(),
                 QStringLiteral("Enter discount is more than margin. It will incur losses. Do you still want to proceed?"));
        QTest::mouseClick(proceed ? dialog->proceedButton() : dialog->cancelButton(), Qt::LeftButton);
        // Must be a reference to the field. The answer arrives later, and a copy taken here would
        // not change while QTRY_COMPARE waits.
        const QString &discount = batchRow ? row->multipleBatches.first()->discount : row->discount;
        // Cancel empties the discount; it does not bring back the value from before the typing.
        QTRY_COMPARE(discount, proceed ? QStringLiteral("40") : QString());
        QVERIFY(row->isManualDiscount);
        if (batchRow)
            QCOMPARE(row->multipleBatches.last()->discount, QStringLiteral("0"));
    }

    // Across the Loss Alert the row is held weakly: once it left its tab, or
    // the tab was closed, the answer writes nothing into it.
    void lossAlertAnswerForARowNoLongerThereWritesNothing_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("row deleted") << "row deleted";
        QTest::newRow("tab closed") << "tab closed";
    }
    void lossAlertAnswerForARowNoLongerThereWritesNothing()
    {
        QFETCH(QString, meanwhile);
        auto row = sellableRow("Cash");
        // Keeps the tab's model alive after the tab was dropped. The test's own pointer to the row
        // does the same for the row, so its fields can still be read at the end.
        const std::shared_ptr<SmallSalesModel> compact = tab();
        compact->itemsList = {row, std::make_shared<SalesGridData>()};
        makeGrid();
        SalesGridCellEditor *cell = view(0)->discountCell();
        cell->setFocus();
        QTRY_VERIFY(cell->hasFocus());
        QTest::keyClicks(cell, "40");
        WarningDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<WarningDialog>(m_fixture->window())));
        // Both ways take the row out of reach while the dialog is open: one removes it from its
        // tab, the other closes the tab with the row still in it.
        if (meanwhile == QLatin1String("row deleted"))
            compact->itemsList.removeOne(row);
        else
            QVERIFY(SalesModel::session().tabs().dropCompactTab());
        // Cleared while the dialog is open, so that the check below can tell whether the rest of
        // the edit wrote to the row after the answer.
        row->isDiscountBased = false;
        // Cancel is the answer that would show a late write most clearly, as it empties the
        // discount of a row that is still there.
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!openDialog<WarningDialog>(m_fixture->window()));
        QTest::qWait(20);
        // Neither the cancel's emptying nor the rest of the edit reached the row.
        QCOMPARE(row->discount, QStringLiteral("40"));
        QVERIFY(!row->isDiscountBased);
        // The batch row keeps the "4" the first key left, before the loss.
        QCOMPARE(row->multipleBatches.first()->discount, QStringLiteral("4"));
    }

    void batchRowQuantityReallocates()
    {
        auto row = stockRow("SKU-1", {batchRecord("INV-A", "A1", 5, "2027-01-31"), batchRecord("INV-B", "B1", 20, "2028-01-31")});
        // Sets the quantity directly and reports the edit by hand, which has the same effect as
        // typing 7. The first split is 5 from A1 and 2 from B1.
        row->quantityBulk = "7";
        tab()->itemsList = {row, std::make_shared<SalesGridData>()};
        makeGrid();
        m_grid->onQuantityEdited(row, nullptr, true);
        m_grid->runPendingQuantityChange();
        QCOMPARE(batchPacks(*row), (QList<qint64>{5, 2}));
        SalesGridCellEditor *second = view(0)->batchRowViews().at(1)->quantityCell()->bulk();
        second->setFocus();
        QTRY_VERIFY(second->hasFocus());
        QTest::qWait(20);
        QTest::keyClicks(second, "3");
        QVERIFY(m_grid->hasPendingQuantityChange());
        m_grid->runPendingQuantityChange();
        // The clerk's 3 stays on B1, now first; the rest of the row's 7 goes to A1.
        QCOMPARE(batchPacks(*row), (QList<qint64>{3, 4}));
        QCOMPARE(row->multipleBatches.first()->batchNo, QStringLiteral("B1"));
        QCOMPARE(row->quantityBulk, QStringLiteral("7"));
    }

    void packEditableOnlyForSubscriptionItems()
    {
        auto plain = stockRow("SKU-1", {});
        auto subscribed = stockRow("SKU-2", {});
        // A subscription group on the item is what opens its pack cell; the first row has none and
        // stays disabled.
        subscribed->selectedItem.subscriptionGroup = "G1";
        tab()->itemsList = {plain, subscribed};
        makeGrid();
        QVERIFY(!view(0)->packCell()->isEnabled());
        QVERIFY(view(1)->packCell()->isEnabled());
        view(1)->packCell()->setFocus();
        QTest::keyClicks(view(1)->packCell(), " x");
        QCOMPARE(subscribed->pack, QStringLiteral("10 Tablets x"));
        QCOMPARE(subscribed->selectedItem.pack, subscribed->pack);
    }

    void gridGoneDuringTheStockQuestion()
    {
        StoreSettings::allowNegativeInventory = true;
        // Answers yes after 50 ms, long enough for the grid to be deleted while the question is
        // open. The timer lives in the coroutine and so lasts until the answer.
        SmallSalesGridSection::negativeInventoryDialog = [](QWidget *, double, double) -> QCoro::Task<bool> {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(50);
            co_await timer;
            co_return true;
        };
        auto row = stockRow("SKU-1", {batchRecord("INV-A", "A1", 5, "2027-01-31")});
        tab()->itemsList = {row};
        makeGrid();
        row->quantityBulk = "8";
        m_grid->onQuantityEdited(row, nullptr, false);
        m_grid->runPendingQuantityChange();
        delete m_grid;
        // Longer than the 50 ms of the dialog, so the answer has come by the time the row is
        // checked. With a living grid the same answer would set isNegativeInventoryEnabled, as
        // beyondStock shows.
        QTest::qWait(120);
        // Nothing is done after the answer of a grid that went away.
        QVERIFY(!row->isNegativeInventoryEnabled);
        QCOMPARE(row->quantityBulk, QStringLiteral("8"));
    }

    void saleThatOutlivesItsGridStillLocksTheRow()
    {
        // Takes 50 ms to sell, so that the grid can go away between sending the order and its
        // answer.
        SalesSubmissionSeam::instance().submitSmallSale = [](QJsonObject, QJsonObject, QString, QWidget *,
                                                             QString) -> QCoro::Task<std::optional<QJsonObject>> {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(50);
            co_await timer;
            co_return QJsonObject{{"mainInvoiceID", "BRI26MG0300"}};
        };
        m_server->setReply("/getInvoiceNumber/", {200, R"({"invoice_number": 12})"});
        auto row = sellableRow("UPI");
        tab()->itemsList = {row, std::make_shared<SalesGridData>()};
        makeGrid();
        // The task starts to run at the call, so the sale is under way when the grid is deleted.
        // Unlike the stock question, its result must still be written: the invoice exists, and an
        // open row could be sold a second time.
        auto task = m_grid->onSubmit(row, 1);
        delete m_grid;
        waitForTask(std::move(task));
        QVERIFY(row->isPastRow);
        QVERIFY(row->isRowSubmitted);
        QCOMPARE(row->rowDraftID, QStringLiteral("BRI26MG0300"));
        QVERIFY(!SalesModel::session().salesHistoryLoading);
    }

    void itemTextGoesToTheScreen()
    {
        makeGrid();
        QLineEdit *field = view(0)->itemCell()->field();
        field->setFocus();
        // Each key can start a search, so the last recorded call is compared, with the full text
        // and the row number 1.
        QTest::keyClicks(field, "par");
        QCOMPARE(tab()->itemsList.first()->itemName, QStringLiteral("par"));
        QCOMPARE(m_searches.last(), (QPair<QString, int>("par", 1)));
    }

    void createNewSku_data()
    {
        QTest::addColumn<bool>("created");
        QTest::newRow("created") << true;
        QTest::newRow("closed") << false;
    }
    void createNewSku()
    {
        QFETCH(bool, created);
        // Static, so that the dialog hook can use them without captures.
        static QString askedName;
        static bool make = false;
        make = created;
        SmallSalesGridSection::createSkuDialog = [](QWidget *, QString name) -> QCoro::Task<std::optional<QVariantMap>> {
            askedName = name;
            if (!make)
                co_return std::nullopt;
            // The answer has the form of the new item. Its skuName becomes the name of the picked
            // item, which then goes the same way as a pick from the list.
            co_return QVariantMap{{"skuID", "SKU-NEW1"}, {"skuName", "Newcil 10"}, {"pack", "10 Tablets"}, {"gst", "5"}};
        };
        makeGrid();
        auto row = tab()->itemsList.first();
        row->itemName = "newc";
        waitForTask(m_grid->onCreateNewSku(row));
        // Put back before the checks, because a failing QCOMPARE leaves the function at once and
        // the replaced hook would remain for later tests.
        SmallSalesGridSection::createSkuDialog = creatNewSkuDialogDefault();
        QCOMPARE(askedName, QStringLiteral("newc"));
        if (created)
            QCOMPARE(m_picks, (QList<QPair<QString, int>>{{"Newcil 10", 1}}));
        else
            QVERIFY(m_picks.isEmpty());
        QCOMPARE(row->itemName, created ? QStringLiteral("Newcil 10") : QStringLiteral("newc"));
    }

    void alternatesShowTheRowInTheSideView()
    {
        tab()->itemsList = {sellableRow("Cash"), sellableRow("Cash")};
        // Both are set so that the click can be seen to clear them; the side view then shows the
        // alternates of the chosen row instead.
        tab()->showCashMngmt = tab()->showAlternateOnly = true;
        makeGrid();
        int told = 0;
        connect(SharedStates::get<SalesSideViewController>(), &ChangeNotifier::changed, this, [&] { ++told; });
        QVERIFY(view(1)->alternateButton()->isVisible());
        QTest::mouseClick(view(1)->alternateButton(), Qt::LeftButton);
        // This index counts from 0, so the second row is 1, unlike the row numbers in messages and
        // callbacks.
        QCOMPARE(SalesModel::session().sideViewRowIndex, 1);
        QVERIFY(!tab()->showCashMngmt);
        QVERIFY(!tab()->showAlternateOnly);
        QCOMPARE(told, 1);
        // A row without an item has no alternates button.
        tab()->itemsList.append(std::make_shared<SalesGridData>());
        // The row was added after the grid was made, and the grid creates its view when the model
        // notifies.
        tab()->notifyListeners();
        QVERIFY(!view(2)->alternateButton()->isVisible());
    }

    void enterWithoutOptionsMovesOn()
    {
        // The item has no stock batches, so the batch cell has nothing to offer. Enter with no
        // list to choose from moves on: from the item to the batch and from there to the expiry.
        auto row = stockRow("SKU-1", {});
        tab()->itemsList = {row};
        makeGrid();
        QLineEdit *item = view(0)->itemCell()->field();
        item->setFocus();
        QTRY_VERIFY(item->hasFocus());
        QTest::keyClick(item, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), view(0)->batchCell()->field());
        QTest::keyClick(view(0)->batchCell()->field(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view(0)->expiryCell()));
    }

    // --- keyboard ---
    void spreadRowSkipsItsReadOnlyCells()
    {
        // 7 packs need both batches, 5 and 2, which spreads the row and turns its price cells
        // read-only.
        auto row = stockRow("SKU-1", {batchRecord("INV-A", "A1", 5, "2027-01-31"), batchRecord("INV-B", "B1", 20, "2028-01-31")});
        row->quantityBulk = "7";
        tab()->itemsList = {row, std::make_shared<SalesGridData>()};
        makeGrid();
        m_grid->onQuantityEdited(row, nullptr, true);
        m_grid->runPendingQuantityChange();
        QVERIFY(row->hasMultipleBatches);
        SalesGridCellEditor *bulk = view(0)->quantityCell()->bulk();
        bulk->setFocus();
        QTRY_VERIFY(bulk->hasFocus());
        // Loose is read-only (not sold loose), MRP, Disc% and S.Rate too while spread.
        QTest::keyClick(bulk, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view(0)->gstCell()));
        // ArrowDown from the pack quantity lands on the first batch row's.
        bulk->setFocus();
        QTRY_VERIFY(bulk->hasFocus());
        QTest::keyClick(bulk, Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget *>(view(0)->batchRowViews().first()->quantityCell()->bulk()));
    }

    void keyboard_data()
    {
        QTest::addColumn<bool>("crossSales");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("to");
        // The names are object names inside the first row's view. A "next:" prefix stands for the
        // second row and is resolved in the test below.
        QTest::newRow("Tab from item") << false << false << "cell:item" << int(Qt::Key_Tab) << 0 << "cell:batch";
        QTest::newRow("Ctrl+Right moves") << false << false << "cell:mrp" << int(Qt::Key_Right)
                                          << int(Qt::ControlModifier) << "cell:discount";
        QTest::newRow("Shift+Right moves") << false << false << "cell:mrp" << int(Qt::Key_Right)
                                           << int(Qt::ShiftModifier) << "cell:discount";
        // Ctrl with an arrow moves between cells, but Ctrl+Tab must leave the focus where it is.
        QTest::newRow("Ctrl+Tab ignored") << false << false << "cell:mrp" << int(Qt::Key_Tab)
                                          << int(Qt::ControlModifier) << "cell:mrp";
        QTest::newRow("Enter on mrp") << false << false << "cell:mrp" << int(Qt::Key_Return) << 0 << "cell:discount";
        QTest::newRow("Shift+Tab to aux") << true << false << "cell:item" << int(Qt::Key_Backtab)
                                          << int(Qt::ShiftModifier) << "cell:aux";
        QTest::newRow("Up on the first row stays") << false << false << "cell:mrp" << int(Qt::Key_Up) << 0 << "cell:mrp";
        QTest::newRow("Down to the next row") << false << false << "cell:mrp" << int(Qt::Key_Down) << 0 << "next:mrp";
        QTest::newRow("Alt+Down moves too") << false << false << "cell:mrp" << int(Qt::Key_Down) << int(Qt::AltModifier)
                                            << "next:mrp";
        QTest::newRow("Esc keeps the focus") << false << false << "cell:mrp" << int(Qt::Key_Escape) << 0 << "cell:mrp";
        // Enter on a radio chooses its mode and does not move on, unlike Enter on an ordinary cell
        // such as the MRP.
        QTest::newRow("Enter on a radio stays") << false << false << "payMode:UPI" << int(Qt::Key_Return) << 0
                                                << "payMode:UPI";
        // A locked row has just its Edit button for the keyboard, so Tab leaves the row and goes
        // to the item of the next one.
        QTest::newRow("locked: save only") << false << true << "button:save" << int(Qt::Key_Tab) << 0 << "next:item";
    }
    void keyboard()
    {
        QFETCH(bool, crossSales);
        QFETCH(bool, locked);
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, to);
        StoreSettings::isCrossSalesAllowed = crossSales;
        auto row = sellableRow("Cash");
        row->isPastRow = row->isRowSubmitted = locked;
        tab()->itemsList = {row, std::make_shared<SalesGridData>()};
        makeGrid();
        auto *start = view(0)->findChild<QWidget *>(from);
        QVERIFY(start);
        QWidget *focusTarget = start;
        // The item cell and the pay-mode radio are containers, and the keyboard focus is on the
        // widget inside. Keys sent to the container would miss the editor.
        if (auto *cell = qobject_cast<SalesItemCell *>(start))
            focusTarget = cell->field();
        else if (auto *radio = qobject_cast<PaymentModeRadio *>(start))
            focusTarget = radio->radio();
        focusTarget->setFocus();
        QTRY_VERIFY(focusTarget->hasFocus());
        QTest::keyClick(focusTarget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QWidget *expected = nullptr;
        if (to == "next:item")
            expected = view(1)->itemCell()->field();
        else if (to == "next:mrp")
            expected = view(1)->mrpCell();
        else {
            expected = view(0)->findChild<QWidget *>(to);
            // The expected cell is resolved in the same way, because focusWidget() returns the
            // inner editor and not the cell around it.
            if (auto *cell = qobject_cast<SalesItemCell *>(expected))
                expected = cell->field();
            else if (auto *radio = qobject_cast<PaymentModeRadio *>(expected))
                expected = radio->radio();
            else if (auto *batch = qobject_cast<SalesBatchCell *>(expected))
                expected = batch->field();
        }
        QVERIFY(expected);
        QTRY_COMPARE(QApplication::focusWidget(), expected);
    }
};

// Starts a QApplication and runs the private slots as tests. The moc file included after it is
// needed because the Q_OBJECT class is declared in a .cpp file and not in a header.
QTEST_MAIN(TestSmallSalesGrid)
#include "test_small_sales_grid.moc"
