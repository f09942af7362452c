// The list of the day's past returns beside the return form: pages of six
// opening on the last, the empty day, the spinner while a day loads, the
// card texts (an unreadable time included), opening a past return by mouse
// and by keys, and the date type that waits for the next load.
#include "core/network/api_constants.h"
#include "purchase/controllers/purchase_return_controller.h"
#include "purchase/returns/views/return_history.h"
#include "support/app_fixture.h"
#include "support/scripted_server.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/history/common_history_view.h"
#include "widgets/history/history_date_picker_dialog.h"

#include <QCalendarWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// Scripting, holding, releasing and counting all look a request up by this string, so it must
// equal the path the controller really calls, slashes included.
const QString kPath = QStringLiteral("/getAllPurchaseReturnDateWise/");

// One past return as the server lists it. The number runs through every value that differs, so
// record(2) is PR-2 from Supplier 2 worth 102, which lets a test tell from a card or an opened
// form which record it came from. The creation time is the same for each record and reads "10:00
// AM" on a card.
QJsonObject record(int number)
{
    return QJsonObject{{"returnNo", QStringLiteral("PR-%1").arg(number)},
                       {"createdTime", "2026-12-18T10:00:00"},
                       {"totalReturnValue", 100 + number},
                       {"supplierDetails", QJsonObject{{"entityName", QStringLiteral("Supplier %1").arg(number)}}},
                       {"returnSKU", QJsonArray{QJsonObject{{"skuID", "SKU1"}, {"skuName", "Dolo 650"}}}}};
}

// The reply is a bare JSON array at the top level, with no object around it; an empty list gives
// the "[]" that emptyDay() sends.
QByteArray body(const QList<QJsonObject> &records)
{
    QJsonArray list;
    for (const QJsonObject &r : records)
        list.append(r);
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Counts from 1 in ascending order, so with pages of six the last page of numbered(8) holds PR-7
// and PR-8, and that of numbered(13) holds PR-13 alone.
QByteArray numbered(int count)
{
    QList<QJsonObject> records;
    for (int i = 1; i <= count; ++i)
        records << record(i);
    return body(records);
}

} // namespace

class TestPurchaseReturnHistoryView : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Renewed by init() for each test, so request counts start at zero and no scripted reply
    // carries over.
    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<PurchaseReturnController> m_controller;

    // The view works on m_controller by reference, so it must not outlive it. Handing it out as a
    // unique_ptr keeps it local to the test function, where it is destroyed before cleanup()
    // resets the controller, even when a failed check returns early.
    std::unique_ptr<ReturnHistory> view(bool expiry = false)
    {
        auto made = std::make_unique<ReturnHistory>(*m_controller, expiry);
        made->resize(400, 800);
        made->show();
        return made;
    }
    // Scripts the reply first and then blocks until the whole load has run, so a caller can check
    // the view at once without polling. The day and the date type are fixed here; the expiry flag
    // is whatever the model holds at that moment.
    void load(const QByteArray &reply)
    {
        m_server->setReply(kPath, {200, reply});
        QCoro::waitFor(m_controller->loadPurchaseReturnHistoryData("2026-12-18", m_fixture->window(), "Return Date",
                                                                   m_controller->model().isExpiryReturn));
    }

private Q_SLOTS:
    // The order matters: the server has to exist before its address can be set as the base URL,
    // and the URL is set before any controller can send a request.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_fixture->pushPage();
        m_controller = std::make_unique<PurchaseReturnController>();
    }
    // Takes things down in the reverse order of init(), so the controller goes while the server
    // and the application fixture it worked with still exist.
    void cleanup()
    {
        m_controller.reset();
        m_server.reset();
        m_fixture.reset();
    }

    void title_data()
    {
        QTest::addColumn<bool>("expiry");
        QTest::addColumn<QString>("title");
        QTest::newRow("purchase return") << false << "Purchase Return History";
        QTest::newRow("expiry return") << true << "Purchase: Expiry Return History";
    }
    void title()
    {
        QFETCH(bool, expiry);
        QFETCH(QString, title);
        auto shown = view(expiry);
        QCOMPARE(shown->historyView()->titleLabel()->text(), title);
        // The flag is switched on a view that is already shown, so the title has to be rewritten
        // and not just chosen at construction.
        shown->setExpiryReturn(!expiry);
        QCOMPARE(shown->historyView()->titleLabel()->text(), ReturnHistory::titleFor(!expiry));
        // The check before takes its expected text from titleFor() itself and would pass if that
        // ignored its argument; this one makes sure the two titles differ.
        QVERIFY(shown->historyView()->titleLabel()->text() != title);
    }

    // Thirteen records make pages of 6, 6 and 1, so the list opens on page 3 with PR-13 as its
    // single card.
    void pagesOfSixOpenOnTheLast()
    {
        auto shown = view();
        load(numbered(13));
        QCOMPARE(shown->historyView()->pageCount(), 3);
        QCOMPARE(shown->historyView()->currentPage(), 3);
        QCOMPARE(shown->cards().size(), 1);
        QCOMPARE(shown->cards().first()->returnNoLabel()->text(), QStringLiteral("return No: PR-13"));
        QVERIFY(!shown->emptyLabel());
        // The pager asks the controller, which pages the view.
        shown->historyView()->firstPageButton()->click();
        // The model counts pages from 0 while the view's currentPage() counts from 1: the first
        // page is 0 here, and the last one above was 3 for the view.
        QCOMPARE(m_controller->model().historyModel.currentPage, 0);
        QCOMPARE(shown->cards().size(), 6);
        QCOMPARE(shown->cards().first()->returnNoLabel()->text(), QStringLiteral("return No: PR-1"));
        QCOMPARE(shown->cards().last()->returnNoLabel()->text(), QStringLiteral("return No: PR-6"));
    }

    // Three cards are loaded first, so that the empty reply has to remove them as well as bring up
    // the label.
    void emptyDay()
    {
        auto shown = view();
        load(numbered(3));
        QCOMPARE(shown->cards().size(), 3);
        load("[]");
        QVERIFY(shown->cards().isEmpty());
        QVERIFY(shown->emptyLabel());
        QCOMPARE(shown->emptyLabel()->text(), QStringLiteral("No Return History available for this Date"));
        // The alignment is a set of flags; masking it checks the horizontal part and leaves the
        // vertical one open.
        QVERIFY(shown->emptyLabel()->alignment() & Qt::AlignHCenter);
    }

    // Holding the reply stops the load at a known point, where the spinner must be up and the two
    // earlier cards gone. Eight records then leave 8 - 6 = 2 cards on the last page.
    void spinnerWhileLoading()
    {
        auto shown = view();
        load(numbered(2));
        m_server->setReply(kPath, {200, numbered(8)});
        m_server->hold(kPath);
        // The task is kept and not awaited yet: a QCoro task starts running at once and goes on
        // until it first has to wait, so the test can look at the view in the middle of the load.
        QCoro::Task<void> loading = m_controller->loadPurchaseReturnHistoryData(
            "2026-12-18", m_fixture->window(), "Return Date", false);
        // The request reaches the server through the event loop, so its arrival is polled for.
        // Releasing before it is held would leave nothing to release.
        QTRY_COMPARE(m_server->heldCount(kPath), 1);
        QVERIFY(shown->loadingIndicator());
        QVERIFY(shown->cards().isEmpty());
        QVERIFY(m_server->release(kPath));
        QCoro::waitFor(std::move(loading));
        QVERIFY(!shown->loadingIndicator());
        QCOMPARE(shown->cards().size(), 2);
    }

    // The seven texts must stand in the same order as the labels collected in cardTexts(), since
    // the two lists are compared as a whole.
    void cardTexts_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QStringList>("texts"); // time, amount, supplier, number, date, items, status
        QTest::addColumn<bool>("highlighted");
        // The hour stays in 24-hour form and the suffix is added to it, so 15:05 reads "15:05 PM".
        // The amount is padded to two decimals, and items are counted by entries, even empty ones.
        QTest::newRow("afternoon, 24-hour clock with PM")
            << QJsonObject{{"createdTime", "2025-03-05T15:05:00"},
                           {"totalReturnValue", 254.1},
                           {"supplierDetails", QJsonObject{{"entityName", "Ram Medicals"}}},
                           {"returnNo", "PR-7"},
                           {"returnSKU", QJsonArray{QJsonObject{}, QJsonObject{}, QJsonObject{}}},
                           {"status_payment_settle", "Settled"},
                           {"isClicked", true}}
            << QStringList{"15:05 PM", "254.10", "Ram Medicals", "return No: PR-7", "05-Mar-25", "3 items", "Settled"}
            << true;
        // A blank in place of the "T" is read as well, and an amount sent as the text "12.5" is
        // formatted like a number.
        QTest::newRow("morning, amount as text")
            << QJsonObject{{"createdTime", "2025-03-05 09:30:00"},
                           {"totalReturnValue", "12.5"},
                           {"returnNo", "PR-8"},
                           {"returnSKU", QJsonArray{QJsonObject{}}},
                           {"isClicked", false}}
            << QStringList{"09:30 AM", "12.50", "", "return No: PR-8", "05-Mar-25", "1 items", ""} << false;
        // Missing fields fall back one by one: the amount to 0.00, the items to 0, the supplier
        // and status to nothing, while the "return No: " prefix stays.
        QTest::newRow("nothing but a time")
            << QJsonObject{{"createdTime", "2025-12-31T23:59:59"}}
            << QStringList{"23:59 PM", "0.00", "", "return No: ", "31-Dec-25", "0 items", ""} << false;
        // Time and date both come from createdTime, so an unreadable one blanks both labels and
        // leaves the rest of the card as it is.
        QTest::newRow("unreadable created time")
            << QJsonObject{{"createdTime", "yesterday"}, {"returnNo", "PR-9"}, {"totalReturnValue", 10}}
            << QStringList{"", "10.00", "", "return No: PR-9", "", "0 items", ""} << false;
        QTest::newRow("created time not a text")
            << QJsonObject{{"createdTime", 1735689600}, {"returnNo", "PR-10"}}
            << QStringList{"", "0.00", "", "return No: PR-10", "", "0 items", ""} << false;
    }
    void cardTexts()
    {
        // This local hides the record() helper for the rest of the function, so body({record})
        // below wraps the row's own object.
        QFETCH(QJsonObject, record);
        QFETCH(QStringList, texts);
        QFETCH(bool, highlighted);
        auto shown = view();
        load(body({record}));
        QCOMPARE(shown->cards().size(), 1);
        const ReturnHistoryCard *card = shown->cards().first();
        const QStringList got{card->timeLabel()->text(),     card->amountLabel()->text(),
                              card->supplierLabel()->text(), card->returnNoLabel()->text(),
                              card->dateLabel()->text(),     card->itemsLabel()->text(),
                              card->statusLabel()->text()};
        QCOMPARE(got, texts);
        QVERIFY(card->amountLabel()->font().bold());
        // A record without isClicked counts as not highlighted, as the rows that leave it out
        // expect.
        QCOMPARE(card->isHighlighted(), highlighted);
    }

    // The broken record sits between two good ones, so both the card before it and the card after
    // it must survive.
    void unreadableTimeKeepsTheList()
    {
        auto shown = view();
        QJsonObject broken = record(2);
        // insert() replaces the value already stored under the key, so the record has one
        // createdTime, the unreadable one.
        broken.insert("createdTime", "not a time");
        load(body({record(1), broken, record(3)}));
        QCOMPARE(shown->cards().size(), 3);
        QCOMPARE(shown->cards().at(1)->returnNoLabel()->text(), QStringLiteral("return No: PR-2"));
        QVERIFY(shown->cards().at(1)->timeLabel()->text().isEmpty());
        QCOMPARE(shown->cards().at(2)->timeLabel()->text(), QStringLiteral("10:00 AM"));
    }

    void clickOpensThePastReturnReadOnly()
    {
        auto shown = view();
        QJsonObject past = record(2);
        past.insert("supplierDetails", QJsonObject{{"entityName", "Ram Medicals"}, {"gst", "29ABCDE1234F1Z5"}});
        load(body({record(1), past}));
        // Checked before the click as well, so that the locked grid afterwards is known to come
        // from opening the past return.
        QVERIFY(m_controller->isGridEditable());
        QTest::mouseClick(shown->cards().at(1), Qt::LeftButton);
        QVERIFY(m_controller->model().isViewMode);
        QVERIFY(!m_controller->isGridEditable());
        QCOMPARE(m_controller->model().returnNoInput, QStringLiteral("PR-2"));
        QCOMPARE(m_controller->model().supplierNameInput, QStringLiteral("Ram Medicals"));
        QCOMPARE(m_controller->model().rows.size(), 1);
        // record(2) carries 100 + 2 as its total, taken as rupees and not as paise.
        QCOMPARE(m_controller->model().totalReturnValue, Money::fromRupees(102));
        // The list stays as it was.
        QCOMPARE(shown->cards().size(), 2);
    }

    void dateTypeWaitsForTheNextLoad()
    {
        auto shown = view();
        load(numbered(2));
        // Drops the request made by load(), so the counts below speak of the dropdown and the
        // refresh alone.
        m_server->clearRequests();
        m_server->setReply(kPath, {200, numbered(4)});
        // Setting the index from code does not emit activated(), which Qt keeps for a choice made
        // by the user, so the test emits it itself.
        shown->dateTypeDropdown()->comboBox()->setCurrentIndex(1);
        Q_EMIT shown->dateTypeDropdown()->comboBox()->activated(1);
        QCOMPARE(m_controller->model().historyModel.dateType, QStringLiteral("Upload Date"));
        QCOMPARE(shown->dateTypeDropdown()->value(), std::optional<QString>(QStringLiteral("Upload Date")));
        // Runs the event loop for a moment, so that a request sent by the choice would have
        // arrived before the count is taken.
        QTest::qWait(50);
        QCOMPARE(m_server->countFor(kPath), 0);
        QCOMPARE(shown->cards().size(), 2);
        // Refresh asks for the same day with the new type.
        shown->historyView()->refreshButton()->click();
        // The click returns before the reply is in, so the card count is polled. Four cards can
        // only come from the new reply, as the old one had two.
        QTRY_COMPARE(shown->cards().size(), 4);
        QCOMPARE(m_server->countFor(kPath), 1);
        const QUrlQuery form(QString::fromUtf8(m_server->requests().constFirst().body));
        QCOMPARE(form.queryItemValue("dateType", QUrl::FullyDecoded), QStringLiteral("Upload Date"));
    }

    void pickedDayIsLoaded()
    {
        auto shown = view(true);
        // The view was given the flag for itself; the model's flag is set too, and the request is
        // expected to carry "true".
        m_controller->model().isExpiryReturn = true;
        m_controller->onChangeDateTypeForHistoricalLookup("Upload Date");
        m_server->setReply(kPath, {200, numbered(3)});
        QTest::mouseClick(shown->historyView()->calendarButton(), Qt::LeftButton);
        // The picker may open later than the click, so it is waited for before its pointer is
        // used.
        QTRY_VERIFY(shown->historyView()->datePicker());
        HistoryDatePickerDialog *picker = shown->historyView()->datePicker();
        picker->calendar()->setSelectedDate(QDate(2026, 12, 10));
        picker->accept();
        QTRY_COMPARE(shown->cards().size(), 3);
        // The picked day must land both in the model and in the view's own date, and differs from
        // the 18th used by load().
        QCOMPARE(m_controller->model().historyModel.selectedDate.date(), QDate(2026, 12, 10));
        QCOMPARE(shown->historyView()->selectedDate(), QDate(2026, 12, 10));
        // No load() runs in this test, so the single request is the one made by accepting the
        // picker.
        QCOMPARE(m_server->countFor(kPath), 1);
        const QUrlQuery form(QString::fromUtf8(m_server->requests().constLast().body));
        QCOMPARE(form.queryItemValue("date", QUrl::FullyDecoded), QStringLiteral("2026-12-10"));
        QCOMPARE(form.queryItemValue("dateType", QUrl::FullyDecoded), QStringLiteral("Upload Date"));
        QCOMPARE(form.queryItemValue("isExpiryReturn", QUrl::FullyDecoded), QStringLiteral("true"));
    }

    // Builds its own window because Tab needs a widget in front of the list to start from. The
    // children belong to the window on the stack and go with it, hence the plain pointers.
    void keysReachAndOpenACard()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        column->addWidget(before);
        auto *history = new ReturnHistory(*m_controller, false, &window);
        column->addWidget(history);
        window.resize(400, 900);
        window.show();
        window.activateWindow();
        // Qt gives keyboard focus in an active window only, so without this wait the hasFocus()
        // checks could fail for reasons outside the list.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        load(numbered(8));
        QCOMPARE(history->cards().size(), 2);
        before->setFocus();
        QTRY_VERIFY(before->hasFocus());
        ReturnHistoryCard *reached = nullptr;
        // How many Tab stops lie before the cards is left open; the limit of 20 makes a focus
        // chain that never reaches a card end in a failure and not in an endless loop.
        for (int step = 0; step < 20 && !reached; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached = qobject_cast<ReturnHistoryCard *>(QApplication::focusWidget());
        }
        QVERIFY(reached);
        QCOMPARE(reached, history->cards().first());
        QTest::keyClick(reached, Qt::Key_Down);
        QVERIFY(history->cards().at(1)->hasFocus());
        // The last page of eight holds PR-7 and PR-8, so Return on the second card opens PR-8.
        // Space on the first card then has to replace it with PR-7.
        QTest::keyClick(history->cards().at(1), Qt::Key_Return);
        QCOMPARE(m_controller->model().returnNoInput, QStringLiteral("PR-8"));
        QVERIFY(m_controller->model().isViewMode);
        QTest::keyClick(history->cards().at(0), Qt::Key_Space);
        QCOMPARE(m_controller->model().returnNoInput, QStringLiteral("PR-7"));
    }
};

// Supplies main() with a QApplication and runs the private slots. The .moc include below is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestPurchaseReturnHistoryView)
#include "test_purchase_return_history_view.moc"
