// The counter as a new user meets it, against the stand-in with its demo
// data: sign in, sell with the keyboard and mouse on the real screens, and
// read back from the stand-in what the screens stored. The steps build on one
// another and run in order on one signed-in window.
#include "backend/backend_test_client.h"
#include "core/navigation/navigator.h"
#include "core/session/session_context.h"
#include "sales/grid/sales_batch_row.h"
#include "sales/grid/sales_item_row.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_draft_model.h"
#include "sales/model/sales_error_provider.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/customer_section.h"
#include "sales/view/payment_details_dialog.h"
#include "sales/view/return_medicine_dialog.h"
#include "sales/view/sales_history_view.h"
#include "sales/view/sales_side_view.h"
#include "sales/view/sales_view.h"
#include "sales/view/tabs_section.h"
#include "shortcuts/services/shortcut_manager.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/counter_fixture.h"
#include "support/open_dialog.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/buttons/top_action_button.h"
#include "widgets/drafts/drafts_drop_down_widget.h"
#include "widgets/text/elided_label.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <memory>

// Walks one window through sales, a draft, an update and a return, and after the steps compares
// the bill model, the widgets and the records read back from the backend. Qt Test calls the
// private slots in the order they are declared, so moving a slot changes the state that later ones
// start from. The payment step leaves the invoice number and its payment text in two members,
// which the history and update steps look up. Rows, tabs and drafts left by one step are the
// starting point of the next. Helpers from the fixture base do the typing and clicking, and a
// failed check inside a helper ends only that helper, hence the repeated looks at
// currentTestFailed().
class TestCounterWalkthrough : public QObject, public CounterFixture {
    Q_OBJECT
    QString m_soldInvoice;
    // Set together with m_soldInvoice once the sale is stored. A due of 101 gives "Cash: 50, UPI:
    // 51", and the history step compares the whole text, so order and punctuation matter.
    QString m_soldPayments; // as the history row should read them

    // Calls todaysRecords() afresh each time, so a record read after an update shows the update.
    // The first record with a matching invoice wins. With no match the object is empty,
    // paymentsOf() then gives an empty map, and the caller's comparison fails there.
    QJsonObject storedRecord(const QString &invoiceID)
    {
        for (const QJsonValue &value : todaysRecords())
            if (firstInvoice(value.toObject()) == invoiceID)
                return value.toObject();
        return {};
    }
    // Adds up the amounts per payment method, so two entries of one method become one sum: Cash
    // 50, Cash 20 and UPI 0 give a map with Cash 70 alone. A record without a payment array gives
    // an empty map.
    static QMap<QString, double> paymentsOf(const QJsonObject &record)
    {
        QMap<QString, double> paid;
        for (const QJsonValue &value : record.value(QLatin1String("paymentArray")).toArray()) {
            const QJsonObject p = value.toObject();
            const double amount = p.value(QLatin1String("paymentAmount")).toVariant().toDouble();
            // Methods with a zero amount are left out, so the size of the map counts the methods
            // really paid with and whole maps can be compared.
            if (amount != 0)
                paid[p.value(QLatin1String("paymentMethod")).toString()] += amount;
        }
        return paid;
    }

private Q_SLOTS:
    // Qt Test runs this once before the first step and cleanupTestCase() once after the last, not
    // around each step. That is what keeps the window, the session and the open tabs alive from
    // one slot to the next.
    void initTestCase() { setUp(QSize(1366, 850)); }
    void cleanupTestCase() { tearDown(); }

    void signInToTheDemoStoreOpensSell()
    {
        submitSignIn(kDemoPhone, kDemoPassword);
        // A failing check in the helper returns from the helper alone. Without this test the step
        // would go on and report follow-on failures instead of the first cause.
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY2_WITH_TIMEOUT(screenClass(m_fixture->navigator()) == QLatin1String("SalesView"),
                                  qPrintable(QStringLiteral("after sign-in the screen is ")
                                             + screenClass(m_fixture->navigator())),
                                  kServerWait);
        QCOMPARE(SessionContext::currentStoreID, kDemoStore);
        QVERIFY2(sell(), "the Sell screen is not a SalesView");
        QCOMPARE(sell()->titleLabel()->text(), QStringLiteral("Manage Sales"));
        // Later steps press F8, Ctrl+R and the tab keys and look up their bindings, so the step
        // does not end before the shortcut manager is ready.
        QTRY_VERIFY_WITH_TIMEOUT(ShortcutManager::isInitialized(), kServerWait);
        // The screen opens with one empty row and the focus in its item cell.
        QTRY_VERIFY2_WITH_TIMEOUT(itemField(0) && itemField(0)->hasFocus(), "the first row's item cell has no focus",
                                  2000);
        // An empty skuID is how the steps recognise a free row, here and after each chosen item.
        QVERIFY(bill()->itemsList.size() >= 1);
        QVERIFY(bill()->itemsList.first()->skuID.isEmpty());
    }

    void findAnItemByNameAndSpreadItsQuantityOverBatches()
    {
        QVERIFY(sell());
        QVERIFY2(searchInRow(0, QStringLiteral("Parsanvo")), "no suggestions for \"Parsanvo\"");
        const QStringList offered = itemOptions(0);
        QVERIFY2(offered.contains(QStringLiteral("Parsanvo 500 10 Tablets")), qPrintable(joined(offered)));
        QVERIFY(chooseOption(0, QStringLiteral("Parsanvo 500 10 Tablets")));
        // The copied shared pointer keeps this row readable while the list around it grows.
        std::shared_ptr<SalesGridData> row = bill()->itemsList.first();
        QTRY_COMPARE_WITH_TIMEOUT(row->skuID, QStringLiteral("SKU-000001"), kServerWait);
        QTRY_VERIFY2_WITH_TIMEOUT(!row->sellableBatches.items().isEmpty(), "no batches loaded", kServerWait);
        // Choosing an item makes the list grow from one row to two, with the free row last. The
        // salt and barcode steps rely on that free last row.
        QTRY_VERIFY2_WITH_TIMEOUT(bill()->itemsList.size() == 2 && bill()->itemsList.last()->skuID.isEmpty(),
                                  "no empty row after the chosen item", kServerWait);
        QVERIFY(!bill()->isLoading);
        // The seeded batches hold 11, 38 and 16 packs: 40 packs need more than one of them.
        QLineEdit *packs = bulkField(0);
        QVERIFY(packs);
        replaceText(packs, QStringLiteral("40"));
        // The split itself is left open: 11 + 29, 38 + 2 and 11 + 16 + 13 all reach 40. Only the
        // use of two or more batches is required here, and the sum is checked below.
        QTRY_VERIFY2_WITH_TIMEOUT(row->multipleBatches.size() >= 2,
                                  qPrintable(QStringLiteral("batches used: %1").arg(row->multipleBatches.size())),
                                  3000);
        int packsOverBatches = 0;
        QSet<QString> batchNumbers;
        // Adds the packs per batch and collects the batch numbers in one pass. The sum must be
        // exactly 40, so a split that loses or doubles packs fails.
        for (const auto &batch : row->multipleBatches) {
            packsOverBatches += batch->quantityBulk.toInt();
            batchNumbers.insert(batch->batchNo);
        }
        QCOMPARE(packsOverBatches, 40);
        // A set drops duplicates, so equal sizes mean that each batch number occurs once. A batch
        // listed twice would make the set smaller than the list.
        QCOMPARE(batchNumbers.size(), int(row->multipleBatches.size()));
        // The batch rows are on screen under the item, and the bill has its total.
        QTRY_VERIFY2(grid()->batchRowWidget(0, 0) && grid()->batchRowWidget(0, 1), "the batch rows are not shown");
        QTRY_VERIFY2(bill()->totalAmountNet.toDouble() > 0, "no total for the bill");
        // The label is searched for the total in whole rupees and not compared as a whole, so
        // other text around the number does not matter.
        QVERIFY2(grid()->totalLabel()->text().contains(QString::number(bill()->totalAmountNet.roundedRupees())),
                 qPrintable(grid()->totalLabel()->text()));
    }

    // Works in the free last row and puts nothing on the bill, so the items and total from the
    // step before stay as they are.
    void findItemsBySalt()
    {
        QVERIFY(sell());
        const int last = int(bill()->itemsList.size()) - 1;
        QVERIFY2(searchInRow(last, QStringLiteral("/salt Paracetamol")), "no suggestions for \"/salt Paracetamol\"");
        const QStringList offered = itemOptions(last);
        // Salt entries read as their composition.
        QVERIFY2(offered.contains(QStringLiteral("Paracetamol")), qPrintable(joined(offered)));
        // The name alone does not prove a salt search, since an item could carry the same text.
        // The flag on the first suggestion tells the two apart.
        QVERIFY2(!bill()->itemsSearchList.isEmpty() && bill()->itemsSearchList.first().isSaltSearch,
                 "the first suggestion is no salt entry");
        // Leaves the row empty again for the next item.
        QLineEdit *field = itemField(last);
        QTest::keyClick(field, Qt::Key_Escape);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        // Both the model and the field have to be empty, because findAnItemByBarcode() takes the
        // last row as its free one.
        QTRY_VERIFY(bill()->itemsList.at(last)->skuID.isEmpty() && field->text().isEmpty());
    }

    // Unlike the search by name, no suggestion is chosen here: the typed digits alone have to fill
    // the row.
    void findAnItemByBarcode()
    {
        QVERIFY(sell());
        const int last = int(bill()->itemsList.size()) - 1;
        QLineEdit *field = itemField(last);
        QVERIFY(field);
        typeInto(field, QStringLiteral("8901234000021"));
        // The message shows the SKU and name the row holds, which helps to tell a wrong item from
        // no item at all.
        QTRY_VERIFY2_WITH_TIMEOUT(bill()->itemsList.at(last)->skuID == QLatin1String("SKU-000002"),
                                  qPrintable(QStringLiteral("row after the barcode: ")
                                             + bill()->itemsList.at(last)->skuID + QStringLiteral(" / ")
                                             + bill()->itemsList.at(last)->itemName),
                                  kServerWait);
        // A scanned item comes with one pack from a batch, and a fresh row follows it.
        QTRY_VERIFY2_WITH_TIMEOUT(int(bill()->itemsList.size()) == last + 2 && bill()->itemsList.last()->skuID.isEmpty(),
                                  "no empty row after the scanned item", kServerWait);
        // The quantity and batch are read only after loading has ended, because the SKU can be
        // there before them.
        QTRY_VERIFY_WITH_TIMEOUT(!bill()->isLoading, kServerWait);
        // The index still points at the scanned item, since the fresh row comes after it. With two
        // rows before the scan, last is 1, the list grows to 3, and row 1 is the scanned one.
        std::shared_ptr<SalesGridData> row = bill()->itemsList.at(last);
        QCOMPARE(row->quantityBulk, QStringLiteral("1"));
        QVERIFY2(!row->multipleBatches.isEmpty() && !row->multipleBatches.first()->batchNo.isEmpty(),
                 "the scanned item has no batch");
        // The model was checked first; the field gets a waiting check of its own because the
        // screen may follow the model a little later.
        QTRY_COMPARE(bulkField(last)->text(), QStringLiteral("1"));
    }

    void chooseTheCustomer()
    {
        QVERIFY(sell());
        // A customer without an advance balance: the bill is paid as typed.
        // Two customers share the name: the clerk types the number.
        chooseCustomer(QStringLiteral("9000001004"), QStringLiteral("Siddharth Rao"), QStringLiteral("CUS-0004"));
        if (QTest::currentTestFailed())
            return;
        // The name may stand in the section's title or in its bill-to field, and either one counts
        // as shown.
        QVERIFY2(sell()->customerSection()->headerTitle()->fullText().contains(QStringLiteral("Siddharth Rao"))
                     || sell()->customerSection()->billToInput()->text().contains(QStringLiteral("Siddharth Rao")),
                 "the chosen customer is not shown");
    }

    // Splits the bill over two methods, then follows the amounts from the dialog to the bill model
    // and on to the stored record. It also leaves the invoice and payment text that two later
    // steps need.
    void payPartCashPartUpiAndSubmit()
    {
        QVERIFY(sell());
        QTRY_VERIFY(grid()->isPaymentDetailsEnabled());
        const double total = bill()->totalAmountNet.toDouble();
        // More than 2 keeps both parts at 1 or more. At 1 the cash half would be 0, paymentsOf()
        // would drop it, and the check for two methods would fail.
        QVERIFY(total > 2);
        // F8 from the bill opens the payment.
        backToTheWindow();
        // The key press needs a widget that has the focus. If none has it, the first row's pack
        // field takes it.
        if (!QApplication::focusWidget())
            grid()->ensureItemRow(0)->quantity->bulk()->setFocus();
        pressKeys(Qt::Key_F8);
        PaymentDetailsDialog *dialog = nullptr;
        // The condition is evaluated again on each try, so the assignment inside it picks up the
        // dialog as soon as it opens. The extra parentheses keep the assignment one macro argument
        // that is then tested for null.
        QTRY_VERIFY2_WITH_TIMEOUT((dialog = openDialog<PaymentDetailsDialog>(m_fixture->window())),
                                  "F8 did not open the payment dialog", kServerWait);
        // The payment is made in whole rupees. Integer division rounds the cash half down and UPI
        // takes the rest, so the two add up to the due amount: 101 gives 50 and 51.
        const qint64 due = qRound64(total);
        const qint64 cash = due / 2;
        typeInto(dialog->cashField(), QString::number(cash));
        QTest::keyClick(dialog->cashField(), Qt::Key_Return);
        // An amount already in the UPI field is selected and deleted first; otherwise the typed
        // digits would join it.
        dialog->upiField()->setFocus();
        dialog->upiField()->selectAll();
        QTest::keyClick(dialog->upiField(), Qt::Key_Backspace);
        QTest::keyClicks(dialog->upiField(), QString::number(due - cash));
        QTest::keyClick(dialog->upiField(), Qt::Key_Return);
        // Cash and UPI together equal the rounded due, so Submit is expected to become enabled. If
        // it does not, the message names the balance still open.
        QTRY_VERIFY2(dialog->submitButton()->isEnabled(),
                     qPrintable(QStringLiteral("balance left: ") + dialog->netBalanceText()));
        // The dialog's Submit keeps the payments and gives the keys to the bill's Submit.
        dialog->submitButton()->setFocus();
        QTest::keyClick(dialog->submitButton(), Qt::Key_Return);
        QTRY_VERIFY(!openDialog<PaymentDetailsDialog>(m_fixture->window()));
        backToTheWindow();
        // (The offscreen platform may take the window's activation once more
        // here: the window's own focus is what a desktop would show.)
        QTRY_VERIFY2(m_fixture->window()->focusWidget() == grid()->submitButton(),
                     qPrintable(QStringLiteral("after the payment the focus is on ")
                                + (m_fixture->window()->focusWidget()
                                       ? QString::fromLatin1(m_fixture->window()->focusWidget()->metaObject()->className())
                                             + QLatin1Char(' ') + m_fixture->window()->focusWidget()->objectName()
                                       : QStringLiteral("nothing"))));
        backToTheWindow();
        // The split is checked in the bill before it is sold, so a wrong amount here can be told
        // from one that goes wrong on the way to the backend.
        QCOMPARE(bill()->paymentModeAmounts.value(QStringLiteral("Cash")), cash);
        QCOMPARE(bill()->paymentModeAmounts.value(QStringLiteral("UPI")), due - cash);

        // The known invoices must be noted before Enter is pressed; waitForNewSale() gets this set
        // to tell the new sale from the ones already there.
        const QSet<QString> before = todaysInvoices();
        QTRY_VERIFY(grid()->isSubmitEnabled());
        // Enter on the bill's Submit sells.
        pressKeys(Qt::Key_Return);
        // The stand-in holds the new sale, paid as chosen.
        const QJsonObject stored = waitForNewSale(before);
        QVERIFY2(!stored.isEmpty(), qPrintable(QStringLiteral("no new sale stored on the stand-in; shown: ")
                                               + joined(grid()->shownErrors())));
        // Submitting passed through dialogs of its own.
        backToTheWindow();
        // Reached only once a stored sale was found. If the step fails earlier, the member stays
        // empty and the history and update steps stop at their first check.
        m_soldInvoice = firstInvoice(stored);
        m_soldPayments = QStringLiteral("Cash: %1, UPI: %2").arg(cash).arg(due - cash);
        const QMap<QString, double> paid = paymentsOf(stored);
        QCOMPARE(paid.value(QStringLiteral("Cash")), double(cash));
        QCOMPARE(paid.value(QStringLiteral("UPI")), double(due - cash));
        QCOMPARE(stored.value(QLatin1String("userDetails")).toObject().value(QLatin1String("userID")).toString(),
                 QStringLiteral("CUS-0004"));
        // Together with the two amounts above, this rules out a third method with an amount of its
        // own.
        QCOMPARE(paid.size(), 2);
        // The bill tab is empty again for the next customer.
        QTRY_VERIFY2_WITH_TIMEOUT(sell() && bill()->itemsList.size() == 1 && bill()->itemsList.first()->skuID.isEmpty(),
                                  "the tab was not cleared after the sale", kServerWait);
    }

    // Looks for one history row that names both items and shows the exact payment text of the
    // sale. It changes nothing.
    void theSaleIsInTheDaysHistory()
    {
        QVERIFY(!m_soldInvoice.isEmpty());
        QVERIFY(sell());
        SalesHistoryView *history = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((history = sell()->sideView()->cashManagementView()) && history->isVisible(),
                                  "the side view does not show the day's history", kServerWait);
        QTRY_VERIFY_WITH_TIMEOUT(!SalesModel::session().salesHistoryLoading, kServerWait);
        bool shown = false;
        QDeadlineTimer deadline(kServerWait);
        QStringList seen;
        // A loop of its own instead of a QTRY macro, because it has to search rows and remember
        // what it saw. The view is fetched anew on each pass, so a replaced view is no problem,
        // and the list of seen rows holds the last pass only, which is what a failure prints.
        while (!deadline.hasExpired() && !shown) {
            seen.clear();
            if (sell() && (history = sell()->sideView()->cashManagementView()))
                for (SalesHistoryRow *row : history->rows())
                    if (!row->isBlank()) {
                        seen << row->detailsLabel()->text() + QStringLiteral(" / ") + row->paymentsLabel()->text();
                        // The 40 packs are listed per batch.
                        const QString details = row->detailsLabel()->text();
                        // The first text stops at the bracket because the number per batch depends
                        // on how the 40 packs were split. The barcode item was sold as one pack,
                        // so its "(1)" is fixed.
                        if (details.contains(QStringLiteral("Parsanvo 500 10 Tablets ("))
                            && details.contains(QStringLiteral("Parlumo 500 10 Tablets (1)"))
                            && row->paymentsLabel()->text() == m_soldPayments)
                            shown = true;
                    }
            // qWait() runs the event loop, so answers and repaints can arrive between two passes.
            QTest::qWait(50);
        }
        QVERIFY2(shown, qPrintable(joined(seen)));
    }

    // Follows one draft through the local list, the backend and the drafts drop-down, then leaves
    // its tab and comes back to see that its rows are neither lost nor doubled.
    void saveADraftAndReopenItFromTheDraftsList()
    {
        QVERIFY(sell());
        chooseCustomer(QStringLiteral("Aarav"), QStringLiteral("Aarav Gowda"), QStringLiteral("CUS-0003"));
        if (QTest::currentTestFailed())
            return;
        sellItem(QStringLiteral("Parvexa"), QStringLiteral("Parvexa 500 10 Tablets"), QStringLiteral("2"),
                 QStringLiteral("SKU-000003"));
        if (QTest::currentTestFailed())
            return;
        // Counted before saving, free row included, as the upper limit for the reopened draft
        // further down.
        const int billedRows = int(bill()->itemsList.size());
        QVERIFY2(sell()->saveButton(), "no Save on a new bill");
        // The count and the tab index are taken before the click, so the waits below measure a
        // change caused by this save.
        const qsizetype draftsBefore = SalesModel::session().salesDrafts.size();
        const int savedTab = SalesModel::session().currentSalesTabIndex;
        click(sell()->saveButton());
        QTRY_VERIFY2_WITH_TIMEOUT(SalesModel::session().salesDrafts.size() == draftsBefore + 1,
                                  qPrintable(QStringLiteral("drafts listed: %1").arg(SalesModel::session().salesDrafts.size())),
                                  kServerWait);
        // The saved bill stays in its tab, read-only, with Edit in front.
        QTRY_VERIFY_WITH_TIMEOUT(sell() && !bill()->isLoading && bill()->isViewMode, kServerWait);
        QTRY_VERIFY2(sell()->editButton(), "no Edit after saving the draft");
        const QString draftID = bill()->draftID;
        QVERIFY2(!draftID.isEmpty(), "the tab did not keep the draft's ID");
        // A new draft is expected at the end of the list; the drop-down row chosen below depends
        // on the same order.
        const SalesDraftModel saved = SalesModel::session().salesDrafts.last();
        QCOMPARE(saved.draftID, draftID);
        QCOMPARE(saved.name, QStringLiteral("Aarav Gowda"));
        // The stand-in holds it with its item.
        {
            // A separate client asks the backend directly, so this check does not rest on the
            // lists the application keeps in memory.
            BackendTestClient client(m_backend.baseUrl());
            const HttpResult r =
                client.get(QStringLiteral("getSalesDrafts/"), client.sessionHeaders(kDemoPhone, kDemoStore));
            QJsonObject stored;
            for (const QJsonValue &v : r.object().value(QLatin1String("drafts")).toArray())
                if (v.toObject().value(QLatin1String("draftID")).toString() == draftID)
                    stored = v.toObject();
            QVERIFY2(!stored.isEmpty(), r.body.constData());
            // Searches the whole JSON text for the SKU, so the check does not depend on where in
            // the draft the items are kept.
            QVERIFY2(QJsonDocument(stored).toJson().contains("SKU-000003"), QJsonDocument(stored).toJson().constData());
        }
        // Another bill in front, as the clerk serves the next customer.
        backToTheWindow();
        click(sell()->tabsSection()->newTabButton());
        QTRY_VERIFY_WITH_TIMEOUT(sell() && SalesModel::session().currentSalesTabIndex != savedTab && !bill()->isViewMode,
                                 kServerWait);

        // The list shows it; choosing it opens it read-only in a tab of its own.
        const int tabsBefore = int(SalesModel::session().salesViewModel().size());
        DraftsDropDownWidget *drafts = sell()->draftsList();
        QVERIFY(drafts);
        // Without a position mouseClick() would hit the centre of the widget; this one clicks 10
        // pixels from the left edge at half height.
        QTest::mouseClick(drafts, Qt::LeftButton, {}, QPoint(10, drafts->height() / 2));
        QTRY_VERIFY2(drafts->isOpen() && drafts->rows().size() == SalesModel::session().salesDrafts.size(),
                     "the drafts list did not open with every draft");
        // The row has the same index as the newest draft in the list. The wait above has made both
        // counts equal, so the index is in range.
        QWidget *entry = drafts->rows().at(SalesModel::session().salesDrafts.size() - 1);
        click(entry);
        // Two things must hold: exactly one tab more, and the bill on screen being that of the
        // last tab. A draft opened behind the current tab would fail the second.
        QTRY_VERIFY2_WITH_TIMEOUT(int(SalesModel::session().salesViewModel().size()) == tabsBefore + 1 && sell()
                                      && bill() == SalesModel::session().salesViewModel().last().sales,
                                  "the draft did not open in a new tab", kServerWait);
        QTRY_VERIFY_WITH_TIMEOUT(!bill()->isLoading && bill()->isViewMode, kServerWait);
        // Its rows once each: the item, and no copy of it.
        QStringList skus;
        // Only rows with an SKU are collected, so a trailing free row does not count. Comparing
        // with a list of one entry catches a missing item as well as a doubled one.
        for (const auto &row : bill()->itemsList)
            if (!row->skuID.isEmpty())
                skus << row->skuID;
        QCOMPARE(skus, QStringList{QStringLiteral("SKU-000003")});
        QVERIFY2(int(bill()->itemsList.size()) <= billedRows, qPrintable(QString::number(bill()->itemsList.size())));
        QCOMPARE(bill()->selectedCustomer.userID, QStringLiteral("CUS-0003"));
        QTRY_VERIFY2(sell()->editButton(), "no Edit on the reopened draft");

        // Away to the previous tab by the tab row and back: the draft's rows stay as they were.
        const int draftTab = SalesModel::session().currentSalesTabIndex;
        // Kept to compare by identity: after the way back bill() must return this very object, not
        // another one with equal contents.
        const std::shared_ptr<SalesTabModel> draftBill = bill();
        // The draft was opened as the last of several tabs, so there is a tab before it and
        // draftTab - 1 is a valid index.
        click(sell()->tabsSection()->tabCell(draftTab - 1));
        QTRY_VERIFY(sell() && SalesModel::session().currentSalesTabIndex == draftTab - 1);
        click(sell()->tabsSection()->tabCell(draftTab));
        QTRY_VERIFY(sell() && bill() == draftBill);
        // The fixed pause gives delayed work after the switch time to begin. Checked at once,
        // isLoading could still be false and the rows unchanged, and a later doubling would be
        // missed.
        QTest::qWait(300);
        QTRY_VERIFY_WITH_TIMEOUT(!bill()->isLoading, kServerWait);
        skus.clear();
        for (const auto &row : bill()->itemsList)
            if (!row->skuID.isEmpty())
                skus << row->skuID;
        QCOMPARE(skus, QStringList{QStringLiteral("SKU-000003")});
    }

    // Reopens the sale paid by cash and UPI, pays all of it by card and checks that the stored
    // record under the same invoice has changed.
    void openAPastSaleFromTheHistoryEditItsPaymentAndUpdate()
    {
        QVERIFY(!m_soldInvoice.isEmpty());
        // The day's history beside a new bill.
        openFromTheDaysHistory(m_soldInvoice);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(bill()->isPastSales);
        QVERIFY(bill()->isViewMode);
        QTRY_VERIFY2(sell()->editButton() && sell()->editButton()->hasFocus(), "Edit does not have the focus");

        click(sell()->editButton());
        // The Update button alone is not enough: the bill must also have left view mode and
        // finished loading before its total is read.
        QTRY_VERIFY2_WITH_TIMEOUT(sell()->updateButton() && !bill()->isViewMode && !bill()->isLoading,
                                  "Edit did not make the past sale editable", kServerWait);
        const qint64 due = bill()->totalAmountNet.roundedRupees();
        QVERIFY2(due > 0, qPrintable(bill()->totalAmountNet.toText(2)));
        pay({{QStringLiteral("Card"), due}});
        if (QTest::currentTestFailed())
            return;
        click(sell()->updateButton());
        QTRY_VERIFY2_WITH_TIMEOUT(sell() && bill()->isViewMode && !bill()->isLoading,
                                  qPrintable(QStringLiteral("the update did not end in view mode: ")
                                             + joined(bill()->errorProvider->errors)),
                                  kServerWait);
        const QMap<QString, double> paid = paymentsOf(storedRecord(m_soldInvoice));
        // Whole maps are compared, so Card must be the only method with an amount. Cash or UPI
        // left over from the first payment would fail here, as would a record that was not found.
        QCOMPARE(paid, (QMap<QString, double>{{QStringLiteral("Card"), double(due)}}));
    }

    // Makes a bill with nothing but a return row, so its total is negative, pays the refund and
    // follows it to the backend and the history. The customer is the one who bought the item
    // earlier, which gives the dialog past batches to offer.
    void returnAnItemFromAPastBill()
    {
        QVERIFY(sell());
        click(sell()->tabsSection()->newTabButton());
        QTRY_VERIFY_WITH_TIMEOUT(sell() && bill() == SalesModel::session().salesViewModel().last().sales && !bill()->isViewMode,
                                 kServerWait);
        // The customer of the sale above.
        // Two customers share the name: the clerk types the number.
        chooseCustomer(QStringLiteral("9000001004"), QStringLiteral("Siddharth Rao"), QStringLiteral("CUS-0004"));
        if (QTest::currentTestFailed())
            return;
        // The return-row key on the empty row.
        QLineEdit *field = itemField(0);
        QVERIFY(field);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // The binding is looked up and compared before the keys are pressed, so a changed key
        // shows up as such and not as a return row that fails to appear.
        const auto binding = ShortcutManager::getShortcutForAction(QStringLiteral("sales"), QStringLiteral("return_row"));
        QVERIFY(binding);
        QCOMPARE(binding->keyCombination, QStringLiteral("Ctrl+R"));
        pressKeys(Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY2(bill()->itemsList.first()->isReturnRow, "Ctrl+R did not make a return row");
        QVERIFY2(searchInRow(0, QStringLiteral("Parsanvo")), "no suggestions for the return row");
        QVERIFY(chooseOption(0, QStringLiteral("Parsanvo 500 10 Tablets")));
        ReturnMedicineDialog *dialog = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((dialog = openDialog<ReturnMedicineDialog>(m_fixture->window())),
                                  "no past batches offered to return", kServerWait);
        QVERIFY(dialog->rowCount() >= 1);
        replaceText(dialog->bulkInput(0), QStringLiteral("1"));
        click(dialog->returnButton());
        QTRY_VERIFY(!openDialog<ReturnMedicineDialog>(m_fixture->window()));
        backToTheWindow();
        std::shared_ptr<SalesGridData> row = bill()->itemsList.first();
        QTRY_VERIFY_WITH_TIMEOUT(!bill()->isLoading, kServerWait);
        QCOMPARE(row->skuID, QStringLiteral("SKU-000001"));
        QTRY_VERIFY2(bill()->totalAmountNet.toDouble() < 0, qPrintable(bill()->totalAmountNet.toText(2)));
        // The total of a return is below zero while the payment takes a positive amount, so the
        // sign is turned first: -85 becomes a refund of 85.
        const qint64 refund = (-bill()->totalAmountNet).roundedRupees();
        pay({{QStringLiteral("Cash"), refund}});
        if (QTest::currentTestFailed())
            return;
        // The new return is recognised by the growing number of records, so they must be counted
        // before Submit is clicked.
        const int recordsBefore = int(todaysRecords().size());
        QTRY_VERIFY(grid()->isSubmitEnabled());
        click(grid()->submitButton());
        QJsonObject stored;
        QDeadlineTimer deadline(kServerWait);
        // Asks every 100 ms until there are more records than before, then takes the last one as
        // the new return. If the time runs out, the object stays empty and the check below fails.
        while (!deadline.hasExpired() && stored.isEmpty()) {
            QTest::qWait(100);
            const QJsonArray records = todaysRecords();
            if (records.size() > recordsBefore)
                stored = records.last().toObject();
        }
        QVERIFY2(!stored.isEmpty(), "no return stored on the stand-in");
        QCOMPARE(stored.value(QLatin1String("saleType")).toString(), QStringLiteral("return"));
        const QString returnID = stored.value(QLatin1String("returnID")).toString();
        QVERIFY2(returnID.startsWith(QStringLiteral("RET")), qPrintable(returnID));
        bool returnedParsanvo = false;
        // Goes through the returned lines and remembers a match, so the item may stand at any
        // position.
        for (const QJsonValue &line : stored.value(QLatin1String("medicineArray")).toArray())
            returnedParsanvo |= line.toObject().value(QLatin1String("skuID")).toString() == QLatin1String("SKU-000001");
        QVERIFY2(returnedParsanvo, QJsonDocument(stored).toJson().constData());
        // The history answer gives a return's refunds as amounts paid out.
        QCOMPARE(paymentsOf(stored), (QMap<QString, double>{{QStringLiteral("Cash"), double(refund)}}));
        // The day's history beside the cleared tab shows it as money paid out.
        backToTheWindow();
        QTRY_VERIFY2_WITH_TIMEOUT(sell() && bill()->itemsList.size() == 1 && bill()->itemsList.first()->skuID.isEmpty(),
                                  "the tab was not cleared after the return", kServerWait);
        bool shown = false;
        QStringList seen;
        QDeadlineTimer deadline2(kServerWait);
        while (!deadline2.hasExpired() && !shown) {
            seen.clear();
            SalesHistoryView *history = sell() ? sell()->sideView()->cashManagementView() : nullptr;
            if (history && !SalesModel::session().salesHistoryLoading)
                for (SalesHistoryRow *row : history->rows())
                    if (!row->isBlank()) {
                        seen << row->amountLabel()->text() + QStringLiteral(" / ") + row->paymentsLabel()->text();
                        // The stored refund is positive but the history shows it as negative: a
                        // refund of 85 must read "-85.00" as the amount and "Cash: -85" as the
                        // payment. Both have to match in the same row.
                        shown |= row->amountLabel()->text() == QStringLiteral("-%1.00").arg(refund)
                                 && row->paymentsLabel()->text() == QStringLiteral("Cash: -%1").arg(refund);
                    }
            QTest::qWait(50);
        }
        QVERIFY2(shown, qPrintable(joined(seen)));
    }

    // Moves over the tabs the earlier steps left open, by mouse and by keys, and compares the
    // index and the bill shown with the session's list.
    void switchTabsByTheTabRowAndByShortcuts()
    {
        QVERIFY(sell());
        const int count = int(SalesModel::session().salesViewModel().size());
        // With only two tabs the last one would also be index 1. Wrapping back would end there,
        // and the Ctrl+2 check after it would pass without a switch.
        QVERIFY2(count >= 3, qPrintable(QString::number(count)));
        // A click on the first tab's cell shows its bill.
        TabsSection *tabs = sell()->tabsSection();
        QCOMPARE(tabs->tabCount(), count);
        click(tabs->tabCell(0));
        QTRY_VERIFY2(SalesModel::session().currentSalesTabIndex == 0 && sell() && bill() == SalesModel::session().salesViewModel().at(0).sales,
                     qPrintable(QStringLiteral("tab shown: %1").arg(SalesModel::session().currentSalesTabIndex)));
        // The store's keys: next and previous tab, and Ctrl with the tab's number.
        const auto keyOf = [](const QString &action) {
            // An unbound action gives an empty text, so the comparison fails with both values
            // shown and no null binding is read.
            const auto binding = ShortcutManager::getShortcutForAction(QStringLiteral("sales"), action);
            return binding ? binding->keyCombination : QString();
        };
        QCOMPARE(keyOf(QStringLiteral("next_tab")), QStringLiteral("Ctrl+PageDown"));
        QCOMPARE(keyOf(QStringLiteral("previous_tab")), QStringLiteral("Ctrl+PageUp"));
        // Called before each key press, because a switch may leave the focus elsewhere. It prefers
        // the first item cell and falls back to the view itself when that cell is absent or
        // disabled. The checks in it end only the lambda, not the step.
        const auto focusBill = [this] {
            QTRY_VERIFY(sell());
            sell()->activateWindow();
            QWidget *target = itemField(0) && itemField(0)->isEnabled() ? static_cast<QWidget *>(itemField(0)) : sell();
            target->setFocus();
            QTRY_VERIFY(QApplication::focusWidget());
        };
        focusBill();
        pressKeys(Qt::Key_PageDown, Qt::ControlModifier);
        QTRY_VERIFY2(SalesModel::session().currentSalesTabIndex == 1 && sell() && bill() == SalesModel::session().salesViewModel().at(1).sales,
                     qPrintable(QStringLiteral("after Ctrl+PageDown: %1").arg(SalesModel::session().currentSalesTabIndex)));
        focusBill();
        pressKeys(Qt::Key_PageUp, Qt::ControlModifier);
        QTRY_VERIFY2(SalesModel::session().currentSalesTabIndex == 0 && sell() && bill() == SalesModel::session().salesViewModel().at(0).sales,
                     qPrintable(QStringLiteral("after Ctrl+PageUp: %1").arg(SalesModel::session().currentSalesTabIndex)));
        // Previous from the first wraps to the last.
        focusBill();
        // From index 0 one step back must land on count - 1, so four tabs lead to index 3.
        pressKeys(Qt::Key_PageUp, Qt::ControlModifier);
        QTRY_VERIFY2(SalesModel::session().currentSalesTabIndex == count - 1,
                     qPrintable(QStringLiteral("after wrapping back: %1").arg(SalesModel::session().currentSalesTabIndex)));
        focusBill();
        // The keys count tabs from 1 and the list from 0, so Ctrl+2 shows index 1.
        pressKeys(Qt::Key_2, Qt::ControlModifier);
        QTRY_VERIFY2(SalesModel::session().currentSalesTabIndex == 1 && sell() && bill() == SalesModel::session().salesViewModel().at(1).sales,
                     qPrintable(QStringLiteral("after Ctrl+2: %1").arg(SalesModel::session().currentSalesTabIndex)));
        // Switching must neither open nor close a tab, so the count is the same as at the start.
        QTRY_COMPARE(sell()->tabsSection()->tabCount(), count);
    }
};

// Supplies main() with the application object and runs the slots. The .moc include after it is
// needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCounterWalkthrough)
#include "test_counter_walkthrough.moc"
