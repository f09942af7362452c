// One counter, several users in turn, against the stand-in with its demo data:
// the cashier bills and saves a draft, logs out; the owner signs in, opens the
// draft, logs out; the owner of another business signs in. Each one finds the
// sales state of their own user and store only, and what their role may act
// on. The steps build on one another and run in order on one window.
#include "backend/backend_test_client.h"
#include "core/controllers/top_bar_notifications.h"
#include "core/navigation/navigator.h"
#include "core/session/session_context.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/grid/sales_item_row.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_item_cell.h"
#include "sales/model/sales_draft_model.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/sales_view.h"
#include "sales/view/small_sales_view.h"
#include "sales/view/tabs_section.h"
#include "shortcuts/services/shortcut_manager.h"
#include "startup/views/phone_number_screen.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/counter_fixture.h"
#include "support/open_dialog.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/buttons/top_action_button.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/drafts/drafts_drop_down_widget.h"
#include "widgets/frame/top_bar.h"
#include "widgets/frame/top_bar_notifications_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {
// The screen in front is (or holds) a screen of this class.
bool showing(Navigator *nav, const QString &expected)
{
    QWidget *page = nav->currentPage();
    if (!page)
        return false;
    const QByteArray name = expected.toLatin1();
    if (CounterFixture::screenClass(nav) == expected || page->inherits(name.constData()))
        return true;
    for (const QWidget *child : page->findChildren<QWidget *>())
        if (child->inherits(name.constData()))
            return true;
    return false;
}

QStringList listedDraftIDs()
{
    QStringList ids;
    for (const SalesDraftModel &draft : SalesModel::session().salesDrafts)
        ids << draft.draftID;
    return ids;
}
} // namespace

class TestSessionHandover : public QObject, public CounterFixture {
    Q_OBJECT
    // The draft the cashier saved.
    QString m_cashierDraft;

    Navigator *nav() const { return m_fixture->navigator(); }

    // Signs in on the sign-in screen shown now (or a new one) and waits for the
    // first working screen.
    void signIn(const QString &phone, const QString &expectedStore, const QString &expectedScreen)
    {
        submitSignIn(phone, kDemoPassword);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY2_WITH_TIMEOUT(showing(nav(), expectedScreen),
                                  qPrintable(QStringLiteral("after sign-in the screen is ") + screenClass(nav())),
                                  kServerWait);
        QCOMPARE(SessionContext::currentStoreID, expectedStore);
        QTRY_VERIFY_WITH_TIMEOUT(ShortcutManager::isInitialized(), kServerWait);
    }
    // Logs out by the settings page's Logout, as a clerk does, and waits for the sign-in screen.
    void logOut()
    {
        backToTheWindow();
        QWidget *page = nav()->currentPage();
        QVERIFY(page);
        auto *gear = page->findChild<QToolButton *>(QStringLiteral("sideIconsSettings"));
        QVERIFY2(gear, "no settings gear on the screen");
        click(gear);
        QPushButton *logout = nullptr;
        QTRY_VERIFY2((logout = [page] {
                         for (QPushButton *b : page->findChildren<QPushButton *>(QStringLiteral("settingsLogout")))
                             if (b->isVisible())
                                 return b;
                         return static_cast<QPushButton *>(nullptr);
                     }()),
                     "no Logout on the settings page");
        click(logout);
        QTRY_VERIFY2_WITH_TIMEOUT(screenClass(nav()) == QLatin1String("PhoneNumberScreen"),
                                  qPrintable(QStringLiteral("after logout the screen is ") + screenClass(nav())),
                                  kServerWait);
    }
    // The billing screen's start-up has listed the store's drafts and loaded the day's history.
    void waitForTheStartUpLoads()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!SalesModel::session().salesDrafts.isEmpty(), kServerWait);
        QTest::qWait(200);
        QTRY_VERIFY_WITH_TIMEOUT(!SalesModel::session().salesHistoryLoading, kServerWait);
    }
    // The stand-in's drafts of a store, as the signed-in owner or cashier reads them.
    QJsonArray storedDrafts(const QString &phone, const QString &storeID)
    {
        BackendTestClient client(m_backend.baseUrl());
        const HttpResult r = client.get(QStringLiteral("getSalesDrafts/"), client.sessionHeaders(phone, storeID));
        return r.object().value(QLatin1String("drafts")).toArray();
    }
    // Adds the item to the last row and waits for the packs to be spread over its batches.
    void sellItem(const QString &typed, const QString &name, const QString &packs)
    {
        const int last = int(bill()->itemsList.size()) - 1;
        CounterFixture::sellItem(typed, name, packs);
        if (QTest::currentTestFailed())
            return;
        const std::shared_ptr<SalesGridData> row = bill()->itemsList.at(last);
        QTRY_VERIFY_WITH_TIMEOUT(!row->multipleBatches.isEmpty(), kServerWait);
    }
    // The bell's dialog, opened by a click on the bell of the screen in front.
    TopBarNotificationsDialog *openBell()
    {
        backToTheWindow();
        auto *bar = nav()->currentPage() ? nav()->currentPage()->findChild<TopBar *>() : nullptr;
        if (!bar)
            return nullptr;
        QTest::mouseClick(bar->bellButton(), Qt::LeftButton);
        TopBarNotificationsDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = openDialog<TopBarNotificationsDialog>(m_fixture->window())); },
                             3000))
            return nullptr;
        return dialog;
    }
    // The bell's dialog with the notifications fetched now.
    TopBarNotificationsDialog *openNotifications()
    {
        TopBarNotificationsDialog *dialog = openBell();
        if (!dialog)
            return nullptr;
        TopBarNotifications::session().purchaseDrafts = QJsonArray();
        QTest::mouseClick(dialog->refreshButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([] { return !TopBarNotifications::session().purchaseDrafts.isEmpty(); }, kServerWait))
            return nullptr;
        QTest::qWait(50);
        return dialog;
    }
    // The bell of the screen in front: its badge, and the lines of its dialog
    // opened as they stand, without a refresh.
    QString bellBadge() const
    {
        auto *bar = nav()->currentPage() ? nav()->currentPage()->findChild<TopBar *>() : nullptr;
        if (!bar)
            return QStringLiteral("no top bar");
        return bar->badge()->isHidden() ? QString() : bar->badge()->text();
    }
    QStringList bellLines()
    {
        TopBarNotificationsDialog *dialog = openBell();
        if (!dialog)
            return {QStringLiteral("no notifications dialog")};
        QStringList lines;
        if (dialog->orderLine())
            lines << dialog->orderLine()->text();
        for (const NotificationLine *line : dialog->draftLines())
            lines << line->text();
        dialog->reject();
        if (!QTest::qWaitFor([&] { return !openDialog<TopBarNotificationsDialog>(m_fixture->window()); }, 3000))
            lines << QStringLiteral("the dialog did not close");
        return lines;
    }
    // What the stand-in tells a store's bell, as the dialog words it: the
    // open orders when there are any and the invoices of its uploaded
    // purchase drafts; `badge` the number the bell shows for them.
    QStringList storesNotifications(const QString &phone, const QString &storeID, int *badge)
    {
        BackendTestClient client(m_backend.baseUrl());
        const QJsonObject reply =
            client.get(QStringLiteral("getBrivanaNotification/"), client.sessionHeaders(phone, storeID)).object();
        const int orders = reply.value(QLatin1String("count_delivery_in")).toInt()
                           + reply.value(QLatin1String("count_delivery_by")).toInt();
        QStringList out;
        if (orders > 0)
            out << QStringLiteral("Filter Orders  %1").arg(orders);
        const QJsonArray drafts = reply.value(QLatin1String("purchase_drafts")).toArray();
        for (const QJsonValue &draft : drafts)
            out << draft.toObject().value(QLatin1String("invoiceNo")).toString();
        *badge = orders + int(drafts.size());
        return out;
    }
    // Each draft line names its invoice; the bell's lines by invoice.
    static QStringList byInvoice(const QStringList &lines)
    {
        QStringList out;
        for (const QString &line : lines) {
            const qsizetype at = line.indexOf(QStringLiteral("invoiceNo. "));
            out << (at < 0 ? line : line.mid(at + 11).section(QLatin1Char(' '), 0, 0));
        }
        return out;
    }
    // The bill tabs open now, the compact-sales tab aside.
    static QList<std::shared_ptr<SalesTabModel>> billTabs()
    {
        QList<std::shared_ptr<SalesTabModel>> tabs;
        for (const SalesTab &tab : SalesModel::session().salesViewModel())
            if (tab.sales)
                tabs << tab.sales;
        return tabs;
    }
    // One bill tab, empty and open for typing: nothing of a user before.
    static void onlyOneEmptyBill()
    {
        const QList<std::shared_ptr<SalesTabModel>> tabs = billTabs();
        QCOMPARE(tabs.size(), 1);
        const std::shared_ptr<SalesTabModel> &tab = tabs.first();
        QVERIFY2(!tab->isViewMode, "the bill is read-only, with Edit");
        QVERIFY(tab->draftID.isEmpty());
        QVERIFY(tab->selectedCustomer.userID.isEmpty());
        QStringList skus;
        for (const auto &row : tab->itemsList)
            if (!row->skuID.isEmpty())
                skus << row->skuID;
        QVERIFY2(skus.isEmpty(), qPrintable(joined(skus)));
    }

private Q_SLOTS:
    void initTestCase() { setUp(QSize(1366, 850)); }
    void cleanupTestCase() { tearDown(); }

    // A bill being typed asks before Ctrl+W closes it; one just saved as a
    // draft holds nothing unsaved and closes at once. The drafts list counts
    // the new draft's lines and amount as it does for the stored ones.
    void theCashierSavesADraftAndClosesItWithoutWarning()
    {
        signIn(kCashierPhone, kDemoStore, QStringLiteral("SalesView"));
        if (QTest::currentTestFailed())
            return;
        waitForTheStartUpLoads();
        QTRY_VERIFY2_WITH_TIMEOUT(itemField(0) && itemField(0)->hasFocus(), "the first row's item cell has no focus",
                                  2000);
        // A second tab by its key, for the customer whose bill is saved.
        pressKeys(Qt::Key_T, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(sell() && billTabs().size() == 2 && bill() == billTabs().last(), kServerWait);
        const std::shared_ptr<SalesTabModel> saved = bill();
        chooseCustomer(QStringLiteral("Aarav"), QStringLiteral("Aarav Gowda"));
        if (QTest::currentTestFailed())
            return;
        sellItem(QStringLiteral("Parvexa"), QStringLiteral("Parvexa 500 10 Tablets"), QStringLiteral("2"));
        if (QTest::currentTestFailed())
            return;

        // Typed, not saved: Ctrl+W asks, and Cancel keeps the bill.
        itemField(0)->setFocus();
        pressKeys(Qt::Key_W, Qt::ControlModifier);
        WarningDialog *question = nullptr;
        QTRY_VERIFY2((question = openDialog<WarningDialog>(m_fixture->window())), "no question before the loss");
        QCOMPARE(question->title(), QStringLiteral("Data Loss!"));
        click(question->cancelButton());
        QTRY_VERIFY(!openDialog<WarningDialog>(m_fixture->window()));
        backToTheWindow();
        QCOMPARE(billTabs().size(), 2);

        // Saved by its key: read-only with Edit, listed with its lines and amount.
        const qsizetype draftsBefore = SalesModel::session().salesDrafts.size();
        QTRY_VERIFY(sell() && bill() == saved);
        itemField(0)->setFocus();
        pressKeys(Qt::Key_D, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(SalesModel::session().salesDrafts.size() == draftsBefore + 1, kServerWait);
        QTRY_VERIFY_WITH_TIMEOUT(!saved->isLoading && saved->isViewMode, kServerWait);
        QTRY_VERIFY2(sell()->editButton(), "no Edit after saving the draft");
        m_cashierDraft = saved->draftID;
        QVERIFY(!m_cashierDraft.isEmpty());
        const SalesDraftModel listed = SalesModel::session().salesDrafts.last();
        QCOMPARE(listed.draftID, m_cashierDraft);
        SalesDraftModel stored;
        for (const QJsonValue &v : storedDrafts(kCashierPhone, kDemoStore))
            if (v.toObject().value(QLatin1String("draftID")).toString() == m_cashierDraft)
                stored = SalesDraftModel::setDataFromJson(v.toObject());
        QCOMPARE(stored.draftID, m_cashierDraft);
        QVERIFY(stored.itemCount >= 1 && stored.totalAmount > 0);
        QCOMPARE(listed.itemCount, stored.itemCount);
        QCOMPARE(qRound64(listed.totalAmount * 100), qRound64(stored.totalAmount * 100));
        QCOMPARE(listed.name, QStringLiteral("Aarav Gowda"));
        // The list on screen reads the same.
        backToTheWindow();
        DraftsDropDownWidget *drafts = sell()->draftsList();
        QVERIFY(drafts);
        QTest::mouseClick(drafts, Qt::LeftButton, {}, QPoint(10, drafts->height() / 2));
        QTRY_VERIFY(drafts->isOpen() && drafts->rows().size() == SalesModel::session().salesDrafts.size());
        QStringList texts;
        for (const QLabel *label : drafts->rows().last()->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(QString::number(stored.itemCount) + QStringLiteral(" items")), qPrintable(joined(texts)));
        QVERIFY2(texts.contains(QStringLiteral("₹") + QString::number(stored.totalAmount, 'f', 2)),
                 qPrintable(joined(texts)));
        QTest::mouseClick(drafts, Qt::LeftButton, {}, QPoint(10, drafts->height() / 2));
        QTRY_VERIFY(!drafts->isOpen());
        backToTheWindow();

        // Ctrl+W closes the saved draft's tab without a question.
        QTest::qWait(150);
        QVERIFY(QApplication::focusWidget());
        pressKeys(Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY2_WITH_TIMEOUT(billTabs().size() == 1 || openDialog<WarningDialog>(m_fixture->window()),
                                  "Ctrl+W did nothing", kServerWait);
        QVERIFY2(!openDialog<WarningDialog>(m_fixture->window()), "a question over a draft just saved");
        QVERIFY(!billTabs().contains(saved));
    }

    // The cashier's role buys nothing: the store's purchase drafts are not
    // among their notifications, nor counted on the bell.
    void theCashierIsNotToldOfPurchaseDrafts()
    {
        QVERIFY(sell());
        TopBarNotificationsDialog *dialog = openNotifications();
        QVERIFY2(dialog, "the notifications were not fetched");
        QStringList lines;
        for (const NotificationLine *line : dialog->draftLines())
            lines << line->text();
        QVERIFY2(lines.isEmpty(), qPrintable(joined(lines)));
        auto *bar = nav()->currentPage()->findChild<TopBar *>();
        const TopBarNotifications &values = TopBarNotifications::session();
        QVERIFY(bar->badge()->isHidden()
                || bar->badge()->text().toLongLong() == values.deliveryInCount + values.deliveryByCount);
        dialog->reject();
        QTRY_VERIFY(!openDialog<TopBarNotificationsDialog>(m_fixture->window()));
    }

    // The owner signs in where the cashier left a typed bill: one empty bill,
    // the store's drafts listed anew; the owner is told of the purchase drafts.
    void theOwnerAfterTheCashierFindsNoneOfTheirBills()
    {
        QVERIFY(!m_cashierDraft.isEmpty());
        backToTheWindow();
        sellItem(QStringLiteral("Parsanvo"), QStringLiteral("Parsanvo 500 10 Tablets"), QStringLiteral("1"));
        if (QTest::currentTestFailed())
            return;
        const QPointer<SalesModel> cashiers = SalesModel::current();
        logOut();
        if (QTest::currentTestFailed())
            return;
        signIn(kDemoPhone, kDemoStore, QStringLiteral("SalesView"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!cashiers, "the cashier's sales session is still the current one");
        onlyOneEmptyBill();
        waitForTheStartUpLoads();
        onlyOneEmptyBill();
        QVERIFY(!sell()->editButton() || !sell()->editButton()->isVisible());
        QStringList stored;
        for (const QJsonValue &v : storedDrafts(kDemoPhone, kDemoStore))
            stored << v.toObject().value(QLatin1String("draftID")).toString();
        QCOMPARE(listedDraftIDs(), stored);
        QVERIFY(stored.contains(m_cashierDraft));

        TopBarNotificationsDialog *dialog = openNotifications();
        QVERIFY2(dialog, "the notifications were not fetched");
        QCOMPARE(dialog->draftLines().size(), TopBarNotifications::session().purchaseDrafts.size());
        QVERIFY(dialog->draftLines().first()->text().startsWith(QStringLiteral("Your purchase draft of invoiceNo. ")));
        dialog->reject();
        QTRY_VERIFY(!openDialog<TopBarNotificationsDialog>(m_fixture->window()));
    }

    // The owner opens the cashier's draft read-only (with Edit) and logs out;
    // the owner of another business, whose counter sells at the compact
    // counter, finds it there and none of the first business's bills or drafts.
    void anotherBusinesssOwnerFindsTheirOwnCounter()
    {
        backToTheWindow();
        DraftsDropDownWidget *drafts = sell()->draftsList();
        QVERIFY(drafts);
        QTest::mouseClick(drafts, Qt::LeftButton, {}, QPoint(10, drafts->height() / 2));
        QTRY_VERIFY(drafts->isOpen() && drafts->rows().size() == SalesModel::session().salesDrafts.size());
        click(drafts->rows().at(listedDraftIDs().indexOf(m_cashierDraft)));
        QTRY_VERIFY_WITH_TIMEOUT(sell() && bill() && bill()->draftID == m_cashierDraft && !bill()->isLoading
                                     && bill()->isViewMode,
                                 kServerWait);
        QTRY_VERIFY2(sell()->editButton(), "no Edit on the opened draft");
        const QStringList firstBusinessDrafts = listedDraftIDs();

        logOut();
        if (QTest::currentTestFailed())
            return;
        signIn(kOtherPhone, kOtherStore, QStringLiteral("SmallSalesView"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(SalesModel::session().smallSalesEnabled);
        QVERIFY(SalesModel::session().salesViewModel().first().isSmallSales());
        onlyOneEmptyBill();
        // The main billing screen of the bill tab, from the tab row.
        backToTheWindow();
        QWidget *page = nav()->currentPage();
        auto *compact = qobject_cast<SmallSalesView *>(page) ? qobject_cast<SmallSalesView *>(page)
                                                              : page->findChild<SmallSalesView *>();
        QVERIFY(compact);
        click(compact->tabsSection()->tabCell(1));
        QTRY_VERIFY_WITH_TIMEOUT(sell(), kServerWait);
        QTRY_VERIFY_WITH_TIMEOUT(!SalesModel::session().salesHistoryLoading, kServerWait);
        QTest::qWait(300);
        onlyOneEmptyBill();
        QVERIFY(!sell()->editButton() || !sell()->editButton()->isVisible());
        QStringList stored;
        for (const QJsonValue &v : storedDrafts(kOtherPhone, kOtherStore))
            stored << v.toObject().value(QLatin1String("draftID")).toString();
        QTRY_COMPARE_WITH_TIMEOUT(listedDraftIDs(), stored, kServerWait);
        for (const QString &id : firstBusinessDrafts)
            QVERIFY2(!listedDraftIDs().contains(id), qPrintable(id));
    }

    // The other business's bell holds nothing of the first's: its own orders
    // and drafts, fetched as its session began, not at the next tick.
    void theOtherBusinesssBellShowsOnlyItsOwn()
    {
        QVERIFY(sell());
        QCOMPARE(SessionContext::currentStoreID, kOtherStore);
        int badge = 0;
        int firstBadge = 0;
        const QStringList own = storesNotifications(kOtherPhone, kOtherStore, &badge);
        const QStringList first = storesNotifications(kDemoPhone, kDemoStore, &firstBadge);
        // Each store has its own drafts, and the bells differ.
        QVERIFY2(own.size() > 1 && first.size() > 1 && badge != firstBadge,
                 qPrintable(joined(own) + QStringLiteral(" / ") + joined(first)));
        QTRY_COMPARE_WITH_TIMEOUT(bellBadge(), QString::number(badge), kServerWait);
        const QStringList shown = byInvoice(bellLines());
        QCOMPARE(shown, own);
        for (const QString &line : first.mid(1))
            QVERIFY2(!shown.contains(line), qPrintable(line));
    }

    // Back to the first business: its terminal has no compact counter, and
    // none of the other business's session came along.
    void theFirstOwnerAgainFindsTheMainScreen()
    {
        logOut();
        if (QTest::currentTestFailed())
            return;
        signIn(kDemoPhone, kDemoStore, QStringLiteral("SalesView"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!SalesModel::session().smallSalesEnabled);
        onlyOneEmptyBill();
        QCOMPARE(SalesModel::session().salesViewModel().size(), 1);
    }

    // Back with the first business, its bell is its own again at once.
    void theFirstOwnersBellIsTheirsAgain()
    {
        QVERIFY(sell());
        int badge = 0;
        const QStringList own = storesNotifications(kDemoPhone, kDemoStore, &badge);
        QVERIFY(own.size() > 1);
        QTRY_COMPARE_WITH_TIMEOUT(bellBadge(), QString::number(badge), kServerWait);
        QCOMPARE(byInvoice(bellLines()), own);
    }
};

QTEST_MAIN(TestSessionHandover)
#include "test_session_handover.moc"
