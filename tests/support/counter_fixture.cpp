/*
 * Works the sign-in and sales screens through simulated mouse and key events, against a backend
 * started for the test. setUp() has to come first, then one of the two sign-in helpers, after
 * which items, customer and payment are entered on the bill shown. The helpers look the current
 * page and its widgets up again as they go, because navigation and new tabs change them, and they
 * wait on screen or model state before moving on. The backend can also be asked directly which
 * sales it holds, apart from what the screen shows. A failed check by default leaves only the
 * helper it stands in, not the calling test.
 */
#include "support/counter_fixture.h"

#include "backend/backend_test_client.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/grid/sales_item_row.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/customer_section.h"
#include "sales/view/payment_details_dialog.h"
#include "sales/view/sales_history_view.h"
#include "sales/view/sales_side_view.h"
#include "sales/view/sales_view.h"
#include "sales/view/tabs_section.h"
#include "shortcuts/services/shortcut_manager.h"
#include "startup/views/phone_number_screen.h"
#include "support/open_dialog.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/search/common_search.h"

#include <QApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QWindow>
#include <QtTest>

void CounterFixture::setUp(QSize windowSize, const std::function<void()> &beforeShow)
{
    QVERIFY2(m_backend.start(), m_backend.output().constData());
    ShortcutManager::resetForTesting();
    m_fixture = std::make_unique<AppFixture>();
    // Has to follow the making of the fixture, whose constructor resets the address to port 0.
    ApiConstants::setBaseUrl(m_backend.baseUrl());
    // Runs after the resets, so what the hook sets is not wiped by them.
    if (beforeShow)
        beforeShow();
    m_fixture->window()->resize(windowSize);
    m_fixture->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
}

void CounterFixture::tearDown()
{
    // Null when the backend did not start and setUp() returned early.
    if (m_fixture) {
        for (QDialog *dialog : m_fixture->window()->findChildren<QDialog *>())
            dialog->reject();
        // Gives the handlers and deferred deletions that follow a rejected dialog time to run
        // while the window still exists.
        QTest::qWait(50);
    }
    m_fixture.reset();
    ShortcutManager::resetForTesting();
}

// Empty when there is no page or the page carries no such property, so callers can compare the
// result without a null check.
QString CounterFixture::screenClass(Navigator *navigator)
{
    return navigator->currentPage() ? navigator->currentPage()->property("screenClass").toString() : QString();
}

QString CounterFixture::joined(const QStringList &list)
{
    return list.join(QStringLiteral(" | "));
}

QString CounterFixture::describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
}

// The sales view may be the page itself or sit somewhere inside it. Null on other screens, and
// bill(), grid() and the row helpers pass that null on.
SalesView *CounterFixture::sell() const
{
    QWidget *page = m_fixture->navigator()->currentPage();
    if (auto *view = qobject_cast<SalesView *>(page))
        return view;
    return page ? page->findChild<SalesView *>() : nullptr;
}

std::shared_ptr<SalesTabModel> CounterFixture::bill() const
{
    SalesView *view = sell();
    return view ? view->tab() : nullptr;
}

SalesGridSection *CounterFixture::grid() const
{
    SalesView *view = sell();
    return view ? view->gridSection() : nullptr;
}

SalesItemRow *CounterFixture::itemRow(int rowIndex) const
{
    return grid() ? grid()->ensureItemRow(rowIndex) : nullptr;
}

QLineEdit *CounterFixture::itemField(int rowIndex) const
{
    SalesItemRow *row = itemRow(rowIndex);
    return row ? row->item->field() : nullptr;
}

QLineEdit *CounterFixture::bulkField(int rowIndex) const
{
    SalesItemRow *row = itemRow(rowIndex);
    return row ? row->quantity->bulk() : nullptr;
}

CommonSearchBase *CounterFixture::itemSearch(int rowIndex) const
{
    SalesItemRow *row = itemRow(rowIndex);
    return row ? static_cast<CommonSearchBase *>(row->item->search()) : nullptr;
}

// Empty when the row is absent, when its list is not shown and when the list has no options;
// searchInRow() relies on this to treat all three as not ready.
QStringList CounterFixture::itemOptions(int rowIndex) const
{
    QStringList labels;
    SalesItemRow *row = itemRow(rowIndex);
    if (!row || !row->item->isListShown())
        return labels;
    CommonSearchBase *search = itemSearch(rowIndex);
    for (int i = 0; i < search->optionCount(); ++i)
        labels << search->optionLabelAt(i);
    return labels;
}

// After a dialog closes, the window may not be active yet, and keys sent by focus would miss it.
// Returns at once when it is active already.
void CounterFixture::backToTheWindow()
{
    if (QApplication::activeWindow() == m_fixture->window())
        return;
    m_fixture->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
}

// Does not clear the field: text already there stays, and the keys go in where the click put the
// cursor.
void CounterFixture::typeInto(QLineEdit *field, const QString &text)
{
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(field, text);
}

// The first key replaces the selected text. An empty text sends no key and so leaves the old
// content; replaceText() is the one that can clear a field.
void CounterFixture::typeOver(QLineEdit *field, const QString &text)
{
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClicks(field, text);
}

void CounterFixture::replaceText(QLineEdit *field, const QString &text)
{
    field->setFocus();
    if (!field->text().isEmpty()) {
        field->selectAll();
        // An explicit delete, so that an empty text empties the field; pay() depends on this for
        // the amounts it is not given.
        QTest::keyClick(field, Qt::Key_Backspace);
    }
    QTest::keyClicks(field, text);
}

void CounterFixture::click(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Sends to the widget that has the focus, and fails when there is none.
void CounterFixture::pressKeys(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY2(target, "nothing has the focus");
    QTest::keyClick(target, key, modifiers);
}

// Sends to the window and lets Qt pick the receiver, so no widget needs to have the focus.
void CounterFixture::pressKeysInWindow(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWindow *window = QGuiApplication::focusWindow();
    QVERIFY2(window, "no window has the keys");
    QTest::keyClick(window, key, modifiers);
}

// With typeNumber false the phone field must already hold the demo number, as after an earlier
// sign-in; this is checked, not typed.
void CounterFixture::signInByKeys(bool typeNumber)
{
    Navigator *navigator = m_fixture->navigator();
    PhoneNumberScreen *screen = nullptr;
    // The pointer is assigned anew on each try, so it ends up as the page that passed.
    QTRY_VERIFY2_WITH_TIMEOUT((screen = qobject_cast<PhoneNumberScreen *>(navigator->currentPage())),
                              qPrintable(QStringLiteral("the screen is ") + screenClass(navigator)), kServerWait);
    if (typeNumber) {
        screen->phoneField()->setFocus();
        QTest::keyClicks(screen->phoneField(), kDemoPhone);
    } else {
        QCOMPARE(screen->phoneField()->text(), kDemoPhone);
    }
    screen->passwordField()->setFocus();
    QTest::keyClicks(screen->passwordField(), kDemoPassword);
    QTest::keyClick(screen->passwordField(), Qt::Key_Return);
    QTRY_VERIFY2_WITH_TIMEOUT(screenClass(navigator) == QLatin1String("SalesView"),
                              qPrintable(QStringLiteral("after sign-in the screen is ") + screenClass(navigator)),
                              kServerWait);
    // The sales screen can be up before the shortcuts are; waiting for both lets a test press
    // shortcuts straight away.
    QTRY_VERIFY_WITH_TIMEOUT(ShortcutManager::isInitialized(), kServerWait);
}

// Returns right after the click without waiting for the answer, so it serves refused sign-ins too;
// the caller waits for the outcome it expects.
void CounterFixture::submitSignIn(const QString &phone, const QString &password)
{
    Navigator *navigator = m_fixture->navigator();
    // From another screen, the whole page stack is replaced by a new sign-in page; an open one is
    // kept and its fields are typed over.
    if (screenClass(navigator) != QLatin1String("PhoneNumberScreen"))
        navigator->replaceAll(ScreenFactory::create(QStringLiteral("PhoneNumberScreen"), {false, QString()}));
    auto *screen = qobject_cast<PhoneNumberScreen *>(navigator->currentPage());
    QVERIFY(screen);
    m_fixture->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
    typeOver(screen->phoneField(), phone);
    typeOver(screen->passwordField(), password);
    QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
}

// True once the row's list shows at least one option and no search is pending; false when the
// field is absent, gets no focus or the wait runs out.
bool CounterFixture::searchInRow(int rowIndex, const QString &text)
{
    QLineEdit *field = itemField(rowIndex);
    if (!field)
        return false;
    typeInto(field, text);
    // The list shows under the field that has the focus.
    if (!QTest::qWaitFor([field] { return field->hasFocus(); }, 1000))
        return false;
    QDeadlineTimer deadline(kServerWait);
    while (!deadline.hasExpired()) {
        // Keys arrive one by one, so options for a shorter text may be on show while the search
        // for the full text still runs; hence both conditions.
        if (!itemOptions(rowIndex).isEmpty() && sell() && !sell()->isSearchPending())
            return true;
        QTest::qWait(20);
    }
    return false;
}

// An exact label wins over a partial one. With the labels "Tea bags" and "Tea", the text "Tea"
// gives index 1, while "tea" has no exact match and takes index 0, the first label containing it
// in any case. False means no label fitted and no key was sent.
bool CounterFixture::chooseOption(int rowIndex, const QString &text)
{
    const QStringList labels = itemOptions(rowIndex);
    int index = int(labels.indexOf(text));
    for (int i = 0; i < labels.size() && index < 0; ++i)
        if (labels.at(i).contains(text, Qt::CaseInsensitive))
            index = i;
    if (index < 0)
        return false;
    QLineEdit *field = itemField(rowIndex);
    CommonSearchBase *search = itemSearch(rowIndex);
    // Only moves down, so the highlight must start at or above the wanted option: from 0 to index
    // 2 takes two presses. A start of -1 works as well.
    while (search->highlightedIndex() < index)
        QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    return true;
}

// Fills the last row of the bill, so that row has to be the blank one. Packs is later compared as
// text and must be written the way the model keeps it.
void CounterFixture::sellItem(const QString &typed, const QString &name, const QString &packs, const QString &skuID)
{
    const int last = int(bill()->itemsList.size()) - 1;
    QVERIFY2(searchInRow(last, typed), qPrintable(QStringLiteral("no suggestions for ") + typed));
    QVERIFY2(chooseOption(last, name), qPrintable(joined(itemOptions(last))));
    // Held by pointer, so the waits below keep watching this row even if the list grows.
    std::shared_ptr<SalesGridData> row = bill()->itemsList.at(last);
    // Tells apart items with similar names: the choice must have led to this very id.
    if (!skuID.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(row->skuID, skuID, kServerWait);
    }
    // The quantity is typed only after the item's id and its sellable batches have arrived and the
    // bill has stopped loading.
    QTRY_VERIFY_WITH_TIMEOUT(!row->skuID.isEmpty() && !bill()->isLoading && !row->sellableBatches.items().isEmpty(),
                             kServerWait);
    replaceText(bulkField(last), packs);
    QTRY_COMPARE(row->quantityBulk, packs);
    // Both flags must be clear before returning, so the next step does not meet a bill still being
    // recalculated.
    QTRY_VERIFY_WITH_TIMEOUT(!grid()->isQuantityPending() && !grid()->isRecalculationPending(), 3000);
}

void CounterFixture::chooseCustomer(const QString &typed, const QString &name, const QString &userID)
{
    CustomerSection *section = sell()->customerSection();
    QVERIFY(section);
    backToTheWindow();
    // The screen's deferred focus moves of the last step are over before the clerk moves on.
    QTest::qWait(150);
    if (!section->billToInput() || !section->billToInput()->isVisible()) {
        // The pill in the collapsed header opens the section, and the bill-to field takes the focus.
        click(section->findChild<QWidget *>(QStringLiteral("customerHeaderPill")));
        QTRY_VERIFY2(section->billToInput() && section->billToInput()->isVisible(), "no bill-to field");
        QTRY_VERIFY2(section->billToInput()->hasFocus(), "the opened bill-to field has no focus");
    }
    QLineEdit *billTo = section->billToInput();
    replaceText(billTo, typed);
    CommonSearchBase *box = section->billToBox();
    // An open list without options does not count, since the loop below needs labels to search.
    QTRY_VERIFY2_WITH_TIMEOUT(box->isListShown() && box->optionCount() > 0,
                              qPrintable(QStringLiteral("no customers offered for ") + typed), kServerWait);
    QStringList names;
    int index = -1;
    for (int i = 0; i < box->optionCount(); ++i) {
        names << box->optionLabelAt(i);
        // The first label containing the name is taken; unlike chooseOption(), case matters here.
        if (index < 0 && box->optionLabelAt(i).contains(name))
            index = i;
    }
    QVERIFY2(index >= 0, qPrintable(name + QStringLiteral(" not among ") + joined(names)));
    while (box->highlightedIndex() < index)
        QTest::keyClick(billTo, Qt::Key_Down);
    QTest::keyClick(billTo, Qt::Key_Return);
    // Without a userID any customer on the bill will do, so pass one when the bill already has a
    // customer.
    if (userID.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(!bill()->selectedCustomer.userID.isEmpty(), kServerWait);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(bill()->selectedCustomer.userID, userID, kServerWait);
    }
    // The clerk's next move comes after the screen's deferred focus moves.
    QTest::qWait(150);
}

// The keys are "Cash", "UPI", "Card" and "Credit", the amounts whole numbers as the fields take
// them. Methods left out are cleared: with Cash 100 and UPI 50, Card and Credit end up empty.
void CounterFixture::pay(const QMap<QString, qint64> &amounts)
{
    QTRY_VERIFY(grid()->isPaymentDetailsEnabled());
    click(grid()->paymentDetailsButton());
    PaymentDetailsDialog *dialog = nullptr;
    // Looked up on each try, because the dialog appears some time after the click.
    QTRY_VERIFY2_WITH_TIMEOUT((dialog = openDialog<PaymentDetailsDialog>(m_fixture->window())),
                              "the payment dialog did not open", kServerWait);
    const QMap<QString, QLineEdit *> fields{{QStringLiteral("Cash"), dialog->cashField()},
                                            {QStringLiteral("UPI"), dialog->upiField()},
                                            {QStringLiteral("Card"), dialog->cardField()},
                                            {QStringLiteral("Credit"), dialog->creditField()}};
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        QLineEdit *field = it.value();
        // A method that is not on show is skipped, and an amount given for it is not entered.
        if (!field || !field->isVisible())
            continue;
        replaceText(field, amounts.contains(it.key()) ? QString::number(amounts.value(it.key())) : QString());
        QTest::keyClick(field, Qt::Key_Return);
    }
    // The button stays disabled until the dialog accepts the amounts, so a wrong split fails here
    // with the balance in the message.
    QTRY_VERIFY2(dialog->submitButton()->isEnabled(),
                 qPrintable(QStringLiteral("balance left: ") + dialog->netBalanceText()));
    click(dialog->submitButton());
    QTRY_VERIFY(!openDialog<PaymentDetailsDialog>(m_fixture->window()));
    backToTheWindow();
}

// Opens a fresh tab first, finds the sale in the history beside it, and ends with that sale in a
// further tab, in view mode.
void CounterFixture::openFromTheDaysHistory(const QString &invoiceID)
{
    QVERIFY(sell());
    backToTheWindow();
    click(sell()->tabsSection()->newTabButton());
    // The sales view is tested first, since bill() is null without one and is dereferenced further
    // on.
    QTRY_VERIFY_WITH_TIMEOUT(sell() && bill() == SalesModel::session().salesViewModel().last().sales
                                 && !bill()->isViewMode,
                             kServerWait);
    SalesHistoryView *history = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((history = sell()->sideView()->cashManagementView()) && history->isVisible()
                                  && !SalesModel::session().salesHistoryLoading,
                              "no day's history beside the bill", kServerWait);
    int index = -1;
    qsizetype listed = 0;
    QDeadlineTimer deadline(kServerWait);
    while (index < 0 && !deadline.hasExpired()) {
        // Read again each round, as the list may be filled or replaced during the wait. The inner
        // loop does not stop at a match, so the last of several records with the same invoice is
        // taken.
        const QList<QJsonObject> &records = SalesHistoryView::currentList();
        listed = records.size();
        for (int i = 0; i < records.size(); ++i)
            if (firstInvoice(records.at(i)) == invoiceID)
                index = i;
        if (index < 0)
            QTest::qWait(50);
    }
    QVERIFY2(index >= 0, qPrintable(QStringLiteral("the sale %1 is not in the history list").arg(invoiceID)));
    // Rows are found by name from the position in the list: index 3 looks for "pastSales3".
    const QString rowName = QStringLiteral("pastSales%1").arg(index);
    // Searches the view anew on each call, because its rows may be rebuilt between tries; a row
    // that exists but is hidden does not count.
    const auto shownRow = [this, &rowName]() -> SalesHistoryRow * {
        SalesHistoryView *view = sell() ? sell()->sideView()->cashManagementView() : nullptr;
        if (!view)
            return nullptr;
        for (SalesHistoryRow *r : view->rows())
            if (r->objectName() == rowName && r->isVisible())
                return r;
        return nullptr;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(shownRow(), qPrintable(QStringLiteral("the sale's history row %1 of %2 is not on the page shown")
                                                         .arg(index)
                                                         .arg(listed)),
                              kServerWait);
    // Counted before the click, so that exactly one more tab proves the sale opened in its own.
    const int tabsBefore = int(SalesModel::session().salesViewModel().size());
    QTest::mouseClick(shownRow(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY2_WITH_TIMEOUT(int(SalesModel::session().salesViewModel().size()) == tabsBefore + 1 && sell()
                                  && bill() == SalesModel::session().salesViewModel().last().sales
                                  && !bill()->isLoading && bill()->isPastSales && bill()->isViewMode,
                              "the past sale did not open in a new tab", kServerWait);
}

// Uses a session of its own, apart from the app's. The day comes from this machine's clock, and an
// answer that is not a JSON array gives an empty list.
QJsonArray CounterFixture::todaysRecords()
{
    BackendTestClient client(m_backend.baseUrl());
    const Headers session = client.sessionHeaders(kDemoPhone, kDemoStore);
    const HttpResult r = client.postForm(QStringLiteral("getSalesDetailsFromUserID/"),
                                         {{QStringLiteral("date"), QDate::currentDate().toString(Qt::ISODate)}},
                                         session);
    return r.json().array();
}

// The id may be a list or a plain text: ["A1", "A2"] gives "A1", and "A7" gives "A7". A missing id
// or an empty list gives an empty text.
QString CounterFixture::firstInvoice(const QJsonObject &record)
{
    const QJsonValue id = record.value(QLatin1String("invoiceID"));
    return id.isArray() ? id.toArray().first().toString() : id.toString();
}

// Take this before the sale is made and hand it to waitForNewSale(), which reports what is not in
// it.
QSet<QString> CounterFixture::todaysInvoices()
{
    QSet<QString> ids;
    for (const QJsonValue &v : todaysRecords())
        ids.insert(firstInvoice(v.toObject()));
    return ids;
}

// Returns the first record whose invoice is not in before, or an empty object when the time runs
// out or giveUp says so.
QJsonObject CounterFixture::waitForNewSale(const QSet<QString> &before, const std::function<bool()> &giveUp)
{
    QDeadlineTimer deadline(kServerWait);
    while (!deadline.hasExpired()) {
        // Also runs the event loop, which the app needs to send its sale in the meantime.
        QTest::qWait(100);
        for (const QJsonValue &v : todaysRecords())
            if (!before.contains(firstInvoice(v.toObject())))
                return v.toObject();
        // Asked after the records are checked, so a sale that arrived in the same round is still
        // returned.
        if (giveUp && giveUp())
            break;
    }
    return {};
}
