/*
 * Checks the store of shared state objects: when each is created, in what order they go and which
 * of them end with a session. While an AppStates lives it serves as the current store;
 * SharedStates::get() builds an object on the first request and returns the same one afterwards.
 * When the store goes, its objects are destroyed in the reverse of its table's order, and
 * renewSession() does the same for the session's part alone. The tests follow this from outside
 * through destroyed signals and QPointers, so a store must exist before anything is read from it.
 */
#include "core/controllers/top_bar_controller.h"
#include "core/controllers/top_bar_notifications.h"
#include "core/navigation/screen_factory.h"
#include "core/models/inventory_search.h"
#include "core/models/negativeinventory_provider.h"
#include "core/session/pos_terminal_state.h"
#include "core/session/session_utils.h"
#include "core/session/session_providers.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"
#include "root/app_states.h"
#include "root/my_app.h"
#include "sales/controllers/common_sales_provider.h"
#include "sales/model/customer_input_model.h"
#include "sales/model/extra_online_discount.h"
#include "sales/model/sales_model.h"
#include "startup/controllers/splash_screen_controller.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "supplier/controllers/supplier_provider.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QtTest>

namespace {
// Records the class of every watched object as it goes.
struct TeardownLog {
    QStringList order;
    void watch(QObject *object)
    {
        // The name is read now because destroyed is emitted from QObject's own destructor, when
        // the derived parts have gone and className() would only say QObject.
        const QString name = QString::fromLatin1(object->metaObject()->className());
        // The lambda keeps a plain pointer to the log, so the log has to outlive the objects it
        // watches. The tests declare it before the store for that reason.
        QObject::connect(object, &QObject::destroyed, [this, name] { order << name; });
    }
};
} // namespace

class TestAppStates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createdOnFirstReadOnly()
    {
        AppStates states;
        QVERIFY(states.createdNames().isEmpty());
        // Asking whether an object exists must not create it.
        QVERIFY(!SharedStates::exists<TopBarController>());

        TopBarController *bar = SharedStates::get<TopBarController>();
        QVERIFY(bar);
        QVERIFY(SharedStates::exists<TopBarController>());
        QCOMPARE(SharedStates::get<TopBarController>(), bar);
        QCOMPARE(states.createdNames(), QStringList{QStringLiteral("TopBarController")});

        // State survives between reads (screens come and go below the root).
        SharedStates::get<CollapseProvider>()->setCollapse(true);
        QVERIFY(SharedStates::get<CollapseProvider>()->isCollapsed);
        // The names follow the table and not the order of reading: CollapseProvider was read
        // second and stands first.
        QCOMPARE(states.createdNames(), (QStringList{QStringLiteral("CollapseProvider"), QStringLiteral("TopBarController")}));
    }

    void interfaceReadsTheSameObject()
    {
        AppStates states;
        SignedInUserState *user = SharedStates::get<SignedInUserState>();
        // Asking for the interface creates the controller that implements it, and only the
        // controller's name is listed.
        QCOMPARE(states.createdNames(), QStringList{QStringLiteral("SplashScreenController")});
        SplashScreenController *splash = SharedStates::get<SplashScreenController>();
        QCOMPARE(static_cast<SignedInUserState *>(splash), user);
        // Written through the interface and read through the controller, the value shows that both
        // lead to one object.
        user->userData.phoneNumber = QStringLiteral("+919000000001");
        QCOMPARE(splash->userData.phoneNumber, QStringLiteral("+919000000001"));
        QVERIFY(SharedStates::exists<SignedInUserState>());
    }

    // Teardown runs through this table backwards, so an earlier name means a longer life. With
    // SessionProvider before SplashScreenController, and that before TopBarController, the session
    // is still there while the other two go.
    void tableKeepsTheRootOrder()
    {
        QStringList names = AppStates::names();
        QCOMPARE(names.first(), QStringLiteral("SalesProvider"));
        QCOMPARE(names.last(), QStringLiteral("SetupModuleProvider"));
        QVERIFY(names.indexOf(QStringLiteral("SessionProvider")) < names.indexOf(QStringLiteral("SplashScreenController")));
        QVERIFY(names.indexOf(QStringLiteral("SplashScreenController")) < names.indexOf(QStringLiteral("TopBarController")));
        // removeDuplicates() returns how many entries it took out and changes the list, so it
        // stands after the checks on position.
        QCOMPARE(names.removeDuplicates(), 0);
    }

    void teardownRunsInnermostFirst()
    {
        TeardownLog log;
        {
            AppStates states;
            // Read in an order unlike the table's.
            log.watch(SharedStates::get<TopBarController>());
            log.watch(SharedStates::get<SalesProvider>());
            log.watch(SharedStates::get<CommonSalesProvider>());
            log.watch(SharedStates::get<SupplierProvider>());
            log.watch(SharedStates::get<InventorySearch>());
        }
        // The order of reading has no effect: SalesProvider was read second but goes last, because
        // it stands first in the table.
        QCOMPARE(log.order, (QStringList{QStringLiteral("TopBarController"), QStringLiteral("CommonSalesProvider"),
                                         QStringLiteral("InventorySearch"), QStringLiteral("SupplierProvider"),
                                         QStringLiteral("SalesProvider")}));
        QVERIFY(!SharedStates::store());
    }

    void anOuterObjectIsStillThereWhileAnInnerOneGoes()
    {
        // Starts as false, so a slot that never ran fails the test too.
        bool outerSeen = false;
        {
            AppStates states;
            SessionProvider *outer = SharedStates::get<SessionProvider>();
            // The slot runs inside the store's destructor, so it sees the store half taken down:
            // the outer object can still be read, and asking for one that was never made doesn't
            // create it.
            connect(SharedStates::get<TopBarController>(), &QObject::destroyed, [&] {
                outerSeen = SharedStates::exists<SessionProvider>() && SharedStates::get<SessionProvider>() == outer;
                // Nothing new is made while the root goes.
                QVERIFY(!SharedStates::exists<SupplierProvider>());
            });
        }
        QVERIFY(outerSeen);
    }

    // A sign-in and a sign-out end the session's objects, innermost first;
    // the next read makes each anew, and the others keep what they hold.
    void aNewSessionRemakesOnlyTheSessionsObjects()
    {
        TeardownLog log;
        AppStates states;
        SalesModel *sales = SharedStates::get<SalesModel>();
        sales->salesDrafts.append(SalesDraftModel());
        sales->cashUserDetails.userID = QStringLiteral("CUS-0001");
        sales->smallSalesDraftsLoaded = true;
        // The tabs are emptied so that the two found after the renewal can only come from a new
        // object.
        sales->tabs().clear();
        CustomerInputModel::session().mobileNo = QStringLiteral("9000000001");
        NegativeinventoryProvider::session().dummyBatchInventory.append(DummyBatchInventory());
        TopBarNotifications::session().purchaseDrafts.append(
            QJsonObject{{QStringLiteral("draftID"), QStringLiteral("D-1")}});
        TopBarNotifications::session().deliveryInCount = 3;
        SharedStates::get<PosTerminalState>()->setAllowSmallSales(true);
        // This object isn't among the session's names, so its 7.5 has to survive the renewal.
        SharedStates::get<ExtraOnlineDiscount>()->keep(7.5, QJsonObject{{QStringLiteral("Tablet"), 5}});
        QPointer<CommonSalesProvider> kept = SharedStates::get<CommonSalesProvider>();
        QPointer<SessionProvider> session = SharedStates::get<SessionProvider>();
        // The casts give the braced list a single element type, without which the loop couldn't
        // deduce one.
        for (QObject *object : {static_cast<QObject *>(sales), static_cast<QObject *>(&CustomerInputModel::session()),
                                static_cast<QObject *>(&NegativeinventoryProvider::session()),
                                static_cast<QObject *>(SharedStates::get<PosTerminalState>())})
            log.watch(object);
        // The renewal deletes the object, after which the plain pointer sales must not be used.
        // The QPointer turns null and can still be tested.
        const QPointer<SalesModel> held(sales);

        SharedStates::renewSession();
        QVERIFY(!held);
        // This is the session table backwards, not the order of watching: PosTerminalState stands
        // first there and goes last.
        QCOMPARE(log.order, (QStringList{QStringLiteral("NegativeinventoryProvider"), QStringLiteral("CustomerInputModel"),
                                         QStringLiteral("SalesModel"), QStringLiteral("PosTerminalState")}));
        // The whole table is compared, so an object added to the session's part has to be added
        // here at the same position.
        QCOMPARE(AppStates::sessionNames(), (QStringList{QStringLiteral("PosTerminalState"), QStringLiteral("SalesModel"),
                                                         QStringLiteral("SalesTabFocusTable"),
                                                         QStringLiteral("CustomerInputModel"),
                                                         QStringLiteral("BillMessage"),
                                                         QStringLiteral("TopBarNotifications"),
                                                         QStringLiteral("NegativeinventoryProvider"),
                                                         QStringLiteral("InventoryAdd::AddInventoryModel"),
                                                         QStringLiteral("TransferInventoryProvider"),
                                                         QStringLiteral("PurchaseViewModel"),
                                                         QStringLiteral("PurchaseInvoiceData"),
                                                         QStringLiteral("SupplierModel")}));
        QVERIFY(kept && session);
        QCOMPARE(SharedStates::get<ExtraOnlineDiscount>()->extraOnlineDiscountValue, 7.5);

        // This read creates the model anew; the checks below go through the values changed above
        // and expect their starting state.
        SalesModel &fresh = SalesModel::session();
        QVERIFY(fresh.salesDrafts.isEmpty());
        QVERIFY(fresh.cashUserDetails.userID.isEmpty());
        QVERIFY(!fresh.smallSalesDraftsLoaded);
        QVERIFY(!fresh.smallSalesEnabled);
        QCOMPARE(fresh.salesViewModel().size(), 2);
        QVERIFY(fresh.salesViewModel().first().isSmallSales());
        QVERIFY(CustomerInputModel::session().mobileNo.isEmpty());
        QVERIFY(NegativeinventoryProvider::session().dummyBatchInventory.isEmpty());
        // The bell shows nothing of the session before.
        QVERIFY(TopBarNotifications::session().purchaseDrafts.isEmpty());
        QCOMPARE(TopBarNotifications::session().deliveryInCount, qint64(0));
        QVERIFY(!SharedStates::get<PosTerminalState>()->allowSmallSales());
    }

    // Sign-out ends the local session with the session's objects.
    void signOutStartsClean()
    {
        AppFixture fixture;
        SalesModel::session().cashUserDetails.userID = QStringLiteral("CUS-0001");
        SalesModel::session().salesData.append(QJsonObject{{QStringLiteral("invoiceID"), QStringLiteral("BRI1")}});
        CustomerInputModel::session().patientName = QStringLiteral("Asha");
        const QPointer<SalesModel> before = SalesModel::current();
        SessionUtils::clearLocalSession(nullptr);
        // The old object has to be gone and not merely emptied, which reading the new session's
        // fields alone couldn't tell.
        QVERIFY(!before);
        QVERIFY(SalesModel::session().cashUserDetails.userID.isEmpty());
        QVERIFY(SalesModel::session().salesData.isEmpty());
        QVERIFY(CustomerInputModel::session().patientName.isEmpty());
    }

    void rootOwnsTheStateObjects()
    {
        AppFixture::resetGlobals(m_dir.path());
        FakePlatform::install();
        // Keep the first page still; start-up itself is tested elsewhere.
        ScreenFactory::registerScreen(QStringLiteral("SplashScreenView"),
                                      [](const QVariantList &) { return new QLabel(QStringLiteral("splash")); });
        // A store that was there before the root (a test's) comes back after it.
        AppStates outerStore;
        QPointer<SessionProvider> outerSession = SharedStates::get<SessionProvider>();

        // Made on the heap so that the delete below can end it while outerStore is still alive;
        // the later store has to go first for the earlier one to come back.
        auto *root = new MyApp;
        QCOMPARE(SharedStates::store(), root->states());
        QPointer<TopBarController> bar = SharedStates::get<TopBarController>();
        // A state object that owns a timer, as the top bar's controller will.
        auto *timer = new QTimer(bar);
        // As a child of bar the timer is destroyed along with it, while still running, and needs
        // no stop() beforehand.
        timer->start(10);
        QPointer<SessionProvider> rootSession = SharedStates::get<SessionProvider>();
        QVERIFY(rootSession != outerSession);

        delete root;
        QVERIFY(!bar);
        QVERIFY(!rootSession);
        QCOMPARE(SharedStates::store(), static_cast<SharedStateStore *>(&outerStore));
        // It is the same object as before and not a new one, so the outer store kept its contents
        // while the root's store was in use.
        QCOMPARE(SharedStates::get<SessionProvider>(), outerSession.data());
        // The fakes were installed here without a fixture, so they are taken out by hand.
        PlatformServices::clear();
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestAppStates)
#include "test_app_states.moc"
