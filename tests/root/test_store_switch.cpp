// The owner of two stores sells at the compact counter of the first, switches
// to the second (a new sign-in into the chosen store) and sells there: nothing
// of the first store's session comes along, against the stand-in and its demo
// data.
#include "backend/backend_test_client.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/session/pos_terminal_state.h"
#include "core/session/session_context.h"
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/small_sales_controllers.h"
#include "sales/grid/small_sales_grid_section.h"
#include "sales/model/sales_error_provider.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_item_search_model.h"
#include "sales/model/sales_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/view/small_sales_view.h"
#include "setup/controllers/setup_module_provider.h"
#include "setup/models/admin_data.h"
#include "shortcuts/services/shortcut_manager.h"
#include "startup/views/phone_number_screen.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {
constexpr int kServerWait = 10000;
// A SKU with stock in both demo stores.
const QString kSku = QStringLiteral("SKU-000110");

QString screenClass(Navigator *nav)
{
    return nav->currentPage() ? nav->currentPage()->property("screenClass").toString() : QString();
}

QStringList draftIDs()
{
    QStringList ids;
    for (const SalesDraftModel &draft : SalesModel::session().salesDrafts)
        ids << draft.draftID;
    return ids;
}

// Whether one of the day's history records is the sale with this invoice ID.
bool historyHolds(const QString &invoiceID)
{
    for (const QJsonObject &record : SalesModel::session().collectionData)
        if (QJsonDocument(record).toJson().contains(invoiceID.toUtf8()))
            return true;
    return false;
}
} // namespace

class TestStoreSwitch : public QObject {
    Q_OBJECT
    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    // What the first store's session left.
    QString m_firstInvoice;
    QStringList m_firstDrafts;

    Navigator *nav() const { return m_fixture->navigator(); }

    // A click into the field, what it holds selected and typed over (the
    // screen fills in the number of the user signed in last).
    static void typeInto(QLineEdit *field, const QString &text)
    {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Signs the owner in; with a store ID, into that store, as the store
    // switcher's start-up does (the service reads the chosen store from the header).
    void signIn(const QString &storeID)
    {
        ApiConstants::prodDBHeaders().insert(QStringLiteral("storeID"), storeID);
        nav()->replaceAll(ScreenFactory::create(QStringLiteral("PhoneNumberScreen"), {false, QString()}));
        auto *screen = qobject_cast<PhoneNumberScreen *>(nav()->currentPage());
        QVERIFY(screen);
        m_fixture->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        typeInto(screen->phoneField(), kDemoPhone);
        typeInto(screen->passwordField(), kDemoPassword);
        QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(screenClass(nav()) == QLatin1String("SalesView"),
                                  qPrintable(QStringLiteral("after sign-in the screen is ") + screenClass(nav())),
                                  kServerWait);
        QCOMPARE(SessionContext::currentStoreID, storeID);
    }

    // The store administration's switch of this terminal, as the Systems card flips it.
    void allowCompactSales()
    {
        QVERIFY(!SessionContext::currentPosID.isEmpty());
        AdminData::posList = {PosAdminData{SessionContext::currentPosID, QStringLiteral("Counter"), false}};
        waitForTask(SharedStates::get<SetupModuleProvider>()->toggleSystemStatus(0, true, nav()->currentPage()));
        QVERIFY(SalesModel::session().smallSalesEnabled);
        QVERIFY(SalesModel::session().salesViewModel().first().isSmallSales());
    }

    // Opens the compact counter and sells one pack of kSku for cash; returns the invoice ID.
    QString sellAtTheCompactCounter()
    {
        CommonSalesController::changeTab(0, nav()->currentPage());
        SmallSalesView *view = nullptr;
        const bool opened = QTest::qWaitFor(
            [&] { return (view = qobject_cast<SmallSalesView *>(nav()->currentPage())) != nullptr; }, kServerWait);
        if (!opened || !view || !view->grid())
            return QStringLiteral("no compact screen");
        // The screen's start-up loads the stored auto-drafts into the tab first.
        if (!QTest::qWaitFor([] { return SalesModel::session().smallSalesDraftsLoaded; }, kServerWait))
            return QStringLiteral("auto-drafts not loaded");
        const std::shared_ptr<SmallSalesModel> tab = SalesModel::session().salesViewModel().first().small;
        if (!QTest::qWaitFor([&] { return !tab->isLoading; }, kServerWait))
            return QStringLiteral("compact tab still loading");
        const std::shared_ptr<SalesGridData> row = tab->itemsList.last();
        SalesItemSearchModel item;
        item.skuID = kSku;
        item.medicineName = QStringLiteral("Picked");
        view->grid()->onItemChosen(row, item);
        if (!QTest::qWaitFor([&] { return !row->sellableBatches.isEmpty() && !tab->isLoading; }, kServerWait))
            return QStringLiteral("no stock loaded");
        row->quantityBulk = QStringLiteral("1");
        waitForTask(view->grid()->onChangingQuantity(row));
        if (row->multipleBatches.isEmpty())
            return QStringLiteral("no batch allocated");
        view->grid()->choosePayMode(row, QStringLiteral("Cash"));
        waitForTask(view->grid()->onSaveButton(row));
        if (!row->isRowSubmitted) {
            FlashBar *bar = FlashBar::current(m_fixture->window());
            return QStringLiteral("not sold: ") + tab->errorProvider->errors.join(QLatin1Char('|'))
                   + QStringLiteral(" / ") + (bar ? bar->text() : QString());
        }
        return row->rowDraftID;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        ShortcutManager::resetForTesting();
        m_fixture = std::make_unique<AppFixture>();
        ApiConstants::setBaseUrl(m_backend.baseUrl());
        m_fixture->window()->resize(1366, 850);
        m_fixture->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
    }
    void cleanupTestCase()
    {
        for (QDialog *dialog : m_fixture->window()->findChildren<QDialog *>())
            dialog->reject();
        QTest::qWait(50);
        QCoro::waitFor(SmallSalesControllers::autoDraftsSaved());
        AdminData::posList.clear();
        m_fixture.reset();
        ShortcutManager::resetForTesting();
    }

    void sellAtTheFirstStore()
    {
        signIn(kDemoStore);
        // The billing screen's start-up lists the store's drafts.
        QTRY_VERIFY_WITH_TIMEOUT(!SalesModel::session().salesDrafts.isEmpty(), kServerWait);
        m_firstDrafts = draftIDs();
        allowCompactSales();
        m_firstInvoice = sellAtTheCompactCounter();
        QVERIFY2(m_firstInvoice.startsWith(QLatin1String("BRI")), qPrintable(m_firstInvoice));
        QCOMPARE(SalesModel::session().cashUserDetails.userID, QStringLiteral("CUS-0001"));
        QTRY_VERIFY_WITH_TIMEOUT(historyHolds(m_firstInvoice), kServerWait);
    }

    void theSecondStoreStartsClean()
    {
        QVERIFY(!m_firstInvoice.isEmpty());
        const QPointer<SalesModel> first = SalesModel::current();
        signIn(kDemoSecondStore);
        QVERIFY2(!first, "the first store's sales session is still the current one");
        // Nothing of the first store's session came along: not at once, and
        // not once the billing screen's start-up has loaded what it loads.
        const auto nothingOfTheFirstStore = [this] {
            for (const QString &id : m_firstDrafts)
                QVERIFY2(!draftIDs().contains(id), qPrintable(id));
            QVERIFY(!historyHolds(m_firstInvoice));
            QVERIFY(SalesModel::session().cashUserDetails.userID.isEmpty());
            QVERIFY(!SalesModel::session().smallSalesEnabled);
        };
        nothingOfTheFirstStore();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!SalesModel::session().smallSalesDraftsLoaded);
        QTest::qWait(300);
        QTRY_VERIFY_WITH_TIMEOUT(!SalesModel::session().salesHistoryLoading, kServerWait);
        nothingOfTheFirstStore();
    }

    void sellAtTheSecondStore()
    {
        allowCompactSales();
        const QString invoice = sellAtTheCompactCounter();
        QVERIFY2(invoice.startsWith(QLatin1String("BRI")), qPrintable(invoice));
        QVERIFY(invoice != m_firstInvoice);
        // Stored for the second store's own walk-in customer.
        QCOMPARE(SalesModel::session().cashUserDetails.userID, QStringLiteral("CUS-0042"));
        QTRY_VERIFY_WITH_TIMEOUT(historyHolds(invoice), kServerWait);
        QVERIFY(!historyHolds(m_firstInvoice));
        for (const QJsonObject &record : SalesModel::session().collectionData)
            if (QJsonDocument(record).toJson().contains(invoice.toUtf8()))
                QVERIFY2(QJsonDocument(record).toJson().contains("CUS-0042"), QJsonDocument(record).toJson().constData());
    }
};

QTEST_MAIN(TestStoreSwitch)
#include "test_store_switch.moc"
