// The day's sales history beside the bill: rows, totals, pager, modes, the
// day, and opening a past bill from it.
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/view/sales_history_view.h"
#include "sales/view/sales_tab_focus.h"
#include "sales/view/sales_view.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "widgets/busy_spinner.h"
#include "widgets/buttons/top_action_button.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/history/common_history_view.h"
#include "widgets/history/history_date_picker_dialog.h"
#include "widgets/responsive.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// The size used for the views and single rows built here. The width is also given to
// Responsive::init(), so that sizes derived from it fit the same window.
constexpr double kHeight = 800;
constexpr double kWidth = 1200;

// The amount keeps the sign and type the caller gives it, which lets a row test refunds stored as
// 60 and as -60.
QJsonObject pay(const QString &method, const QJsonValue &amount)
{
    return QJsonObject{{"paymentMethod", method}, {"paymentAmount", amount}};
}

// Sold with no loose units, so the row text is just the name and the quantity:
// medicine("Parsanvo", 2) reads "Parsanvo (2)".
QJsonObject medicine(const QString &name, const QJsonValue &quantity)
{
    return QJsonObject{{"medicineName", name}, {"skuID", "SKU-" + name}, {"quantity", quantity}, {"tablets", 0}};
}

// The number runs through the record to make its row recognisable: sale(7) has the invoice
// BRI26MG0007 and the medicine Item7, shown as "Item7 (1)". The whole amount is paid in cash.
QJsonObject sale(int n, double amount = 10)
{
    return QJsonObject{{"saleType", "sales"},
                       {"invoiceID", QStringLiteral("BRI26MG%1").arg(n, 4, 10, QLatin1Char('0'))},
                       {"salesDatetime", "2026-12-02T10:00:00"},
                       {"billAmount", amount},
                       {"medicineArray", QJsonArray{medicine(QStringLiteral("Item%1").arg(n), 1)}},
                       {"paymentArray", QJsonArray{pay("Cash", amount)}}};
}

// A top-up has its time in createdTime and a customer name, but no salesDatetime and no medicines.
// The row texts must therefore take both from other fields than for a sale.
QJsonObject topUp(const QString &customer, double amount)
{
    return QJsonObject{{"saleType", "amount"},
                       {"createdTime", "2026-12-02T18:45:00"},
                       {"userName", customer},
                       {"amount", amount},
                       {"billAmount", amount},
                       {"paymentArray", QJsonArray{pay("UPI", amount)}}};
}

// Returns an empty object if the file cannot be opened, and also if the index is past the end of
// the list. A test that depends on the record has to check for this, as
// tapOpensThePastBillReadOnly does.
QJsonObject seedRecord(const QString &file, int index = 0)
{
    QFile f(QStringLiteral(BRIVANA_SEED_DIR "/") + file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).array().at(index).toObject();
}

QByteArray day(const QJsonArray &records)
{
    return QJsonDocument(records).toJson(QJsonDocument::Compact);
}

// Collects the details texts in row order, so one comparison checks both which records are shown
// and their order.
QStringList details(const QList<SalesHistoryRow *> &rows)
{
    QStringList texts;
    for (SalesHistoryRow *row : rows)
        texts << row->detailsLabel()->text();
    return texts;
}

} // namespace

// The view draws from SalesModel::session(), so the tests set the session first, then create the
// view with showView(), load a day through it and compare the widgets with the session. Redraws
// and screen changes can come after the call that causes them, which is why many checks use the
// QTRY macros and wait for the result.
class TestSalesHistoryView : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;

    // The view on a page of its own, as the side panel of a billing screen.
    SalesHistoryView *showView(QWidget **pageOut = nullptr)
    {
        QWidget *page = m_fixture->pushPage(QStringLiteral("billing"));
        auto *column = new QVBoxLayout(page);
        // The view is given the tab that is current at this moment. currentSalesTabIndex must
        // point to an existing tab before showView() is called.
        const SalesTab shown = SalesModel::session().salesViewModel().at(SalesModel::session().currentSalesTabIndex);
        // The page is the parent of the view, so the view is destroyed with it when the navigator
        // replaces the page. Tests that go that far hold the view in a QPointer.
        auto *view = new SalesHistoryView(kHeight, kWidth, shown, page);
        column->addWidget(view);
        view->show();
        if (pageOut)
            *pageOut = page;
        return view;
    }

    // Loads the day the server answers through a date choice in the view.
    void loadThroughView(SalesHistoryView *view, const QJsonArray &records, QDate date = QDate(2026, 12, 2))
    {
        // The reply must be set before the date change, which sends the request. The server gives
        // the same records for any date, so the date matters only for what the view shows and
        // sends.
        m_server->setReply("/getSalesDetailsFromUserID/", {200, day(records)});
        QCoro::waitFor(view->_onDateChanged(date));
    }

    // The index counts through the whole list and not within the page; the first row of page 2 is
    // pastSales6. If the row is missing the test is marked failed, but QVERIFY2 returns only from
    // this helper.
    void tapRow(SalesHistoryView *view, int index)
    {
        SalesHistoryRow *row = view->findChild<SalesHistoryRow *>(QStringLiteral("pastSales%1").arg(index));
        QVERIFY2(row, qPrintable(QStringLiteral("no row pastSales%1").arg(index)));
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
    }

    // Returns an empty text when no bar is up, so a test can compare or wait without checking for
    // null first.
    QString flashText() const
    {
        FlashBar *bar = FlashBar::current(m_fixture->window());
        return bar ? bar->text() : QString();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }

    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // The rows and the view are sized from this width, so it is set before a test creates
        // them.
        Responsive::init(kWidth);
        // Compact sales is off by default in these tests. The reset still puts a compact entry
        // first, and the lines below remove it, so a test starts with a single bill tab at index
        // 0.
        SalesModel::session().smallSalesEnabled = false;
        SalesModel::session().resetSalesViewModel();
        // The first redirection drops the compact entry while compact sales is off.
        SalesModel::session().tabs().removeAt(0);
        SalesModel::session().currentSalesTabIndex = 0;
        SalesModel::session().clearAllSalesHistoryData();
        SalesModel::session().salesHistoryMode = SalesHistoryView::kRevenue;
        SalesModel::session().salesHistoryPageIndex = 0;
        SalesModel::session().salesHistoryPageCount = 0;
        // A view created while this flag is up shows a loading indicator instead of rows, so a
        // flag left over from an earlier test would spoil the next one.
        SalesModel::session().salesHistoryLoading = false;
        SalesModel::session().saleHistoryDateController.clear();
    }

    void cleanup()
    {
        m_server.reset();
        m_fixture.reset();
    }

    // --- texts of one row ---
    void rowTexts_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("payments");

        // Shows a whole row at once: 14:30 becomes 02:30 PM, the bill gets two decimals while
        // payments are written short, and the UPI payment of 0 is left out.
        QJsonObject afternoon = sale(1, 78);
        afternoon["salesDatetime"] = "2026-12-02T14:30:00";
        afternoon["medicineArray"] = QJsonArray{medicine("Parsanvo", 2), medicine("Parlumo", 1)};
        afternoon["paymentArray"] = QJsonArray{pay("Cash", 50), pay("UPI", 0), pay("Card", 28)};
        QTest::newRow("afternoon sale") << afternoon << "02:30 PM" << "78.00" << "Parsanvo (2), Parlumo (1)"
                                        << "Cash: 50, Card: 28";

        // The hour 0 must read 12 AM and, in the next case, the hour 12 must read 12 PM; a plain
        // "hour minus 12" would get both wrong.
        QJsonObject midnight = sale(2, 12.5);
        midnight["salesDatetime"] = "2026-12-02T00:15:00";
        QTest::newRow("just after midnight") << midnight << "12:15 AM" << "12.50" << "Item2 (1)" << "Cash: 12.5";

        QJsonObject noon = sale(3);
        noon["salesDatetime"] = "2026-12-02T12:00:00";
        QTest::newRow("noon") << noon << "12:00 PM" << "10.00" << "Item3 (1)" << "Cash: 10";

        // The shape the counter stores its own sales in.
        QJsonObject stored = sale(4);
        // This form has a space instead of the T and six digits of fraction. 17:06:07 still has to
        // read 05:06 PM.
        stored["salesDatetime"] = "2026-03-04 17:06:07.089005";
        QTest::newRow("stored with microseconds") << stored << "05:06 PM" << "10.00" << "Item4 (1)" << "Cash: 10";

        // Missing or unreadable parts must not hide the row: the time is left blank, the amount
        // reads 0.00 and the payments are empty, while the medicine is still shown.
        QJsonObject unreadable = sale(5);
        unreadable["salesDatetime"] = "yesterday";
        unreadable.remove("billAmount");
        unreadable.remove("paymentArray");
        QTest::newRow("unreadable time, no amount, no payments") << unreadable << "" << "0.00" << "Item5 (1)" << "";

        // The return has two times. returnDateTime wins, so the row shows 05:05 PM and not the
        // 09:00 of salesDatetime. The amounts are stored positive and get their minus in the text,
        // and the quantity comes from quantityReturned.
        const QJsonObject refund{{"saleType", "return"},
                                 {"salesDatetime", "2026-12-06T09:00:00"},
                                 {"returnDateTime", "2026-12-06T17:05:00"},
                                 {"billAmount", 60.32},
                                 {"medicineArray", QJsonArray{QJsonObject{{"medicineName", "Parsanvo"},
                                                                          {"tablets", 0},
                                                                          {"quantityReturned", 1}}}},
                                 {"paymentArray", QJsonArray{pay("Cash", 60)}}};
        QTest::newRow("return") << refund << "05:05 PM" << "-60.32" << "Parsanvo (1)" << "Cash: -60";

        // An auxiliary return pays out like a return: its payments carry the "-" too.
        QJsonObject auxRefund = refund;
        auxRefund["saleType"] = "returnAux";
        auxRefund["billAmount"] = 30;
        auxRefund["paymentArray"] = QJsonArray{pay("UPI", 30)};
        QTest::newRow("auxiliary return") << auxRefund << "05:05 PM" << "-30.00" << "Parsanvo (1)" << "UPI: -30";

        // A refund the record already signs reads the same.
        QJsonObject signedRefund = refund;
        // With the minus already in the record, the text must not get a second one or lose the one
        // it has: -60.32 stays "-60.32".
        signedRefund["billAmount"] = -60.32;
        signedRefund["paymentArray"] = QJsonArray{pay("Cash", -60)};
        QTest::newRow("return signed negative") << signedRefund << "05:05 PM" << "-60.32" << "Parsanvo (1)"
                                                << "Cash: -60";

        // The time comes from createdTime, 18:45, and the customer's name stands where a sale
        // lists its medicines.
        QTest::newRow("balance top-up") << topUp("Vikram Nair", 500) << "06:45 PM" << "500.00" << "Vikram Nair"
                                        << "UPI: 500";

        // The cases in order: 2 packs and 5 loose units read "2-5 Loose", no packs leaves "5
        // Loose", quantities sent as text count like numbers, and an item without a name is shown
        // by its SKU.
        QJsonObject loose = sale(6);
        loose["medicineArray"] = QJsonArray{
            QJsonObject{{"medicineName", "A"}, {"quantity", 2}, {"tablets", 5}},
            QJsonObject{{"medicineName", "B"}, {"quantity", 0}, {"tablets", 5}},
            QJsonObject{{"medicineName", "C"}, {"quantity", "3"}, {"tablets", "0"}},
            QJsonObject{{"skuID", "SKU-9"}, {"quantity", 4}},
        };
        QTest::newRow("packs and loose units") << loose << "10:00 AM" << "10.00"
                                               << "A (2-5 Loose), B (5 Loose), C (3), SKU-9 (4)" << "Cash: 10";

        // This return has no returnDateTime, so the time falls back to salesDatetime, 10:00 AM.
        // Loose units work as for a sale: 1 returned pack and 3 units read "1-3 Loose".
        QJsonObject returnedOnly = sale(7);
        returnedOnly["saleType"] = "return";
        returnedOnly["medicineArray"] = QJsonArray{
            QJsonObject{{"medicineName", "A"}, {"tablets", 3}, {"quantityReturned", 1}},
            QJsonObject{{"medicineName", "B"}, {"quantityReturned", 2}},
        };
        QTest::newRow("returned quantities") << returnedOnly << "10:00 AM" << "-10.00" << "A (1-3 Loose), B (2)"
                                             << "Cash: -10";
    }
    void rowTexts()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, time);
        QFETCH(QString, amount);
        QFETCH(QString, details);
        QFETCH(QString, payments);
        // The text functions are checked on their own first, so a failure here points to the text
        // and one further down to the widget that shows it.
        QCOMPARE(SalesHistoryRecordText::time(record), time);
        QCOMPARE(SalesHistoryRecordText::amount(record), amount);
        QCOMPARE(SalesHistoryRecordText::details(record), details);
        QCOMPARE(SalesHistoryRecordText::payments(record), payments);
        // The row shows the same texts.
        SalesHistoryRow row(record, kHeight, kWidth);
        QCOMPARE(row.timeLabel()->text(), time);
        QCOMPARE(row.amountLabel()->text(), amount);
        QCOMPARE(row.detailsLabel()->text(), details);
        QCOMPARE(row.paymentsLabel()->text(), payments);
    }

    void markedRowIsShaded()
    {
        QJsonObject marked = sale(1);
        marked["isClicked"] = true;
        SalesHistoryRow shaded(marked, kHeight, kWidth);
        SalesHistoryRow plain(sale(2), kHeight, kWidth);
        // The shade comes from the Window colour of the palette, and Qt paints that only if
        // autoFillBackground is on. Both are needed, and an unmarked row leaves the fill off.
        QVERIFY(shaded.autoFillBackground());
        QCOMPARE(shaded.palette().color(QPalette::Window), QColor(0xFFCCCCCC));
        QVERIFY(!plain.autoFillBackground());
    }

    // --- pages of six ---
    void opensOnTheLastPage()
    {
        SalesHistoryView *view = showView();
        // Seven records are one more than a page holds, so the last page has the single record
        // with index 6.
        QJsonArray seven;
        for (int i = 0; i < 7; ++i)
            seven.append(sale(i));
        loadThroughView(view, seven);
        // currentPage() counts from 1 while salesHistoryPageIndex counts from 0, so page 2 here
        // corresponds to index 1 in the session.
        QCOMPARE(view->historyView()->currentPage(), 2);
        QCOMPARE(view->rows().size(), 1);
        QCOMPARE(view->rows().first()->objectName(), QStringLiteral("pastSales6"));
        QCOMPARE(view->rows().first()->detailsLabel()->text(), QStringLiteral("Item6 (1)"));

        QTest::mouseClick(view->historyView()->firstPageButton(), Qt::LeftButton);
        // The button changes the page in the session, and the view draws the page from there:
        // index 0 is shown as page 1 with the first six records.
        QCOMPARE(SalesModel::session().salesHistoryPageIndex, 0);
        QCOMPARE(view->historyView()->currentPage(), 1);
        QCOMPARE(details(view->rows()), (QStringList{"Item0 (1)", "Item1 (1)", "Item2 (1)", "Item3 (1)", "Item4 (1)",
                                                      "Item5 (1)"}));

        // The page is the application's: a view shown later (another tab) opens on it.
        SalesHistoryView *later = showView();
        QCOMPARE(later->historyView()->currentPage(), 1);
        QCOMPARE(later->rows().size(), 6);
    }

    void switchingModeJumpsToTheLastPageOfThatList()
    {
        SalesHistoryView *view = showView();
        // Six sales fill one page of the revenue list. The top-up is the seventh record in the
        // collection list, where it opens a second page of its own.
        QJsonArray records;
        for (int i = 0; i < 6; ++i)
            records.append(sale(i, 10));
        records.append(topUp("Vikram Nair", 500));
        loadThroughView(view, records);
        QCOMPARE(view->historyView()->currentPage(), 1);
        QCOMPARE(view->rows().size(), 6);
        QVERIFY(!details(view->rows()).contains("Vikram Nair"));
        // The revenue counts every bill amount, the top-up's too; its payment only in collection.
        QCOMPARE(view->totalLabel()->text(), QStringLiteral("₹ 560.00"));
        QCOMPARE(view->breakdownIcon()->toolTip(), QStringLiteral("Cash: 60.00"));

        // activated() is the signal a choice by the user sends; changing the index from code would
        // not emit it. Entry 1 is collection and entry 0 is revenue.
        Q_EMIT view->modeDropdown()->comboBox()->activated(1);
        QCOMPARE(SalesModel::session().salesHistoryMode, SalesHistoryView::kCollection);
        QCOMPARE(SalesModel::session().salesHistoryPageIndex, 1);
        QCOMPARE(view->historyView()->currentPage(), 2);
        QCOMPARE(view->rows().size(), 1);
        // A top-up shows its customer in place of medicines.
        QCOMPARE(view->rows().first()->detailsLabel()->text(), QStringLiteral("Vikram Nair"));
        QCOMPARE(view->rows().first()->amountLabel()->text(), QStringLiteral("500.00"));
        // The total happens to be the same in both modes: bills of 6 x 10 + 500 and payments of 60
        // + 500. The tooltip with the methods is what shows that the mode changed.
        QCOMPARE(view->totalLabel()->text(), QStringLiteral("₹ 560.00"));
        QCOMPARE(view->breakdownIcon()->toolTip(), QStringLiteral("Cash: 60.00, UPI: 500.00"));

        Q_EMIT view->modeDropdown()->comboBox()->activated(0);
        QCOMPARE(SalesModel::session().salesHistoryMode, SalesHistoryView::kRevenue);
        // The page is worked out again for the shorter list. Staying on page 2 would show nothing,
        // as the six sales fit on page 1.
        QCOMPARE(view->historyView()->currentPage(), 1);
        QCOMPARE(view->totalLabel()->text(), QStringLiteral("₹ 560.00"));
    }

    void emptyDay_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no sales") << 200 << QByteArray("[]");
        // A failed load empties the lists: the same as a day without sales.
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"down"})");
    }
    void emptyDay()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        SalesHistoryView *view = showView();
        // A day with a sale is shown first, so the empty label and the zero total must come from
        // the second load.
        loadThroughView(view, {sale(1, 99)});
        QCOMPARE(view->totalLabel()->text(), QStringLiteral("₹ 99.00"));
        m_server->setReply("/getSalesDetailsFromUserID/", {status, body});
        QCoro::waitFor(view->_onDateChanged(QDate(2026, 12, 3)));
        QVERIFY(view->rows().isEmpty());
        QVERIFY(view->emptyLabel());
        QCOMPARE(view->emptyLabel()->text(), QStringLiteral("No sales data available for this date"));
        // The label reads ₹ 0.00 in both cases, whatever the session's own total text holds after
        // an empty or a failed load.
        QCOMPARE(view->totalLabel()->text(), QStringLiteral("₹ 0.00"));
        QVERIFY(view->breakdownIcon()->toolTip().isEmpty());
        // The flag has to go down after a failure too, or the list would stay on its loading
        // indicator.
        QVERIFY(!SalesModel::session().salesHistoryLoading);
    }

    // --- the day ---
    void startsOnTheHistoryDay_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QDate>("date");
        // The year 26 has to be read as 2026. Qt by itself takes a two-digit year as 19xx, which
        // would give 1926.
        QTest::newRow("a shown day") << "06-Dec-26" << QDate(2026, 12, 6);
        QTest::newRow("empty") << "" << QDate::currentDate();
        // The field holds the server's form until the first load.
        QTest::newRow("server form") << "2026-12-06" << QDate::currentDate();
        QTest::newRow("not a date") << "soon" << QDate::currentDate();
    }
    void startsOnTheHistoryDay()
    {
        QFETCH(QString, field);
        QFETCH(QDate, date);
        // The field must be filled before the view is created, since the view takes its starting
        // day from it.
        SalesModel::session().saleHistoryDateController = field;
        SalesHistoryView *view = showView();
        QCOMPARE(view->selectedDate(), date);
        QCOMPARE(view->historyView()->dateLabel()->text(), date.toString("dd-MMM-yy"));
        // Showing the view loads nothing.
        QCOMPARE(m_server->countFor("/getSalesDetailsFromUserID/"), 0);
    }

    void choosingADayLoadsIt()
    {
        SalesModel::session().saleHistoryDateController = "02-Dec-26";
        SalesHistoryView *view = showView();
        // The window has to be active before the click, so that the picker opens over it as it
        // would for a user.
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        m_server->setReply("/getSalesDetailsFromUserID/", {200, day({sale(1)})});
        QTest::mouseClick(view->historyView()->calendarButton(), Qt::LeftButton);
        QTRY_VERIFY(view->historyView()->datePicker());
        HistoryDatePickerDialog *picker = view->historyView()->datePicker();
        // The picker opens on the day the history shows, not on the current day.
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2026, 12, 2));
        picker->calendar()->setSelectedDate(QDate(2026, 12, 6));
        picker->accept();
        // The request is counted when it arrives, which is before its reply is handled. The next
        // line therefore waits for the loading flag as well before the results are checked.
        QTRY_COMPARE(m_server->countFor("/getSalesDetailsFromUserID/"), 1);
        QTRY_VERIFY(!SalesModel::session().salesHistoryLoading);
        QCOMPARE(SalesModel::session().saleHistoryDateController, QStringLiteral("06-Dec-26"));
        QCOMPARE(view->selectedDate(), QDate(2026, 12, 6));
        // The chosen day is kept in the field and the label as 06-Dec-26, while the request sends
        // 2026-12-06.
        QCOMPARE(view->historyView()->dateLabel()->text(), QStringLiteral("06-Dec-26"));
        const QUrlQuery form(QString::fromUtf8(m_server->requests().last().body));
        QCOMPARE(form.queryItemValue("date"), QStringLiteral("2026-12-06"));
        QTRY_COMPARE(view->rows().size(), 1);
    }

    // The load a billing screen starts when it opens shows in the view beside it.
    void todaysLoadShowsInTheView()
    {
        SalesHistoryView *view = showView();
        m_server->setReply("/getSalesDetailsFromUserID/", {200, day({sale(1), sale(2), sale(3)})});
        // The coroutine starts at once and runs until it first has to wait, so the load is already
        // under way while the task is still held here.
        QCoro::Task<void> load = SalesHistoryView::loadToday(m_fixture->navigator()->currentPage());
        // Only the redraw it asked for, not the reply yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QVERIFY(view->findChild<BusySpinner *>(QStringLiteral("historyLoading")));
        // A QCoro task cannot be copied, so it is moved into waitFor, which runs the event loop
        // until the load has ended.
        QCoro::waitFor(std::move(load));
        QTRY_COMPARE(view->rows().size(), 3);
        QCOMPARE(SalesModel::session().saleHistoryDateController, QDate::currentDate().toString("dd-MMM-yy"));
        const QUrlQuery form(QString::fromUtf8(m_server->requests().last().body));
        QCOMPARE(form.queryItemValue("date"), QDate::currentDate().toString("yyyy-MM-dd"));
    }

    void refreshReloadsTheHistoryDay()
    {
        // The day is set to something other than the current one, so the date in the request shows
        // that refresh reloads the day on view.
        SalesModel::session().saleHistoryDateController = "02-Dec-26";
        SalesHistoryView *view = showView();
        m_server->setReply("/getSalesDetailsFromUserID/", {200, day({sale(1), sale(2)})});
        QTest::mouseClick(view->historyView()->refreshButton(), Qt::LeftButton);
        // While it loads the list shows only the loading indicator.
        QVERIFY(SalesModel::session().salesHistoryLoading);
        QVERIFY(view->findChild<BusySpinner *>(QStringLiteral("historyLoading")));
        QVERIFY(view->rows().isEmpty());
        QTRY_VERIFY(!SalesModel::session().salesHistoryLoading);
        QTRY_COMPARE(view->rows().size(), 2);
        QVERIFY(!view->findChild<BusySpinner *>(QStringLiteral("historyLoading")));
        const QUrlQuery form(QString::fromUtf8(m_server->requests().last().body));
        QCOMPARE(form.queryItemValue("date"), QStringLiteral("2026-12-02"));
    }

    // A load still running when its view goes ends with the flag down, and
    // the next view shows the day, not a loading indicator for ever.
    void loadOutlivesItsView_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("answered") << true;
        QTest::newRow("server unreachable") << false;
    }
    void loadOutlivesItsView()
    {
        QFETCH(bool, reachable);
        if (!reachable)
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        QWidget *page = nullptr;
        QPointer<SalesHistoryView> view = showView(&page);
        m_server->setReply("/getSalesDetailsFromUserID/", {200, day({sale(1), sale(2), sale(3)})});
        QTest::mouseClick(view->historyView()->refreshButton(), Qt::LeftButton);
        QVERIFY(SalesModel::session().salesHistoryLoading);
        // A tab switch replaces the billing screen while the load runs.
        m_fixture->navigator()->replaceCurrent(new QWidget);
        // The replaced page may be deleted later through the event loop, so the test waits until
        // the QPointer has become null.
        QTRY_VERIFY(view.isNull());
        QTRY_VERIFY(!SalesModel::session().salesHistoryLoading);

        SalesHistoryView *next = showView();
        QVERIFY(!next->findChild<BusySpinner *>(QStringLiteral("historyLoading")));
        // The new view loads nothing itself: with an answer it shows the three records the old
        // load left in the session, and without one the list is empty and the label for an empty
        // day appears.
        QCOMPARE(next->rows().size(), reachable ? 3 : 0);
        QCOMPARE(next->emptyLabel() != nullptr, !reachable);
    }

    // A view shown while another view's load runs shows it loading, and the
    // day once the load ends.
    void viewShownDuringALoadFollowsIt()
    {
        SalesHistoryView *first = showView();
        m_server->setReply("/getSalesDetailsFromUserID/", {200, day({sale(1)})});
        QTest::mouseClick(first->historyView()->refreshButton(), Qt::LeftButton);
        // The first view goes while its request is still open, so the second can learn of the end
        // of the load only through shared state.
        m_fixture->navigator()->replaceCurrent(new QWidget);
        SalesHistoryView *next = showView();
        QVERIFY(next->findChild<BusySpinner *>(QStringLiteral("historyLoading")));
        QTRY_COMPARE(next->rows().size(), 1);
        QVERIFY(!next->findChild<BusySpinner *>(QStringLiteral("historyLoading")));
    }

    void seededDayFromTheStandIn()
    {
        QVERIFY(useStandInSession(m_backend));
        SalesHistoryView *view = showView();
        QCoro::waitFor(view->_onDateChanged(QDate(2026, 12, 6)));
        // Revenue mode lists just the return of that day; the top-up appears after the switch to
        // collection below.
        QCOMPARE(view->rows().size(), 1);
        SalesHistoryRow *refund = view->rows().first();
        QCOMPARE(refund->timeLabel()->text(), QStringLiteral("05:05 PM"));
        QCOMPARE(refund->amountLabel()->text(), QStringLiteral("-60.32"));
        QCOMPARE(refund->paymentsLabel()->text(), QStringLiteral("Cash: -60"));
        // The name is listed twice because the return took two batches of one item, and the text
        // has an entry for each line of medicineArray.
        QCOMPARE(refund->detailsLabel()->text(), QStringLiteral("Parsanvo 500 10 Tablets (1), Parsanvo 500 10 Tablets (1)"));

        Q_EMIT view->modeDropdown()->comboBox()->activated(1);
        QCOMPARE(view->rows().size(), 2);
        QCOMPARE(details(view->rows()).count("Vikram Nair"), 1);
        // 500 topped up less 60 paid back in cash gives 440, the same total the controller reports
        // for this day.
        QCOMPARE(view->totalLabel()->text(), QStringLiteral("₹ 440.00"));
    }

    // --- opening a record ---
    void tapOnATopUpDoesNothing()
    {
        SalesHistoryView *view = showView();
        // A top-up is listed in collection mode only, so the mode is set before the load; in
        // revenue there would be no row to tap.
        SalesModel::session().salesHistoryMode = SalesHistoryView::kCollection;
        loadThroughView(view, {topUp("Vikram Nair", 500)});
        tapRow(view, 0);
        // There is no signal to wait for when nothing should happen, so the test gives a late
        // reaction 150 ms to show itself.
        QTest::qWait(150);
        QCOMPARE(SalesModel::session().salesViewModel().size(), 1);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, 0);
        QVERIFY(!SalesModel::session().salesViewModel().first().sales->isViewMode);
    }

    void tapOpensThePastBillReadOnly_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<bool>("aux");
        QTest::addColumn<QString>("billID");
        QTest::addColumn<int>("rows");

        // A past sale keeps a free row for its edit.
        const QJsonObject soldMain = seedRecord("sales.json");
        QTest::newRow("sale") << soldMain << false << "BRI26MG0001" << 3;
        QJsonObject soldAux = soldMain;
        // The letter A after BRI marks the sale as auxiliary, and the tab must take isAuxSale from
        // the ID.
        soldAux["invoiceID"] = "BRIA26MG0001";
        QTest::newRow("auxiliary sale") << soldAux << true << "BRIA26MG0001" << 3;
        QJsonObject refund = seedRecord("sales_returns.json");
        refund["billAmount"] = 60.32;
        // Two batches of one item: one row.
        QTest::newRow("return") << refund << false << "RET26MG0001" << 1;
        QJsonObject auxRefund = refund;
        auxRefund["saleType"] = "returnAux";
        auxRefund["returnID"] = "RETA26MG0001";
        QTest::newRow("auxiliary return") << auxRefund << true << "RETA26MG0001" << 1;
        // A return's ID decides for a return, whatever invoice it names.
        QJsonObject refundOfAux = refund;
        // The invoice is an auxiliary one but the return's own ID starts with RET, so the tab must
        // open as a main return.
        refundOfAux["invoiceID"] = "BRIA26MG0009";
        QTest::newRow("return of an auxiliary sale") << refundOfAux << false << "RET26MG0001" << 1;
    }
    void tapOpensThePastBillReadOnly()
    {
        QFETCH(QJsonObject, record);
        QFETCH(bool, aux);
        QFETCH(QString, billID);
        QFETCH(int, rows);
        // Catches a seed file that could not be read; otherwise the test would fail later on an
        // empty record with a less clear message.
        QVERIFY(!record.isEmpty());
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        SalesModel::session().salesHistoryMode = SalesHistoryView::kCollection;
        QPointer<SalesHistoryView> view = showView();
        loadThroughView(view, {record});
        // Keeps the old tab's model at hand, so its flags can be checked after the new tab has
        // been opened.
        const std::shared_ptr<SalesTabModel> before = SalesModel::session().salesViewModel().first().sales;
        // What the billing screens see each time they are told the tab changed.
        QList<bool> loadingSeen;
        connect(SharedStates::get<MainSalesControllers>(), &ChangeNotifier::changed, this, [&loadingSeen] {
            const SalesTab &last = SalesModel::session().salesViewModel().last();
            // Notes true only if loading, view mode and past sale are all set together. A listener
            // told of the change while one of them was still missing would note false and break
            // the expected list.
            loadingSeen << (last.sales && last.sales->isLoading && last.sales->isViewMode && last.sales->isPastSales);
        });

        // Opening the tab and changing the screen happen within the click, so the checks after it
        // do not wait; only the content of the bill arrives later.
        tapRow(view, 0);
        // The new tab's billing screen is in front at once.
        QCOMPARE(SalesModel::session().salesViewModel().size(), 2);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, 1);
        const std::shared_ptr<SalesTabModel> opened = SalesModel::session().salesViewModel().last().sales;
        const QPointer<SalesView> screen = qobject_cast<SalesView *>(m_fixture->navigator()->currentPage());
        QVERIFY(screen);

        QTRY_VERIFY(!opened->isLoading);
        // Exactly two notices are expected: one with the tab marked as loading and one after the
        // bill is in place. More would mean needless redraws, and a different order a half-filled
        // screen.
        QCOMPARE(loadingSeen, (QList<bool>{true, false}));
        QCOMPARE(opened->isAuxSale, aux);
        QCOMPARE(opened->invoiceID, billID);
        QCOMPARE(opened->itemsList.size(), rows);
        QCOMPARE(opened->itemsList.first()->skuID, QStringLiteral("SKU-000001"));
        QVERIFY(opened->isViewMode);
        // The screen's own Edit button is the tab's and takes the focus.
        const auto focusReport = [&] {
            QWidget *bound = SalesTabFocus::of(opened)->editButtonFocus.widget();
            QWidget *focused = QApplication::focusWidget();
            return QStringLiteral("Edit of the screen %1, bound %2; focus on %3 %4")
                .arg(screen && screen->editButton() ? QStringLiteral("shown") : QStringLiteral("missing"))
                .arg(screen && bound && bound == screen->editButton() ? QStringLiteral("to it")
                                                                      : QStringLiteral("elsewhere"))
                .arg(focused ? QString::fromLatin1(focused->metaObject()->className()) : QStringLiteral("nothing"))
                .arg(focused ? focused->objectName() : QString());
        };
        // The focus can move only once the new screen has its Edit button, so the whole condition
        // is waited for. The screen is checked first because the QPointer may have become null.
        QTRY_VERIFY2(screen && screen->editButton()
                         && SalesTabFocus::of(opened)->editButtonFocus.widget() == screen->editButton()
                         && screen->editButton()->hasFocus(),
                     qPrintable(focusReport()));
        // The tab the clerk was on is untouched, and the old screen is gone.
        QVERIFY(!before->isViewMode);
        QVERIFY(!before->isPastSales);
        QTRY_VERIFY(view.isNull());
    }

    void tapAtTheTabLimitOnlyWarns_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("limit");
        // Nine bill tabs are the limit without compact sales. With it on the limit is ten, but the
        // compact tab takes one of them, so the number of bill tabs stays the same.
        QTest::newRow("nine bill tabs") << false << 9;
        // The compact-sales tab counts among the ten.
        QTest::newRow("compact sales on") << true << 10;
    }
    void tapAtTheTabLimitOnlyWarns()
    {
        QFETCH(bool, compact);
        QFETCH(int, limit);
        if (compact) {
            // init() removed the compact entry, so it is brought back by turning the setting on
            // and resetting the list.
            SalesModel::session().smallSalesEnabled = true;
            SalesModel::session().resetSalesViewModel();
        }
        while (SalesModel::session().salesViewModel().size() < limit)
            SalesModel::session().tabs().append(SalesTab{std::make_shared<SalesTabModel>(), nullptr});
        // A tab in the middle is current, so a jump to the first or last one would be noticed.
        SalesModel::session().currentSalesTabIndex = 3;
        SalesHistoryView *view = showView();
        loadThroughView(view, {seedRecord("sales.json")});
        QPointer<SalesHistoryView> guard(view);
        tapRow(view, 0);
        QTest::qWait(150);
        QCOMPARE(flashText(), QStringLiteral("Max of %1 tabs can be opened, please close an existing tab to open a new one.")
                                  .arg(limit));
        QCOMPARE(SalesModel::session().salesViewModel().size(), limit);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, 3);
        // base() works for a compact tab and a bill tab alike, while sales is null for the compact
        // one and is checked before it is used.
        for (const SalesTab &tab : SalesModel::session().salesViewModel())
            QVERIFY(!tab.base()->isLoading && !(tab.sales && tab.sales->isViewMode));
        QVERIFY(guard);
        QVERIFY(guard->isVisible());
    }

    void unreadablePastBillLeavesANewBill()
    {
        QJsonObject broken = seedRecord("sales.json");
        // The list of medicines is replaced by a text, so the record can still be shown and tapped
        // but fails when the bill is built from it.
        broken["medicineArray"] = "not a list";
        SalesHistoryView *view = showView();
        loadThroughView(view, {broken});
        tapRow(view, 0);
        const std::shared_ptr<SalesTabModel> opened = SalesModel::session().salesViewModel().last().sales;
        // The new tab is already open when the failure is found, and it stays open.
        QCOMPARE(SalesModel::session().salesViewModel().size(), 2);
        QTRY_COMPARE(flashText(), SalesHistoryView::kPastBillNotLoaded);
        QVERIFY(!opened->isLoading);
        // The marks set when the tab was opened have to be taken back. If view mode or the
        // past-sale flag stayed on, the clerk would be left with an empty bill treated as an old
        // one.
        QVERIFY(!opened->isViewMode);
        QVERIFY(!opened->isPastSales);
        QVERIFY(!opened->isAuxSale);
        QVERIFY(opened->invoiceID.isEmpty());
        QCOMPARE(opened->tabLabel, QStringLiteral("New Sell"));
    }

    void compactSaleOpensInTheCompactTab()
    {
        SalesModel::session().smallSalesEnabled = true;
        SalesModel::session().resetSalesViewModel();
        // The clerk starts on the bill tab at index 1, so the move to the compact tab at 0 is
        // visible.
        SalesModel::session().currentSalesTabIndex = 1;
        QVERIFY(SalesModel::session().salesViewModel().first().isSmallSales());
        const std::shared_ptr<SalesTabModel> billTab = SalesModel::session().salesViewModel().at(1).sales;
        SalesHistoryView *view = showView();
        loadThroughView(view, {seedRecord("small_sales.json")});
        tapRow(view, 0);
        // The tab changes within the tap; the items follow when the sale has loaded, hence the
        // wait below.
        QCOMPARE(SalesModel::session().currentSalesTabIndex, 0);
        const std::shared_ptr<SmallSalesModel> compact = SalesModel::session().salesViewModel().first().small;
        QTRY_VERIFY(compact->itemsList.size() >= 3);
        QCOMPARE(compact->itemsList.first()->skuID, QStringLiteral("SKU-000001"));
        // The tab beside the view showed its loading only while the sale loaded.
        QVERIFY(!billTab->isLoading);
        // The existing compact tab is reused, so the number of tabs stays at two.
        QCOMPARE(SalesModel::session().salesViewModel().size(), 2);
    }

    void compactSaleWithCompactSalesOff()
    {
        SalesHistoryView *view = showView();
        // The history still lists a compact sale while the setting is off, as init() leaves it.
        // Opening it is what gets refused.
        loadThroughView(view, {seedRecord("small_sales.json")});
        const std::shared_ptr<SalesTabModel> billTab = SalesModel::session().salesViewModel().first().sales;
        tapRow(view, 0);
        QCOMPARE(flashText(), QStringLiteral("Small sales not allowed for this device. Please contact store admin."));
        QCOMPARE(SalesModel::session().salesViewModel().size(), 1);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, 0);
        // The refusal must leave the current tab as it was; a loading mark left on it would block
        // the bill the clerk is working on.
        QVERIFY(!billTab->isLoading);
    }
};

// The moc include comes after the class because it holds the generated code for the Q_OBJECT class
// defined in this .cpp file.
QTEST_MAIN(TestSalesHistoryView)
#include "test_sales_history_view.moc"
