// The supplier screens worked end to end against the stand-in, as a new user works them:
// "Manage Suppliers" from the purchase home's card, a search, a settlement by keys (ticks, an
// amount, a mode, the date, "Enter") and one by a purchase return, with the list reloaded and
// the invoices' statuses changed on the service; a supplier registered from the purchase
// invoice's "+ Create New Supplier" becoming the invoice's supplier; and a supplier's store
// terms edited through the form in update mode.
#include "backend/backend_test_client.h"
#include "core/navigation/navigator.h"
#include "core/session/session_utils.h"
#include "core/state/shared_states.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/models/purchase_invoice_data.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/views/purchase_home_view.h"
#include "purchase/views/purchase_invoice_main_view.h"
#include "purchase/views/purchase_invoice_supplier_section.h"
#include "purchase/views/purchase_overview_card.h"
#include "shortcuts/services/global_keyboard_service.h"
#include "shortcuts/services/shortcut_manager.h"
#include "supplier/controllers/supplier_provider.h"
#include "supplier/controllers/supplier_settlement_controller.h"
#include "supplier/views/register_supplier_body.h"
#include "supplier/views/register_supplier_popup.h"
#include "supplier/views/supplier_settlement_dialog.h"
#include "supplier/views/suppliers_list_view.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/fake_platform_services.h"
#include "support/open_dialog.h"
#include "support/rest_targets.h"
#include "support/role_controls.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/dates/date_picker_dialog.h"
#include "widgets/fields/register_supplier_text_field.h"
#include "widgets/search/common_search.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// Milliseconds allowed for steps that wait on the service or on a list being loaded again.
constexpr int kWait = 10000;
const QString kPartlyPaid = QStringLiteral("SUP-0004"); // Jivara: a partly paid invoice
const QString kWithReturn = QStringLiteral("SUP-0003"); // Quenvi: the usable return SR-0001

// One inventory row of a purchase. Some numbers travel as strings ("MRP", "gst", the quantities)
// and others as JSON numbers (effectivePurchasedPrice), so keep each field's type when changing a
// value.
QJsonObject line(const QString &batch, const QString &quantity)
{
    return {{"skuID", "SKU-000050"},    {"skuName", "Line " + batch}, {"packagingType", "Strip"},
            {"sellLoose", true},        {"expiryDate", "2028-06-25"}, {"batchNo", batch},
            {"hsn", "30049099"},        {"pack", "10 Tablets"},       {"MRP", "200"},
            {"purchasedQuantity", quantity}, {"freeQuantity", "0"},   {"purchasedPrice", "100"},
            {"effectivePurchasedPrice", 100.0}, {"gst", "0"}};
}

// An unpaid credit purchase with a single row of quantity 10. The invoice amount is the caller's
// and is not worked out from the row: FL-2 is sent with 2000 while its row is the same 10 at 100
// as FL-1's.
QJsonObject purchase(const QString &supplierID, const QString &invoiceNo, const QString &date, double amount)
{
    return {{"invoiceNo", invoiceNo},
            {"invoiceDate", date},
            {"supplierID", supplierID},
            {"noOfItems", 1},
            {"invoiceAmount", amount},
            {"paymentType", "Credit"},
            {"paymentStatus", "Unpaid"},
            {"purchaseInventory", QJsonArray{line("FL-" + invoiceNo, "10")}},
            {"aux", false},
            {"additionalCosts", QJsonArray()}};
}

// Rupees as whole paise, so sums compare exactly.
qint64 paise(double rupees)
{
    // 1400.50 becomes 140050. Rounding matters because a product such as 0.29 * 100 can land just
    // below the whole number, and a plain cast would drop a paisa.
    return qRound64(rupees * 100);
}

// Null when no widget of the application has the keyboard focus, for example while its window is
// not active. The helpers below check for that before sending a key.
QWidget *focused()
{
    return QApplication::focusWidget();
}

// Sends the key to whatever has the focus now, not to a named widget, so a test fails when the
// focus is not where a user would need it. A failed QVERIFY2 returns from this helper only; the
// calling test goes on to its next line.
void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = focused();
    QVERIFY2(target, "no widget has the keys");
    QTest::keyClick(target, static_cast<Qt::Key>(k), modifiers);
    // Runs what the key has queued, such as focus changes, so that the next call looks up the
    // right widget.
    QCoreApplication::processEvents();
}

void typeText(const QString &text)
{
    QWidget *target = focused();
    QVERIFY2(target, "no widget has the keys");
    QTest::keyClicks(target, text);
    QCoreApplication::processEvents();
}

// Tab from wherever the keys are until the target has them.
bool tabTo(QWidget *target)
{
    // Sixty steps are the limit, so a target outside the Tab chain ends in a failure and not in an
    // endless loop. No Tab is sent when the target already has the keys.
    for (int i = 0; i < 60 && focused() != target; ++i) {
        QWidget *from = focused();
        if (!from)
            return false;
        // Sent to the widget that holds the focus at this step, so the dialog's real Tab order is
        // what gets walked.
        QTest::keyClick(from, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    if (focused() != target)
        qWarning() << "the keys stay on" << focused() << "not" << target;
    // The result is returned and not verified here, so that the caller's QVERIFY stops the test
    // itself.
    return focused() == target;
}

} // namespace

// One backend process serves all the tests and keeps what they store, while the app, its window
// and the shortcuts are made anew for each test. Changes to a supplier therefore carry over:
// Quenvi is settled in one test and has its store terms edited in a later one, which is why the
// tests read a "before" record and compare against it.
class TestSupplierFlowsStandIn : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner;
    std::unique_ptr<AppFixture> m_app;
    FakePlatform m_platform;

    // Asks the service afresh on each call, so it can be used before and after a settlement. A
    // supplier missing from the outstanding list gives an empty object, whose fields then read as
    // 0, an empty string or an empty array.
    QJsonObject owedRecord(const QString &supplierID)
    {
        for (const QJsonValue &row : m_client->get("get_outstanding_suppliers_list/", m_owner).json().array())
            if (row.toObject().value("supplierID").toString() == supplierID)
                return row.toObject();
        return {};
    }
    // The supplier's purchases by invoice number: their payment status.
    QHash<QString, QString> statuses(const QString &supplierID)
    {
        // The range ends tomorrow, so an invoice dated today is inside it even if the service
        // treats the last day as excluded.
        const QString range = "fromDate=2020-01-01&toDate=" + QDate::currentDate().addDays(1).toString(Qt::ISODate);
        const QJsonArray rows =
            m_client
                ->get("get_supplier_all_invoices/?" + range + "&supplierID=" + supplierID + "&paymentStatuses="
                          + QUrl::toPercentEncoding("Paid,Unpaid,Partially Paid")
                          + "&transactionTypes=" + QUrl::toPercentEncoding("Purchase,Return"),
                      m_owner)
                .json()
                .array();
        // Keyed by invoice number, so of two rows with the same number the later one wins. The
        // number goes through QVariant because QJsonValue::toString() gives an empty string for a
        // JSON number.
        QHash<QString, QString> out;
        for (const QJsonValue &row : rows)
            out.insert(row.toObject().value("invoiceNo").toVariant().toString(),
                       row.toObject().value("paymentStatus").toString());
        return out;
    }
    QJsonObject storedSupplier(const QString &supplierID)
    {
        return m_client->postForm("getSupplierByID/", {{"supplierID", supplierID}}, m_owner).object();
    }

    // The home, then "Manage Suppliers" from its outstanding card by keys.
    SuppliersListView *openManageSuppliers()
    {
        // The navigator is given the page before anything is awaited, and the cards are then
        // polled until their data has arrived.
        auto *home = new PurchaseHomeView;
        m_app->navigator()->push(home);
        PurchaseOverviewCard *owed = nullptr;
        // On a timeout the result is null, and the callers verify the pointer before using it.
        if (!QTest::qWaitFor(
                [&] {
                    // The card is found by its title and counts only once it has stopped loading
                    // and has rows.
                    for (PurchaseOverviewCard *c : home->cards())
                        if (c->title() == "Top 5 Suppliers by Outstanding" && !c->showsLoading()
                            && !c->shownRows().isEmpty())
                            owed = c;
                    // Both are needed: the card may already show rows while the session's full
                    // list, which the next page shows, is still loading.
                    return owed && !PurchaseViewModel::session().outstandingListLoading();
                },
                kWait))
            return nullptr;
        owed->viewMoreButton()->setFocus();
        QTest::keyClick(owed->viewMoreButton(), Qt::Key_Return);
        QCoreApplication::processEvents();
        // Null as well when the key led to some other page, so the caller's check also covers the
        // navigation.
        return qobject_cast<SuppliersListView *>(m_app->navigator()->currentPage());
    }
    // Searches the list and opens the one supplier found's settlement by keys.
    void settle(SuppliersListView *list, const QString &search, const QString &name, SupplierSettlementDialog **out)
    {
        // The search box is opened by its button first and must be visible before it can take the
        // focus and the typed text.
        list->searchButton()->setFocus();
        QTest::keyClick(list->searchButton(), Qt::Key_Return);
        QVERIFY(list->isSearching());
        QTRY_VERIFY(list->searchBox()->isVisible());
        list->searchBox()->setFocus();
        list->searchBox()->selectAll();
        QTest::keyClicks(list->searchBox(), search);
        // Exactly one match is required because the pay button is then taken by row: with two
        // matches, row 0 could belong to another supplier.
        QCOMPARE(list->shownRecords().size(), 1);
        QCOMPARE(list->shownRecords().first().value("supplierName").toString(), name);
        QToolButton *pay = list->payButton(0);
        QVERIFY(pay);
        pay->setFocus();
        QTest::keyClick(pay, Qt::Key_Return);
        // The assignment inside the condition is repeated until the dialog exists. If it never
        // does, the macro leaves only this helper and *out stays null, so callers verify the
        // pointer too.
        QTRY_VERIFY_WITH_TIMEOUT((*out = openDialog<SupplierSettlementDialog>(m_app->window())), kWait);
    }
    // The date picker opened from the dialog's "on" by keys, today taken with Enter.
    void pickTodayByKeys(SupplierSettlementDialog *dialog)
    {
        QVERIFY(tabTo(dialog->dateButton()));
        key(Qt::Key_Return);
        DatePickerDialog *picker = nullptr;
        QTRY_VERIFY((picker = openDialog<DatePickerDialog>(m_app->window())));
        // The next Enter goes to the focused widget. Sent too early, it would reach the dialog's
        // date button again and not the picker.
        QTRY_VERIFY(picker->isAncestorOf(focused()) || focused() == picker);
        key(Qt::Key_Return);
        QTRY_VERIFY(!openDialog<DatePickerDialog>(m_app->window()));
        // The C locale fixes English month names whatever the machine is set to: 5 March 2031
        // reads "05-Mar-31".
        QCOMPARE(dialog->dateButton()->text(), QLocale::c().toString(QDate::currentDate(), "dd-MMM-yy"));
    }
    // What the session's outstanding list holds for the supplier, as "Manage Suppliers" shows it.
    static double shownOwed(const QString &supplierID)
    {
        // Reads the list held in the session and sends no request, so it changes only after the
        // app has loaded the list again. A supplier who is not in it gives -1, which cannot be
        // mistaken for a debt of 0.
        for (const QJsonObject &r : PurchaseViewModel::session().topOutStandingListData())
            if (r.value("supplierID").toString() == supplierID)
                return r.value("totalOutstandingValue").toDouble();
        return -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The seed data is dated from today, so the ages of the seeded invoices relative to the
        // ones added below do not depend on the day of the run.
        QVERIFY2(m_backend.start({}, true, {QStringLiteral("--seed-date"), QDate::currentDate().toString(Qt::ISODate)}),
                 m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        // Jivara gets two more invoices, so a settlement spreads over several.
        const QDate today = QDate::currentDate();
        // Sixty and fifty days back make FL-1 older than FL-2, and the settlement test expects
        // both to be listed before the seeded invoice. The amounts, 1000 and 2000, are the base of
        // that test's sums.
        for (const auto &[number, days, amount] : {std::tuple{"FL-1", 60, 1000.0}, std::tuple{"FL-2", 50, 2000.0}}) {
            const HttpResult stored = m_client->postJson(
                "upsert_purchase/",
                purchase(kPartlyPaid, QString::fromLatin1(number), today.addDays(-days).toString(Qt::ISODate), amount),
                m_owner);
            QVERIFY2(stored.status == 200, stored.body.constData());
        }
    }

    void init()
    {
        m_app = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        QVERIFY(useStandInSession(m_backend));
        SessionUtils::markSignedIn();
        allowOnlyRoles({"purchase", "purchase_edit", "outstanding_supplier_view"});
        // Shortcuts from the previous test are dropped before the keyboard service is tied to this
        // test's navigator, since the earlier navigator went away with its fixture.
        ShortcutManager::resetForTesting();
        GlobalKeyboardService::resetForTesting();
        GlobalKeyboardService::initialize(m_app->navigator());
        m_app->window()->resize(1400, 900);
        m_app->window()->show();
        // Without an active window focusWidget() can stay null, and then every helper that sends
        // keys would fail.
        m_app->window()->activateWindow();
    }
    void cleanup()
    {
        // A test that failed halfway may leave dialogs open. They are closed while the window
        // still exists, and the short wait lets the work they queued finish before the fixture
        // goes.
        for (QDialog *d : m_app->window()->findChildren<QDialog *>())
            d->reject();
        QTest::qWait(0);
        m_app.reset();
        ShortcutManager::resetForTesting();
        GlobalKeyboardService::resetForTesting();
        SessionUtils::resetSignedInForTesting();
    }

    // Jivara's three open invoices: the two oldest ticked with Space, a smaller amount typed,
    // "Cash" ticked in the picker, today's date, "Enter" — all by keys.
    void aSettlementByKeysFromTheHome()
    {
        const QJsonObject before = owedRecord(kPartlyPaid);
        // The two invoices added in initTestCase and one from the seed data.
        QCOMPARE(before.value("invoices").toArray().size(), 3);
        const double owedBefore = before.value("totalOutstandingValue").toDouble();
        QString seeded;
        // The seeded invoice's number is not written down here; it is the one number without the
        // "FL-" prefix.
        for (const QJsonValue &invoice : before.value("invoices").toArray())
            if (!invoice.toObject().value("invoiceNo").toString().startsWith("FL-"))
                seeded = invoice.toObject().value("invoiceNo").toString();
        QVERIFY(!seeded.isEmpty());

        SuppliersListView *list = openManageSuppliers();
        QVERIFY(list);
        SupplierSettlementDialog *dialog = nullptr;
        settle(list, "jiv", "Jivara Surgical Suppliers", &dialog);
        QVERIFY(dialog);
        QTableView *table = dialog->table();
        QCOMPARE(table->model()->rowCount(), 3);
        // The Space and Down keys below go to the focused widget, so the table must have the focus
        // first.
        QTRY_VERIFY(table->hasFocus());

        // The lines oldest first: FL-1 (sixty days old), FL-2 (fifty), the seeded one.
        QCOMPARE(table->model()->index(0, 2).data().toString(), QStringLiteral("FL-1"));
        QCOMPARE(table->model()->index(1, 2).data().toString(), QStringLiteral("FL-2"));
        QCOMPARE(table->model()->index(2, 2).data().toString(), seeded);
        QCOMPARE(table->model()->index(1, 5).data().toString(), QStringLiteral("2000.00"));

        // Space ticks the current row, the first; Down moves to the second and Space ticks that
        // one.
        key(Qt::Key_Space);
        key(Qt::Key_Down);
        key(Qt::Key_Space);
        QCOMPARE(table->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(table->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // The amount follows the ticks: 1000 + 2000 = 3000.00.
        QCOMPARE(dialog->amountInput()->text(), QStringLiteral("3000.00"));

        // Less than both: FL-1 in full, FL-2 in part.
        QVERIFY(tabTo(dialog->amountInput()));
        dialog->amountInput()->selectAll();
        typeText(QStringLiteral("1400.50"));
        // The typed amount is evaluated after a delay, so the ticks and the split may be read only
        // once nothing is pending.
        QTRY_VERIFY_WITH_TIMEOUT(!SharedStates::get<SupplierSettlementController>()->amountEvaluationPending(), 3000);
        QCOMPARE(table->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(table->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
        // FL-1 takes 1000.00 of the 1400.50, which leaves 400.50 for FL-2; that is why its tick is
        // only partial.
        QCOMPARE(table->model()->index(1, 6).data().toString(), QStringLiteral("400.50"));
        QCOMPARE(dialog->errorLabel()->text(), QString());

        // The mode picker by keys: "Cash" is its first line.
        QVERIFY(tabTo(dialog->modesButton()));
        key(Qt::Key_Return);
        PaymentModePickerDialog *picker = nullptr;
        // Polled, because the picker is a separate dialog that may appear after the key has been
        // handled.
        QTRY_VERIFY((picker = openDialog<PaymentModePickerDialog>(m_app->window())));
        QVERIFY(tabTo(picker->modeBoxes().first()));
        key(Qt::Key_Space);
        QVERIFY(picker->modeBoxes().first()->isChecked());
        QVERIFY(tabTo(picker->doneButton()));
        key(Qt::Key_Return);
        QTRY_VERIFY(!openDialog<PaymentModePickerDialog>(m_app->window()));
        QCOMPARE(dialog->modesButton()->toolTip(), QStringLiteral("Cash"));

        pickTodayByKeys(dialog);
        QVERIFY(dialog->enterButton()->isEnabled());
        QVERIFY(tabTo(dialog->enterButton()));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!openDialog<SupplierSettlementDialog>(m_app->window()), kWait);
        // The dialog closes before the reload is known to be over. Waiting for the provider as
        // well keeps the checks below from reading a half-finished settlement.
        QTRY_VERIFY_WITH_TIMEOUT(!SharedStates::get<SupplierProvider>()->isLoading(), kWait);

        // The service: FL-1 paid, FL-2 partly, the seeded one as it was; the list shows the new total.
        const QHash<QString, QString> now = statuses(kPartlyPaid);
        QCOMPARE(now.value("FL-1"), QStringLiteral("Paid"));
        QCOMPARE(now.value("FL-2"), QStringLiteral("Partially Paid"));
        // It was never ticked and the amount ran out at FL-2, so none of the payment reached it.
        QCOMPARE(now.value(seeded), QStringLiteral("Partially Paid"));
        const QJsonObject after = owedRecord(kPartlyPaid);
        // The 1400.50 paid is 140050 paise, and the total owed has to drop by exactly that.
        QCOMPARE(paise(after.value("totalOutstandingValue").toDouble()), paise(owedBefore) - 140050);
        QCOMPARE(after.value("lastPaymentMethod").toString(), QStringLiteral("Cash"));
        // The service already has the new total, but the session's list is loaded again in its own
        // time, so it is polled until the two agree.
        QTRY_COMPARE_WITH_TIMEOUT(paise(shownOwed(kPartlyPaid)), paise(after.value("totalOutstandingValue").toDouble()), kWait);
        QCOMPARE(m_app->navigator()->currentPage(), list);
    }

    // Quenvi's invoice paid in part by its return SR-0001, ticked in the picker by keys: the
    // amount is the return's value and locked, the return is used up on the service.
    void aSettlementByAReturn()
    {
        const QJsonObject before = owedRecord(kWithReturn);
        QCOMPARE(before.value("returns").toArray().size(), 1);
        // Read before the settlement, because afterwards the service no longer lists the return
        // and its value could not be looked up.
        const double returned = before.value("returns").toArray().first().toObject().value("totalReturnValue").toDouble();
        const double owedBefore = before.value("totalOutstandingValue").toDouble();
        const QString invoiceNo = before.value("invoices").toArray().first().toObject().value("invoiceNo").toString();

        SuppliersListView *list = openManageSuppliers();
        QVERIFY(list);
        SupplierSettlementDialog *dialog = nullptr;
        // Typed in capitals here and as "jiv" in small letters in the test before; both must find
        // the supplier, so the search ignores case.
        settle(list, "QUEN", "Quenvi Drug House", &dialog);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->table()->hasFocus());

        QVERIFY(tabTo(dialog->modesButton()));
        key(Qt::Key_Return);
        PaymentModePickerDialog *picker = nullptr;
        QTRY_VERIFY((picker = openDialog<PaymentModePickerDialog>(m_app->window())));
        // The return adds a box after the ordinary modes, so it is the last of the seven.
        QCOMPARE(picker->modeBoxes().size(), 7);
        QCheckBox *ret = picker->modeBoxes().last();
        QVERIFY(ret->text().contains(QStringLiteral("Return #SR-0001")));
        QVERIFY(tabTo(ret));
        key(Qt::Key_Space);
        QVERIFY(ret->isChecked());
        // Ticking the return disables the first mode, "Cash", so the two cannot be ticked
        // together.
        QVERIFY(!picker->modeBoxes().first()->isEnabled());
        QVERIFY(tabTo(picker->doneButton()));
        key(Qt::Key_Return);
        QTRY_VERIFY(!openDialog<PaymentModePickerDialog>(m_app->window()));
        // Formatted to two decimals as the field shows it; a value of 250 would read "250.00".
        QCOMPARE(dialog->amountInput()->text(), QString::number(returned, 'f', 2));
        QVERIFY(!dialog->amountInput()->isEnabled());
        // No row was ticked by hand: the return's value is spread over the invoices by itself, and
        // it covers only part of the first.
        QCOMPARE(dialog->table()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));

        pickTodayByKeys(dialog);
        QVERIFY(tabTo(dialog->enterButton()));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!openDialog<SupplierSettlementDialog>(m_app->window()), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!SharedStates::get<SupplierProvider>()->isLoading(), kWait);

        QCOMPARE(statuses(kWithReturn).value(invoiceNo), QStringLiteral("Partially Paid"));
        const QJsonObject after = owedRecord(kWithReturn);
        QVERIFY(after.value("returns").toArray().isEmpty());
        // Each value is turned into paise before subtracting, so no floating-point remainder can
        // upset the comparison.
        QCOMPARE(paise(after.value("totalOutstandingValue").toDouble()), paise(owedBefore) - paise(returned));
        QTRY_COMPARE_WITH_TIMEOUT(paise(shownOwed(kWithReturn)), paise(owedBefore) - paise(returned), kWait);
        QCOMPARE(m_app->navigator()->currentPage(), list);    }

    // "+ Create New Supplier" from the invoice's supplier field, the form filled and saved by
    // keys: the stand-in stores the supplier and the invoice takes it as its supplier.
    void aSupplierRegisteredFromTheInvoice()
    {
        auto *view = new PurchaseInvoiceMainView(QString());
        m_app->navigator()->push(view);
        // Typing waits until the invoice is set up, so that its initialization cannot overwrite or
        // lose the text.
        QTRY_VERIFY_WITH_TIMEOUT(view->invoice()->isInitialized() && !view->invoice()->isInitializing(), kWait);
        PurchaseInvoiceSupplierSection *section = view->supplierSection();
        section->supplierField()->setFocus();
        QTRY_VERIFY(section->supplierField()->hasFocus());
        typeText(QStringLiteral("Nirava Flows"));
        QTRY_VERIFY_WITH_TIMEOUT(section->supplierSearch()->isListShown(), kWait);
        // "+ Create New Supplier" is the last option, after whatever suppliers the search may have
        // found.
        const int last = section->supplierSearch()->optionCount() - 1;
        QCOMPARE(section->supplierSearch()->optionLabelAt(last), QStringLiteral("+ Create New Supplier"));
        // The first option is the starting point, so reaching index "last" takes that many Downs:
        // with three options, last is 2 and two presses are sent. With a single option none is
        // needed.
        for (int i = 0; i < last; ++i)
            key(Qt::Key_Down);
        key(Qt::Key_Return);

        RegisterSupplierPopup *popup = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((popup = openDialog<RegisterSupplierPopup>(m_app->window())), kWait);
        QCOMPARE(popup->title(), QStringLiteral("Register Supplier"));
        RegisterSupplierBody *body = popup->body();
        // The text typed in the invoice's search is carried into the form, so the name is not
        // typed again below.
        QCOMPARE(body->fieldRow("name")->lineEdit()->text(), QStringLiteral("Nirava Flows"));
        const QList<QPair<QString, QString>> typed{{"gst", "27aapfn4321k1z3"}, {"area", "Shivaji Nagar Flows"},
                                                   {"city", "Pune"},           {"contact", "9800000077"}};
        // Every field is reached by Tab and not by setFocus(), so one that the keyboard cannot
        // reach fails the test.
        for (const auto &[field, text] : typed) {
            QLineEdit *edit = body->fieldRow(field)->lineEdit();
            QVERIFY(tabTo(edit));
            typeText(text);
        }
        // The GST number was typed in small letters; the field turns it into capitals, and the
        // stored value is checked in the same form.
        QCOMPARE(body->fieldRow("gst")->lineEdit()->text(), QStringLiteral("27AAPFN4321K1Z3"));
        // The look-ups find nothing of the kind and stay quiet.
        QTest::qWait(1300);
        // The popup must still be open after the wait, so that the submit button below can be
        // reached.
        QTRY_VERIFY(openDialog<RegisterSupplierPopup>(m_app->window()));
        QVERIFY(tabTo(body->submitButton()));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!openDialog<RegisterSupplierPopup>(m_app->window()), kWait);

        // The ID comes from the invoice and is then used to ask the service, which ties the
        // invoice's supplier to the stored record.
        const QString supplierID = view->invoice()->selectedSupplier().supplierID;
        QVERIFY2(!supplierID.isEmpty(), qPrintable("the registration stored " + PurchaseInvoiceData::selectedSupplier().supplierID));
        QCOMPARE(PurchaseInvoiceData::supplierSearchText(), QStringLiteral("Nirava Flows"));
        const QJsonObject stored = storedSupplier(supplierID);
        QCOMPARE(stored.value("entityName").toString(), QStringLiteral("Nirava Flows"));
        QCOMPARE(stored.value("gstin").toString(), QStringLiteral("27AAPFN4321K1Z3"));
        QCOMPARE(view->invoice()->selectedSupplier().gstin, QStringLiteral("27AAPFN4321K1Z3"));
        QTRY_COMPARE(section->supplierField()->text(), QStringLiteral("Nirava Flows"));
        // The next "+ Create New Supplier" starts empty.
        QVERIFY(PurchaseViewModel::session().supplierForm().gstNumberController.isEmpty());
    }

    // A supplier's store terms changed through the form in update mode: the service keeps the
    // new terms and every entity-level value as it was.
    void storeTermsEditedInUpdateMode()
    {
        const QJsonObject before = storedSupplier(kWithReturn);
        QVERIFY(!before.isEmpty());
        QWidget *page = m_app->pushPage();
        // The popup may be deleted once it closes. QPointer then turns null, where a plain pointer
        // would dangle in the check after submitting.
        QPointer<RegisterSupplierPopup> popup(new RegisterSupplierPopup(page, true, kWithReturn, "Quenvi Drug House"));
        popup->open();
        QCOMPARE(popup->title(), QStringLiteral("Update Quenvi Drug House"));
        RegisterSupplierBody *body = popup->body();
        // The stored values arrive after the popup opens. Editing before the name has appeared
        // would risk the loaded data overwriting the typed text.
        QTRY_COMPARE_WITH_TIMEOUT(body->fieldRow("name")->lineEdit()->text(), QStringLiteral("Quenvi Drug House"),
                                  kWait);
        QVERIFY(body->fieldRow("name")->lineEdit()->isReadOnly());
        QVERIFY(tabTo(body->fieldRow("pocName")->lineEdit()));
        // Selecting everything first makes the typed text replace the loaded value and not join
        // it.
        body->fieldRow("pocName")->lineEdit()->selectAll();
        typeText(QStringLiteral("Ravi Flows"));
        QPlainTextEdit *notes = body->fieldRow("notes")->textEdit();
        QVERIFY(notes && !notes->isReadOnly());
        notes->setFocus();
        notes->selectAll();
        typeText(QStringLiteral("Deliver before noon"));
        QVERIFY(tabTo(body->submitButton()));
        key(Qt::Key_Return);
        // Closed counts either way: already deleted, or still there but hidden. The null test has
        // to come first.
        QTRY_VERIFY_WITH_TIMEOUT(!popup || !popup->isVisible(), kWait);

        const QJsonObject after = storedSupplier(kWithReturn);
        QCOMPARE(after.value("supplierID").toString(), kWithReturn);
        QCOMPARE(after.value("pocName").toString(), QStringLiteral("Ravi Flows"));
        QCOMPARE(after.value("notes").toString(), QStringLiteral("Deliver before noon"));
        // Compared with the earlier record and not with fixed values, so the seed data may change
        // freely. A key missing from both records compares equal.
        for (const char *kept : {"entityName", "gst", "gstin", "contactNo", "area", "city", "bankAccNumber"})
            QCOMPARE(after.value(QLatin1String(kept)), before.value(QLatin1String(kept)));
    }
};

QTEST_MAIN(TestSupplierFlowsStandIn)
#include "test_supplier_flows_stand_in.moc"
