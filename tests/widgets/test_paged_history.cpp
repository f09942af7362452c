/*
 * Exercises the paged history panel and its date picker, with mouse clicks for the interactive
 * parts. HistoryScreen plays the owner: it holds the total, page and day, hands them to the view
 * and logs what comes back through the callbacks. A pager click travels from the view to
 * onPageChanged, then to setState and on to rowsBuilder, so the tests read the outcome from those
 * logs. The page arithmetic is also checked directly through the view's static functions.
 */
#include "widgets/history/common_history_view.h"
#include "widgets/history/history_date_picker_dialog.h"
#include "widgets/responsive.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// A screen that owns its records and rebuilds the panel after every callback,
// as the history screens do.
struct HistoryScreen {
    QWidget window;
    QList<std::pair<int, int>> ranges;
    QList<int> pageRequests;
    QList<QDate> pickedDates;
    int refreshes = 0;
    int total = 0;
    int page = 1;
    QDate day{2024, 3, 15};
    CommonHistoryView *view = nullptr;

    // The layout parents the view to the window, so it is destroyed with it. The lambdas read view
    // through this when they run, which is why they can be set up before view is assigned.
    HistoryScreen(int totalItems, int currentPage, bool followPages = true) : total(totalItems), page(currentPage)
    {
        window.resize(1000, 800);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        CommonHistoryViewParams p;
        p.title = QStringLiteral("Sales History");
        p.selectedDate = day;
        p.totalItems = total;
        p.currentPage = page;
        p.rowsBuilder = [this](int start, int end) {
            ranges << std::make_pair(start, end);
            auto *rows = new QLabel(QStringLiteral("%1-%2").arg(start).arg(end));
            rows->setObjectName(QStringLiteral("rows"));
            return rows;
        };
        p.onRefresh = [this] { ++refreshes; };
        p.onDateSelected = [this](const QDate &d) { pickedDates << d; };
        // followPages is captured by value because the constructor's parameter is gone when a
        // click arrives. With it off, the request is logged and the view gets no new state.
        p.onPageChanged = [this, followPages](int next) {
            pageRequests << next;
            if (followPages) {
                page = next;
                view->setState(day, total, page);
            }
        };
        view = new CommonHistoryView(std::move(p));
        column->addWidget(view);
        window.show();
    }
    bool activate() { return QTest::qWaitForWindowActive(&window); }
    QList<int> shownNumbers() const
    {
        QList<int> numbers;
        for (QToolButton *b : view->pageNumberButtons())
            numbers << b->text().toInt();
        return numbers;
    }
};
} // namespace

class TestPagedHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // At width 1000 and a factor of 1, f(d) is d * 1000 / 390, so f(7) rounds to 18 pixels and
    // f(4) to 10.
    void init() { Responsive::init(1000.0); }

    // At most three consecutive numbers are expected, with the current page in the middle where
    // there is room. At the ends the group slides inward: page 10 of 10 gives 8, 9, 10. A page
    // past the end is treated as the last, so 8 of 5 gives 3, 4, 5.
    void pageNumbers_data()
    {
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("none") << 0 << 1 << QList<int>{};
        QTest::newRow("two pages") << 2 << 2 << QList<int>{1, 2};
        QTest::newRow("three pages") << 3 << 1 << QList<int>{1, 2, 3};
        QTest::newRow("10/1") << 10 << 1 << QList<int>{1, 2, 3};
        QTest::newRow("10/2") << 10 << 2 << QList<int>{1, 2, 3};
        QTest::newRow("10/5") << 10 << 5 << QList<int>{4, 5, 6};
        QTest::newRow("10/9") << 10 << 9 << QList<int>{8, 9, 10};
        QTest::newRow("10/10") << 10 << 10 << QList<int>{8, 9, 10};
        QTest::newRow("beyond the end") << 5 << 8 << QList<int>{3, 4, 5};
        QTest::newRow("four pages, last") << 4 << 4 << QList<int>{2, 3, 4};
    }
    void pageNumbers()
    {
        QFETCH(int, pageCount);
        QFETCH(int, current);
        QFETCH(QList<int>, numbers);
        QCOMPARE(CommonHistoryView::getPageNumbersToShow(pageCount, current), numbers);
    }

    // Ranges are half open: start is (page - 1) * 6 and end is start + 6, both held between 0 and
    // the total. Page 2 of 7 records gives 6 to 7, a single row. Page 4 would start at 18, so both
    // ends become 7 and the range is empty. Page 0 would start at -6 and becomes 0 to 0.
    void pageRanges_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("pages");
        QTest::newRow("no records") << 0 << 1 << 0 << 0 << 0;
        QTest::newRow("six records") << 6 << 1 << 0 << 6 << 1;
        QTest::newRow("seven, page 2") << 7 << 2 << 6 << 7 << 2;
        QTest::newRow("25, page 5") << 25 << 5 << 24 << 25 << 5;
        QTest::newRow("list shrank under the page") << 7 << 4 << 7 << 7 << 2;
        QTest::newRow("page 0") << 7 << 0 << 0 << 0 << 2;
    }
    void pageRanges()
    {
        QFETCH(int, total);
        QFETCH(int, page);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, pages);
        QCOMPARE(CommonHistoryView::pageCount(total, 6), pages);
        QCOMPARE(CommonHistoryView::pageRange(total, page, 6), std::make_pair(start, end));
        // The view hands the builder the same range.
        HistoryScreen s(total, page);
        // The static calls above get 6 as an argument, so this comparison also ties the view's own
        // page size to 6.
        QCOMPARE(s.ranges.last(), std::make_pair(start, end));
    }

    // Going back needs a page above 1, going forward a page below the page count, so page 8 of 5
    // still allows going back. With one page or none, a plain label reading 1 replaces the number
    // buttons.
    void buttonsEnabled_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QString>("plain");
        QTest::newRow("no records") << 0 << 1 << false << false << QList<int>{} << QStringLiteral("1");
        QTest::newRow("one page") << 6 << 1 << false << false << QList<int>{} << QStringLiteral("1");
        QTest::newRow("first of two") << 7 << 1 << false << true << QList<int>{1, 2} << QString();
        QTest::newRow("last of five") << 25 << 5 << true << false << QList<int>{3, 4, 5} << QString();
        QTest::newRow("middle") << 25 << 3 << true << true << QList<int>{2, 3, 4} << QString();
        QTest::newRow("beyond the end") << 25 << 8 << true << false << QList<int>{3, 4, 5} << QString();
    }
    void buttonsEnabled()
    {
        QFETCH(int, total);
        QFETCH(int, page);
        QFETCH(bool, back);
        QFETCH(bool, forward);
        QFETCH(QList<int>, numbers);
        QFETCH(QString, plain);
        HistoryScreen s(total, page);
        QCOMPARE(s.view->firstPageButton()->isEnabled(), back);
        QCOMPARE(s.view->previousButton()->isEnabled(), back);
        QCOMPARE(s.view->nextButton()->isEnabled(), forward);
        QCOMPARE(s.view->lastPageButton()->isEnabled(), forward);
        QCOMPARE(s.shownNumbers(), numbers);
        // A null label pointer becomes an empty string, so rows with an empty expected text stand
        // for no plain label.
        QCOMPARE(s.view->plainPageLabel() ? s.view->plainPageLabel()->text() : QString(), plain);
    }

    // The 25 records make five pages. Buttons are fetched again for each click because an index
    // means another number once the group has moved: on page 1 index 2 is page 3, while on page 3
    // the group is 2, 3, 4 and index 1 is page 3.
    void pagerMovesThroughThePages()
    {
        HistoryScreen s(25, 1);
        QVERIFY(s.activate());
        QTest::mouseClick(s.view->nextButton(), Qt::LeftButton);
        QCOMPARE(s.ranges.last(), std::make_pair(6, 12));
        QTest::mouseClick(s.view->lastPageButton(), Qt::LeftButton);
        QCOMPARE(s.ranges.last(), std::make_pair(24, 25));
        QCOMPARE(s.shownNumbers(), (QList<int>{3, 4, 5}));
        QTest::mouseClick(s.view->previousButton(), Qt::LeftButton);
        QCOMPARE(s.page, 4);
        QTest::mouseClick(s.view->firstPageButton(), Qt::LeftButton);
        QCOMPARE(s.page, 1);
        // A page number, the current one too, is reported as it is.
        QTest::mouseClick(s.view->pageNumberButtons().at(2), Qt::LeftButton);
        QCOMPARE(s.page, 3);
        QTest::mouseClick(s.view->pageNumberButtons().at(1), Qt::LeftButton);
        QCOMPARE(s.pageRequests, (QList<int>{2, 5, 4, 1, 3, 3}));
        // The current page is black and bold at f(7); the others grey at f(4).
        for (QToolButton *b : s.view->pageNumberButtons()) {
            const bool current = b->text() == QStringLiteral("3");
            QCOMPARE(b->property("isCurrentPage").toBool(), current);
            QCOMPARE(b->font().bold(), current);
            QCOMPARE(b->font().pixelSize(), qRound(Responsive::f(current ? 7 : 4)));
        }
    }

    // The view asks for page 3 but must stay on 2 until its owner calls setState.
    void viewNeverChangesItsOwnPage()
    {
        HistoryScreen s(25, 2, /*followPages=*/false);
        QVERIFY(s.activate());
        // Counted after activation, so rows built during construction and showing are not blamed
        // on the click.
        const int builds = int(s.ranges.size());
        QTest::mouseClick(s.view->nextButton(), Qt::LeftButton);
        QCOMPARE(s.pageRequests, QList<int>{3});
        QCOMPARE(s.view->currentPage(), 2);
        QCOMPARE(int(s.ranges.size()), builds);
    }

    void toolbarShowsTheDayAndRefreshes()
    {
        HistoryScreen s(3, 1);
        QVERIFY(s.activate());
        QCOMPARE(s.view->titleLabel()->text(), QStringLiteral("Sales History"));
        QCOMPARE(s.view->dateLabel()->text(), QStringLiteral("15-Mar-24"));
        QCOMPARE(s.view->rowsArea()->height(), qRound(0.69 * 800));
        QTest::mouseClick(s.view->refreshButton(), Qt::LeftButton);
        QCOMPARE(s.refreshes, 1);
        QVERIFY(s.pageRequests.isEmpty());
    }

    // The picker is polled for, as it need not be open when the click returns. Accepting must
    // report the chosen day once, and the view must then let go of the dialog.
    void datePickerReportsAPickedDay()
    {
        HistoryScreen s(3, 1);
        QVERIFY(s.activate());
        QTest::mouseClick(s.view->calendarButton(), Qt::LeftButton);
        QTRY_VERIFY(s.view->datePicker());
        HistoryDatePickerDialog *picker = s.view->datePicker();
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2024, 3, 15));
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), QDate::currentDate());
        picker->calendar()->setSelectedDate(QDate(2024, 2, 29));
        picker->accept();
        QTRY_COMPARE(s.pickedDates, QList<QDate>{QDate(2024, 2, 29)});
        QTRY_VERIFY(!s.view->datePicker());
    }

    void cancellingThePickerCallsNothing()
    {
        HistoryScreen s(3, 1);
        QVERIFY(s.activate());
        QTest::mouseClick(s.view->calendarButton(), Qt::LeftButton);
        QTRY_VERIFY(s.view->datePicker());
        // QPointer turns null when the dialog is destroyed, so the wait below ends on deletion and
        // not merely on closing.
        QPointer<HistoryDatePickerDialog> picker = s.view->datePicker();
        picker->calendar()->setSelectedDate(QDate(2023, 1, 1));
        picker->reject();
        QTRY_VERIFY(!picker);
        QVERIFY(s.pickedDates.isEmpty());
    }

    // A starting day outside 2000-01-01 to today is moved to the nearer limit.
    void pickerStartsInsideItsRange()
    {
        HistoryDatePickerDialog early(QDate(1999, 6, 1));
        QCOMPARE(early.selectedDate(), QDate(2000, 1, 1));
        HistoryDatePickerDialog future(QDate::currentDate().addDays(10));
        QCOMPARE(future.selectedDate(), QDate::currentDate());
    }
};

QTEST_MAIN(TestPagedHistory)
#include "test_paged_history.moc"
