// The main-sales drafts list (list, open on a new tab, delete) and what the
// billing screen loads when it opens.
#include "core/network/api_constants.h"
#include "core/session/store_settings.h"
#include "sales/controllers/bill_message.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"
#include "core/navigation/navigator.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"

#include <QtTest>
#include <memory>

namespace {

// Counts the start-up steps other modules register.
struct StepCounts {
    // This counts questions about the history, not loads, so it rises even when the answer means
    // nothing is loaded.
    int historyChecks = 0;
    int historyLoads = 0;
    int logoLoads = 0;
};

// The lambdas hold counts by reference, so the caller's StepCounts must live through the start-up
// runs it measures. historyEmpty is copied and answered the same way on each check, also after
// loadSalesHistory has run, because the counting loader fills nothing.
void registerSteps(StepCounts &counts, bool historyEmpty)
{
    MainSalesControllers::startupSteps.isSalesHistoryEmpty = [&counts, historyEmpty] {
        ++counts.historyChecks;
        return historyEmpty;
    };
    // This lambda is a coroutine and reaches counts through the closure object, not through its
    // own frame. Without a co_await it finishes inside the call. If one is added before the
    // increment, startupSteps must keep the lambda until it resumes.
    MainSalesControllers::startupSteps.loadSalesHistory = [&counts](QWidget *) -> QCoro::Task<void> {
        ++counts.historyLoads;
        co_return;
    };
    MainSalesControllers::startupSteps.loadStoreLogo = [&counts](QWidget *) -> QCoro::Task<void> {
        ++counts.logoLoads;
        co_return;
    };
}

// Only the ID is set and the other fields keep their defaults, which is enough to open a draft or
// to mark a list entry as old.
SalesDraftModel draftNamed(const QString &id)
{
    SalesDraftModel draft;
    draft.draftID = id;
    return draft;
}

} // namespace

// Tests talk either to the backend process shared by the class or to a ScriptedServer that gives
// one fixed reply per path. The sales session, the store settings and the start-up steps are
// global state, so init() and cleanup() put them back around every test.
class TestDraftsStartup : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    // The page comes from the fixture and is replaced with it in init(), so it must not be used
    // after cleanup() has reset the fixture.
    QWidget *m_page = nullptr;

private Q_SLOTS:
    // The backend is started once, before the first test, and not again between tests. If it fails
    // to start, its own output becomes the failure message.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_page = m_fixture->pushPage();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().tabs().clear();
        // A SalesTab takes the main model first and the compact one second. One main tab is put in
        // so that index 0 is valid, and the tests count from it: a draft that opens makes two
        // tabs, a refused one leaves one.
        SalesModel::session().tabs().append(SalesTab{std::make_shared<SalesTabModel>(), nullptr});
        SalesModel::session().currentSalesTabIndex = 0;
        SalesModel::session().salesDrafts.clear();
        SalesModel::session().smallSalesEnabled = false;
        MainSalesControllers::startupSteps = {};
        // This is repeated for each test because some of them point ApiConstants at a
        // ScriptedServer that ends with the test.
        QVERIFY(useStandInSession(m_backend));
    }
    void cleanup()
    {
        // The registered steps refer to a StepCounts local to the finished test, so they are
        // dropped before anything else is torn down.
        MainSalesControllers::startupSteps = {};
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().salesDrafts.clear();
        SalesModel::session().smallSalesEnabled = false;
        // Needed after the mobile version tests, which switch allowPaymentQrGeneration.
        StoreSettings::resetToDefaults();
        m_fixture.reset();
    }

    void draftListFromTheServer()
    {
        MainSalesControllers controller;
        QSignalSpy changed(&controller, &ChangeNotifier::changed);
        // An entry the server does not know shows that the fetch replaces the list: had it
        // appended, three IDs would be compared below instead of two.
        SalesModel::session().salesDrafts.append(draftNamed("stale entry"));
        QCoro::waitFor(controller.fetchAllMainSalesDrafts(m_page));
        QCOMPARE(changed.size(), 1);
        QStringList ids;
        for (const SalesDraftModel &d : SalesModel::session().salesDrafts)
            ids.append(d.draftID);
        QCOMPARE(ids, (QStringList{"SDR-0001", "SDR-0002"}));
        const SalesDraftModel &first = SalesModel::session().salesDrafts.first();
        QCOMPARE(first.name, QStringLiteral("Vikram Nair"));
        QCOMPARE(first.mobileNo, QStringLiteral("+919000001002"));
        QCOMPARE(first.itemCount, 4);
        // The total is a double, so it is compared within 0.001: 304.3504 would pass and 304.36
        // would not.
        QVERIFY(qAbs(first.totalAmount - 304.35) < 0.001);
    }

    // The rows fail at different stages: an error status with readable JSON, a good status with a
    // body that does not parse, and valid JSON whose drafts value is a string instead of an array.
    void aFailedListLeavesItEmpty_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refused") << 500 << QByteArray(R"({"error":"x"})");
        QTest::newRow("not JSON") << 200 << QByteArray("drafts");
        QTest::newRow("no list") << 200 << QByteArray(R"({"drafts":"none"})");
    }
    void aFailedListLeavesItEmpty()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ScriptedServer server;
        server.setReply("/getSalesDrafts/", {status, body});
        ApiConstants::setBaseUrl(server.baseUrl());
        // With an entry already there, an empty list afterwards proves that the failed fetch
        // cleared it, not merely that nothing was added. The changed signal must still come once.
        SalesModel::session().salesDrafts.append(draftNamed("old"));
        MainSalesControllers controller;
        QSignalSpy changed(&controller, &ChangeNotifier::changed);
        QCoro::waitFor(controller.fetchAllMainSalesDrafts(m_page));
        QVERIFY(SalesModel::session().salesDrafts.isEmpty());
        QCOMPARE(changed.size(), 1);
    }

    // Opening has two stages. openDraftOnNewTab() adds the tab, makes it current and leaves the
    // server's answer in draftResponse; the tab's screen then turns that answer into bill lines
    // and customer data.
    void draftOpensOnANewTabReadOnly()
    {
        const std::shared_ptr<SalesTabModel> tab =
            QCoro::waitFor(MainSalesControllers::openDraftOnNewTab(draftNamed("SDR-0001"), m_page));
        QVERIFY(tab);
        QCOMPARE(SalesModel::session().salesViewModel().size(), 2);
        QCOMPARE(SalesModel::session().salesViewModel().last().sales, tab);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, 1);
        QCOMPARE(tab->draftResponse.value("draftID").toString(), QStringLiteral("SDR-0001"));
        QVERIFY(tab->draftID.isEmpty()); // not loaded until its screen asks

        // The new tab's own screen loads it.
        QWidget *screen = m_fixture->navigator()->currentPage();
        QVERIFY(screen);
        // An emptied draftResponse alone is not taken as the end; isLoading must be false as well.
        // The fields below are read only after both hold, with up to ten seconds allowed.
        QTRY_VERIFY_WITH_TIMEOUT(tab->draftResponse.isEmpty() && !tab->isLoading, 10000);
        QCOMPARE(tab->draftID, QStringLiteral("SDR-0001"));
        QVERIFY(tab->isViewMode);
        QVERIFY(tab->itemsList.size() >= 3);
        QVERIFY(!tab->itemsList.first()->skuID.isEmpty());
        QCOMPARE(tab->selectedCustomer.userID, QStringLiteral("CUS-0002"));
        QCOMPARE(tab->selectedCustomer.advanceBalance, 250);
        // The drafts list gives this number as +919000001002, while the customer on the tab has it
        // without the +91.
        QCOMPARE(tab->selectedCustomer.phoneNo, QStringLiteral("9000001002"));
        QCOMPARE(tab->paymentModeAmounts.value("UPI"), 50);
        QVERIFY(logContains(QStringLiteral("SALES      |  draft: SDR-0001 is set to view.")));
    }

    void aDraftThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("draftID");
        QTest::newRow("unknown") << "SDR-9999";
        QTest::newRow("a compact-sales auto-draft") << "SSD-0001";
        QTest::newRow("empty") << "";
    }
    void aDraftThatCannotBeOpened()
    {
        QFETCH(QString, draftID);
        // The result is a null tab pointer. The two checks after it make sure that no half-opened
        // tab stays behind and that the current tab is still the one from init().
        QVERIFY(!QCoro::waitFor(MainSalesControllers::openDraftOnNewTab(draftNamed(draftID), m_page)));
        QCOMPARE(SalesModel::session().salesViewModel().size(), 1);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, 0);
    }

    void anUnreadableDraftStaysEditable()
    {
        auto tab = std::make_shared<SalesTabModel>();
        SalesModel::session().tabs().append(SalesTab{tab, nullptr});
        // The draft has an ID, but its medicineArray is a string and its userDetails a number. The
        // load must return false and leave draftID empty and isViewMode off, while the log still
        // names the draft.
        tab->draftResponse = QJsonObject{{"draftID", "SDR-0077"}, {"medicineArray", "not a list"}, {"userDetails", 5}};
        QVERIFY(!QCoro::waitFor(MainSalesControllers::loadDraftsOnNewTab(tab, m_page)));
        QVERIFY(!tab->isViewMode);
        QVERIFY(tab->draftID.isEmpty());
        QVERIFY(logContains(QStringLiteral("SALES      |  draft not loaded: SDR-0077")));
    }

    void deletingADraft()
    {
        MainSalesControllers controller;
        QCoro::waitFor(controller.fetchAllMainSalesDrafts(m_page));
        QCOMPARE(SalesModel::session().salesDrafts.size(), 2);
        // The spy is made after the fetch, whose own changed signal would otherwise be counted
        // with that of the delete.
        QSignalSpy changed(&controller, &ChangeNotifier::changed);
        // This is a copy because the delete removes the entry from the list, and the draft is used
        // again afterwards. Later tests on the same backend look only at SDR-0001 or at the list
        // not being empty, so they do not need SDR-0002.
        const SalesDraftModel second = SalesModel::session().salesDrafts.at(1);
        QVERIFY(QCoro::waitFor(controller.deleteMainSalesDraft(second, m_page)));
        QCOMPARE(SalesModel::session().salesDrafts.size(), 1);
        QCOMPARE(SalesModel::session().salesDrafts.first().draftID, QStringLiteral("SDR-0001"));
        QCOMPARE(changed.size(), 1);
        // Gone on the server: a second delete fails and the list keeps what it shows.
        SalesModel::session().salesDrafts.append(second);
        QVERIFY(!QCoro::waitFor(controller.deleteMainSalesDraft(second, m_page)));
        QCOMPARE(SalesModel::session().salesDrafts.size(), 2);
        QVERIFY(!QCoro::waitFor(MainSalesControllers::openDraftOnNewTab(second, m_page)));
    }

    void startupLoadsWhatIsMissingInOrder()
    {
        StepCounts counts;
        // The history is reported as empty, so its loader has to run once.
        registerSteps(counts, true);
        MainSalesControllers controller;
        QCoro::waitFor(controller.functionsToCallAtSalesStartup(m_page));
        QVERIFY(logContains(QStringLiteral("SALES      |  calling main sales startup function")));
        QCOMPARE(counts.historyLoads, 1);
        QCOMPARE(counts.logoLoads, 1);
        QVERIFY(!SalesModel::session().salesDrafts.isEmpty());
        QCOMPARE(SalesModel::session().salesDrafts.first().draftID, QStringLiteral("SDR-0001"));
        // The template fetch runs on its own; it ends with the templates loaded.
        QTRY_VERIFY(!BillMessage::session().templates.whatsappOrderMessage.isEmpty());
    }

    void startupFetchesDraftsOnlyWhileTheListIsEmpty()
    {
        ScriptedServer server;
        // The totals are worked out from medicineArray: 120.5 + 79.5 gives 200.0, and its two
        // entries give an itemCount of 2.
        server.setReply("/getSalesDrafts/", {200, R"({"drafts":[{"draftID":"D1","medicineArray":[{"totalAmount":120.5},{"totalAmount":79.5}]}]})"});
        server.setReply("/getBrivanaConfig/", {200, R"({"defaultMessage":"Thanks"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        StepCounts counts;
        registerSteps(counts, false); // the history is there already
        MainSalesControllers controller;
        QCoro::waitFor(controller.functionsToCallAtSalesStartup(m_page));
        QCOMPARE(SalesModel::session().salesDrafts.size(), 1);
        QCOMPARE(SalesModel::session().salesDrafts.first().totalAmount, 200.0);
        QCOMPARE(SalesModel::session().salesDrafts.first().itemCount, 2);
        QCoro::waitFor(controller.functionsToCallAtSalesStartup(m_page));
        // The second run finds one draft in the list and sends no request. The history check and
        // the logo step do run again, hence two of each.
        QCOMPARE(server.countFor("/getSalesDrafts/"), 1);
        QCOMPARE(counts.historyChecks, 2);
        QCOMPARE(counts.historyLoads, 0);
        QCOMPARE(counts.logoLoads, 2);
    }

    void aCompactSalesTerminalSkipsTheHistory()
    {
        StepCounts counts;
        // The history is reported as empty here, so a load would be counted if the check were
        // reached. With smallSalesEnabled on, not even the check is made.
        registerSteps(counts, true);
        SalesModel::session().smallSalesEnabled = true;
        MainSalesControllers controller;
        QCoro::waitFor(controller.functionsToCallAtSalesStartup(m_page));
        QCOMPARE(counts.historyChecks, 0);
        QCOMPARE(counts.historyLoads, 0);
        QCOMPARE(counts.logoLoads, 1);
    }

    void unregisteredStepsAreSkipped()
    {
        // init() has left startupSteps empty. Start-up must log the two absent loaders and go on
        // to fetch the drafts.
        MainSalesControllers controller;
        QCoro::waitFor(controller.functionsToCallAtSalesStartup(m_page));
        QVERIFY(logContains(QStringLiteral("no sales history loader registered")));
        QVERIFY(logContains(QStringLiteral("no store logo loader registered")));
        QVERIFY(!SalesModel::session().salesDrafts.isEmpty());
    }

    void mobileVersionCheck_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("compatible");
        QTest::addColumn<int>("requests");
        // The reply would say compatible, yet false is expected with no request sent: the setting
        // is looked at before the network.
        QTest::newRow("QR codes off") << false << 200 << QByteArray(R"({"has_compatible_version":true})") << false << 0;
        QTest::newRow("compatible") << true << 200 << QByteArray(R"({"has_compatible_version":true})") << true << 1;
        QTest::newRow("as text") << true << 200 << QByteArray(R"({"has_compatible_version":"true"})") << true << 1;
        QTest::newRow("not compatible") << true << 200 << QByteArray(R"({"has_compatible_version":false})") << false << 1;
        QTest::newRow("key missing") << true << 200 << QByteArray("{}") << false << 1;
        QTest::newRow("refused") << true << 500 << QByteArray(R"({"has_compatible_version":true})") << false << 1;
        QTest::newRow("not JSON") << true << 200 << QByteArray("yes") << false << 1;
    }
    void mobileVersionCheck()
    {
        QFETCH(bool, allowed);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, compatible);
        QFETCH(int, requests);
        ScriptedServer server;
        server.setReply("/checkBrivanaMobileVersion/", {status, body});
        ApiConstants::setBaseUrl(server.baseUrl());
        StoreSettings::allowPaymentQrGeneration = allowed;
        QCOMPARE(QCoro::waitFor(SalesServices::checkMobileVersionCompatibility(m_page)), compatible);
        // The result alone cannot tell a check that was never sent from one that was answered with
        // no, so the requests are counted too.
        QCOMPARE(server.countFor("/checkBrivanaMobileVersion/"), requests);
    }

    void mobileVersionCheckWithoutService()
    {
        // With the setting off the check would return false without trying the network, and the
        // error line would not be logged.
        StoreSettings::allowPaymentQrGeneration = true;
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QVERIFY(!QCoro::waitFor(SalesServices::checkMobileVersionCompatibility(m_page)));
        QVERIFY(logContains(QStringLiteral("Error checking mobile version compatibility: ")));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestDraftsStartup)
#include "test_drafts_startup.moc"
