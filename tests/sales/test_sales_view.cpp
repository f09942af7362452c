// The main billing screen: its parts, tool row, item search hand-offs,
// payment opening and the handlers of its keyboard shortcuts.
#include "core/logging/logger.h"
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "sales/controllers/sales_submission_seam.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "core/navigation/screen_factory.h"
#include "core/session/session_providers.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/state/search_request_counter.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/model/sales_draft_model.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/grid/sales_item_row.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/model/sales_error_provider.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/view/bottom_error_box.h"
#include "sales/view/sales_view.h"
#include "sales/view/tabs_section.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "shortcuts/services/shortcut_manager.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/log_lines.h"
#include "widgets/buttons/top_action_button.h"
#include "widgets/responsive.h"

#include <QCheckBox>
#include <QDialog>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QtTest>
#include <memory>

namespace {
// A fresh tab list: the compact-sales tab first when compact sales is on,
// then `count` bill tabs; `current` is shown.
void openTabs(bool smallSales, int count, int current)
{
    // The model is reset first, since it is one session object shared by every test in the
    // process. The index passed in counts the compact tab too: openTabs(true, 3, 1) makes four
    // tabs, the compact one at 0 and bills at 1 to 3, and shows the first bill.
    SalesModel::session().resetSalesViewModel();
    SalesModel::session().smallSalesEnabled = smallSales;
    SalesTabList &tabs = SalesModel::session().tabs();
    // Whatever the list holds after the reset is dropped, so that the indexes the tests use start
    // from a known zero.
    tabs.clear();
    // The compact tab carries no bill model: its first member is null, and tabAt(0) returns null
    // while compact sales is on.
    if (smallSales)
        tabs.append(SalesTab{nullptr, std::make_shared<SmallSalesModel>()});
    for (int i = 0; i < count; ++i)
        tabs.append(SalesTab{std::make_shared<SalesTabModel>(), nullptr});
    // The index is stored without a range check, so a caller must pass one below the number of
    // tabs just made.
    SalesModel::session().currentSalesTabIndex = current;
}

// Builds a row that counts as filled because its skuID is set. The id and name go into both the
// row and its selectedItem, so that code reading either one sees the same item. It has no batch
// and no quantity; tests that need a total add them.
std::shared_ptr<SalesGridData> itemRow(const QString &skuID)
{
    auto row = std::make_shared<SalesGridData>();
    row->skuID = skuID;
    row->itemName = QStringLiteral("Item ") + skuID;
    row->selectedItem.skuID = skuID;
    row->selectedItem.medicineName = row->itemName;
    return row;
}

// Wraps the bindings in a template with one "sales" section, in the order given, which is the
// order the tooltip test expects. The QVERIFY returns from this helper only, so a refused template
// is recorded as a failure while the calling test runs on.
void loadSalesTemplate(const QList<std::pair<QString, QString>> &bindings)
{
    QJsonArray list;
    for (const auto &[action, keys] : bindings)
        list.append(QJsonObject{{QStringLiteral("action"), action},
                                {QStringLiteral("keyCombination"), keys},
                                {QStringLiteral("description"), QStringLiteral("Does ") + action}});
    const QJsonObject root{{QStringLiteral("templateName"), QStringLiteral("test")},
                           {QStringLiteral("shortcuts"), QJsonObject{{QStringLiteral("sales"), list}}}};
    QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("test"), QJsonDocument(root).toJson()));
}
} // namespace

// Drives a real SalesView inside a test window and checks the tab model, the navigator, the log
// and the recorders below. QtTest runs init() and cleanup() around each test and each data row,
// but on one object, so the members outlive a single test. show() swaps the screen's dialogs for
// lambdas that write to these members, so no test has to click through a real dialog. Tests set up
// tabs and store settings before calling show(), because the screen is made for the tab that is
// current at that moment.
class TestSalesView : public QObject {
    Q_OBJECT
    BackendProcess m_backend;
    // Owns the window and the navigator, and with them the screens. It is made anew for each test,
    // unlike the backend process, which is started by the first test that needs it and then
    // shared.
    std::unique_ptr<AppFixture> m_fixture;
    // Texts the screen passed to its warn seam, oldest first. Tests that expect several refusals
    // take the last one out after each step, so the next check cannot match an old text.
    QStringList m_warnings;
    int m_confirmCalls = 0;
    QString m_confirmMessage;
    // Read when the confirm seam is called, not when show() installs it, so a test can set it at
    // any time before the action.
    bool m_confirmAnswer = false;
    QList<bool> m_paymentOpened; // isReturn of each opening
    int m_prints = 0;
    int m_customerPopups = 0;
    // The continuation given to the customer popup. Calling it plays the part of the user pressing
    // "Next"; it is empty until a popup has been opened.
    std::function<void()> m_popupNext;

    // The screen as the redirection makes it, shown as the current page. Held
    // by a QPointer: a reply can send the screen away (a refused session goes
    // to the splash), and a test that waits must see that, not a gone widget.
    QPointer<SalesView> show()
    {
        // The page is made by name, as the application makes it, and then cast; a page of another
        // type gives a null pointer, which the callers check with QVERIFY.
        QWidget *page = ScreenFactory::create(QStringLiteral("SalesView"));
        auto *view = qobject_cast<SalesView *>(page);
        if (!view)
            return nullptr;
        // The seams are replaced only after the push, so anything the screen does inside push
        // itself does not reach the recorders.
        m_fixture->navigator()->push(view);
        view->seams().warn = [this](QWidget *, const QString &text) { m_warnings << text; };
        // The coroutine takes its arguments by value and finishes without suspending, so the code
        // that awaits the answer goes straight on with m_confirmAnswer.
        view->seams().confirm = [this](QWidget *, QString, QString message) -> QCoro::Task<bool> {
            ++m_confirmCalls;
            m_confirmMessage = message;
            co_return m_confirmAnswer;
        };
        // Only the direction of the payment is kept. The task ends at once, which to the caller
        // looks like a dialog closed immediately.
        view->seams().openPaymentDialog = [this](std::shared_ptr<SalesTabModel>, bool isReturn,
                                                 QWidget *) -> QCoro::Task<void> {
            m_paymentOpened << isReturn;
            co_return;
        };
        // The popup does not call back by itself: the "Next" callback is kept for the test to run
        // when it wants, and the second callback is dropped.
        view->seams().openCustomerPopup = [this](std::shared_ptr<SalesTabModel>, std::function<void()> onNext,
                                                 std::function<void()>, QWidget *) {
            ++m_customerPopups;
            m_popupNext = std::move(onNext);
        };
        view->seams().print = [this](QWidget *) { ++m_prints; };
        return view;
    }

    // Returns the bill model of a tab, shared with the session and not copied, so changes made
    // through it are seen by the screen. The index must be in range, and the result is null for
    // the compact tab.
    std::shared_ptr<SalesTabModel> tabAt(int index) const { return SalesModel::session().salesViewModel().at(index).sales; }

private Q_SLOTS:
    // Gives each test a new window and puts back the recorders, the shortcuts, the store setting
    // and the tabs. The last three are shared by the whole process, so without this the outcome of
    // a test would depend on the one before it.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_fixture->window()->resize(1280, 800);
        m_fixture->window()->show();
        // Focus and visibility checks in the tests need a window that is really on the screen, so
        // the setup waits for it here.
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        // A plain page lies under the sales screen, so that closing the screen has somewhere to
        // return to; the Escape test relies on it.
        m_fixture->pushPage();
        m_warnings.clear();
        m_confirmCalls = 0;
        m_confirmMessage.clear();
        m_confirmAnswer = false;
        m_paymentOpened.clear();
        m_customerPopups = 0;
        m_popupNext = nullptr;
        m_prints = 0;
        ShortcutManager::resetForTesting();
        StoreSettings::isCrossSalesAllowed = false;
        // The default is one bill tab with compact sales off. Tests that need another set of tabs
        // call openTabs() again before show().
        openTabs(false, 1, 0);
    }

    // Runs after a failed test as well. The fixture goes first, so the screens are gone before the
    // shortcuts and the store setting they were using are put back.
    void cleanup()
    {
        m_fixture.reset();
        ShortcutManager::resetForTesting();
        StoreSettings::isCrossSalesAllowed = false;
    }

    void theFactoryMakesTheScreenOfTheCurrentTab()
    {
        // The middle of three tabs is current, so a screen that simply took the first or the last
        // tab would fail the comparison.
        openTabs(false, 3, 1);
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        QCOMPARE(view->tab(), tabAt(1));
        QCOMPARE(view->titleLabel()->text(), QStringLiteral("Manage Sales"));
        QVERIFY(view->gridSection());
        QVERIFY(view->customerSection());
        QVERIFY(view->sideView());
        QVERIFY(view->tabsSection());
    }

    // A bill must have at least one row to type into. The list is emptied and the current row set
    // to 7, which no longer exists; building the view has to add one empty row and bring the index
    // back to 0.
    void aTabWithoutRowsGetsOneEmptyRow()
    {
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        view->tab()->itemsList.clear();
        view->setCurrentRowIndex(7);
        view->buildView();
        QCOMPARE(view->tab()->itemsList.size(), 1);
        QVERIFY(view->tab()->itemsList.first()->skuID.isEmpty());
        QCOMPARE(view->currentRowIndex(), 0);
    }

    // View mode decides first: with it on the button is Edit, past sale or not. With it off, a
    // past sale gets Update and a new bill gets Save.
    void theToolRowFollowsTheTab_data()
    {
        QTest::addColumn<bool>("viewMode");
        QTest::addColumn<bool>("pastSales");
        QTest::addColumn<QString>("shown");
        QTest::newRow("new bill") << false << false << QStringLiteral("Save");
        QTest::newRow("saved draft") << true << false << QStringLiteral("Edit");
        QTest::newRow("past sale viewed") << true << true << QStringLiteral("Edit");
        QTest::newRow("past sale after Edit") << false << true << QStringLiteral("Update");
    }

    void theToolRowFollowsTheTab()
    {
        QFETCH(bool, viewMode);
        QFETCH(bool, pastSales);
        QFETCH(QString, shown);
        tabAt(0)->isViewMode = viewMode;
        tabAt(0)->isPastSales = pastSales;
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        // An accessor gives null for a button the row does not have. Collecting the labels of
        // those present checks two things at once: the expected button is there, and the other two
        // are not.
        const QList<TopActionButton *> candidates{view->saveButton(), view->editButton(), view->updateButton()};
        QStringList labels;
        for (TopActionButton *b : candidates)
            if (b)
                labels << b->label();
        QCOMPARE(labels, QStringList{shown});
        QVERIFY(view->printButton());
        QVERIFY(view->draftsList());
    }

    void auxBoxFollowsTheStoreAndIsReadOnlyForAPastSale_data()
    {
        QTest::addColumn<bool>("crossSales");
        QTest::addColumn<bool>("pastSales");
        QTest::newRow("no cross sales") << false << false;
        QTest::newRow("new bill") << true << false;
        QTest::newRow("past sale") << true << true;
    }

    // Visibility follows the store setting and the enabled state follows the bill, independently
    // of each other: in the row without cross sales the box is hidden yet still enabled. Note that
    // isVisible() is true only when all parents are shown too, so the check needs the screen to be
    // in the open window.
    void auxBoxFollowsTheStoreAndIsReadOnlyForAPastSale()
    {
        QFETCH(bool, crossSales);
        QFETCH(bool, pastSales);
        StoreSettings::isCrossSalesAllowed = crossSales;
        tabAt(0)->isPastSales = pastSales;
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        QCOMPARE(view->auxBox()->isVisible(), crossSales);
        QCOMPARE(view->auxBox()->isEnabled(), !pastSales);
    }

    // The error box exists only while the tab's error provider holds messages; otherwise its
    // accessor is null. The screen follows the provider with a rebuild that may come later, hence
    // the waiting checks.
    void theErrorBoxShowsOnlyWithMessages()
    {
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        QVERIFY(!view->errorBox());
        view->tab()->errorProvider->addError(QStringLiteral("Please select a batch"));
        // The waiting macro runs the event loop, during which the screen can be destroyed, so each
        // retry tests the pointer before using it.
        QTRY_VERIFY(view && view->errorBox());
        QCOMPARE(view->errorBox()->errors(), QStringList{QStringLiteral("Please select a batch")});
        view->tab()->errorProvider->clearErrors();
        QTRY_VERIFY(view && !view->errorBox());
    }

    // The text is put together anew on each call from the template loaded at that time. The first
    // expectation holds because init() has reset the shortcut manager.
    void theTooltipListsTheTemplate()
    {
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        QCOMPARE(view->buildShortcutsTooltipMessage(), QStringLiteral("No shortcuts configured"));
        loadSalesTemplate({{QStringLiteral("new_tab"), QStringLiteral("Ctrl+T")},
                           {QStringLiteral("print_bill"), QStringLiteral("Ctrl+P")}});
        // The template binds no submit key: the screen's own follows its bindings.
        QCOMPARE(view->buildShortcutsTooltipMessage(),
                 QStringLiteral("Keyboard Shortcuts:\n• Ctrl+T: Does new_tab\n• Ctrl+P: Does print_bill\n"
                                "• Shift+Enter: Submit bill\n"));
        // Here the template does bind submit_bill, so its own key is listed and the extra
        // Shift+Enter line from the previous case must be gone.
        loadSalesTemplate({{QStringLiteral("new_tab"), QStringLiteral("Ctrl+T")},
                           {QStringLiteral("submit_bill"), QStringLiteral("Ctrl+Return")}});
        QCOMPARE(view->buildShortcutsTooltipMessage(),
                 QStringLiteral("Keyboard Shortcuts:\n• Ctrl+T: Does new_tab\n• Ctrl+Return: Does submit_bill\n"));
    }

    // The limit lies between two and three characters. The leading slash of the salt search is
    // part of the text and does not keep a search from starting.
    void searchStartsFromThreeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pending");
        QTest::newRow("one") << QStringLiteral("p") << false;
        QTest::newRow("two") << QStringLiteral("pa") << false;
        QTest::newRow("three") << QStringLiteral("par") << true;
        QTest::newRow("salt") << QStringLiteral("/paracetamol") << true;
    }

    void searchStartsFromThreeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, pending);
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        // The second argument is the row number counted from one, so 1 is the first row. The
        // pending state is read straight away, before the event loop can end the pause and send
        // the request.
        view->onSearchTextChanged(text, 1);
        QCOMPARE(view->isSearchPending(), pending);
    }

    // A search typed just before the screen goes is not sent.
    void closingStopsThePendingSearch()
    {
        // Port 0 means the backend process is not running yet. It is started once and kept for the
        // tests that follow, so each of them can also be run alone.
        if (m_backend.port() == 0)
            QVERIFY2(m_backend.start(), m_backend.output().constData());
        QVERIFY(useStandInSession(m_backend));
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        // A search left to run is sent once the pause ends, and answered.
        const qint64 before = SearchRequestCounter::current();
        view->onSearchTextChanged(QStringLiteral("parsan"), 1);
        // The first search has to go all the way to its results. This shows that typing does lead
        // to a request here, so the missing second request later means something.
        QTRY_VERIFY_WITH_TIMEOUT(view && !view->tab()->itemsSearchList.isEmpty(), 5000);
        QCOMPARE(SearchRequestCounter::current(), before + 1);

        view->onSearchTextChanged(QStringLiteral("parlum"), 1);
        QVERIFY(view->isSearchPending());
        const QPointer<SalesView> watched(view);
        m_fixture->navigator()->replaceCurrent(new QWidget);
        // The replaced page is destroyed only when the event loop runs. The wait makes sure the
        // screen is really gone before the rest is checked.
        QTRY_VERIFY(!watched);
        // Sent by hand to show that the destroyed screen no longer answers application events; a
        // connection left behind would be called at this point.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // Waits 200 ms longer than the typing pause, so a timer that had outlived the screen would
        // have fired and raised the counter.
        QTest::qWait(SalesView::kSearchDebounceMs + 200);
        QCOMPARE(SearchRequestCounter::current(), before + 1);
    }

    // Emptying the item text cancels the pending search and clears the item in the same row
    // object, which is why the test can look at its own pointer. Whether the row is a return
    // belongs to the row and not to the item, so that mark must stay.
    void clearingTheItemCellKeepsTheReturnMark()
    {
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        auto row = itemRow(QStringLiteral("SKU1"));
        row->isReturnRow = true;
        view->tab()->itemsList = {row};
        view->onSearchTextChanged(QStringLiteral("par"), 1);
        view->onSearchTextChanged(QString(), 1);
        QVERIFY(!view->isSearchPending());
        QVERIFY(row->skuID.isEmpty());
        QVERIFY(row->isReturnRow);
    }

    // The advance offered is the smaller of the rounded bill and the customer's balance. A bill of
    // 250.5 rounds to 251: with a balance of 300 it takes 251, with a balance of 100 only 100. For
    // -40 the money goes back to the customer, so the advance is 0 and the dialog opens as a
    // return.
    void paymentOpensByTheNetAmount_data()
    {
        QTest::addColumn<double>("net");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("isReturn");
        QTest::addColumn<QString>("advances");
        QTest::newRow("zero bill") << 0.0 << qint64(300) << false << false << QString();
        QTest::newRow("balance above the bill") << 250.5 << qint64(300) << true << false << QStringLiteral("251");
        QTest::newRow("balance below the bill") << 250.5 << qint64(100) << true << false << QStringLiteral("100");
        QTest::newRow("money paid back") << -40.0 << qint64(300) << true << true << QStringLiteral("0");
    }

    void paymentOpensByTheNetAmount()
    {
        QFETCH(double, net);
        QFETCH(qint64, balance);
        QFETCH(bool, opens);
        QFETCH(bool, isReturn);
        QFETCH(QString, advances);
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        view->tab()->totalAmountNet = Money::fromDouble(net);
        view->tab()->selectedCustomer.advanceBalance = balance;
        view->openPaymentDetailsDialog();
        // Gives queued work a turn before the recorder is read, which matters most for the zero
        // bill, where nothing may have opened.
        QCoreApplication::processEvents();
        // A zero bill is turned down with a log line only. The advances column has no meaning for
        // that row, so the test stops here.
        if (!opens) {
            QVERIFY(m_paymentOpened.isEmpty());
            QVERIFY(logContains(QStringLiteral("The amount is zero so there is no need to open payment popup")));
            return;
        }
        QCOMPARE(m_paymentOpened, QList<bool>{isReturn});
        QCOMPARE(view->tab()->advancesAmountController, advances);
    }

    // The customer is asked for before the amount is looked at: the popup opens even though the
    // bill is zero. Only "Next" leads on to the amount check.
    void paymentWithoutACustomerAsksForOne()
    {
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        view->tab()->totalAmountNet = Money::fromDouble(0);
        view->onCustomerPayment();
        QCOMPARE(m_customerPopups, 1);
        QVERIFY(m_paymentOpened.isEmpty());
        QVERIFY(m_popupNext);
        m_popupNext(); // a zero bill opens nothing after "Next"
        QVERIFY(m_paymentOpened.isEmpty());
        // The same callback is run again after the amount has changed. It must read the net amount
        // when called: 0 opened nothing, and 120 now opens a normal payment.
        view->tab()->totalAmountNet = Money::fromDouble(120);
        m_popupNext();
        QCOMPARE(m_paymentOpened, QList<bool>{false});
    }

    // A non-empty userID is what counts as a chosen customer; with it the popup is skipped and the
    // payment opens directly.
    void paymentWithACustomerOpensTheDialog()
    {
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        view->tab()->selectedCustomer.userID = QStringLiteral("U1");
        view->tab()->totalAmountNet = Money::fromDouble(80);
        view->onCustomerPayment();
        QCOMPARE(m_customerPopups, 0);
        QCOMPARE(m_paymentOpened, QList<bool>{false});
    }

    // The payment key right after a typed quantity: the dialog is for the bill with that quantity.
    void paymentCountsAQuantityStillInItsPause()
    {
        // The row needs a pack, a tax rate, a price and a batch in stock before a typed quantity
        // can give a total. Everything is set before show(), so the cells are built from complete
        // data.
        auto row = itemRow(QStringLiteral("SKU1"));
        row->pack = row->packController = QStringLiteral("10 Tablets");
        row->selectedItem.pack = row->pack;
        row->gst = QStringLiteral("5");
        row->mrp = QStringLiteral("100");
        SalesInventoryItemData batch;
        batch.inventoryID = QStringLiteral("invB1");
        batch.batchNo = QStringLiteral("B1");
        batch.expiry = QStringLiteral("Jan-28");
        batch.originalExpiryDate = QStringLiteral("31/01/2028");
        // Ten packs are in stock, so the quantity 2 typed below is within what can be sold.
        batch.sellableBulk = batch.availableBulk = 10;
        batch.mrp = 100;
        batch.effectivePurchaseRate = 60;
        row->sellableBatches = QList<SalesInventoryItemData>{batch};
        tabAt(0)->itemsList = {row, std::make_shared<SalesGridData>()};
        tabAt(0)->selectedCustomer.userID = QStringLiteral("U1");
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        SalesItemRow *cells = view->gridSection()->ensureItemRow(0);
        QVERIFY(cells);
        cells->quantity->bulk()->setFocus();
        QTest::keyClicks(cells->quantity->bulk(), QStringLiteral("2"));
        // Confirms that the typed quantity is still waiting. Without this the test could pass on a
        // quantity that had already been applied, and would prove nothing about the payment key.
        QVERIFY(view->gridSection()->isQuantityPending());
        // The payment handler must apply the waiting quantity before it looks at the net amount.
        // If it did so afterwards, the dialog would be decided by the total without the typed 2.
        view->onCustomerPayment();
        QVERIFY(!view->gridSection()->isQuantityPending());
        QCOMPARE(m_paymentOpened, QList<bool>{false});
        QVERIFY2(view->tab()->totalAmountNet.toDouble() > 0, qPrintable(view->tab()->totalAmountNet.toText(2)));
    }

    // The numbers are indexes into the whole list. With compact sales on, 0 is the compact tab and
    // the three bills are 1 to 3, so next from 3 goes to 1 and previous from 1 goes to 3; moving
    // by these keys skips the compact tab.
    void nextAndPreviousTabWrap_data()
    {
        QTest::addColumn<bool>("smallSales");
        QTest::addColumn<int>("bills");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("expected");
        QTest::newRow("next") << false << 3 << 0 << true << 1;
        QTest::newRow("next wraps to the first") << false << 3 << 2 << true << 0;
        QTest::newRow("previous wraps to the last") << false << 3 << 0 << false << 2;
        QTest::newRow("compact: next wraps past the compact tab") << true << 3 << 3 << true << 1;
        QTest::newRow("compact: previous skips the compact tab") << true << 3 << 1 << false << 3;
        QTest::newRow("compact: previous") << true << 3 << 3 << false << 2;
    }

    void nextAndPreviousTabWrap()
    {
        QFETCH(bool, smallSales);
        QFETCH(int, bills);
        QFETCH(int, current);
        QFETCH(bool, next);
        QFETCH(int, expected);
        openTabs(smallSales, bills, current);
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        next ? view->onNextTab() : view->onPreviousTab();
        QCOMPARE(SalesModel::session().currentSalesTabIndex, expected);
    }

    // With a single tab the key gives a warning and leaves the index alone, instead of wrapping
    // round to the same tab and replacing its screen.
    void oneTabCannotBeNavigated()
    {
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        view->onNextTab();
        QCOMPARE(m_warnings, QStringList{QStringLiteral("Need at least 2 tabs to navigate between")});
        QCOMPARE(SalesModel::session().currentSalesTabIndex, 0);
    }

    // Without compact sales a digit is a position counted from one: 3 opens index 2. With compact
    // sales the digit is the index itself, because the compact tab holds 0. The digit 0 opens
    // index 0 in both cases, and a digit beyond the list leaves the current index 1 as it was.
    void openTabByDigit_data()
    {
        QTest::addColumn<bool>("smallSales");
        QTest::addColumn<int>("digit");
        QTest::addColumn<int>("expected");
        QTest::newRow("1 without compact sales") << false << 1 << 0;
        QTest::newRow("1 with compact sales") << true << 1 << 1;
        QTest::newRow("0 without compact sales") << false << 0 << 0;
        QTest::newRow("0 with compact sales") << true << 0 << 0;
        QTest::newRow("3 without compact sales") << false << 3 << 2;
        QTest::newRow("beyond the open tabs") << false << 7 << 1;
    }

    void openTabByDigit()
    {
        QFETCH(bool, smallSales);
        QFETCH(int, digit);
        QFETCH(int, expected);
        openTabs(smallSales, 3, 1);
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        view->onOpenTab(digit);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, expected);
        if (digit == 7)
            QVERIFY(logContains(QStringLiteral("Tab 7 does not exist. Only 3 tabs are open.")));
    }

    void controlWithADigitOpensTheTab()
    {
        openTabs(false, 3, 0);
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        // The event goes directly to the screen, so the test covers the screen's own key handling
        // and does not depend on which cell has the focus. Ctrl+3 without compact sales means
        // index 2.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_3, Qt::ControlModifier, QStringLiteral("3"));
        QCoreApplication::sendEvent(view, &press);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, 2);
    }

    // The limit is nine bills, or ten tabs in all with the compact one. The bills column leaves
    // out the compact tab while the after column counts it: eight bills with compact sales are
    // nine tabs, so one more may open and the result is 10.
    void newTabStopsAtTheLimit_data()
    {
        QTest::addColumn<bool>("smallSales");
        QTest::addColumn<int>("bills");
        QTest::addColumn<int>("after");
        QTest::newRow("eighth opens the ninth") << false << 8 << 9;
        QTest::newRow("ninth opens nothing") << false << 9 << 9;
        QTest::newRow("compact: ten open nothing") << true << 9 << 10;
        QTest::newRow("compact: nine open the tenth") << true << 8 << 10;
    }

    void newTabStopsAtTheLimit()
    {
        QFETCH(bool, smallSales);
        QFETCH(int, bills);
        QFETCH(int, after);
        // With compact sales on, the first bill is at index 1; index 0 has no bill model for this
        // screen to show.
        openTabs(smallSales, bills, smallSales ? 1 : 0);
        const int before = int(SalesModel::session().salesViewModel().size());
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        view->onNewTab();
        QCOMPARE(int(SalesModel::session().salesViewModel().size()), after);
        // Equal counts mark the rows where the key is refused. The refusal goes to the log and not
        // to the user, so the warning list has to stay empty.
        if (before == after) {
            QVERIFY(m_warnings.isEmpty());
            QVERIFY(logContains(QStringLiteral("Max of %1 tabs can be opened, please close an existing tab to open a new one.")
                                    .arg(smallSales ? 10 : 9)));
        }
    }

    void closeTabKeepsTheOnlyTab()
    {
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        view->onCloseTab();
        QCOMPARE(SalesModel::session().salesViewModel().size(), 1);
        QVERIFY(logContains(QStringLiteral("One tab is mandatory, hence not closing!")));
    }

    // Walks through the checks in their order: first an empty row must exist, then a customer must
    // be chosen, and only then is the row marked. The same key pressed again takes the mark off.
    void returnRowNeedsAnEmptyRowAndACustomer()
    {
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        std::shared_ptr<SalesTabModel> tab = view->tab();
        tab->itemsList = {itemRow(QStringLiteral("A"))};
        view->onReturnRow();
        // Taking the text out of the list makes sure the next comparison sees the warning of the
        // next press.
        QCOMPARE(m_warnings.takeLast(), QStringLiteral("No empty rows found to mark as return row"));
        tab->itemsList.append(std::make_shared<SalesGridData>());
        view->onReturnRow();
        QCOMPARE(m_warnings.takeLast(), QStringLiteral("Please select customer to proceed with return"));
        tab->selectedCustomer.userID = QStringLiteral("U1");
        view->onReturnRow();
        QVERIFY(tab->itemsList.at(1)->isReturnRow);
        // Marking also makes that row current: the first empty row is at index 1, after the filled
        // one.
        QCOMPARE(view->currentRowIndex(), 1);
        view->onReturnRow(); // the same empty row is unmarked
        QVERIFY(!tab->itemsList.at(1)->isReturnRow);
    }

    void viewModeKeysDoNothing()
    {
        tabAt(0)->isViewMode = true;
        // A customer is set on purpose. Without one, payment and saving would stop for that
        // reason, and the test could not tell whether view mode had stopped them.
        tabAt(0)->selectedCustomer.userID = QStringLiteral("U1");
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        const SalesShortcutCallbacks keys = view->shortcutCallbacks();
        const bool expanded = view->tab()->isCustomerSectionExpanded;
        keys.onReturnRow();
        keys.onToggleCustomer();
        keys.onDeleteRow();
        keys.onCustomerPayment();
        keys.onSaveDraft();
        // Some of the actions are coroutines, so queued work gets a turn before the checks that
        // nothing has happened.
        QCoreApplication::processEvents();
        QVERIFY(!view->tab()->itemsList.first()->isReturnRow);
        QCOMPARE(view->tab()->isCustomerSectionExpanded, expanded);
        QCOMPARE(m_confirmCalls, 0);
        QVERIFY(m_paymentOpened.isEmpty());
        QVERIFY(!view->tab()->isLoading);
        // In view mode the keys are ignored silently, with no warning for the user.
        QVERIFY(m_warnings.isEmpty());
    }

    // Refresh is the exception to the rule for view mode: it throws the rows away, leaves view
    // mode and starts a new bill, so the Save button must be back as soon as the call returns.
    void viewModeStillClearsTheBill()
    {
        tabAt(0)->isViewMode = true;
        tabAt(0)->itemsList = {itemRow(QStringLiteral("A")), std::make_shared<SalesGridData>()};
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        view->shortcutCallbacks().onRefreshScreen();
        QVERIFY(!view->tab()->isViewMode);
        QCOMPARE(view->tab()->itemsList.size(), 1);
        QVERIFY(view->tab()->itemsList.first()->skuID.isEmpty());
        QVERIFY(view->saveButton());
        QVERIFY(logContains(QStringLiteral("SALES      |  cleared all sales data via dynamic shortcut")));
        QVERIFY(logContains(QStringLiteral("SALES      |  Sales data refreshed successfully via dynamic shortcut")));
    }

    // Two cases are refused with a warning before any question is asked: the only row is empty, or
    // there are no rows at all. The handler is a coroutine, and waitFor runs the event loop until
    // it ends.
    void deleteRowRefusals()
    {
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        view->tab()->itemsList = {std::make_shared<SalesGridData>()};
        QCoro::waitFor(view->onDeleteRow());
        QCOMPARE(m_warnings.takeLast(), QStringLiteral("Cannot delete the last remaining empty row"));
        view->setCurrentRowIndex(0);
        view->tab()->itemsList.clear();
        QCoro::waitFor(view->onDeleteRow());
        QCOMPARE(m_warnings.takeLast(), QStringLiteral("No row available to delete"));
        QCOMPARE(m_confirmCalls, 0);
    }

    void deleteRowAsksAndDeletes_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("proceed") << true;
        QTest::newRow("cancel") << false;
    }

    void deleteRowAsksAndDeletes()
    {
        QFETCH(bool, answer);
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        std::shared_ptr<SalesTabModel> tab = view->tab();
        // The pointers are kept so that the checks below compare the row objects themselves, not
        // rows that merely look alike.
        auto a = itemRow(QStringLiteral("A"));
        auto b = itemRow(QStringLiteral("B"));
        tab->itemsList = {a, b, std::make_shared<SalesGridData>()};
        view->setCurrentRowIndex(1);
        m_confirmAnswer = answer;
        QCoro::waitFor(view->onDeleteRow());
        QCOMPARE(m_confirmCalls, 1);
        // The question counts rows from one for the user, while the index and the log count from
        // zero: index 1 is asked about as row 2 and logged as 1.
        QCOMPARE(m_confirmMessage, QStringLiteral("Are you sure you want to delete row 2?\nThis action cannot be undone."));
        if (answer) {
            QCOMPARE(tab->itemsList.size(), 2);
            QCOMPARE(tab->itemsList.first(), a);
            QVERIFY(logContains(QStringLiteral(" Row deleted via dynamic shortcut: 1")));
        } else {
            // After a refusal the list must be untouched, with the same object still in the second
            // place.
            QCOMPARE(tab->itemsList.size(), 3);
            QCOMPARE(tab->itemsList.at(1), b);
        }
    }

    // Deleting the last filled row must leave one empty row to type into, and the total has to be
    // worked out again, since the removed item no longer counts.
    void deletingTheOnlyItemLeavesAnEmptyRow()
    {
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        std::shared_ptr<SalesTabModel> tab = view->tab();
        tab->itemsList = {itemRow(QStringLiteral("A"))};
        m_confirmAnswer = true;
        QCoro::waitFor(view->onDeleteRow());
        QCOMPARE(tab->itemsList.size(), 1);
        QVERIFY(tab->itemsList.first()->skuID.isEmpty());
        QCOMPARE(tab->totalAmountNet.toDouble(), 0.0);
    }

    // Two presses return to the starting state. As one press opens and the other closes, both log
    // lines must be there whichever state the section started in.
    void toggleCustomerFlipsTheSection()
    {
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        const bool before = view->tab()->isCustomerSectionExpanded;
        view->onToggleCustomer();
        QCOMPARE(view->tab()->isCustomerSectionExpanded, !before);
        view->onToggleCustomer();
        QCOMPARE(view->tab()->isCustomerSectionExpanded, before);
        QVERIFY(logContains(QStringLiteral("SALES      |  Customer section opened via dynamic shortcut")));
        QVERIFY(logContains(QStringLiteral("SALES      |  Customer section closed via dynamic shortcut")));
    }

    // The save stops before it begins: the spinner is not left on, and the bill stays editable
    // because only a stored draft moves to view mode.
    void saveWithoutACustomerSavesNothing()
    {
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        QCoro::waitFor(view->saveDraft());
        QCOMPARE(m_warnings, QStringList{QStringLiteral("Please select a customer to save draft.")});
        QVERIFY(!view->tab()->isLoading);
        QVERIFY(!view->tab()->isViewMode);
    }

    // The screen decides the focus after a draft save: on Edit once saved,
    // untouched in edit mode when the save fails.
    void aSavedDraftPutsTheFocusOnEdit_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved") << 200 << true;
        QTest::newRow("refused") << 500 << false;
    }
    void aSavedDraftPutsTheFocusOnEdit()
    {
        QFETCH(int, status);
        QFETCH(bool, saved);
        ScriptedServer server;
        // The scripted reply decides the outcome: status 200 with a draft id counts as saved,
        // status 500 with an error body as refused.
        server.setReply("/saveOrEditSalesDraft/", {status, saved ? R"({"draftID":"SDR-0101"})" : R"({"error":"down"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        tabAt(0)->selectedCustomer.userID = QStringLiteral("CUS-0002");
        tabAt(0)->selectedCustomer.name = QStringLiteral("Vikram Nair");
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        // A widget reports the focus only while its window is active, so the focus check further
        // down depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        QVERIFY(view);
        QCoro::waitFor(view->onSaveDraftShortcut());
        QVERIFY(view);
        QCOMPARE(view->tab()->isViewMode, saved);
        QVERIFY(!view->tab()->isLoading);
        if (saved) {
            QVERIFY(view->editButton());
            // The focus arrives after the save has returned, and the button can be replaced
            // meanwhile, so both pointers are tested on each retry.
            QTRY_VERIFY_WITH_TIMEOUT(view && view->editButton() && view->editButton()->hasFocus(), 2000);
        } else {
            QVERIFY(!view->editButton());
            QVERIFY(view->saveButton());
        }
    }

    // A past sale of the stand-in's demo data after Edit, with a changed payment.
    std::shared_ptr<SalesTabModel> editedPastSale(const QString &invoiceID)
    {
        std::shared_ptr<SalesTabModel> tab = tabAt(0);
        tab->invoiceID = invoiceID;
        tab->isPastSales = true;
        tab->isViewMode = false;
        tab->invoiceDateController = QStringLiteral("2026-12-02");
        tab->selectedCustomer.userID = QStringLiteral("CUS-0002");
        auto row = itemRow(QStringLiteral("SKU-1"));
        row->quantityBulk = QStringLiteral("3");
        row->mrp = QStringLiteral("50");
        row->sellRate = QStringLiteral("45");
        row->gst = QStringLiteral("5");
        tab->itemsList = {row, std::make_shared<SalesGridData>()};
        tab->totalAmountNet = Money::fromDouble(45);
        // The new payment of 45 differs from the 40 in paymentArray. This lets the update test see
        // whether a refused update has overwritten the earlier payment.
        tab->paymentModeAmounts = {{QStringLiteral("Cash"), 45}};
        tab->paymentArray = QJsonArray{QJsonObject{{QStringLiteral("paymentMethod"), QStringLiteral("Cash")},
                                                   {QStringLiteral("paymentAmount"), 40}}};
        return tab;
    }

    void updateThroughTheScreen_data()
    {
        QTest::addColumn<QString>("invoiceID");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << QStringLiteral("BRI26MG0001") << true;
        QTest::newRow("refused by the server") << QStringLiteral("BRI99XX0001") << false;
    }

    void updateThroughTheScreen()
    {
        QFETCH(QString, invoiceID);
        QFETCH(bool, accepted);
        if (m_backend.port() == 0)
            QVERIFY2(m_backend.start(), m_backend.output().constData());
        QVERIFY(useStandInSession(m_backend));
        // Replaces the building of the payment arrays for the whole process with a fixed answer of
        // 45 in cash, so the test does not depend on that calculation.
        SalesSubmissionSeam::instance().paymentArraysSales = [](SalesTabModel &) {
            return QJsonObject{{QStringLiteral("main"),
                                QJsonArray{QJsonObject{{QStringLiteral("paymentMethod"), QStringLiteral("Cash")},
                                                       {QStringLiteral("paymentAmount"), 45}}}},
                               {QStringLiteral("aux"), QJsonArray()}};
        };
        SalesModel::session().saleHistoryDateController = QStringLiteral("02-Dec-26");
        std::shared_ptr<SalesTabModel> tab = editedPastSale(invoiceID);
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        QVERIFY(view->updateButton());
        QPointer<SalesView> alive(view);
        QCoro::waitFor(view->onUpdate());
        // Put back before the checks, because a failing QVERIFY returns from the test and would
        // leave the replacement in place for later ones.
        SalesSubmissionSeam::instance() = SalesSubmissionSeam();
        // The screen then goes with the fixture while its start-up requests still run.
        QVERIFY(alive);
        QVERIFY(!tab->isLoading);
        QCOMPARE(tab->isViewMode, accepted);
        // Only a stored update leaves editing; a refused one keeps the clerk's changes.
        QCOMPARE(view->updateButton() != nullptr, !accepted);
        QCOMPARE(view->editButton() != nullptr, accepted);
        // After a refusal the typed quantity 3 and the old payment of 40 must both still be there,
        // so the clerk can correct the bill and try again.
        if (!accepted) {
            QCOMPARE(tab->itemsList.first()->quantityBulk, QStringLiteral("3"));
            QCOMPARE(tab->paymentArray.first().toObject().value(QStringLiteral("paymentAmount")).toInt(), 40);
        }
    }

    // Opening a screen does three things checked here: it registers itself under the name the
    // shortcuts use, gives its tab a form key, and in view mode puts the focus on Edit, which
    // comes a little later.
    void openingRegistersTheScreenAndFocusesEditInViewMode()
    {
        tabAt(0)->isViewMode = true;
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        QCOMPARE(ScreenTrackingService::currentScreen().value_or(QString()), QStringLiteral("Sell"));
        QVERIFY(view->tab()->formKey);
        QVERIFY(view->editButton());
        QTRY_VERIFY_WITH_TIMEOUT(view && view->editButton() && view->editButton()->hasFocus(), 2000);
    }

    // A rebuild that changes nothing of the tool row keeps its buttons, and
    // with them the focus on Edit; a change of mode makes them anew.
    void aRebuildKeepsTheFocusedEdit()
    {
        tabAt(0)->isViewMode = true;
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view && view->editButton() && view->editButton()->hasFocus(), 2000);
        // A QPointer turns null when the button is deleted, so the test can tell a kept button
        // from a new one that looks the same.
        QPointer<TopActionButton> edit = view->editButton();
        view->buildView();
        QCoreApplication::processEvents();
        QVERIFY(edit);
        QCOMPARE(view->editButton(), edit.data());
        QVERIFY(edit->hasFocus());
        // The accessor drops the old button as soon as the mode changes, but the object itself may
        // be deleted only later, hence the wait on the last line.
        view->tab()->isViewMode = false;
        view->buildView();
        QVERIFY(!view->editButton());
        QVERIFY(view->saveButton());
        QTRY_VERIFY(!edit);
    }

    void theGridFocusKeyReachesTheFirstEmptyRow()
    {
        // Two empty rows follow a filled one, so the key must choose index 1: neither simply the
        // first row nor simply the last.
        tabAt(0)->itemsList = {itemRow(QStringLiteral("A")), std::make_shared<SalesGridData>(),
                               std::make_shared<SalesGridData>()};
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        std::shared_ptr<SalesGridData> empty = view->tab()->itemsList.at(1);
        // The focus handle of a row is tied to a widget only once its cell has been built; before
        // that a focus request would have nothing to act on.
        QTRY_VERIFY(empty->itemSearchTextFocus.isBound());
        ScreenTrackingService::setCurrentScreen(QStringLiteral("Sell"), view);
        GlobalGridFocusService::focusOnGrid(view);
        QTRY_VERIFY_WITH_TIMEOUT(empty->itemSearchTextFocus.hasFocus(), 2000);
        QVERIFY(view);
        QCOMPARE(view->findFocusedRowIndex(), 1);
    }

    void resumingGivesTheFocusBack()
    {
        tabAt(0)->itemsList = {itemRow(QStringLiteral("A")), std::make_shared<SalesGridData>()};
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        std::shared_ptr<SalesGridData> first = view->tab()->itemsList.first();
        QTRY_VERIFY(first->itemSearchTextFocus.canRequestFocus());
        // The screen sets its opening focus after a delay. Waiting twice that long keeps it from
        // taking the focus away in the middle of the test.
        QTest::qWait(SalesView::kFocusDelayMs * 2); // the opening focus is done
        QWidget *cell = first->itemSearchTextFocus.widget();
        QVERIFY(cell);
        cell->setFocus();
        QTRY_VERIFY(first->itemSearchTextFocus.hasFocus());
        QVERIFY(view);
        // The handler is called directly instead of switching applications. On becoming inactive
        // the screen has to remember the focused cell, so this must come before the focus is
        // moved.
        view->onApplicationStateChanged(Qt::ApplicationInactive);
        // A label does not take the focus by default; the policy is changed only to have somewhere
        // else to put it.
        view->titleLabel()->setFocusPolicy(Qt::StrongFocus);
        view->titleLabel()->setFocus();
        QTRY_VERIFY(!first->itemSearchTextFocus.hasFocus());
        QVERIFY(view);
        view->onApplicationStateChanged(Qt::ApplicationActive);
        QTRY_VERIFY_WITH_TIMEOUT(first->itemSearchTextFocus.hasFocus(), 2000);
    }

    void choosingAnItemFillsItsRowAndItsPicture()
    {
        if (m_backend.port() == 0)
            QVERIFY2(m_backend.start(), m_backend.output().constData());
        QVERIFY(useStandInSession(m_backend));
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        std::shared_ptr<SalesTabModel> tab = view->tab();
        std::shared_ptr<SalesGridData> asking = tab->itemsList.first();
        SalesItemSearchModel suggestion;
        suggestion.skuID = QStringLiteral("SKU-000001");
        suggestion.medicineName = QStringLiteral("Parsanvo 500 10 Tablets");
        // The choice starts here and is held in a task while its requests are out, so the test can
        // change the list before the answers arrive.
        QCoro::Task<void> choosing = view->onSelectItem(asking, suggestion, 1);
        // Another row becomes current before the answers come.
        auto other = std::make_shared<SalesGridData>();
        tab->itemsList.append(other);
        QCoro::waitFor(std::move(choosing));
        QCOMPARE(asking->skuID, QStringLiteral("SKU-000001"));
        // The second row becomes current after the choice but before the picture is checked. The
        // picture must follow the row that asked for it, not the current one.
        view->setCurrentRowIndex(1);
        QVERIFY(!tab->isLoading);
        QVERIFY(!tab->showCashMngmt);
        QVERIFY(!tab->showAlternateOnly);
        // The row number 1 passed above becomes index 0 for the side panel.
        QCOMPARE(SalesModel::session().sideViewRowIndex, 0);
        QVERIFY(tab->itemsList.last()->skuID.isEmpty());
        // The picture may arrive after the choice itself has finished, so it gets a wait of its
        // own.
        QTRY_VERIFY_WITH_TIMEOUT(!asking->selectedItem.skuImage.isEmpty(), 5000);
        QVERIFY(other->selectedItem.skuImage.isEmpty());
    }

    // A tab switch while an item choice is out replaces its screen; once the
    // choice's requests end, the tab shows no spinner.
    void aTabSwitchDuringAnItemChoiceLeavesNoSpinner()
    {
        if (m_backend.port() == 0)
            QVERIFY2(m_backend.start(), m_backend.output().constData());
        QVERIFY(useStandInSession(m_backend));
        openTabs(false, 2, 0);
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        std::shared_ptr<SalesTabModel> tab = view->tab();
        SalesItemSearchModel suggestion;
        suggestion.skuID = QStringLiteral("SKU-000001");
        suggestion.medicineName = QStringLiteral("Parsanvo 500 10 Tablets");
        QCoro::Task<void> choosing = view->onSelectItem(tab->itemsList.first(), suggestion, 1);
        // The spinner belongs to the tab and not to the screen. That is why it could stay on after
        // the screen that started it has gone.
        QVERIFY(tab->isLoading);
        const QPointer<SalesView> old(view);
        CommonSalesController::changeTab(1, view);
        // The old screen goes before the answers come.
        delete old.data();
        QVERIFY(!old);
        QCoro::waitFor(std::move(choosing));
        // The answer still fills the row, because the tab model outlives its screen.
        QCOMPARE(tab->itemsList.first()->skuID, QStringLiteral("SKU-000001"));
        QVERIFY(!tab->isLoading);
        // Back on the tab, its new screen shows no spinner either.
        CommonSalesController::changeTab(0, m_fixture->navigator()->currentPage());
        const QPointer<SalesView> again = qobject_cast<SalesView *>(m_fixture->navigator()->currentPage());
        // The new screen must show the same tab object, otherwise the check of the spinner would
        // say nothing about the interrupted choice.
        QVERIFY(again && again->tab() == tab);
        QVERIFY(!tab->isLoading);
    }

    void printShortcutOpensThePrint()
    {
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        view->shortcutCallbacks().onPrintBill();
        QCOMPARE(m_prints, 1);
        QVERIFY(logContains(QStringLiteral("SALES      |  Print bill opened via dynamic shortcut")));
    }

    // A draft opened from the list loads in its tab's screen; a tab switch in
    // the middle leaves it pending, and the next screen of the tab loads it
    // again in place of the rows the first load put in.
    void aDraftCutShortByATabSwitchLoadsAgainOnce()
    {
        if (m_backend.port() == 0)
            QVERIFY2(m_backend.start(), m_backend.output().constData());
        QVERIFY(useStandInSession(m_backend));
        SalesDraftModel draft;
        draft.draftID = QStringLiteral("SDR-0001");

        // The same draft loaded without a break, for reference.
        const std::shared_ptr<SalesTabModel> whole =
            QCoro::waitFor(MainSalesControllers::openDraftOnNewTab(draft, m_fixture->navigator()->currentPage()));
        QVERIFY(whole);
        // A load is complete when the stored response has been used up and the spinner is off;
        // both are needed, since the response stays in place while a load is pending.
        QTRY_VERIFY_WITH_TIMEOUT(whole->draftResponse.isEmpty() && !whole->isLoading, 10000);
        QStringList expected;
        for (const auto &row : whole->itemsList)
            expected << row->skuID;
        // With at least three rows, a list loaded in part or loaded twice is clearly different
        // from the reference.
        QVERIFY(expected.size() >= 3);

        const std::shared_ptr<SalesTabModel> tab =
            QCoro::waitFor(MainSalesControllers::openDraftOnNewTab(draft, m_fixture->navigator()->currentPage()));
        QVERIFY(tab);
        const int index = SalesModel::session().currentSalesTabIndex;
        // The switch must fall in the middle of the load, so the test waits for the spinner before
        // leaving the tab.
        QTRY_VERIFY_WITH_TIMEOUT(tab->isLoading, 5000);
        QPointer<QWidget> first = m_fixture->navigator()->currentPage();
        CommonSalesController::changeTab(0, first);
        QTRY_VERIFY(!first);
        // The response is still there after the switch. This is what tells the tab's next screen
        // that it has to load the draft.
        QVERIFY(!tab->draftResponse.isEmpty());
        CommonSalesController::changeTab(index, m_fixture->navigator()->currentPage());
        QTRY_VERIFY_WITH_TIMEOUT(tab->draftResponse.isEmpty() && !tab->isLoading, 10000);
        QVERIFY(logContains(QStringLiteral("SALES      |  draft load stopped: its screen was closed")));
        // Leaves time for anything left over from the first load to add its rows, so that doubled
        // rows would show in the comparison.
        QTest::qWait(300);
        QStringList loaded;
        for (const auto &row : tab->itemsList)
            loaded << row->skuID;
        QCOMPARE(loaded, expected);
        QVERIFY(tab->isViewMode);
        const QPointer<SalesView> view = qobject_cast<SalesView *>(m_fixture->navigator()->currentPage());
        QVERIFY(view);
        QCOMPARE(view->tab(), tab);
        QTRY_VERIFY(view && view->editButton());
    }

    // Every tab switch makes the tab's screen anew and runs its opening steps.
    void everyTabSwitchOpensTheScreenAgain()
    {
        openTabs(false, 2, 0);
        // The two tabs are in different modes, so each switch has its own visible sign of opening:
        // the focus on Edit in view mode, the focus on the first empty row in the other.
        tabAt(1)->isViewMode = true;
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        CommonSalesController::changeTab(1, view);
        // The current page is checked for its type before its tab is read, as the cast gives null
        // for any other page.
        QTRY_VERIFY(qobject_cast<SalesView *>(m_fixture->navigator()->currentPage()) != nullptr
                    && qobject_cast<SalesView *>(m_fixture->navigator()->currentPage())->tab() == tabAt(1));
        const QPointer<SalesView> second = qobject_cast<SalesView *>(m_fixture->navigator()->currentPage());
        QCOMPARE(ScreenTrackingService::currentScreen().value_or(QString()), QStringLiteral("Sell"));
        QVERIFY(tabAt(1)->formKey);
        QTRY_VERIFY_WITH_TIMEOUT(second && second->editButton() && second->editButton()->hasFocus(), 2000);

        CommonSalesController::changeTab(0, second);
        QTRY_VERIFY(qobject_cast<SalesView *>(m_fixture->navigator()->currentPage()) != nullptr
                    && qobject_cast<SalesView *>(m_fixture->navigator()->currentPage())->tab() == tabAt(0));
        const QPointer<SalesView> third = qobject_cast<SalesView *>(m_fixture->navigator()->currentPage());
        std::shared_ptr<SalesGridData> empty = tabAt(0)->itemsList.first();
        QTRY_VERIFY_WITH_TIMEOUT(empty->itemSearchTextFocus.hasFocus(), 2000);
        QCOMPARE(third->findFocusedRowIndex(), 0);
    }

    void aReplacedScreenShowsNothingMore()
    {
        openTabs(false, 2, 0);
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        QPointer<SalesView> old(view);
        // The address of a tab cell serves as a sign of rebuilding: a rebuild makes new cells. The
        // pointers are only compared, not followed, so it does not matter if a cell has been
        // deleted.
        QWidget *oldCell = view->tabsSection()->tabCell(0);
        CommonSalesController::changeTab(1, view);
        // Until the next screen is drawn the old one lives on, hidden; a change
        // everyone sees (the side panel folding, which rescales the text)
        // rebuilds the new screen only.
        QVERIFY(old);
        const QPointer<SalesView> next = qobject_cast<SalesView *>(m_fixture->navigator()->currentPage());
        QVERIFY(next && next != old);
        QWidget *nextCell = next->tabsSection()->tabCell(0);
        // Tells the listeners about the change within the call, so both screens can be compared
        // without running the event loop, which would delete the old one.
        SharedStates::get<CollapseProvider>()->toggleCollapse();
        if (old)
            QCOMPARE(old->tabsSection()->tabCell(0), oldCell);
        QVERIFY(next->tabsSection()->tabCell(0) != nextCell);
        // Folding the panel widens the scale to 1.3, and unfolding returns it to 1.0. The expected
        // value is taken from the provider, so the check holds whichever state it started in.
        QCOMPARE(Responsive::widthScaleFactor, SharedStates::get<CollapseProvider>()->isCollapsed ? 1.3 : 1.0);
        QTRY_VERIFY(old.isNull());
    }

    // Escape closes the frontmost thing: first an open dialog, then the screen itself if another
    // page lies beneath it. The only page stays, since closing it would leave the navigator with
    // nothing to show.
    void escapeClosesWhatIsInFront_data()
    {
        QTest::addColumn<QString>("front");
        QTest::newRow("a dialog") << QStringLiteral("dialog");
        QTest::newRow("the screen over another page") << QStringLiteral("page");
        QTest::newRow("the screen as the only page") << QStringLiteral("only");
    }

    void escapeClosesWhatIsInFront()
    {
        QFETCH(QString, front);
        if (front == QLatin1String("only")) {
            // The fixture's plain page goes; the screen is all there is.
            QWidget *plain = m_fixture->navigator()->currentPage();
            QPointer<SalesView> view(show());
            QVERIFY(view);
            // Leaves the sales screen as the single page; the plain page is then waited for, so
            // that Escape is pressed with nothing beneath.
            m_fixture->navigator()->replaceAll(view);
            QTRY_VERIFY(!m_fixture->navigator()->pages().contains(plain));
            QTest::keyClick(view, Qt::Key_Escape);
            QCoreApplication::processEvents();
            QVERIFY(view);
            QCOMPARE(m_fixture->navigator()->currentPage(), view.data());
            return;
        }
        QPointer<SalesView> view(show());
        QVERIFY(view);
        QPointer<QDialog> dialog;
        if (front == QLatin1String("dialog")) {
            dialog = new QDialog(view);
            dialog->setModal(true);
            // open() returns at once and keeps the test running, whereas exec() would block here
            // until the dialog closed.
            dialog->open();
            QTRY_VERIFY(QApplication::activeModalWidget() == dialog);
        }
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Sent straight to the screen, because ordinary key input would go to the modal dialog in
        // front of it. The screen has to find the dialog and reject it.
        QCoreApplication::sendEvent(view, &escape);
        QCoreApplication::processEvents();
        if (dialog) {
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
            QCOMPARE(m_fixture->navigator()->currentPage(), view.data());
        } else {
            // Without a dialog the screen itself goes, and the page beneath becomes current.
            QTRY_VERIFY(!view);
            QVERIFY(m_fixture->navigator()->currentPage());
        }
    }

    // Asked directly after show(), before the delayed opening focus has reached a cell. With no
    // focused row the result is -1, which cannot be confused with row 0.
    void theFocusedRowIsFound()
    {
        const QPointer<SalesView> view = show();
        QVERIFY(view);
        QCOMPARE(view->findFocusedRowIndex(), -1);
    }
};

// Creates the application object and runs the slots above. The moc include that follows is needed
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestSalesView)
#include "test_sales_view.moc"
