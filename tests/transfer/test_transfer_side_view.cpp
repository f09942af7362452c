// The transfer screen's side panel: the day's transfers in pages of six, the empty day and
// the spinner, each entry's texts and arrow, the highlighted entry, opening one by tap and
// by keys, the calendar and refresh, and the selected row's stock in its place.
#include "core/network/api_constants.h"
#include "sales/view/inventory_view.h"
#include "support/app_fixture.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "transfer/controllers/transfer_inventory_provider.h"
#include "transfer/views/history_view.h"
#include "transfer/views/inventory_transfer_side_view.h"
#include "widgets/text/elided_label.h"
#include "widgets/history/common_history_view.h"
#include "widgets/history/history_date_picker_dialog.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

using namespace Transfer;

namespace {

const QString kHistory = QStringLiteral("/getInventoryTransferHistory");

// One complete transfer with a single line of 2 packs and 5 loose units at 50 a pack. The blank
// street is deliberate input for the address text, and the quantities lead to the amount and the
// row quantity checked further down.
QJsonObject entryJson(const QString &number, bool in = false)
{
    const QJsonObject line{{"inventoryID", "INV-1"}, {"skuID", "S1"},      {"productName", "Dolo 650"},
                           {"pack", "10's"},         {"batchNo", "B1"},    {"expiry", "2027-06-30"},
                           {"mrp", 80},              {"effectivePrice", 50}, {"quantity", 2},
                           {"tablet", 5},            {"isAux", false}};
    return {{"inventoryTransferNo", number},
            {"storeData", QJsonObject{{"storeID", "STR-2"}, {"storeName", "Main Store"}, {"branch", "Andheri"},
                                      {"unitNo", "12"}, {"street", ""}, {"locality", "Lokhandwala"},
                                      {"city", "Mumbai"}, {"pin", "400053"}}},
            {"inventoryList", QJsonArray{line}},
            {"itemsCount", 1},
            {"userName", "Asha"},
            {"isTransferIn", in},
            {"timestamp", "2026-12-01T09:30:00"}};
}

// Numbers run from ITR-1 to ITR-count, so a test can tell from the texts which slice of the list a
// page shows. A count of 0 gives a valid reply with an empty list, which is the empty day and not
// a failure.
QByteArray replyOf(int count)
{
    QJsonArray list;
    for (int i = 1; i <= count; ++i)
        list.append(entryJson(QStringLiteral("ITR-%1").arg(i)));
    return QJsonDocument(QJsonObject{{"history", list}}).toJson(QJsonDocument::Compact);
}

// Reads the labels on screen instead of the provider's list, so it returns just the entries of the
// current page, in order and with their "Transfer No: " prefix.
QStringList numbersShown(const HistoryView &view)
{
    QStringList out;
    for (TransferHistoryEntryView *entry : view.entries())
        out << entry->transferNoLabel()->text();
    return out;
}

} // namespace

class TestTransferSideView : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<TransferInventoryProvider> m_provider;

    // The panel keeps working on m_provider, so it must not outlive it. Callers hold it in a
    // local, which is destroyed when the test function returns and so before cleanup() resets the
    // provider.
    std::unique_ptr<InventoryTransferSideView> panel()
    {
        auto made = std::make_unique<InventoryTransferSideView>(*m_provider);
        made->resize(420, 800);
        made->show();
        return made;
    }
    // Returns once the fetch has finished. Tests read the panel straight afterwards, so the panel
    // has to follow the provider without being told to refresh.
    void load(int count)
    {
        m_server->setReply(kHistory, {200, replyOf(count)});
        waitForTask(m_provider->fetchHistory(m_fixture->pushPage()));
    }
    // A row with a product at index 0, the trailing empty row kept.
    void productRow()
    {
        // The provider starts with one empty row, which gets the product here; addItem then
        // appends the empty row at index 1. The field is written directly, not through
        // onSelectItem, so a test decides itself when batches for S1 appear.
        Product product;
        product.skuID = "S1";
        product.productName = "Dolo 650";
        product.company = "Micro Labs";
        product.rackNo = "R2";
        product.boxNo = "B7";
        m_provider->orderItems.first().product = product;
        m_provider->addItem();
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // Made last, when the base URL already points to this test's server.
        m_provider = std::make_unique<TransferInventoryProvider>();
    }
    void cleanup()
    {
        // The provider goes before the page and the server that its requests use.
        m_provider.reset();
        m_fixture.reset();
        m_server.reset();
    }

    void pagesOfSix_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("seven, page 1") << 7 << 1
                                       << QStringList{"Transfer No: ITR-1", "Transfer No: ITR-2", "Transfer No: ITR-3",
                                                      "Transfer No: ITR-4", "Transfer No: ITR-5", "Transfer No: ITR-6"};
        QTest::newRow("seven, page 2") << 7 << 2 << QStringList{"Transfer No: ITR-7"};
        // A reload of three while on page 2 shows an empty area until page 1 is chosen.
        QTest::newRow("three, still on page 2") << 3 << 2 << QStringList{};
    }
    void pagesOfSix()
    {
        QFETCH(int, count);
        QFETCH(int, page);
        QFETCH(QStringList, shown);
        auto side = panel();
        HistoryView *history = side->historyView();
        QCOMPARE(history->historyView()->titleLabel()->text(), HistoryView::kTitle);
        // The page is chosen before the load, so the rows also prove that a load with entries
        // leaves the page number alone. The last row depends on it: three entries arrive while
        // page 2 stays selected.
        m_provider->onPageChanged(page);
        load(count);
        QCOMPARE(numbersShown(*history), shown);
        QCOMPARE(history->historyView()->currentPage(), page);
        // Rounds up to whole pages of six: 7 entries give 12 / 6 = 2, and 3 entries give 8 / 6 =
        // 1. In the last row the current page 2 is therefore beyond the page count.
        QCOMPARE(history->historyView()->pageCount(), (count + 5) / 6);
        // The empty label stands for a day without transfers. A page past the end shows no entries
        // but does not bring the label up.
        QVERIFY(!history->emptyLabel());
    }

    void pageButtonsMoveThePage()
    {
        auto side = panel();
        load(7);
        HistoryView *history = side->historyView();
        // The button has to change the page in the provider, and the entries must follow from
        // there: of seven, only the seventh is left for page 2.
        history->historyView()->nextButton()->click();
        QCOMPARE(m_provider->historyPage, 2);
        QCOMPARE(numbersShown(*history), QStringList{"Transfer No: ITR-7"});
        history->historyView()->firstPageButton()->click();
        QCOMPARE(numbersShown(*history).size(), 6);
    }

    void emptyDayAndLoading()
    {
        auto side = panel();
        HistoryView *history = side->historyView();
        // Holding the reply back keeps the load unfinished, so the spinner can be checked without
        // a race against the answer.
        m_server->hold(kHistory);
        m_server->setReply(kHistory, {200, replyOf(0)});
        // Page 3 is set so that the final check means something: the view must report page 1 for
        // an empty list although a later page was chosen.
        m_provider->onPageChanged(3);
        history->historyView()->refreshButton()->click();
        // Waits until the request has really reached the server; from then until release() the
        // panel must be in its loading state.
        QTRY_COMPARE(m_server->heldCount(kHistory), 1);
        QVERIFY(history->loadingIndicator());
        // Spinner and empty label exclude each other: before the reply nobody knows whether the
        // day is empty, and after it the spinner must be gone.
        QVERIFY(!history->emptyLabel());
        QVERIFY(m_server->release(kHistory));
        QTRY_VERIFY(history->emptyLabel());
        QCOMPARE(history->emptyLabel()->text(), "No transfer data available for this date");
        QVERIFY(!history->loadingIndicator());
        // An empty list counts as page 1.
        QCOMPARE(history->historyView()->currentPage(), 1);
    }

    void aFailedLoadShowsTheEmptyDay()
    {
        auto side = panel();
        m_server->setReply(kHistory, {500, "down"});
        // The task must end normally despite the 500, since an exception coming out of it would
        // fail the test. The user sees the same label as on a day without transfers.
        waitForTask(m_provider->fetchHistory(m_fixture->pushPage()));
        QVERIFY(side->historyView()->emptyLabel());
    }

    void thePickedDayIsLoaded()
    {
        auto side = panel();
        HistoryView *history = side->historyView();
        QCOMPARE(history->historyView()->selectedDate(), m_provider->historyDate.date());
        load(7);
        // Being on page 2 makes the return to page 1 visible. There the old list of seven shows a
        // single entry, so the two entries awaited below can only come from the new reply.
        m_provider->onPageChanged(2);
        m_server->setReply(kHistory, {200, replyOf(2)});
        QTest::mouseClick(history->historyView()->calendarButton(), Qt::LeftButton);
        // The picker may open only after the click has been handled, so the test waits until the
        // view hands out a dialog before it uses the pointer.
        QTRY_VERIFY(history->historyView()->datePicker());
        HistoryDatePickerDialog *picker = history->historyView()->datePicker();
        // The picker runs from 1 January 2000 to today.
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), QDate::currentDate());
        picker->calendar()->setSelectedDate(QDate(2026, 3, 5));
        // Confirms the dialog in code; the picked day then has to reach the provider, the date
        // shown in the view and the request.
        picker->accept();
        QTRY_COMPARE(history->entries().size(), 2);
        QCOMPARE(m_provider->historyDate.date(), QDate(2026, 3, 5));
        QCOMPARE(m_provider->historyPage, 1);
        QCOMPARE(history->historyView()->selectedDate(), QDate(2026, 3, 5));
        // The day travels as year-month-day with no time part, although historyDate holds a date
        // and time.
        QCOMPARE(QUrlQuery(m_server->requests().last().query).queryItemValue("date"), "2026-03-05");
    }

    void entryTexts_data()
    {
        QTest::addColumn<bool>("in");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("arrow");
        QTest::newRow("incoming") << true << "Transfer From:" << TransferHistoryEntryView::kArrowLeft;
        QTest::newRow("outgoing") << false << "Transfer To:" << TransferHistoryEntryView::kArrowRight;
    }
    void entryTexts()
    {
        QFETCH(bool, in);
        QFETCH(QString, direction);
        QFETCH(QString, arrow);
        // Dereferencing is fine because entryJson supplies a complete entry; an unreadable one
        // would give no value to dereference.
        const HistoryEntry entry = *HistoryEntry::fromJson(entryJson("ITR-5", in));
        // The entry view is built from the entry alone, so its texts can be checked without a
        // panel, a load or a server reply.
        TransferHistoryEntryView view(entry, false, 800, 1280);
        QCOMPARE(view.directionLabel()->text(), direction);
        QCOMPARE(view.arrowPicture(), arrow);
        // A label whose picture could not be loaded would still report the right name, so the
        // pixmap itself is checked as well.
        QVERIFY(!view.arrowLabel()->pixmap().isNull());
        // 2 packs at 50 and 5 of 10 loose at 5 each.
        QCOMPARE(view.amountLabel()->text(), "Rs. 125.00");
        QCOMPARE(view.storeLabel()->text(), "Andheri(Main Store)");
        // The blank street is left out together with its comma. Branch and store name appear in
        // the store label and are not repeated here.
        QCOMPARE(view.addressLabel()->text(), "12, Lokhandwala, Mumbai, 400053");
        QCOMPARE(view.transferNoLabel()->text(), "Transfer No: ITR-5");
        QCOMPARE(view.itemsLabel()->text(), "1 items");
        QCOMPARE(view.userLabel()->text(), "Asha");
    }

    void openingAnEntryHighlightsIt_data()
    {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("tap") << false;
        QTest::newRow("Down then Enter") << true;
    }
    // Opens the second of three entries, so a highlight that simply sat on the first or the last
    // one would be noticed.
    void openingAnEntryHighlightsIt()
    {
        QFETCH(bool, byKeys);
        auto side = panel();
        load(3);
        HistoryView *history = side->historyView();
        QList<TransferHistoryEntryView *> shown = history->entries();
        QCOMPARE(shown.size(), 3);
        if (byKeys) {
            // A widget has keyboard focus only while its window is active, so the panel is
            // activated first and the focus is awaited before any key is sent.
            side->activateWindow();
            shown.first()->setFocus();
            QTRY_VERIFY(shown.first()->hasFocus());
            // Down only moves the focus to the next entry; it takes Return to open it.
            QTest::keyClick(shown.first(), Qt::Key_Down);
            QVERIFY(shown.at(1)->hasFocus());
            QTest::keyClick(shown.at(1), Qt::Key_Return);
        } else {
            QTest::mouseClick(shown.at(1), Qt::LeftButton);
        }
        QVERIFY(m_provider->isViewMode);
        QCOMPARE(m_provider->selectedHistoryEntry->inventoryTransferNo, "ITR-2");
        // The opened transfer has one line and the grid exactly one row, so no empty row for
        // further input is added as it is while editing.
        QCOMPARE(m_provider->orderItems.size(), 1);
        QCOMPARE(m_provider->orderItems.first().bulkQuantity, "2");
        // The views are asked for again, because opening an entry may rebuild the list and the
        // pointers taken before the click could then be stale.
        shown = history->entries();
        QCOMPARE(shown.size(), 3);
        QVERIFY(!shown.at(0)->isHighlighted());
        QVERIFY(shown.at(1)->isHighlighted());
        QVERIFY(!shown.at(2)->isHighlighted());
        // Another day clears the highlight; the grid keeps the past transfer.
        m_server->setReply(kHistory, {200, replyOf(3)});
        // The new day's reply again contains an ITR-2. Its number equals that of the opened
        // transfer, so the highlight must be cleared by the change of day and not merely because
        // no entry matches.
        m_provider->changeDate(QDateTime(QDate(2026, 11, 30), QTime(0, 0)), side.get());
        QTRY_VERIFY(!m_provider->isHistoryLoading);
        for (TransferHistoryEntryView *entry : history->entries())
            QVERIFY(!entry->isHighlighted());
        QVERIFY(m_provider->isViewMode);
        QCOMPARE(history->historyView()->selectedDate(), QDate(2026, 11, 30));
    }

    void modifiedKeysGoOnToTheScreen_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Shift+Enter") << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+Enter") << int(Qt::ControlModifier);
    }
    void modifiedKeysGoOnToTheScreen()
    {
        QFETCH(int, modifiers);
        // The screen's own keys (Shift+Enter submits) must reach it from a focused entry.
        QWidget screen;
        // The screen owns the panel as its child and is itself a local, so both are gone before
        // cleanup() resets the provider.
        auto *side = new InventoryTransferSideView(*m_provider, &screen);
        screen.resize(420, 800);
        screen.show();
        int reached = 0;
        // Qt passes a key press that a widget ignores on to its parent, so a filter on the screen
        // counts just the presses that no widget below has accepted. It returns false to let the
        // event continue. Releases, which keyClick also sends, are not counted. Declared after the
        // screen, it is destroyed first, and Qt then drops the filter.
        struct Catcher : QObject {
            int *count;
            explicit Catcher(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return)
                    ++*count;
                return false;
            }
        } catcher(&reached);
        screen.installEventFilter(&catcher);
        load(2);
        TransferHistoryEntryView *entry = side->historyView()->entries().first();
        screen.activateWindow();
        entry->setFocus();
        QTRY_VERIFY(entry->hasFocus());
        // The modifiers travel through the data table as an int and are turned back into Qt flags
        // here.
        QTest::keyClick(entry, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        // Both halves matter: the entry must let the key through, and it must not open the
        // transfer as well.
        QCOMPARE(reached, 1);
        QVERIFY(!m_provider->isViewMode);
        // Plain Enter opens the entry and stays with it.
        QTest::keyClick(entry, Qt::Key_Return);
        // Still 1, so the entry accepted the plain key and the screen saw nothing of it.
        QCOMPARE(reached, 1);
        QVERIFY(m_provider->isViewMode);
    }

    void stockOfTheSelectedRow()
    {
        auto side = panel();
        // With no row selected the panel shows the history, so the switch below is caused by
        // selectItem alone.
        QVERIFY(side->isShowingHistory());
        productRow();
        // The row's batches have not come yet: the product with an empty list.
        m_provider->selectItem(0);
        QVERIFY(!side->isShowingHistory());
        InventoryView *stock = side->inventoryView();
        QVERIFY(stock);
        // An elided label may shorten what it draws to fit its width, so the full text is
        // compared.
        QCOMPARE(stock->nameLabel()->fullText(), "Dolo 650");
        // The heading line only.
        QCOMPARE(stock->batchTable()->rowCount(), 1);
        QVERIFY(!stock->sellLooseBox()->isChecked());

        m_provider->batchesBySku.insert(
            "S1", {BatchInventory("B1", "2027-06-30", "INV-1", false, 4, 50, 80, 3),
                   BatchInventory("B2", "2028-01-31", "INV-2", true, 1, 60, 90, 0)});
        // Inserting into the map tells the panel nothing. Selecting the same row again makes it
        // show the stock with the new batches, and the view is then fetched afresh because the
        // earlier one may have been replaced.
        m_provider->selectItem(0);
        stock = side->inventoryView();
        QTableWidget *table = stock->batchTable();
        // The heading takes row 0, so B1 is in row 1 and B2 in row 2.
        QCOMPARE(table->rowCount(), 3);
        // The expiry 2027-06-30 is shortened to month and year, 06/27.
        QCOMPARE(table->item(1, 0)->text(), "B1 | 06/27");
        // Whole packs, then loose units: B1 was made with 4 and 3.
        QCOMPARE(table->item(1, 2)->text(), "4|3");
        QCOMPARE(table->item(2, 4)->text(), "Yes");
        // No batch is the current one: every batch shows its margin.
        for (int row = 1; row < 3; ++row)
            QVERIFY2(table->item(row, 3)->text().endsWith('%'), qPrintable(table->item(row, 3)->text()));

        // A tick on "Sell Loose" changes nothing.
        QTest::mouseClick(stock->sellLooseBox(), Qt::LeftButton);
        // The box only reflects a state; a click on it must leave it as it was.
        QVERIFY(!stock->sellLooseBox()->isChecked());

        // The close button brings the history back.
        stock->closeButton()->click();
        // Closing has to clear the selection in the provider and not just hide the stock,
        // otherwise panel and provider would disagree about the selected row.
        QVERIFY(!m_provider->selectedItemIndex);
        QVERIFY(side->isShowingHistory());
        QVERIFY(!side->inventoryView());
    }

    void historyWhileTheRowHasNoProduct_data()
    {
        QTest::addColumn<int>("select");
        QTest::addColumn<bool>("removeFirst");
        // productRow() leaves the product at index 0 and the empty row at index 1, so selecting 1
        // picks a row that never had a product.
        QTest::newRow("the empty row") << 1 << false;
        // Here the selected row had a product and then disappears; once row 0 is removed, the
        // empty row moves up into its index and must not bring up the old product's stock.
        QTest::newRow("the product row removed") << 0 << true;
    }
    void historyWhileTheRowHasNoProduct()
    {
        QFETCH(int, select);
        QFETCH(bool, removeFirst);
        auto side = panel();
        productRow();
        m_provider->selectItem(select);
        if (removeFirst)
            m_provider->removeItem(0);
        QVERIFY(side->isShowingHistory());
        QVERIFY(!side->inventoryView());
    }

    void clearingTheGridBringsTheHistoryBack()
    {
        auto side = panel();
        productRow();
        m_provider->selectItem(0);
        QVERIFY(!side->isShowingHistory());
        // Clearing the grid takes away the row whose stock is on show, so the panel has to switch
        // back without the close button being used.
        m_provider->clear_grid();
        QVERIFY(side->isShowingHistory());
    }
};

QTEST_MAIN(TestTransferSideView)
#include "test_transfer_side_view.moc"
