// The compact-sales screen: its parts, the refresh past "Data Loss!", the
// item search pause, its shortcuts and the focus across pause and resume.
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/session/session_providers.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/sales_submission_seam.h"
#include "sales/controllers/small_sales_controllers.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/alternative_medicine_data.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/view/sales_side_view.h"
#include "sales/view/small_sales_view.h"
#include "sales/grid/small_sales_grid_section.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "shortcuts/services/shortcut_manager.h"
#include "shortcuts/views/keyboard_shortcuts_dialog.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "support/scripted_server.h"
#include "widgets/busy_spinner.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/focus_handle.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// refreshIcon compares this with the dialog's text character by character, so the wording here and
// the wording in the dialog have to change together.
const QString kDataLossMessage =
    QStringLiteral("You have some unsaved rows once cleared unsaved data can not be retrived.");

// A fresh tab list: the compact tab first when compact sales is on, then `billTabs` bill tabs.
void openTabs(bool smallSales, int billTabs)
{
    // The session outlives each test, so everything a former test left in it is overwritten here.
    // The tab index goes back to 0 because an old index could point past the end of the new,
    // shorter list.
    SalesModel::session().resetSalesViewModel();
    SalesModel::session().smallSalesEnabled = smallSales;
    SalesModel::session().currentSalesTabIndex = 0;
    SalesTabList &tabs = SalesModel::session().tabs();
    tabs.clear();
    // The compact tab has to be appended before the bills, because the tests read it as the first
    // entry. With compact sales on and two bills the list is compact 0, Bill 1 at 1, Bill 2 at 2;
    // with it off, Bill 1 is at 0 and Bill 2 at 1.
    if (smallSales)
        tabs.append(SalesTab{nullptr, std::make_shared<SmallSalesModel>()});
    for (int i = 0; i < billTabs; ++i) {
        auto tab = std::make_shared<SalesTabModel>();
        tab->tabLabel = QStringLiteral("Bill %1").arg(i + 1);
        tabs.append(SalesTab{tab, nullptr});
    }
}

// The compact tab's rows: one with an item per SKU given, then the empty row.
void fillRows(SmallSalesModel &tab, const QStringList &skus, int submitted)
{
    // The new rows replace whatever the tab held. For S1 and S2 the list ends up with three rows,
    // the blank one at index 2, so the row counts the tests expect are one higher than the number
    // of items.
    tab.itemsList.clear();
    for (const QString &sku : skus) {
        auto row = std::make_shared<SalesGridData>();
        row->skuID = sku;
        row->itemName = QStringLiteral("Item ") + sku;
        tab.itemsList.append(row);
    }
    tab.itemsList.append(std::make_shared<SalesGridData>());
    // Only the count says that rows are sold; no row is marked itself. A test that passes 1 with
    // S1 and S2 therefore means one sold row and one open row.
    tab.submittedRowCount = submitted;
    // The rows were changed directly in the list, so the listeners have to be told by hand before
    // the screen can follow.
    tab.notifyListeners();
}

// A row ready to sell: its item, one batch of one pack, and the pay mode.
std::shared_ptr<SalesGridData> sellableRow(const QString &skuID, const QString &payMode)
{
    // The amounts are worked out by hand and must agree with each other: an MRP of 50 less 10
    // percent is a discount of 5 and a rate of 45, and one pack makes the total 45. Changing one
    // of them means changing the others in both the row and its batch.
    auto row = std::make_shared<SalesGridData>();
    // The SKU and the name are kept twice, on the row and on its selected item, so both copies are
    // set in one go.
    row->skuID = row->selectedItem.skuID = skuID;
    row->itemName = row->selectedItem.medicineName = QStringLiteral("Item ") + skuID;
    row->selectedItem.pack = QStringLiteral("10 Tablets");
    row->selectedItem.gst = QStringLiteral("12");
    row->paymentMode = payMode;
    row->quantityBulk = QStringLiteral("1");
    row->quantityLoose = QStringLiteral("0");
    row->batchNo = QStringLiteral("B1");
    row->mrp = QStringLiteral("50");
    row->sellRate = QStringLiteral("45");
    row->discount = QStringLiteral("10");
    row->expiry = QStringLiteral("Mar-28");
    // The batch repeats the row's quantity, prices and expiry. As the only batch it has to carry
    // the whole row: one pack, no loose units, amount 45.
    auto batch = std::make_shared<SalesMultipleBatchGridData>();
    batch->batchNo = QStringLiteral("B1");
    batch->quantityBulk = QStringLiteral("1");
    batch->quantityLoose = QStringLiteral("0");
    batch->sellRate = QStringLiteral("45");
    batch->mrp = QStringLiteral("50");
    batch->discount = QStringLiteral("10");
    batch->expiry = QStringLiteral("Mar-28");
    batch->amount = Money::fromDouble(45);
    batch->batchInventory.inventoryID = QStringLiteral("INV-B1");
    row->totalAmount = Money::fromDouble(45);
    row->goodsValue = Money::fromDouble(50);
    row->totalDiscountValue = Money::fromDouble(5);
    row->multipleBatches.append(batch);
    return row;
}

// Both are written by fakeSubmit and read by the test after the sale. They live at file level and
// keep their values between tests, so a test that counts sales sets salesSent to 0 first.
QJsonObject soldMain;
int salesSent = 0;

// Stands in for the real submission: it counts the call, keeps the main invoice for the test to
// inspect and answers at once with an invoice ID. The other arguments are ignored, and nothing is
// awaited, so the sale completes without a server request from here.
QCoro::Task<std::optional<QJsonObject>> fakeSubmit(QJsonObject main, QJsonObject, QString, QWidget *, QString)
{
    ++salesSent;
    soldMain = main;
    co_return std::optional<QJsonObject>(QJsonObject{{QStringLiteral("mainInvoiceID"), QStringLiteral("BRI26MG0200")}});
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each row of a
// _data function, so every row starts with a new window, a new server and a fresh tab list. The
// session, the store settings and the submission seam are shared by all of them and have to be set
// or put back explicitly.
class TestSmallSalesView : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;

    // The returned pointer is good only while the page is on the navigator: replacing the page
    // deletes the view, as closingStopsThePendingSearch checks. The tabs must be in place before
    // the call, since the view takes its model from the session.
    SmallSalesView *openScreen()
    {
        auto *view = new SmallSalesView;
        m_fixture->navigator()->push(view);
        return view;
    }
    // Without a flash bar this gives an empty string, so a comparison fails with a readable
    // message instead of crashing.
    QString flash() const
    {
        FlashBar *bar = FlashBar::current(m_fixture->window());
        return bar ? bar->text() : QString();
    }
    // Looks for the dialog up to 200 times, 10 ms apart, so for about two seconds. The waits run
    // the event loop, which lets a suspended refresh or delete get as far as its question. On a
    // timeout the result is null, so callers check it before they click.
    WarningDialog *waitForDialog()
    {
        WarningDialog *dialog = nullptr;
        for (int i = 0; i < 200 && !dialog; ++i) {
            QTest::qWait(10);
            dialog = openDialog<WarningDialog>(m_fixture->window());
        }
        return dialog;
    }
    // The server is new for every test, so the count covers the current test or data row alone.
    int requestsTo(const QString &path) const { return m_server->countFor(path); }
    // Tests that move the focus after fillRows() poll this first, because the cells of new rows
    // have to be ready before itemCell() can be dereferenced. The index must exist in the list.
    bool focusable(const SmallSalesView *view, int index) const
    {
        return view->tabModel()->itemsList.at(index)->itemSearchTextFocus.canRequestFocus();
    }
    // The offscreen platform leaves the window inactive after a dialog closed.
    bool reactivate()
    {
        // No widget has the focus while its window is inactive, so tests that check hasFocus()
        // after answering a dialog need this first.
        m_fixture->window()->activateWindow();
        return QTest::qWaitForWindowActive(m_fixture->window());
    }
    // Can be null while the row has no cell attached, which is why the waiting checks test the
    // pointer before they ask for the focus.
    QWidget *itemCell(const SmallSalesView *view, int index) const
    {
        return view->tabModel()->itemsList.at(index)->itemSearchTextFocus.widget();
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_fixture->window()->resize(1400, 900);
        m_fixture->window()->show();
        m_fixture->window()->activateWindow();
        // The focus tests depend on an active window. If this check fails in init(), Qt Test skips
        // the test function instead of letting it fail later on a missing focus.
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        m_fixture->pushPage();
        m_server = std::make_unique<ScriptedServer>();
        // The drafts arrive as a string that itself holds JSON, here an empty list, and not as a
        // JSON array.
        m_server->setReply(QStringLiteral("/getSmallSalesDrafts/"), {200, R"({"drafts": "[]"})"});
        // Has to happen before a screen opens, because opening one already sends requests.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // Loaded already, but where a test opens the screen for the first time in a run.
        SalesModel::session().smallSalesDraftsLoaded = true;
        StoreSettings::isCrossSalesAllowed = false;
        // The default for tests that don't call openTabs() themselves: the compact tab and two
        // bills, three tabs in all with the compact one current.
        openTabs(true, 2);
    }
    void cleanup()
    {
        // The window and its pages go first, while the server they send requests to still exists.
        m_fixture.reset();
        m_server.reset();
        // openingStepsRunAtEveryOpening turns this on, and as a static setting it would otherwise
        // stay on for the tests after it.
        StoreSettings::defaultSidebarUserPreference = false;
    }

    // --- building and opening ---
    void theFactoryShowsTheCompactScreen()
    {
        // The page gets no parent and is never pushed on the navigator, so the unique_ptr has to
        // delete it.
        std::unique_ptr<QWidget> page(ScreenFactory::create(QStringLiteral("SmallSalesView")));
        auto *view = qobject_cast<SmallSalesView *>(page.get());
        QVERIFY(view);
        QCOMPARE(view->tabModel(), SalesModel::session().salesViewModel().first().small);
        QCOMPARE(view->titleLabel()->text(), QStringLiteral("Manage Sales"));
        // Since the page is neither pushed nor shown here, the tracked name must already be set
        // when the screen is created.
        QCOMPARE(ScreenTrackingService::currentScreen().value_or(QString()), QStringLiteral("SmallSales"));
        QVERIFY(view->grid());
        QVERIFY(view->sideView());
        QVERIFY(!view->errorBox()); // no error lines yet
    }

    void openingStepsRunAtEveryOpening()
    {
        // Each value starts out opposite to what the opening should leave behind: the sidebar is
        // expanded and the drafts are not loaded. This overrides the loaded flag that init() sets,
        // so the requests and changes below can only come from the opening.
        StoreSettings::defaultSidebarUserPreference = true;
        SharedStates::get<CollapseProvider>()->setCollapse(false);
        SalesModel::session().smallSalesDraftsLoaded = false;
        SmallSalesView *view = openScreen();
        // Auto-drafts once per run, then today's history.
        QTRY_COMPARE(requestsTo(QStringLiteral("/getSmallSalesDrafts/")), 1);
        QTRY_VERIFY(SalesModel::session().smallSalesDraftsLoaded);
        QTRY_VERIFY(SharedStates::get<CollapseProvider>()->isCollapsed);
        QTRY_COMPARE(SalesModel::session().saleHistoryDateController, QDate::currentDate().toString(QStringLiteral("dd-MMM-yy")));
        // The first empty row has the focus.
        QTRY_VERIFY(itemCell(view, 0) && itemCell(view, 0)->hasFocus());

        m_fixture->navigator()->replaceCurrent(new SmallSalesView);
        // Gives a second drafts request time to arrive, so that the count of 1 after it means the
        // loaded flag held it back.
        QTest::qWait(100);
        QCOMPARE(requestsTo(QStringLiteral("/getSmallSalesDrafts/")), 1);
    }

    void everyTabSwitchOpensTheScreenAgain()
    {
        openScreen();
        // The session pretends that a bill tab is current and that the history shows an old date.
        // Going to tab 0 is then a real switch, and the date can only become today's if the new
        // screen loads the history.
        SalesModel::session().currentSalesTabIndex = 1;
        SalesModel::session().saleHistoryDateController = QStringLiteral("01-Jan-20");
        CommonSalesController::changeTab(0, m_fixture->navigator()->currentPage());
        auto *again = qobject_cast<SmallSalesView *>(m_fixture->navigator()->currentPage());
        QVERIFY(again);
        QCOMPARE(again->tabModel(), SalesModel::session().salesViewModel().first().small);
        QCOMPARE(ScreenTrackingService::currentScreen().value_or(QString()), QStringLiteral("SmallSales"));
        // Today's history is loaded again at every opening.
        QTRY_COMPARE(SalesModel::session().saleHistoryDateController, QDate::currentDate().toString(QStringLiteral("dd-MMM-yy")));
    }

    void closingStopsThePendingSearch()
    {
        SmallSalesView *view = openScreen();
        view->onSearchTextChanged(QStringLiteral("para"), 1);
        QVERIFY(view->itemSearchDebounce()->isActive());
        // The guarded pointer turns null when the view is destroyed. The check retries because the
        // deletion may come after replaceCurrent() has returned.
        const QPointer<SmallSalesView> watched(view);
        m_fixture->navigator()->replaceCurrent(new QWidget);
        QTRY_VERIFY(!watched);
        // Sent after the view is gone: a handler still connected to it would run on a deleted
        // object here. The wait that follows outlasts the search pause, so a timer that survived
        // would show up as a request.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTest::qWait(SmallSalesView::kItemSearchPauseMs + 200);
        QCOMPARE(requestsTo(QStringLiteral("/searchProductForSales/")), 0);
    }

    void anErrorLineShowsTheErrorBox()
    {
        SmallSalesView *view = openScreen();
        // The box is checked right after each change without running the event loop, so the view
        // has to react to the error provider directly.
        view->tabModel()->errorProvider->addError(QStringLiteral("Row: 1 Please select a payment mode to complete sale."));
        QVERIFY(view->errorBox());
        view->tabModel()->errorProvider->clearErrors();
        QVERIFY(!view->errorBox());
    }

    void theTooltipListsTheBindings()
    {
        // Bindings sit under the screen group "sales". The tooltip shows the key combination and
        // the description of each, one line per binding; the action name does not appear in it.
        const QJsonObject root{
            {QStringLiteral("templateName"), QStringLiteral("test")},
            {QStringLiteral("shortcuts"),
             QJsonObject{{QStringLiteral("sales"),
                          QJsonArray{QJsonObject{{QStringLiteral("action"), QStringLiteral("new_tab")},
                                                 {QStringLiteral("keyCombination"), QStringLiteral("Ctrl+T")},
                                                 {QStringLiteral("description"), QStringLiteral("New tab")}}}}}}};
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("test"), QJsonDocument(root).toJson()));
        QCOMPARE(SmallSalesView::buildShortcutsTooltipMessage(), QStringLiteral("Keyboard Shortcuts:\n• Ctrl+T: New tab\n"));
        SmallSalesView *view = openScreen();
        QCOMPARE(view->keyboardButton()->toolTip(), SmallSalesView::buildShortcutsTooltipMessage());
        QTest::mouseClick(view->keyboardButton(), Qt::LeftButton);
        KeyboardShortcutsDialog *help = nullptr;
        // The assignment inside the condition is deliberate: the macro evaluates it again on each
        // try, so help is set as soon as the dialog is there.
        QTRY_VERIFY((help = openDialog<KeyboardShortcutsDialog>(m_fixture->window())));
        QCOMPARE(help->shortcuts().size(), 1);
        // The dialog's entries hold the combination under "keys", whereas the template calls it
        // "keyCombination".
        QCOMPARE(help->shortcuts().first().value(QStringLiteral("keys")).toString(), QStringLiteral("Ctrl+T"));
    }

    // --- refresh ---
    void refreshIcon_data()
    {
        // The question depends on rows with an item that are not yet submitted. S1 with 0
        // submitted asks and S1 with 1 does not, while S1 and S2 with 1 submitted leave one open
        // row and ask again. The row counts include the blank row, so a cancelled refresh of S1
        // leaves 2 and a cleared tab has 1.
        QTest::addColumn<QStringList>("skus");
        QTest::addColumn<int>("submitted");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("proceed");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<int>("deletions");
        QTest::newRow("fresh tab: cleared without a question") << QStringList{} << 0 << false << false << 1 << 0;
        QTest::newRow("unsaved row, Cancel: both rows stay") << QStringList{"S1"} << 0 << true << false << 2 << 0;
        QTest::newRow("unsaved row, Proceed: cleared, drafts deleted") << QStringList{"S1"} << 0 << true << true << 1 << 1;
        // Stored drafts are deleted only after a Proceed; a refresh that needs no question leaves
        // them alone.
        QTest::newRow("submitted row: cleared at once") << QStringList{"S1"} << 1 << false << false << 1 << 0;
        QTest::newRow("one sold, one open: asks") << QStringList{"S1", "S2"} << 1 << true << true << 1 << 1;
    }
    void refreshIcon()
    {
        QFETCH(QStringList, skus);
        QFETCH(int, submitted);
        QFETCH(bool, asks);
        QFETCH(bool, proceed);
        QFETCH(int, rowsAfter);
        QFETCH(int, deletions);
        SmallSalesView *view = openScreen();
        // Filled after the opening, so that the opening steps can't interfere with the rows under
        // test.
        fillRows(*view->tabModel(), skus, submitted);
        QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
        if (asks) {
            WarningDialog *dialog = waitForDialog();
            QVERIFY(dialog);
            QCOMPARE(dialog->title(), QStringLiteral("Data Loss!"));
            QCOMPARE(dialog->message(), kDataLossMessage);
            QTest::mouseClick(proceed ? dialog->proceedButton() : dialog->cancelButton(), Qt::LeftButton);
            // The closed dialog leaves the window inactive, and the focus check at the end would
            // fail without this.
            QVERIFY(reactivate());
        }
        QTRY_COMPARE(view->tabModel()->itemsList.size(), rowsAfter);
        QTRY_COMPARE(requestsTo(QStringLiteral("/deleteSmallSalesDrafts/")), deletions);
        // The whole body is compared, so an extra key beside deleteAll fails the test as well.
        if (deletions) {
            QJsonObject body;
            for (const RecordedRequest &r : m_server->requests())
                if (r.path == QLatin1String("/deleteSmallSalesDrafts/"))
                    body = QJsonDocument::fromJson(r.body).object();
            QCOMPARE(body, (QJsonObject{{QStringLiteral("deleteAll"), true}}));
        }
        // A cleared tab is not an empty list: one new blank row remains, the submitted count
        // starts again at 0 and the cursor is ready in that row.
        if (rowsAfter == 1) {
            QCOMPARE(view->tabModel()->submittedRowCount, 0);
            QVERIFY(view->tabModel()->itemsList.first()->skuID.isEmpty());
            QTRY_VERIFY(itemCell(view, 0) && itemCell(view, 0)->hasFocus());
        }
    }

    void refreshByShortcutKeepsTheStoredDrafts()
    {
        SmallSalesView *view = openScreen();
        fillRows(*view->tabModel(), {"S1"}, 0);
        // The task is kept instead of being waited for at once, because it stays suspended until
        // the dialog is answered. Waiting before the click would never end.
        auto task = view->onRefreshByShortcut();
        WarningDialog *dialog = waitForDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Data Loss!"));
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        QCoro::waitFor(std::move(task));
        QCOMPARE(view->tabModel()->itemsList.size(), 1);
        // Leaves time for a deletion request to arrive. After the same Proceed the refresh icon
        // sends one, the shortcut must not.
        QTest::qWait(50);
        QCOMPARE(requestsTo(QStringLiteral("/deleteSmallSalesDrafts/")), 0);
        QVERIFY(logContains(QStringLiteral("Small sales: Refresh screen shortcut triggered")));
        QVERIFY(logContains(QStringLiteral("Small sales: Sales data refreshed successfully via dynamic shortcut")));
    }

    void aRowSoldByUpiThenTheRefresh()
    {
        m_server->setReply(QStringLiteral("/getInvoiceNumber/"), {200, R"({"invoice_number": 4711})"});
        // Assigning a new object first drops any customer fields an earlier test left in the
        // session.
        SalesModel::session().cashUserDetails = SalesCustomerSearchData();
        SalesModel::session().cashUserDetails.userID = QStringLiteral("CUS-0001");
        SalesModel::session().cashUserDetails.name = QStringLiteral("Cash Customer");
        SalesModel::session().cashUserDetails.phoneNo = QStringLiteral("0000000000");
        salesSent = 0;
        // The seam is one shared instance. Its three hooks are replaced so that the sale runs
        // without real submission code: one builds a short entry per batch, one records the
        // invoice and the alert does nothing.
        SalesSubmissionSeam &seam = SalesSubmissionSeam::instance();
        seam.medicineEntry = [](const SalesMultipleBatchGridData &batch, const SalesGridData &row) {
            return QJsonObject{{QStringLiteral("skuID"), row.skuID}, {QStringLiteral("batchNo"), batch.batchNo}};
        };
        seam.submitSmallSale = fakeSubmit;
        seam.prescriptionAlert = [](SalesTabBase &, QWidget *, double, double) {};

        SmallSalesView *view = openScreen();
        const std::shared_ptr<SmallSalesModel> tab = view->tabModel();
        const std::shared_ptr<SalesGridData> row = sellableRow(QStringLiteral("SKU-1"), QStringLiteral("UPI"));
        // Put before the blank row, so the tab keeps its empty last row and the sold row is the
        // first one.
        tab->itemsList.prepend(row);
        tab->notifyListeners();
        QCoro::waitFor(view->grid()->onSubmit(row, 1));
        // The default hooks return before the first check that can fail. A failed check leaves the
        // function at once, and the fakes would then stay in place for later tests.
        SalesSubmissionSeam::instance() = SalesSubmissionSeam();
        // On a failure the message lists the tab's error lines, which tell why the row was not
        // submitted.
        QVERIFY2(salesSent == 1, qPrintable(tab->errorProvider->errors.join(" / ")));
        const QJsonObject payment = soldMain.value(QStringLiteral("paymentArray")).toArray().first().toObject();
        QCOMPARE(payment.value(QStringLiteral("paymentMethod")).toString(), QStringLiteral("UPI"));
        QCOMPARE(tab->submittedRowCount, 1);

        // Sold: nothing to lose, the refresh clears at once.
        QCoro::waitFor(view->onRefresh());
        // The row still has its item at this point, so it is the submitted count of 1 that keeps
        // the question away.
        QVERIFY(!openDialog<WarningDialog>(m_fixture->window()));
        QCOMPARE(tab->itemsList.size(), 1);

        // An unsaved row asks first; Proceed clears it and the stored drafts.
        tab->itemsList.prepend(sellableRow(QStringLiteral("SKU-2"), QStringLiteral("Cash")));
        tab->notifyListeners();
        // Kept as a task for the same reason as above: the dialog has to be answered before the
        // refresh can finish.
        auto refresh = view->onRefresh();
        WarningDialog *dialog = waitForDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Data Loss!"));
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        QCoro::waitFor(std::move(refresh));
        QCOMPARE(tab->itemsList.size(), 1);
        QVERIFY(tab->itemsList.first()->skuID.isEmpty());
        // This counts the requests of the whole test, so 1 also shows that the first refresh, with
        // only a sold row, deleted nothing.
        QTRY_COMPARE(requestsTo(QStringLiteral("/deleteSmallSalesDrafts/")), 1);
    }

    // --- item search ---
    void itemSearchWaitsForThreeCharacters()
    {
        SmallSalesView *view = openScreen();
        view->onSearchTextChanged(QStringLiteral("pa"), 1);
        // Two characters are too few to start the pause. The timer may not exist yet at this
        // point, so both no timer and an idle one are accepted.
        QVERIFY(!view->itemSearchDebounce() || !view->itemSearchDebounce()->isActive());
        view->onSearchTextChanged(QStringLiteral("par"), 1);
        QVERIFY(view->itemSearchDebounce());
        QVERIFY(view->itemSearchDebounce()->isActive());
        QCOMPARE(view->itemSearchDebounce()->interval(), SmallSalesView::kItemSearchPauseMs);
        // The loading state begins with the request and not with the keystroke, so it is still off
        // while the pause runs.
        QVERIFY(!view->tabModel()->isLoading);
        // The reply never comes while the spinner shows.
        m_server->setSilent(QStringLiteral("/searchProductForSales/"));
        // Typed again so that the search goes out after the path was made silent. With no reply
        // the loading state stays on long enough to be seen.
        view->onSearchTextChanged(QStringLiteral("para"), 1);
        QTRY_VERIFY(view->tabModel()->isLoading);
        QVERIFY(view->spinner()->isVisible());
    }

    void theSpinnerGoesWhenTheSearchAnswers()
    {
        SmallSalesView *view = openScreen();
        m_server->setReply(QStringLiteral("/searchProductForSales/"), {200, R"({"result": []})"});
        view->onSearchTextChanged(QStringLiteral("para"), 1);
        QTRY_COMPARE(requestsTo(QStringLiteral("/searchProductForSales/")), 1);
        QTRY_VERIFY(!view->tabModel()->isLoading);
        QVERIFY(!view->spinner()->isVisible());
        // Keystrokes within the pause make one search.
        view->onSearchTextChanged(QStringLiteral("parac"), 1);
        QTest::qWait(100);
        // This keystroke falls within the pause and starts it again, so "parac" is never sent. The
        // final count of 2 is made up of "para" and "paracet".
        view->onSearchTextChanged(QStringLiteral("paracet"), 1);
        // The extra 300 ms beyond the pause give the request time to reach the server.
        QTest::qWait(SmallSalesView::kItemSearchPauseMs + 300);
        QCOMPARE(requestsTo(QStringLiteral("/searchProductForSales/")), 2);
    }

    void aFailedSearchClearsTheSpinnerToo()
    {
        SmallSalesView *view = openScreen();
        // An error status must end the loading state just as an answer does, or the spinner would
        // stay over the screen. The result list stays empty.
        m_server->setReply(QStringLiteral("/searchProductForSales/"), {500, R"({"message": "down"})"});
        view->onSearchTextChanged(QStringLiteral("para"), 1);
        QTRY_COMPARE(requestsTo(QStringLiteral("/searchProductForSales/")), 1);
        QTRY_VERIFY(!view->tabModel()->isLoading);
        QVERIFY(!view->spinner()->isVisible());
        QVERIFY(view->tabModel()->itemsSearchList.isEmpty());
    }

    void theSideViewShowsTheRowAtTheSideViewIndex_data()
    {
        QTest::addColumn<int>("sideViewRowIndex");
        QTest::addColumn<int>("shown");
        // An index outside the rows is clamped. S1, S2 and the blank row have the indexes 0 to 2,
        // so 7 becomes 2 and -3 becomes 0.
        QTest::newRow("second row") << 1 << 1;
        QTest::newRow("beyond the rows: the last") << 7 << 2;
        QTest::newRow("below the rows: the first") << -3 << 0;
    }
    void theSideViewShowsTheRowAtTheSideViewIndex()
    {
        QFETCH(int, sideViewRowIndex);
        QFETCH(int, shown);
        SmallSalesView *view = openScreen();
        fillRows(*view->tabModel(), {"S1", "S2"}, 0);
        SalesModel::session().sideViewRowIndex = sideViewRowIndex;
        view->buildView();
        QCOMPARE(view->sideView()->row(), view->tabModel()->itemsList.at(shown));
        // The session is shared, so the index is put back for the tests that follow.
        SalesModel::session().sideViewRowIndex = 0;
    }

    void emptyTextClearsTheRowButItsAlternates()
    {
        SmallSalesView *view = openScreen();
        fillRows(*view->tabModel(), {"S1"}, 0);
        // The reference is taken before the call and read after it, so the test needs the same row
        // object to be cleared in place. The call passes row number 1 for index 0: row numbers in
        // the search start at 1.
        SalesGridData &row = *view->tabModel()->itemsList.first();
        row.alternativeMedicines.append(AlternativeMedicineData());
        view->onSearchTextChanged(QString(), 1);
        QVERIFY(row.skuID.isEmpty());
        QCOMPARE(row.alternativeMedicines.size(), 1);
    }

    // --- tab shortcuts ---
    void tabShortcuts_data()
    {
        QTest::addColumn<bool>("smallSales");
        QTest::addColumn<int>("billTabs");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("logLine");
        // With compact sales on, next and previous circle through the bill tabs only and never
        // land on 0: with two bills, next from 2 gives 1 and previous from 1 gives 2. With it off
        // they circle through all indexes, so next from 1 gives 0.
        QTest::newRow("on: next from the compact tab") << true << 2 << 0 << "next" << 1
                                                       << "Small sales: Next tab via dynamic shortcut: 1";
        QTest::newRow("on: previous from the compact tab") << true << 2 << 0 << "previous" << 2
                                                           << "Small sales: Previous tab via dynamic shortcut: 2";
        QTest::newRow("on: next past the last wraps to tab 1") << true << 2 << 2 << "next" << 1
                                                               << "Small sales: Next tab via dynamic shortcut: 1";
        QTest::newRow("on: previous below tab 1 wraps to the last") << true << 2 << 1 << "previous" << 2
                                                                    << "Small sales: Previous tab via dynamic shortcut: 2";
        QTest::newRow("off: next past the last wraps to tab 0") << false << 2 << 1 << "next" << 0
                                                                << "Small sales: Next tab via dynamic shortcut: 0";
        QTest::newRow("off: previous below tab 0 wraps to the last") << false << 2 << 0 << "previous" << 1
                                                                     << "Small sales: Previous tab via dynamic shortcut: 1";
        // An empty log line means that none is checked for this row.
        QTest::newRow("on: one tab, next does nothing") << true << 0 << 0 << "next" << 0 << "";
        // With compact sales on, the digit is the index itself. With it off, digit 1 is index 0,
        // and 0 leads there too.
        QTest::newRow("on: open 0 is the compact tab") << true << 2 << 2 << "open0" << 0
                                                       << "Small sales: Open tab 0 via dynamic shortcut: 0";
        QTest::newRow("on: open 2") << true << 2 << 0 << "open2" << 2 << "Small sales: Open tab 2 via dynamic shortcut: 2";
        // The number in the message counts the compact tab, hence 3 for two bills.
        QTest::newRow("on: open 5 does not exist") << true << 2 << 0 << "open5" << 0
                                                   << "Tab 5 does not exist. Only 3 tabs are open.";
        QTest::newRow("off: open 1 is tab 0") << false << 2 << 1 << "open1" << 0
                                              << "Small sales: Open tab 1 via dynamic shortcut: 0";
        QTest::newRow("off: open 0 is tab 0 too") << false << 2 << 1 << "open0" << 0
                                                  << "Small sales: Open tab 0 via dynamic shortcut: 0";
        QTest::newRow("off: open 3 does not exist") << false << 2 << 0 << "open3" << 0
                                                    << "Tab 3 does not exist. Only 2 tabs are open.";
    }
    void tabShortcuts()
    {
        QFETCH(bool, smallSales);
        QFETCH(int, billTabs);
        QFETCH(int, current);
        QFETCH(QString, action);
        QFETCH(int, expected);
        QFETCH(QString, logLine);
        openTabs(smallSales, billTabs);
        SmallSalesView *view = openScreen();
        // Set after the opening, so the shortcut starts from this tab while the compact screen is
        // still the one that handles it.
        SalesModel::session().currentSalesTabIndex = current;
        // For the open actions the digit follows the four letters of "open", so "open5" gives 5.
        if (action == QLatin1String("next"))
            view->onNextTab();
        else if (action == QLatin1String("previous"))
            view->onPreviousTab();
        else
            view->onOpenTab(action.mid(4).toInt());
        // The result is read from the session and not from the view, which a tab switch may have
        // replaced by now.
        QCOMPARE(SalesModel::session().currentSalesTabIndex, expected);
        if (!logLine.isEmpty())
            QVERIFY2(logContains(logLine), qPrintable(logLine));
    }

    void controlWithADigitOpensTheTab()
    {
        SmallSalesView *view = openScreen();
        QTRY_VERIFY(itemCell(view, 0) && itemCell(view, 0)->hasFocus());
        // The key goes to the focused item cell, as a cashier would press it, so the cell must let
        // it through to the screen. Tab 5 doesn't exist, so the page stays and the cell can be
        // used for the next key.
        QTest::keyClick(itemCell(view, 0), Qt::Key_5, Qt::ControlModifier);
        QVERIFY(logContains(QStringLiteral("Tab 5 does not exist. Only 3 tabs are open.")));
        QCOMPARE(SalesModel::session().currentSalesTabIndex, 0);
        QTest::keyClick(itemCell(view, 0), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, 2);
        // The old view is only compared by address here and not dereferenced, since the switch may
        // have deleted it.
        QVERIFY(m_fixture->navigator()->currentPage() != view);
    }

    void theTemplatesKeysReachTheScreen()
    {
        // The two keys exist only through this template, so their effects below show that the
        // screen takes its bindings from it.
        const QJsonObject root{
            {QStringLiteral("templateName"), QStringLiteral("test")},
            {QStringLiteral("shortcuts"),
             QJsonObject{{QStringLiteral("sales"),
                          QJsonArray{QJsonObject{{QStringLiteral("action"), QStringLiteral("delete_row")},
                                                 {QStringLiteral("keyCombination"), QStringLiteral("Ctrl+D")},
                                                 {QStringLiteral("description"), QStringLiteral("Delete row")}},
                                     QJsonObject{{QStringLiteral("action"), QStringLiteral("move_to_first_row")},
                                                 {QStringLiteral("keyCombination"), QStringLiteral("Ctrl+G")},
                                                 {QStringLiteral("description"), QStringLiteral("First row")}}}}}}};
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("test"), QJsonDocument(root).toJson()));
        SmallSalesView *view = openScreen();
        QTRY_VERIFY(itemCell(view, 0) && itemCell(view, 0)->hasFocus());
        QTest::keyClick(itemCell(view, 0), Qt::Key_D, Qt::ControlModifier);
        QTRY_COMPARE(flash(), QStringLiteral("Cannot delete the last remaining empty row"));
        QTest::keyClick(itemCell(view, 0), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(logContains(QStringLiteral("Small sales: Move to first row completed successfully")));
    }

    void closeTab_data()
    {
        QTest::addColumn<bool>("smallSales");
        QTest::addColumn<int>("billTabs");
        QTest::addColumn<int>("tabsAfter");
        QTest::addColumn<QString>("logLine");
        // The compact tab is current in these rows, and it never closes: two tabs stay two and
        // three stay three. Only with compact sales off does closing take a tab away, three
        // becoming two.
        QTest::newRow("on, compact and one bill tab")
            << true << 1 << 2 << "Cannot close small sales tab when it's the only remaining tab";
        QTest::newRow("on, compact and two bill tabs: all stay") << true << 2 << 3 << "";
        QTest::newRow("only one tab") << true << 0 << 1 << "One tab is mandatory, hence not closing!";
        QTest::newRow("off: the current tab closes") << false << 3 << 2 << "Small sales: Tab closed via dynamic shortcut";
    }
    void closeTab()
    {
        QFETCH(bool, smallSales);
        QFETCH(int, billTabs);
        QFETCH(int, tabsAfter);
        QFETCH(QString, logLine);
        openTabs(smallSales, billTabs);
        SmallSalesView *view = openScreen();
        view->onCloseTab();
        QTRY_COMPARE(SalesModel::session().salesViewModel().size(), tabsAfter);
        // Where no tab may close, the count is right from the start and the check above passes
        // immediately. The short wait and the second check catch a tab that closes late.
        QTest::qWait(20);
        QCOMPARE(SalesModel::session().salesViewModel().size(), tabsAfter);
        if (!logLine.isEmpty())
            QTRY_VERIFY2(logContains(logLine), qPrintable(logLine));
        if (smallSales)
            QVERIFY(SalesModel::session().salesViewModel().first().isSmallSales());
    }

    void newTab_data()
    {
        QTest::addColumn<bool>("smallSales");
        QTest::addColumn<int>("billTabs");
        QTest::addColumn<int>("tabsAfter");
        QTest::addColumn<QString>("logLine");
        // The limits leave room for nine bills either way: ten tabs when one of them is the
        // compact tab, nine when there is none. At the limit the count stays, below it one tab is
        // added.
        QTest::newRow("on, ten tabs") << true << 9 << 10
                                      << "Max of 10 tabs can be opened, please close an existing tab to open a new one.";
        QTest::newRow("off, nine tabs") << false << 9 << 9
                                        << "Max of 9 tabs can be opened, please close an existing tab to open a new one.";
        QTest::newRow("on, three tabs") << true << 2 << 4 << "Small sales: New tab created via dynamic shortcut";
    }
    void newTab()
    {
        QFETCH(bool, smallSales);
        QFETCH(int, billTabs);
        QFETCH(int, tabsAfter);
        QFETCH(QString, logLine);
        openTabs(smallSales, billTabs);
        SmallSalesView *view = openScreen();
        view->onNewTab();
        QCOMPARE(SalesModel::session().salesViewModel().size(), tabsAfter);
        QVERIFY2(logContains(logLine), qPrintable(logLine));
    }

    // --- delete row ---
    void deleteTheLastEmptyRowIsRefused()
    {
        SmallSalesView *view = openScreen();
        // The wait ends without any click, so the refusal must not stop at a question.
        QCoro::waitFor(view->onDeleteRow());
        QCOMPARE(flash(), QStringLiteral("Cannot delete the last remaining empty row"));
        QCOMPARE(view->tabModel()->itemsList.size(), 1);
        QVERIFY(!openDialog<WarningDialog>(m_fixture->window()));
    }

    void deleteRowAsksFirst_data()
    {
        QTest::addColumn<bool>("proceed");
        QTest::addColumn<int>("submitted");
        // The submitted count falls by one with the row but not below zero: 2 becomes 1, and 0
        // stays 0.
        QTest::newRow("Proceed removes an open row") << true << 0;
        QTest::newRow("Proceed removes a sold row too") << true << 2;
        QTest::newRow("Cancel keeps it") << false << 0;
    }
    void deleteRowAsksFirst()
    {
        QFETCH(bool, proceed);
        QFETCH(int, submitted);
        SmallSalesView *view = openScreen();
        fillRows(*view->tabModel(), {"S1", "S2"}, submitted);
        // The row to delete is the one with the focus, so the cursor has to be in the second row,
        // and the view has to report it, before the deletion starts.
        QTRY_VERIFY(focusable(view, 1));
        itemCell(view, 1)->setFocus();
        QTRY_COMPARE(view->findFocusedRowIndex(), 1);
        // Holding the row keeps its address from being reused, so the later search for this
        // pointer in the list is reliable.
        const std::shared_ptr<SalesGridData> second = view->tabModel()->itemsList.at(1);
        auto task = view->onDeleteRow();
        WarningDialog *dialog = waitForDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Delete Row"));
        // The question numbers the rows from 1, so index 1 is row 2; the log line further down
        // uses the index.
        QCOMPARE(dialog->message(), QStringLiteral("Are you sure you want to delete row 2?\nThis action cannot be undone."));
        QTest::mouseClick(proceed ? dialog->proceedButton() : dialog->cancelButton(), Qt::LeftButton);
        QCoro::waitFor(std::move(task));
        QVERIFY(reactivate());
        const auto &rows = view->tabModel()->itemsList;
        if (!proceed) {
            QCOMPARE(rows.size(), 3);
                QTRY_VERIFY(itemCell(view, 1)->hasFocus());
            return;
        }
        // S1 and the blank row are left. The blank one moves up to index 1, which stays the
        // current row and gets the focus.
        QCOMPARE(rows.size(), 2);
        QVERIFY(!rows.contains(second));
        QCOMPARE(rows.first()->skuID, QStringLiteral("S1"));
        QCOMPARE(view->currentRowIndex(), 1);
        QCOMPARE(view->tabModel()->submittedRowCount, qMax(0, submitted - 1));
        QVERIFY(logContains(QStringLiteral("Small sales: Row deleted via dynamic shortcut: 1")));
        QTRY_VERIFY(itemCell(view, 1) && itemCell(view, 1)->hasFocus());
        // Nothing is deleted on the server.
        QCOMPARE(requestsTo(QStringLiteral("/deleteSmallSalesDrafts/")), 0);
    }

    // --- focus ---
    void moveToFirstRowFocusesTheFirstBlankRow()
    {
        SmallSalesView *view = openScreen();
        fillRows(*view->tabModel(), {"S1", "S2"}, 0);
        QTRY_VERIFY(focusable(view, 0) && focusable(view, 2));
        // Starts away from the target. Despite the name of the action the target is the first row
        // without an item, index 2 here, and not index 0.
        itemCell(view, 0)->setFocus();
        view->onMoveToFirstRow();
        QVERIFY(itemCell(view, 2)->hasFocus());
        QVERIFY(logContains(QStringLiteral("Small sales: Focus moved to first blank row (index: 2)")));
        QVERIFY(logContains(QStringLiteral("Small sales: Move to first row completed successfully")));
    }

    void theGridFocusKeyReachesTheFirstEmptyRow()
    {
        SmallSalesView *view = openScreen();
        fillRows(*view->tabModel(), {"S1", "S2"}, 0);
        QTRY_VERIFY(focusable(view, 0) && focusable(view, 2));
        itemCell(view, 0)->setFocus();
        // Goes through the shared service with just the page, without calling the view's own
        // method. The focus may arrive later, so the check retries.
        GlobalGridFocusService::focusOnGrid(view);
        QTRY_VERIFY(itemCell(view, 2)->hasFocus());
    }

    void resumingPutsTheFocusBack()
    {
        SmallSalesView *view = openScreen();
        fillRows(*view->tabModel(), {"S1", "S2"}, 0);
        QTRY_VERIFY(focusable(view, 0) && focusable(view, 1));
        itemCell(view, 1)->setFocus();
        QTRY_VERIFY(itemCell(view, 1)->hasFocus());
        // The signal is sent by hand, so the window itself stays active and only the view's own
        // handling is tested. The view has to note the focused cell during this call, as the next
        // line reads it without waiting.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(view->lastFocusedNode(), itemCell(view, 1));
        // Away, the cell lost the focus.
        itemCell(view, 1)->clearFocus();
        QVERIFY(!itemCell(view, 1)->hasFocus());
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // 30 ms is well inside the delay before the focus returns, so a cell that has it already
        // was focused too early.
        QTest::qWait(30);
        QVERIFY(!itemCell(view, 1)->hasFocus()); // not before 100 ms
        QTRY_VERIFY(itemCell(view, 1)->hasFocus());
    }
};

// Creates the application and runs the slots in the order they are declared. The .moc file is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSmallSalesView)
#include "test_small_sales_view.moc"
