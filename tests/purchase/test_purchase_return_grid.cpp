// The purchase return's item grid on its real widgets: which cells take input
// in each mode, the number filter of Qty and Free, the debounced item search
// with stale replies, choosing an item, "Add row" and delete, what an edit
// recomputes, and where Tab and Shift+Tab take the keys.
#include "core/network/api_constants.h"
#include "core/state/search_request_counter.h"
#include "purchase/controllers/purchase_return_controller.h"
#include "purchase/returns/controllers/purchase_return_amounts.h"
#include "purchase/returns/views/purchase_return_grid.h"
#include "support/app_fixture.h"
#include "support/scripted_server.h"
#include "widgets/search/common_search.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using Col = PurchaseReturnGridModel::Column;
// Test data rows keep their values by metatype, so Col must be registered before addColumn<Col>
// and QFETCH(Col, ...) use it. The macro has to stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(Col)

namespace {

// A filled line that the amount functions can work on: 2 at a rate of 100 with 12% GST. It sets no
// amount, so a test that needs one lets the controller work it out or writes its own.
PurchaseReturnGridRowModel line(const QString &sku, bool manual)
{
    // The sku doubles as the number in the item name, so line("3") can be recognised both by its
    // skuID and by the text "Item 3" in its cell.
    PurchaseReturnGridRowModel row(sku);
    row.isManualReturn = manual;
    row.skuNameInput = QStringLiteral("Item ") + sku;
    row.packInput = QStringLiteral("10s");
    row.quantityInput = QStringLiteral("2");
    row.pRateInput = QStringLiteral("100");
    row.mrpInput = QStringLiteral("150");
    row.gstInput = QStringLiteral("12");
    return row;
}

// A search reply that names the request it answers. The first two items share a name and differ in
// skuID and pack, which shows whether a choice goes by the item or by its name. The third does not
// hold "do" and shows what the box filters out.
QByteArray searchReply(qint64 requestID)
{
    // The raw pieces join into one JSON text, and %1 is its single placeholder. Another % followed
    // by a digit in an item would upset arg().
    return QStringLiteral(R"({"requestID":%1,"result":[)"
                          R"({"medicine_name":"Dolo 650","skuID":"11","hsn":"3004","pack":"15s","gst":"12"},)"
                          R"({"medicine_name":"Dolo 650","skuID":"22","hsn":"3005","pack":"10s","gst":"5"},)"
                          R"({"medicine_name":"Crocin","skuID":"33","hsn":"3006","pack":"20s","gst":"18"}]})")
        .arg(requestID)
        .toUtf8();
}

} // namespace

// Drives the grid as a user would and checks both sides of it. A test calls build(), writes rows
// into the controller's model, notifies so that the grid takes them over, then types, clicks or
// tabs on the real cell widgets and compares the widgets with the model. Requests end at a
// scripted server, and a fresh application fixture, server and controller serve each data row.
class TestPurchaseReturnGrid : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<ScriptedServer> m_server;
    // Owned here, while the grid only gets a reference to it, so it has to outlive the grid;
    // cleanup() keeps that order.
    std::unique_ptr<PurchaseReturnController> m_controller;
    QWidget *m_page = nullptr;
    // A child of the page, so Qt deletes it together with the page. It is set by build() or by the
    // test itself and is null before that.
    PurchaseReturnGrid *m_grid = nullptr;

    // The live model of the controller. A write to it does not pass through the controller, so the
    // tests follow a change of rows with notifyListeners() or with a controller call such as
    // setGridEditable().
    PurchaseReturnModel &model() { return m_controller->model(); }

    // Shows the grid alone on a page, still without lines. The rows come afterwards, from each
    // test.
    void build()
    {
        m_page = m_app->pushPage(QStringLiteral("purchaseReturn"));
        m_grid = new PurchaseReturnGrid(*m_controller, m_page);
        // The pause before a search is cut to 30 ms, so a wait of 100 ms in the search tests
        // covers it more than three times.
        m_grid->searchDebounceTimer().setInterval(30);
        auto *layout = new QVBoxLayout(m_page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_grid);
        // The window height matters to the tests: only rows on screen have open editors, and 700
        // leaves room for the few lines most tests use.
        m_app->window()->resize(1300, 700);
        m_app->window()->show();
        m_page->show();
        // The window has to be exposed and then active before any focus check, because Qt reports
        // no focus widget for the application while none of its windows is active.
        QVERIFY(QTest::qWaitForWindowExposed(m_app->window()));
        m_app->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_app->window()));
        // Handles what showing and activating the window has queued, so that it does not fall into
        // the middle of a test.
        QCoreApplication::processEvents();
    }

    // The line edit that takes the typing in a cell. Most cells are a line edit themselves; the
    // item cell is a search box with its field inside. The result is null where a cell has no
    // editor or holds a button.
    QLineEdit *field(int row, Col column)
    {
        QWidget *editor = m_grid->cellEditor(row, column);
        if (auto *search = qobject_cast<CommonSearchBase *>(editor))
            return search->field();
        return qobject_cast<QLineEdit *>(editor);
    }
    // The same item cell as field(row, Col::SkuName), but as the search box around the field, for
    // its options and its list.
    CommonSearchBase *itemBox(int row) { return qobject_cast<CommonSearchBase *>(m_grid->cellEditor(row, Col::SkuName)); }

    // Fills both values that a return without the aux switch needs before "Add row" works; see
    // addRow_data().
    void withSupplier()
    {
        model().supplierID = QStringLiteral("S1");
        model().gstinInput = QStringLiteral("29ABCDE1234F1Z5");
    }

    // Where the keys are, as "row:key".
    QString keys() const
    {
        // The position is worked out from the widget that has the focus, not from the view's
        // current index, so it tells where the next key press would really go.
        QWidget *focus = QApplication::focusWidget();
        if (focus == m_grid->addRowButton())
            return QStringLiteral("addRow");
        // The grid maps the widget back to its row and column; an editor in the Pack cell of the
        // first line gives "0:pack".
        const auto cell = m_grid->cellOf(focus);
        if (!cell)
            return focus ? QStringLiteral("outside:") + focus->objectName() : QStringLiteral("none");
        return QString::number(cell->first) + u':' + PurchaseReturnGridModel::spec(cell->second).key;
    }

private Q_SLOTS:
    // Runs before each test and before each row of its data, so no test sees the rows, messages or
    // requests of another.
    void init()
    {
        m_app = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        // The address is set before the controller is made, so that none of its requests can be
        // built on another one.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_controller = std::make_unique<PurchaseReturnController>();
    }
    // The order matters: the fixture with its window goes first, then the controller that the grid
    // refers to, and the server last, after the controller that sends to it.
    void cleanup()
    {
        m_grid = nullptr;
        m_app.reset();
        m_controller.reset();
        m_server.reset();
    }

    // The mode picks how the line gets into the model: "new" and "locked" write it directly,
    // "draft" and "history" load it from JSON. The three editable columns then stand for groups of
    // cells that follow the same rule.
    void editingRulesPerMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("aux");
        // Expected: SKU Name, Pack/Qty/Inv. No. (rule A), GST%, the delete button and "Add row".
        QTest::addColumn<bool>("itemEditable");
        QTest::addColumn<bool>("ruleAEditable");
        QTest::addColumn<bool>("gstEditable");
        QTest::addColumn<bool>("buttonsShown");
        // Compared only where the buttons are shown, so the empty text of the past return is never
        // checked.
        QTest::addColumn<QString>("saveTip");
        // A systematic line on a new return takes input everywhere except in GST%.
        QTest::newRow("new return, systematic line") << "new" << false << false << true << true << false << true << "Save";
        QTest::newRow("new return, manual line") << "new" << true << false << true << true << true << true << "Save";
        // The aux switch closes GST% again, even on a manual line.
        QTest::newRow("new return, manual line, aux") << "new" << true << true << true << true << false << true << "Save";
        // The draft's JSON does not mark its line as manual, so GST% stays closed as on a
        // systematic line.
        QTest::newRow("loaded draft") << "draft" << false << false << true << true << false << true << "Save";
        QTest::newRow("past return in view mode") << "history" << false << false << false << false << false << false
                                                  << "";
        // Unlike a past return, a locked visit keeps its buttons, and the save button offers
        // "Edit" instead.
        QTest::newRow("locked visit, systematic line") << "locked" << false << false << false << false << false << true
                                                       << "Edit";
        // On a manual line the lock closes only the item cell; the rule A cells and GST% stay
        // open.
        QTest::newRow("locked visit, manual line") << "locked" << true << false << false << true << false << true
                                                   << "Edit";
        QTest::newRow("locked visit, manual line, aux") << "locked" << true << true << false << true << false << true
                                                        << "Edit";
    }

    // Brings the grid into the mode of the data row, then asks the cell widgets and the table
    // model about the same cells, since the two must give the same answer.
    void editingRulesPerMode()
    {
        QFETCH(QString, mode);
        QFETCH(bool, manual);
        QFETCH(bool, aux);
        QFETCH(bool, itemEditable);
        QFETCH(bool, ruleAEditable);
        QFETCH(bool, gstEditable);
        QFETCH(bool, buttonsShown);
        QFETCH(QString, saveTip);
        build();
        if (mode == QLatin1String("draft")) {
            QJsonObject row{{"skuID", "7"}, {"skuName", "Dolo"}, {"quantity", "2"}, {"gst", "12"}};
            m_controller->setRowsFromJsonList({row});
        } else if (mode == QLatin1String("history")) {
            QJsonObject row{{"skuID", "7"}, {"skuName", "Dolo"}, {"quantity", "2"}, {"gst", "12"}};
            // The grid is locked before the record comes in, and the row is nested under returnSKU
            // as a past return carries it.
            m_controller->setGridEditable(false);
            m_controller->loadHistoricalRecord(QJsonObject{{"returnNo", "PR-1"}, {"returnSKU", QJsonArray{row}}});
        } else {
            model().isAux = aux;
            model().rows = {line(QStringLiteral("7"), manual)};
            m_controller->setGridEditable(mode != QLatin1String("locked"));
            m_controller->notifyListeners();
        }
        // The checks below all look at row 0, so exactly one line must have arrived, whichever way
        // it was loaded.
        QCOMPARE(m_grid->model()->rowCount(), 1);

        // Three signs have to agree for a cell. A read-only field that still accepted focus would
        // be a needless Tab stop, and a model that disagreed with the widget would give the view
        // another rule than the user sees.
        const auto check = [this](Col column, bool editable) {
            QLineEdit *cell = field(0, column);
            // The column key goes into the message because the lambda runs for twelve columns, and
            // the line number alone would not tell which one failed.
            QVERIFY2(cell, qPrintable(PurchaseReturnGridModel::spec(column).key));
            QCOMPARE(!cell->isReadOnly(), editable);
            QCOMPARE(cell->focusPolicy() != Qt::NoFocus, editable);
            QCOMPARE(m_grid->model()->isCellEditable(0, column), editable);
        };
        check(Col::SkuName, itemEditable);
        // The ten columns that rule A opens and closes together. GST% is checked apart, since it
        // also depends on the manual flag and the aux switch.
        for (const Col column : {Col::Pack, Col::Hsn, Col::Batch, Col::Expiry, Col::Qty, Col::Free, Col::Mrp,
                                 Col::PRate, Col::PDisc, Col::InvoiceNo})
            check(column, ruleAEditable);
        check(Col::Gst, gstEditable);
        // S.No. and Amount never take input nor the keys.
        for (const Col column : {Col::SNo, Col::Amount}) {
            QVERIFY(!m_grid->cellEditor(0, column));
            QVERIFY(!(m_grid->model()->flags(m_grid->model()->index(0, column)) & Qt::ItemIsEditable));
        }
        // Where the delete button is not shown, the cell has no editor at all, rather than a
        // hidden one.
        QCOMPARE(m_grid->cellEditor(0, Col::Delete) != nullptr, buttonsShown);
        QCOMPARE(m_grid->addRowButton()->isVisible(), buttonsShown);
        QCOMPARE(m_grid->saveEditButton()->isVisible(), buttonsShown);
        if (buttonsShown)
            QCOMPARE(m_grid->saveEditButton()->toolTip(), saveTip);
    }

    // Checks the texts of the heading. The labels are found by object name, so "qtyInfo" and
    // "title_qty" are part of what the grid has to keep.
    void headingTexts()
    {
        build();
        // The title carries its own line break, which puts the format under the word.
        QCOMPARE(PurchaseReturnGridModel::spec(Col::Expiry).title, QStringLiteral("Expiry\n(mm/yy)"));
        auto *info = m_grid->findChild<QLabel *>(QStringLiteral("qtyInfo"));
        QVERIFY(info);
        QCOMPARE(info->toolTip(), QStringLiteral("Strip, bottle,pack etc."));
        auto *qty = m_grid->findChild<QLabel *>(QStringLiteral("title_qty"));
        QVERIFY(qty);
        QCOMPARE(qty->text(), QStringLiteral("Qty"));
    }

    // What is kept is the start of the text up to the first character that no longer fits a number
    // with at most two decimals. Nothing is skipped or rounded: "1.2.3" ends before its second
    // point.
    void numberFilter_data()
    {
        QTest::addColumn<Col>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("qty, third decimal dropped") << Col::Qty << "12.345" << "12.34";
        QTest::newRow("qty, letter after a digit") << Col::Qty << "3a" << "3";
        // The digit after the letter is not rescued; a wrong first character leaves nothing.
        QTest::newRow("qty, starts with a letter") << Col::Qty << "a3" << "";
        QTest::newRow("qty, second point") << Col::Qty << "1.2.3" << "1.2";
        // Cut, not rounded: rounding 0.125 could give 0.13, which this row would refuse.
        QTest::newRow("free, third decimal dropped") << Col::Free << "0.125" << "0.12";
        QTest::newRow("free, starts with a letter") << Col::Free << "x" << "";
        QTest::newRow("free, whole number") << Col::Free << "15" << "15";
    }

    // Sends the same text through the two ways it can reach a cell, in one piece and key by key,
    // and checks after each that the model holds what the cell shows.
    void numberFilter()
    {
        QFETCH(Col, column);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        build();
        model().rows = {line(QStringLiteral("7"), true)};
        m_controller->notifyListeners();
        QLineEdit *cell = field(0, column);
        QVERIFY(cell);
        cell->setFocus();
        // The Qty cell starts with "2" from line(), so the text is selected and the paste replaces
        // it instead of joining it.
        cell->selectAll();
        cell->insert(typed); // a paste: the whole text at once
        QCOMPARE(cell->text(), kept);
        const auto &row = model().rows[0];
        QCOMPARE(column == Col::Qty ? row.quantityInput : row.freeQuantityInput, kept);
        // Typed key by key the same filter holds.
        cell->selectAll();
        // Empties the cell first, so that the keys start from nothing just as the paste did.
        QTest::keyClick(cell, Qt::Key_Backspace);
        QTest::keyClicks(cell, typed);
        // Typed singly, each key meets the filter with only the text kept so far, so the result is
        // not compared with the pasted one. It must not be longer than what was typed, and the
        // model must match the cell.
        QVERIFY(PurchaseReturnGridModel::textOf(model().rows[0], column)->size() <= typed.size());
        QCOMPARE(*PurchaseReturnGridModel::textOf(model().rows[0], column), cell->text());
    }

    // Each digit typed in Qty recomputes the line and notifies the grid while the user is still in
    // the cell. The refresh must reuse the open editor; a new one would lose the focus and the
    // cursor.
    void typingKeepsTheEditorAndItsCursor()
    {
        build();
        QList<PurchaseReturnGridRowModel> rows;
        for (int i = 0; i < 3; ++i)
            rows.append(line(QString::number(i + 1), true));
        model().rows = rows;
        m_controller->notifyListeners();
        QLineEdit *qty = field(1, Col::Qty);
        qty->setFocus();
        QTRY_VERIFY(qty->hasFocus());
        // Puts the cursor behind the "2" and drops any selection, so that the next key adds to the
        // text instead of replacing it.
        qty->end(false);
        QSignalSpy changes(m_controller.get(), &ChangeNotifier::changed);
        QTest::keyClicks(qty, QStringLiteral("5"));
        // The text is "25" here and the cursor goes between its digits; the "1" typed next makes
        // it "215" with the cursor at 2. A refresh that set the text again would throw the cursor
        // to the end.
        QTest::keyClick(qty, Qt::Key_Left);
        QTest::keyClicks(qty, QStringLiteral("1"));
        // One notification for each of the two digits; the Left key changes no text and adds none.
        QCOMPARE(changes.count(), 2);
        // Compares the pointers: it must be the same widget, not an equal one.
        QCOMPARE(field(1, Col::Qty), qty);
        QVERIFY(qty->hasFocus());
        QCOMPARE(qty->text(), QStringLiteral("215"));
        QCOMPARE(qty->cursorPosition(), 2);
        QCOMPARE(model().rows[1].quantityInput, QStringLiteral("215"));
        // The expected amount comes from the shared amount function, so this checks that the
        // controller stored its result for the text "215", not the formula itself.
        const std::optional<Money> amount = PurchaseReturnAmounts::rowAmount(model().rows[1], false);
        QVERIFY(amount);
        QCOMPARE(model().rows[1].amountInput, amount->toText(2));
        // The table shows the amount the controller worked out.
        QCOMPARE(m_grid->model()->index(1, Col::Amount).data().toString(), amount->toText(2));
        // The other cells show their texts plainly, nothing selected.
        QVERIFY(!field(0, Col::Pack)->hasSelectedText());
        QVERIFY(!field(2, Col::SkuName)->hasSelectedText());
    }

    // MRP, P.Rate and GST% set off a recomputation; the invoice number and the batch are plain
    // texts that do not.
    void editRecomputesOnlyWhereItEnters_data()
    {
        QTest::addColumn<Col>("column");
        QTest::addColumn<bool>("recomputes");
        QTest::newRow("MRP") << Col::Mrp << true;
        QTest::newRow("P.Rate") << Col::PRate << true;
        QTest::newRow("GST%") << Col::Gst << true;
        QTest::newRow("Inv. No.") << Col::InvoiceNo << false;
        QTest::newRow("Batch") << Col::Batch << false;
    }

    // Plants an amount and a total that the line's figures do not give, then types one more
    // character. If they are still there afterwards, nothing was recomputed.
    void editRecomputesOnlyWhereItEnters()
    {
        QFETCH(Col, column);
        QFETCH(bool, recomputes);
        build();
        PurchaseReturnGridRowModel row = line(QStringLiteral("7"), true);
        row.amountInput = QStringLiteral("999.00"); // not what the figures give
        model().rows = {row};
        // A total of one paisa serves as the marker: the line is worth far more, so a real
        // recomputation cannot arrive at it.
        model().totalReturnValue = Money::fromPaise(1);
        m_controller->notifyListeners();
        // Made after the notification above, so it counts only what the edit causes.
        QSignalSpy changes(m_controller.get(), &ChangeNotifier::changed);
        QLineEdit *cell = field(0, column);
        cell->setFocus();
        // The added "1" goes to the end, so a P.Rate of "100" becomes "1001".
        cell->end(false);
        QTest::keyClicks(cell, QStringLiteral("1"));
        if (recomputes) {
            const std::optional<Money> amount = PurchaseReturnAmounts::rowAmount(model().rows[0], false);
            QCOMPARE(model().rows[0].amountInput, amount->toText(2));
            QVERIFY(model().totalReturnValue != Money::fromPaise(1));
            QCOMPARE(changes.count(), 1);
        } else {
            QCOMPARE(model().rows[0].amountInput, QStringLiteral("999.00"));
            QCOMPARE(model().totalReturnValue, Money::fromPaise(1));
            // A text that enters no figure does not even notify, so typing in it causes no refresh
            // of the listeners.
            QCOMPARE(changes.count(), 0);
        }
    }

    // Follows one search from the first key to the cleared cell. A single character asks nothing,
    // the second asks once after the pause, and clearing asks nothing again.
    void searchWaitsForTheSecondCharacterAndThePause()
    {
        build();
        withSupplier();
        model().rows = {PurchaseReturnGridRowModel()};
        m_controller->notifyListeners();
        // The reply is written before the search starts, so it has to name the number that search
        // will take, the next one of the counter. No other search may take a number in between.
        m_server->setReply("/searchProductForPurchases/", {200, searchReply(SearchRequestCounter::current() + 1)});
        QLineEdit *item = field(0, Col::SkuName);
        item->setFocus();
        QTRY_VERIFY(item->hasFocus());
        QTest::keyClicks(item, QStringLiteral("d"));
        // Longer than the 30 ms pause, so a search for the single character would have arrived by
        // now.
        QTest::qWait(100);
        QCOMPARE(m_server->countFor("/searchProductForPurchases/"), 0);
        QTest::keyClicks(item, QStringLiteral("o"));
        QCOMPARE(m_server->countFor("/searchProductForPurchases/"), 0); // not before the pause
        QTRY_COMPARE(m_server->countFor("/searchProductForPurchases/"), 1);
        // The model keeps all three suggestions of the reply, while the box offers only the two
        // that hold "do"; Crocin stays out.
        QTRY_COMPARE(model().searchSuggestions.size(), 3);
        // The options are the suggestions holding the text, in their order.
        QTRY_COMPARE(itemBox(0)->optionCount(), 2);
        QCOMPARE(itemBox(0)->optionLabelAt(0), QStringLiteral("Dolo 650"));
        // A second pause goes by without another key, to show that the arriving suggestions do not
        // start a search of their own.
        QTest::qWait(100);
        QCOMPARE(m_server->countFor("/searchProductForPurchases/"), 1);
        // Clearing the cell empties the suggestions.
        item->selectAll();
        QTest::keyClick(item, Qt::Key_Backspace);
        // Checked without waiting: the emptying does not pass through the pause, only the list in
        // the box may follow a little later.
        QVERIFY(model().searchSuggestions.isEmpty());
        QTRY_COMPARE(itemBox(0)->optionCount(), 0);
        QCOMPARE(model().rows[0].skuNameInput, QString());
        QTest::qWait(100);
        QCOMPARE(m_server->countFor("/searchProductForPurchases/"), 1);
    }

    // Gives the search an answer that belongs to an earlier one. Its three items must not be
    // taken, and what was there before must go too.
    void staleSearchReplyLeavesNoSuggestions()
    {
        build();
        withSupplier();
        model().rows = {PurchaseReturnGridRowModel()};
        // The old suggestion holds "do" as well, so the box would go on offering it if the stale
        // reply were merely ignored.
        model().searchSuggestions = {PurchaseReturnSuggestion{QStringLiteral("Dolo old"), QStringLiteral("1"), {}, {},
                                                              {}, {}}};
        m_controller->notifyListeners();
        // The reply names the search before the one the grid starts.
        m_server->setReply("/searchProductForPurchases/", {200, searchReply(SearchRequestCounter::current())});
        QLineEdit *item = field(0, Col::SkuName);
        item->setFocus();
        QTRY_VERIFY(item->hasFocus());
        QTest::keyClicks(item, QStringLiteral("do"));
        QTRY_COMPARE(m_server->countFor("/searchProductForPurchases/"), 1);
        QTRY_VERIFY(model().searchSuggestions.isEmpty());
        QTRY_COMPARE(itemBox(0)->optionCount(), 0);
    }

    // Without a Down key the first option is the chosen one; one Down reaches the second. Both are
    // called "Dolo 650", so only the skuID and the pack tell them apart.
    void choosingASuggestionFillsTheRowAndMovesOn_data()
    {
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("pack");
        QTest::newRow("first of two of one name") << 0 << "11" << "15s";
        QTest::newRow("second of two of one name") << 1 << "22" << "10s";
    }

    // Goes the whole way of a choice: typing, the options, Return, the filled line, and then the
    // lookup of past purchases that runs behind it. The keys must reach Pack at once and stay
    // there while that lookup changes the line.
    void choosingASuggestionFillsTheRowAndMovesOn()
    {
        QFETCH(int, downs);
        QFETCH(QString, sku);
        QFETCH(QString, pack);
        build();
        withSupplier();
        model().rows = {PurchaseReturnGridRowModel()};
        m_controller->notifyListeners();
        m_server->setReply("/searchProductForPurchases/", {200, searchReply(SearchRequestCounter::current() + 1)});
        // Set before the choice, because choosing starts this request. The empty list is what
        // turns the line into a manual return below.
        m_server->setReply("/getPurchaseHistory/", {200, "[]"});
        QLineEdit *item = field(0, Col::SkuName);
        item->setFocus();
        QTRY_VERIFY(item->hasFocus());
        QTest::keyClicks(item, QStringLiteral("dolo"));
        QTRY_COMPARE(itemBox(0)->optionCount(), 2);
        // Down and Return are meant for the open list, so it must be on screen and not merely
        // filled.
        QTRY_VERIFY(itemBox(0)->isListShown());
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(item, Qt::Key_Down);
        QTest::keyClick(item, Qt::Key_Return);
        // The keys move on at once, not on some later turn.
        QCOMPARE(keys(), QStringLiteral("0:pack"));
        const PurchaseReturnGridRowModel &row = model().rows[0];
        // The skuID decides: a choice matched by name would give "11" for both data rows.
        QCOMPARE(row.skuID, sku);
        QCOMPARE(row.skuNameInput, QStringLiteral("Dolo 650"));
        QCOMPARE(row.packInput, pack);
        QVERIFY(model().searchSuggestions.isEmpty());
        QCOMPARE(field(0, Col::Pack)->text(), pack);
        QTRY_COMPARE(keys(), QStringLiteral("0:pack"));
        // No past purchases: the row becomes a manual return.
        QTRY_VERIFY(model().rows[0].isManualReturn);
        // The focus is compared once more only when the work is over, since the refresh after the
        // reply could also have moved it.
        QTRY_VERIFY(!m_controller->isProcessing());
        QCOMPARE(keys(), QStringLiteral("0:pack"));
    }

    // The messages column counts how often the "add supplier" message stands in the error list
    // after all presses. It is 1 however often a press is refused, and 0 once a press succeeds.
    void addRow_data()
    {
        QTest::addColumn<QString>("supplierID");
        QTest::addColumn<QString>("gstin");
        QTest::addColumn<bool>("aux");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("rowsAdded");
        QTest::addColumn<int>("messages");
        QTest::newRow("no supplier, pressed three times") << "" << "29AB" << false << 3 << 0 << 1;
        QTest::newRow("supplier without GSTIN") << "S1" << "" << false << 2 << 0 << 1;
        // The aux switch waives the GSTIN but not the supplier, as the next row shows.
        QTest::newRow("aux needs only the supplier") << "S1" << "" << true << 1 << 1 << 0;
        QTest::newRow("aux without supplier") << "" << "" << true << 1 << 0 << 1;
        QTest::newRow("supplier and GSTIN, twice") << "S1" << "29AB" << false << 2 << 2 << 0;
    }

    // Presses the button with the cursor in a cell and checks the rows, the messages, the focus
    // and the totals together. The list starts with one message, so 0 proves that it was removed
    // and 1 that it was not added twice.
    void addRow()
    {
        QFETCH(QString, supplierID);
        QFETCH(QString, gstin);
        QFETCH(bool, aux);
        QFETCH(int, presses);
        QFETCH(int, rowsAdded);
        QFETCH(int, messages);
        build();
        model().supplierID = supplierID;
        model().gstinInput = gstin;
        model().isAux = aux;
        model().rows = {line(QStringLiteral("7"), true)};
        // Left from an earlier try; a good press takes it away.
        model().errorList = {PurchaseReturnController::kAddSupplier};
        // A marker again: if adding a line recalculated the totals, this one paisa would be gone.
        model().totalReturnValue = Money::fromPaise(1);
        m_controller->notifyListeners();
        QLineEdit *qty = field(0, Col::Qty);
        qty->setFocus();
        QTRY_VERIFY(qty->hasFocus());
        for (int i = 0; i < presses; ++i)
            m_grid->addRowButton()->click();
        QCOMPARE(model().rows.size(), 1 + rowsAdded);
        QCOMPARE(m_grid->model()->rowCount(), 1 + rowsAdded);
        QCOMPARE(model().errorList.count(PurchaseReturnController::kAddSupplier), messages);
        // New lines go behind the existing one, so the indexes from 1 on must all be empty lines.
        for (int i = 1; i <= rowsAdded; ++i)
            QVERIFY(model().rows[i].isEmpty());
        // The new line takes no keys, and the totals are not worked out again.
        QCoreApplication::processEvents();
        QCOMPARE(keys(), QStringLiteral("0:qty"));
        QCOMPARE(model().totalReturnValue, Money::fromPaise(1));
    }

    // With the last line gone there is nothing left to add up, so the totals have to return to
    // zero instead of keeping the figures of the deleted line.
    void deletingTheOnlyLineLeavesAnEmptyGrid()
    {
        build();
        model().rows = {line(QStringLiteral("7"), true)};
        // The amount of the line comes first, then the total over the lines. Without a total above
        // zero here, the comparisons with Money() at the end would prove nothing.
        m_controller->calculateAmount(0);
        m_controller->calculateTotal();
        m_controller->notifyListeners();
        QVERIFY(model().totalReturnValue != Money());
        auto *remove = qobject_cast<QAbstractButton *>(m_grid->cellEditor(0, Col::Delete));
        QVERIFY(remove);
        remove->click();
        QVERIFY(model().rows.isEmpty());
        QCOMPARE(m_grid->model()->rowCount(), 0);
        QCOMPARE(model().valueOfGoods, Money());
        QCOMPARE(model().totalGst, Money());
        QCOMPARE(model().totalReturnValue, Money());
    }

    // Deletes the second of three lines with the keyboard. The third moves up to index 1, and its
    // texts, its number and the focus must all follow the new position.
    void deletingAMiddleLineKeepsTheOthers()
    {
        build();
        model().rows = {line(QStringLiteral("1"), true), line(QStringLiteral("2"), true), line(QStringLiteral("3"), true)};
        m_controller->notifyListeners();
        auto *remove = qobject_cast<QAbstractButton *>(m_grid->cellEditor(1, Col::Delete));
        remove->setFocus();
        QTRY_VERIFY(remove->hasFocus());
        QTest::keyClick(remove, Qt::Key_Return);
        QCOMPARE(model().rows.size(), 2);
        // The model has moved the line; the next two checks make sure that the editor in row 1
        // shows it and that S.No. counts from 1 without a gap.
        QCOMPARE(model().rows[1].skuID, QStringLiteral("3"));
        QCOMPARE(field(1, Col::SkuName)->text(), QStringLiteral("Item 3"));
        QCOMPARE(m_grid->model()->index(1, Col::SNo).data().toInt(), 2);
        // The keys stay where the line stood.
        QTRY_COMPARE(keys(), QStringLiteral("1:skuName"));
    }

    // Walks the whole grid forward and back. The manual line has 13 stops, the systematic one 12
    // because GST% is locked, and "Add row" makes 26, which takes 25 key presses each way.
    void tabGoesCellToCellAndOutToAddRow()
    {
        build();
        // A manual line (its GST% takes input) and a systematic one (it does not).
        model().rows = {line(QStringLiteral("1"), true), line(QStringLiteral("2"), false)};
        m_controller->notifyListeners();
        m_grid->firstTabStop()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(keys(), QStringLiteral("0:skuName"));
        const QStringList line0{"skuName", "pack", "hsn", "batch", "expiry", "qty", "free", "mrp", "pRate", "pDisc",
                                "gst", "invoiceNo", "delete"};
        const QStringList line1{"skuName", "pack", "hsn", "batch", "expiry", "qty", "free", "mrp", "pRate", "pDisc",
                                "invoiceNo", "delete"};
        QStringList expected;
        for (const QString &key : line0)
            expected << QStringLiteral("0:") + key;
        for (const QString &key : line1)
            expected << QStringLiteral("1:") + key;
        expected << QStringLiteral("addRow");
        // The starting cell counts as the first stop, so the loop below starts at 1.
        QStringList seen{keys()};
        for (int i = 1; i < expected.size(); ++i) {
            // Each press goes to the widget that has the focus at that moment, as a real keyboard
            // would send it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << keys();
        }
        QCOMPARE(seen, expected);
        // And back again with Shift+Tab.
        QStringList back{keys()};
        for (int i = 1; i < expected.size(); ++i) {
            // Sent as Tab with the Shift modifier, which Qt's widgets treat as a step back just
            // like the Backtab key.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            back << keys();
        }
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(back, expected);
    }

    // As the screen chains it: the header's last field, the grid, the screen's buttons.
    void screenChainsTabThroughTheGrid_data()
    {
        // The third column is where one Tab from the header ends. In view mode no cell and no
        // button of the grid takes the keys, so Tab has to pass through to Submit.
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("viewMode");
        QTest::addColumn<QString>("firstInGrid");
        QTest::newRow("with a line") << 1 << false << "0:skuName";
        QTest::newRow("without lines") << 0 << false << "addRow";
        QTest::newRow("past return in view mode") << 1 << true << "outside:submit";
    }

    // Builds its own page instead of calling build(), because the grid needs a neighbour before
    // and after it to be chained to.
    void screenChainsTabThroughTheGrid()
    {
        QFETCH(int, rows);
        QFETCH(bool, viewMode);
        QFETCH(QString, firstInGrid);
        m_page = m_app->pushPage(QStringLiteral("purchaseReturn"));
        auto *layout = new QVBoxLayout(m_page);
        auto *header = new QLineEdit(m_page);
        header->setObjectName(QStringLiteral("headerLast"));
        m_grid = new PurchaseReturnGrid(*m_controller, m_page);
        auto *submit = new QPushButton(QStringLiteral("Submit"), m_page);
        submit->setObjectName(QStringLiteral("submit"));
        layout->addWidget(header);
        layout->addWidget(m_grid);
        layout->addWidget(submit);
        // The chain is made while the grid has no lines yet. The two stops must therefore stay
        // valid whatever lines come later, and not be editors of a particular row.
        QWidget::setTabOrder(header, m_grid->firstTabStop());
        QWidget::setTabOrder(m_grid->lastTabStop(), submit);
        m_app->window()->resize(1300, 700);
        m_app->window()->show();
        m_page->show();
        QVERIFY(QTest::qWaitForWindowActive(m_app->window()));
        for (int i = 0; i < rows; ++i)
            model().rows.append(line(QString::number(i + 1), !viewMode));
        model().isViewMode = viewMode;
        // Called after the rows and the view mode are in the model, so that the grid takes up all
        // of them in one go.
        m_controller->setGridEditable(!viewMode);

        header->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(header->hasFocus());
        QTest::keyClick(header, Qt::Key_Tab);
        QCOMPARE(keys(), firstInGrid);
        // One step back from the first stop must lead straight out to the header, without an
        // invisible stop between them.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(keys(), QStringLiteral("outside:headerLast"));
        // The rest starts from "Add row", which is hidden in view mode.
        if (viewMode)
            return;

        m_grid->addRowButton()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(keys(), QStringLiteral("addRow"));
        QTest::keyClick(m_grid->addRowButton(), Qt::Key_Tab);
        QCOMPARE(keys(), QStringLiteral("outside:submit"));
        QTest::keyClick(submit, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(keys(), QStringLiteral("addRow"));
        QTest::keyClick(m_grid->addRowButton(), Qt::Key_Tab, Qt::ShiftModifier);
        // Coming back from "Add row", the last stop of the line is its delete button; without
        // lines the header is next.
        QCOMPARE(keys(), rows ? QStringLiteral("0:delete") : QStringLiteral("outside:headerLast"));
    }

    // Forty lines would mean hundreds of widgets, so the grid opens editors only near the visible
    // rows. The test counts them, reaches for far rows, and checks that the number stays small.
    void onlyTheRowsOnScreenHaveEditors()
    {
        build();
        // A lower window than build() makes, so that most of the forty lines are off screen.
        m_app->window()->resize(1300, 400);
        QList<PurchaseReturnGridRowModel> rows;
        for (int i = 0; i < 40; ++i)
            rows.append(line(QString::number(i + 1), true));
        model().rows = rows;
        m_controller->notifyListeners();
        QCoreApplication::processEvents();
        // Counts rows with an open Qty editor. It asks the view for the widget that is already
        // there, because a call such as cellEditor() or itemFocus() may open the row it is asked
        // about.
        const auto opened = [this] {
            int n = 0;
            for (int r = 0; r < m_grid->model()->rowCount(); ++r)
                n += m_grid->view()->indexWidget(m_grid->model()->index(r, Col::Qty)) != nullptr;
            return n;
        };
        QVERIFY(opened() > 0);
        QVERIFY(opened() < 15);
        QVERIFY(!m_grid->view()->indexWidget(m_grid->model()->index(39, Col::Qty)));
        // A far row is brought on screen with its editors when asked for.
        QLineEdit *far = qobject_cast<QLineEdit *>(m_grid->itemFocus(39));
        QVERIFY(far);
        QCOMPARE(far->text(), QStringLiteral("Item 40"));
        QVERIFY(m_grid->focusItemCell(39));
        QTRY_COMPARE(keys(), QStringLiteral("39:skuName"));
        QVERIFY(opened() < 15);
        // Tab from a line's delete button reaches the next line off screen.
        QWidget *remove = m_grid->cellEditor(0, Col::Delete);
        // Row 39 is on screen at this point, so the grid had to scroll back to the first line to
        // give its button.
        remove->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(keys(), QStringLiteral("0:delete"));
        // Each round crosses the border between two lines forward, back and forward again.
        // Nineteen rounds go well past the rows that can be open at once, so later ones need lines
        // that had no editors at the start.
        for (int r = 1; r < 20; ++r) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(keys(), QString::number(r) + QStringLiteral(":skuName"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(keys(), QString::number(r - 1) + QStringLiteral(":delete"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Jumps to the delete button instead of tabbing through the cells between; those steps
            // are covered by tabGoesCellToCellAndOutToAddRow().
            m_grid->cellEditor(r, Col::Delete)->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(keys(), QString::number(r) + QStringLiteral(":delete"));
        }
        // Rows left behind must have lost their editors, or the walk would have gathered more than
        // this.
        QVERIFY(opened() < 15);
    }

    // Locks the grid with a systematic line above a manual one. The first leaves only its delete
    // button as a stop, and the second starts at Pack because its item cell is locked.
    void tabSkipsLockedCells()
    {
        build();
        model().rows = {line(QStringLiteral("1"), false), line(QStringLiteral("2"), true)};
        m_controller->setGridEditable(false);
        // Only the manual line's rule-A cells and the delete buttons take the keys.
        m_grid->firstTabStop()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(keys(), QStringLiteral("0:delete"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(keys(), QStringLiteral("1:pack"));
    }

    // Adding a row through the controller asks for the focus on the new line, unlike the button in
    // addRow(), which leaves the keys where they are.
    void itemFocusRequestPutsTheKeysOnTheNewRow()
    {
        build();
        withSupplier();
        model().rows = {line(QStringLiteral("1"), true)};
        m_controller->notifyListeners();
        m_controller->addEmptyRow();
        QCOMPARE(m_grid->model()->rowCount(), 2);
        QTRY_COMPARE(keys(), QStringLiteral("1:skuName"));
        QCOMPARE(QApplication::focusWidget(), m_grid->itemFocus(1));
        // With two rows the valid indexes are 0 and 1. Past the end the grid answers with null or
        // false instead of opening anything.
        QVERIFY(!m_grid->itemFocus(2));
        QVERIFY(!m_grid->focusItemCell(5));
    }

    void saveIconSavesTheDraft_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<int>("saves");
        QTest::newRow("editable grid: save") << true << 1;
        QTest::newRow("locked grid: edit") << false << 0;
    }

    // One button has two meanings: on an editable grid it saves the draft, on a locked one it is
    // the edit icon and must send nothing.
    void saveIconSavesTheDraft()
    {
        QFETCH(bool, editable);
        QFETCH(int, saves);
        build();
        m_server->setReply("/savePurchaseReturnDraft/", {200, R"({"success":true,"draftID":"D1"})"});
        m_server->setReply("/getPurchaseReturnDrafts/", {200, R"({"drafts":[]})"});
        withSupplier();
        model().rows = {line(QStringLiteral("1"), true)};
        m_controller->calculateAmount(0);
        // The marker for the totals; a save replaces it by a fresh calculation.
        model().totalReturnValue = Money::fromPaise(1);
        m_controller->setGridEditable(editable);
        m_grid->saveEditButton()->click();
        // The totals are worked out again at once on a save, not on the edit icon.
        QCOMPARE(model().totalReturnValue != Money::fromPaise(1), editable);
        // Gives an unwanted request time to arrive. Without the wait, the expected count of 0
        // would be met at once and prove nothing.
        QTest::qWait(50);
        QTRY_COMPARE(m_server->countFor("/savePurchaseReturnDraft/"), saves);
        if (editable)
            QTRY_COMPARE(m_controller->currentReturnDraftID(), QStringLiteral("D1"));
    }
};

QTEST_MAIN(TestPurchaseReturnGrid)
#include "test_purchase_return_grid.moc"
