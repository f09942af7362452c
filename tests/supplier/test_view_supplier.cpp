/*
 * Runs one supplier's page against a scripted HTTP server and a fixed clock, so that dates,
 * requests and replies are known in advance. Opening the page sends the lookup; its reply fills
 * the header and the session and supplies the id for the invoice query, whose rows go into the
 * table model. Tests then change the scripted reply, press the view button or a key, and wait for
 * the outcome, as replies arrive through the event loop. The date range is read from the supplier
 * session, so a test can change it there without touching the page's controls.
 */
#include "core/calculations/calculation_clock.h"
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/state/shared_states.h"
#include "supplier/controllers/supplier_provider.h"
#include "supplier/models/supplier_model.h"
#include "supplier/models/supplier_transactions_model.h"
#include "supplier/views/settlement_opening.h"
#include "supplier/views/view_supplier.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/png_base64.h"
#include "support/scripted_server.h"
#include "widgets/busy_spinner.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/menus/column_header_options.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>

namespace {

const QString kLookup = QStringLiteral("/getSupplierByID/");
const QString kQuery = QStringLiteral("/get_supplier_all_invoices/");

// The record behind the default lookup reply. The header joins unit, street, city and pin into
// "12, MG Road, Pune, 411001".
QJsonObject supplierRecord()
{
    return QJsonObject{{QStringLiteral("supplierID"), QStringLiteral("SUP-7")},
                       {QStringLiteral("entityName"), QStringLiteral("Halvestra Distributors")},
                       {QStringLiteral("adminContactNo"), QStringLiteral("+919812345678")},
                       {QStringLiteral("adminEmail"), QStringLiteral("accounts@halvestra.in")},
                       {QStringLiteral("creditPeriod"), QStringLiteral("30 days")},
                       {QStringLiteral("unitNo"), QStringLiteral("12")},
                       {QStringLiteral("street"), QStringLiteral("MG Road")},
                       {QStringLiteral("city"), QStringLiteral("Pune")},
                       {QStringLiteral("pin"), QStringLiteral("411001")}};
}

ScriptedReply objectReply(const QJsonObject &record)
{
    return ScriptedReply{200, QJsonDocument(record).toJson(QJsonDocument::Compact)};
}

// Makes a 200 reply holding a JSON array with one invoice per number, in the order given. The
// invoices share date, value and status, so tests tell them apart by number. An empty list gives
// an empty array.
ScriptedReply rowsReply(const QStringList &numbers, const QString &status = QStringLiteral("Unpaid"))
{
    QJsonArray rows;
    for (const QString &no : numbers)
        rows.append(QJsonObject{{QStringLiteral("invoiceNo"), no},
                                {QStringLiteral("invoiceDate"), QStringLiteral("2025-02-01")},
                                {QStringLiteral("invoiceNetValue"), 100},
                                {QStringLiteral("paymentStatus"), status}});
    return ScriptedReply{200, QJsonDocument(rows).toJson(QJsonDocument::Compact)};
}

// Reads the rows left after filtering, in their sorted order; the full load is in the model's
// allTransactions.
QStringList shownNumbers(const ViewSupplier *view)
{
    QStringList numbers;
    for (const QJsonObject &record : view->model()->shownRecords())
        numbers << record.value(QStringLiteral("invoiceNo")).toString();
    return numbers;
}

} // namespace

// One supplier's page against a scripted service: the lookup and the header, the default
// range and its query, the range rules and their messages, which reply counts, the
// picture, the pay control and Escape.
class TestViewSupplier : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;

    // The balance is handed over as text and shown with its digits unchanged. The page is still
    // waiting for its replies on return, so callers wait with a QTRY check before looking at
    // loaded data. The page is pushed on the navigator, and tests keep a bare pointer that they do
    // not delete.
    ViewSupplier *open(const QString &supplierID = QStringLiteral("SUP-7"), const QString &entityID = QString())
    {
        auto *view = new ViewSupplier(supplierID, QStringLiteral("1234.56"), entityID);
        m_fixture->navigator()->push(view);
        return view;
    }

    QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> list;
        for (const RecordedRequest &r : m_server->requests())
            if (r.path == path)
                list.append(r);
        return list;
    }

private Q_SLOTS:
    // Clock, server address and default replies are set before a page opens, because opening sends
    // the lookup. Today is 5 March 2025, so the default range starts 175 days earlier, on 11
    // September 2024.
    void init()
    {
        CalculationClock::setNow([] { return QDateTime(QDate(2025, 3, 5), QTime(11, 0)); });
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_server->setReply(kLookup, objectReply(supplierRecord()));
        m_server->setReply(kQuery, rowsReply({QStringLiteral("INV-1")}));
    }
    void cleanup()
    {
        // The fixture goes first, while the server still stands, so the application side is taken
        // down before the things it relies on.
        m_fixture.reset();
        m_server.reset();
        CalculationClock::reset();
    }

    void openingLoadsTheSupplierThenItsLast175Days()
    {
        ViewSupplier *view = open();
        // One row in the table means that both requests have been answered, so the header, session
        // and range can be checked without further waiting.
        QTRY_COMPARE(view->model()->rowCount(), 1);
        const QList<RecordedRequest> lookups = requestsTo(kLookup);
        QCOMPARE(lookups.size(), 1);
        // The lookup sends its id in the request body, while the invoice query is a GET with its
        // values in the address.
        QCOMPARE(lookups.first().body, QByteArray("supplierID=SUP-7"));
        QCOMPARE(view->nameLabel()->text(), QStringLiteral("Halvestra Distributors"));
        QCOMPARE(view->addressLabel()->text(), QStringLiteral("12, MG Road, Pune, 411001"));
        QVERIFY(view->contactLabel()->text().contains(QStringLiteral("+919812345678 | ")));
        QVERIFY(view->contactLabel()->text().contains(QStringLiteral("accounts@halvestra.in")));
        QCOMPARE(view->creditLabel()->text(), QStringLiteral("30 days"));
        QCOMPARE(view->balanceLabel()->text(), QStringLiteral("₹ 1234.56"));
        QCOMPARE(SupplierModel::session().supplierdata, supplierRecord());
        QCOMPARE(view->fromDate(), QStringLiteral("2024-09-11"));
        QCOMPARE(view->toDate(), QStringLiteral("2025-03-05"));
        const RecordedRequest sent = requestsTo(kQuery).first();
        QCOMPARE(sent.method, QByteArray("GET"));
        const QUrlQuery query(sent.query);
        QCOMPARE(query.queryItemValue(QStringLiteral("fromDate")), QStringLiteral("2024-09-11"));
        QCOMPARE(query.queryItemValue(QStringLiteral("toDate")), QStringLiteral("2025-03-05"));
        QCOMPARE(query.queryItemValue(QStringLiteral("supplierID")), QStringLiteral("SUP-7"));
        QCOMPARE(query.queryItemValue(QStringLiteral("paymentStatuses"), QUrl::FullyDecoded),
                 QStringLiteral("Unpaid,Partially Paid,Paid,Settled,UnSettled"));
        QCOMPARE(query.queryItemValue(QStringLiteral("transactionTypes"), QUrl::FullyDecoded),
                 QStringLiteral("Purchase,Return,Expiry Return"));
        // Blanks are encoded, the lists' commas are not.
        QVERIFY(sent.query.contains(QStringLiteral("Partially%20Paid")));
        QVERIFY(!sent.query.contains(QLatin1Char(' ')));
        QVERIFY(sent.query.contains(QStringLiteral("Return,Expiry")));
        QVERIFY(!view->isSupplierLoading());
        QVERIFY(!view->isTransactionLoading());
    }

    // Left raw, the & in this id would start a second toDate and the # would cut the query short.
    // Both must be encoded, so that the id comes back whole and toDate keeps 2025-02-01. The
    // address comes from a static method, so no page is opened.
    void anAddressValueCannotBreakTheQuery()
    {
        const QString address = ViewSupplier::transactionsAddress(
            QStringLiteral("2025-01-01"), QStringLiteral("2025-02-01"), QStringLiteral("S&toDate=1#x"),
            {QStringLiteral("Paid")}, {QStringLiteral("Purchase")});
        const QUrlQuery query(QUrl(address).query());
        QCOMPARE(query.queryItemValue(QStringLiteral("supplierID"), QUrl::FullyDecoded), QStringLiteral("S&toDate=1#x"));
        QCOMPARE(query.queryItemValue(QStringLiteral("toDate")), QStringLiteral("2025-02-01"));
    }

    // With no supplier id the lookup is sent by entity. The id in the returned record, SUP-7, must
    // then be taken over by the page, the session and the invoice query.
    void openedByEntityTakesTheSupplierIDFromTheRecord()
    {
        ViewSupplier *view = open(QString(), QStringLiteral("ENT-3"));
        QTRY_COMPARE(requestsTo(kQuery).size(), 1);
        QCOMPARE(requestsTo(kLookup).first().body, QByteArray("entityID=ENT-3"));
        QCOMPARE(QUrlQuery(requestsTo(kQuery).first().query).queryItemValue(QStringLiteral("supplierID")),
                 QStringLiteral("SUP-7"));
        QCOMPARE(view->supplierID(), QStringLiteral("SUP-7"));
        QCOMPARE(SupplierModel::session().supplierID, QStringLiteral("SUP-7"));
    }

    // The invoice query depends on a successful lookup: a 500 ends the loading state, sends no
    // second request and leaves the name hidden and empty.
    void aFailedLookupLeavesTheHeaderBlankAndAsksNothingMore()
    {
        m_server->setReply(kLookup, ScriptedReply{500, "{\"error\":\"down\"}"});
        ViewSupplier *view = open();
        QTRY_VERIFY(!view->isSupplierLoading());
        // Nothing can be waited for when a request must not come, so a short pause gives a wrong
        // one time to arrive.
        QTest::qWait(50);
        QCOMPARE(requestsTo(kLookup).size(), 1);
        QCOMPARE(requestsTo(kQuery).size(), 0);
        QVERIFY(view->nameLabel()->isHidden());
        QVERIFY(view->nameLabel()->text().isEmpty());
        QVERIFY(!view->pictureDecoded());
    }

    // The range ends on the fixed 5 March 2025. From 6 September 2024 that is 180 days, which is
    // accepted; starting one day earlier makes 181 and is refused.
    void rangeLength_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("180 days") << "2024-09-06" << true;
        QTest::newRow("181 days") << "2024-09-05" << false;
        QTest::newRow("one day") << "2025-03-04" << true;
    }
    void rangeLength()
    {
        QFETCH(QString, from);
        QFETCH(bool, fetched);
        ViewSupplier *view = open();
        // The first load must be in before the reply is changed, or its own request could get the
        // new rows.
        QTRY_COMPARE(view->model()->rowCount(), 1);
        m_server->setReply(kQuery, rowsReply({QStringLiteral("NEW-1"), QStringLiteral("NEW-2")}));
        // Written straight into the session, past the checks of takeFromDate, so it is the view
        // button that has to test the length.
        SupplierModel::session().fromDate = from;
        const int before = requestsTo(kQuery).size();
        QTest::mouseClick(view->viewButton(), Qt::LeftButton);
        if (fetched) {
            QTRY_COMPARE(view->model()->rowCount(), 2);
            QVERIFY(view->pageMessage().isEmpty());
        } else {
            QCOMPARE(view->pageMessage(), QStringLiteral("The date range cannot exceed 6 months."));
            QTest::qWait(50);
            QCOMPARE(requestsTo(kQuery).size(), before);
            QCOMPARE(shownNumbers(view), QStringList({"INV-1"}));
        }
    }

    // An empty message marks a pick that is taken. A range of a single day is allowed, with 11
    // September at both ends, while 10 September as 'To' is refused. A refused pick leaves both
    // dates as they were.
    void pickedDaysThatReverseTheRangeAreRefused_data()
    {
        QTest::addColumn<bool>("fromEnd");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("from after to") << true << QDate(2025, 3, 6)
                                       << "The 'From' date must be before the 'To' date." << "2024-09-11"
                                       << "2025-03-05";
        QTest::newRow("to before from") << false << QDate(2024, 9, 10)
                                        << "The 'To' date must be after the 'From' date." << "2024-09-11"
                                        << "2025-03-05";
        QTest::newRow("from taken") << true << QDate(2025, 1, 1) << "" << "2025-01-01" << "2025-03-05";
        QTest::newRow("to on the from day") << false << QDate(2024, 9, 11) << "" << "2024-09-11" << "2024-09-11";
    }
    void pickedDaysThatReverseTheRangeAreRefused()
    {
        QFETCH(bool, fromEnd);
        QFETCH(QDate, day);
        QFETCH(QString, message);
        QFETCH(QString, from);
        QFETCH(QString, to);
        ViewSupplier *view = open();
        // The opening query must have been sent first, so that the count of 1 at the end shows
        // that the pick added none.
        QTRY_COMPARE(requestsTo(kQuery).size(), 1);
        const bool taken = fromEnd ? view->takeFromDate(day) : view->takeToDate(day);
        QCOMPARE(taken, message.isEmpty());
        QCOMPARE(view->pageMessage(), message);
        QCOMPARE(view->fromDate(), from);
        QCOMPARE(view->toDate(), to);
        QCOMPARE(view->fromButton()->text(), from);
        // A pick never asks by itself.
        QTest::qWait(30);
        QCOMPARE(requestsTo(kQuery).size(), 1);
    }

    void thePageMessageGoesAfterFourSeconds()
    {
        ViewSupplier *view = open();
        QTRY_COMPARE(requestsTo(kQuery).size(), 1);
        // 1 January 2026 lies after the fixed 'To' date, so the pick is refused and leaves a
        // message.
        view->takeFromDate(QDate(2026, 1, 1));
        QVERIFY(!view->pageMessage().isEmpty());
        // Allows 6 seconds, since the message stays for four and the default limit of a QTRY check
        // is five.
        QTRY_VERIFY_WITH_TIMEOUT(view->pageMessage().isEmpty(), 6000);
    }

    // Holds two queries at the server and answers the newer first. The older reply then arrives
    // late with two rows and must be dropped, or the table would show rows that a newer request
    // has already replaced.
    void onlyTheLatestQueryCounts()
    {
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 1);
        m_server->hold(kQuery);
        QTest::mouseClick(view->viewButton(), Qt::LeftButton);
        // Waiting until the first request is held fixes which one is the older before the next
        // click.
        QTRY_COMPARE(m_server->heldCount(kQuery), 1);
        QTest::mouseClick(view->viewButton(), Qt::LeftButton);
        QTRY_COMPARE(m_server->heldCount(kQuery), 2);
        QCOMPARE(view->viewLabelColour(), QColor(ViewSupplier::kViewBusy));
        m_server->setReply(kQuery, rowsReply({QStringLiteral("NEWER")}));
        QVERIFY(m_server->releaseNewest(kQuery));
        QTRY_COMPARE(shownNumbers(view), QStringList({"NEWER"}));
        // The server uses the reply set at the moment of release, so each held request can get
        // different rows.
        m_server->setReply(kQuery, rowsReply({QStringLiteral("OLDER-1"), QStringLiteral("OLDER-2")}));
        QVERIFY(m_server->release(kQuery));
        QTRY_COMPARE(view->viewLabelColour(), QColor(ViewSupplier::kViewIdle));
        // Leaves time for the late reply to be handled; without it the next check could pass
        // before the reply had any effect.
        QTest::qWait(50);
        QCOMPARE(shownNumbers(view), QStringList({"NEWER"}));
        QVERIFY(!view->isTransactionLoading());
    }

    // Three bodies with status 200 that are still no list of invoices: no JSON at all, JSON of the
    // wrong shape, and an array whose items are not objects.
    void aBadReplyKeepsTheRows_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("<html>oops</html>");
        QTest::newRow("an object") << QByteArray("{\"rows\":[]}");
        QTest::newRow("a row that is no object") << QByteArray("[1,2]");
    }
    void aBadReplyKeepsTheRows()
    {
        QFETCH(QByteArray, body);
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 1);
        m_server->setReply(kQuery, ScriptedReply{200, body});
        QTest::mouseClick(view->viewButton(), Qt::LeftButton);
        QTRY_VERIFY(logContains(QStringLiteral("An error occurred while fetching data: ")));
        QTRY_VERIFY(!view->isTransactionLoading());
        QCOMPARE(shownNumbers(view), QStringList({"INV-1"}));
        QCOMPARE(view->pageMessage(), ViewSupplier::kTransactionsFailed);
    }

    // The filter set before the query is applied to the new rows: A is paid and shown, B is loaded
    // but filtered out. The session's extracted list follows the shown rows, so it holds one and
    // not two.
    void aNewQueryKeepsTheFiltersAndRefreshesTheChoices()
    {
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 1);
        ColumnHeaderOptions *status = view->columnHeader(SupplierTransactionsModel::PaymentStatus);
        status->handleFilterApply({QStringLiteral("Paid")});
        // The one loaded invoice is unpaid, so the filter empties the table.
        QCOMPARE(view->model()->rowCount(), 0);
        QJsonArray rows{QJsonObject{{QStringLiteral("invoiceNo"), QStringLiteral("A")},
                                    {QStringLiteral("paymentStatus"), QStringLiteral("Paid")}},
                        QJsonObject{{QStringLiteral("invoiceNo"), QStringLiteral("B")},
                                    {QStringLiteral("paymentStatus"), QStringLiteral("Unpaid")}}};
        m_server->setReply(kQuery, ScriptedReply{200, QJsonDocument(rows).toJson()});
        QTest::mouseClick(view->viewButton(), Qt::LeftButton);
        QTRY_COMPARE(view->model()->allTransactions().size(), 2);
        QCOMPARE(shownNumbers(view), QStringList({"A"}));
        QCOMPARE(SupplierModel::session().transactionextractedData.size(), 1);
        // The menu offers the new load's values.
        status->showCustomMenu();
        QVERIFY(status->menu());
        status->closeMenu();
        // The choices come from the whole load. Taken from the shown rows, Unpaid would be missing
        // and could not be picked again.
        QCOMPARE(view->model()->filterChoices(QStringLiteral("paymentStatus")), QStringList({"Paid", "Unpaid"}));
    }

    // Taps go round three states: ascending, descending, then back to the order the service sent,
    // B, C, A.
    void sortingFromTheHeader()
    {
        m_server->setReply(kQuery, rowsReply({QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 3);
        ColumnHeaderOptions *number = view->columnHeader(SupplierTransactionsModel::InvoiceNo);
        QVERIFY(number->sortIndicator());
        number->handleSortTap();
        QCOMPARE(shownNumbers(view), QStringList({"A", "B", "C"}));
        number->handleSortTap();
        QCOMPARE(shownNumbers(view), QStringList({"C", "B", "A"}));
        number->handleSortTap();
        QCOMPARE(shownNumbers(view), QStringList({"B", "C", "A"}));
        QVERIFY(!view->columnHeader(SupplierTransactionsModel::InvoiceType)->sortIndicator()
                || view->columnHeader(SupplierTransactionsModel::InvoiceType)->sortIndicator()->isHidden());
    }

    void thePicture_data()
    {
        QTest::addColumn<QString>("base64");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("a PNG") << pngBase64(QSize(16, 16)) << true;
        QString wrapped = pngBase64(QSize(16, 16));
        // Breaks the text after 76 characters at a time. The step is 78 because the two inserted
        // characters count too: the first break is at 76, the next at 154.
        for (qsizetype at = 76; at < wrapped.size(); at += 78)
            wrapped.insert(at, QStringLiteral("\r\n"));
        QTest::newRow("a PNG in wrapped lines") << wrapped << true;
        QTest::newRow("not Base64") << QStringLiteral("!!not base64!!") << false;
        QTest::newRow("Base64 of no picture") << QString::fromLatin1(QByteArray("hello world").toBase64()) << false;
        // One pixel over the limit on one side. The height is 4, so the width alone must be enough
        // for a refusal.
        QTest::newRow("too large a picture") << pngBase64(QSize(ViewSupplier::kMaxPictureSide + 1, 4)) << false;
        QTest::newRow("none") << QString() << false;
    }
    void thePicture()
    {
        QFETCH(QString, base64);
        QFETCH(bool, decoded);
        QJsonObject record = supplierRecord();
        record.insert(QStringLiteral("profileImage"), base64);
        m_server->setReply(kLookup, objectReply(record));
        ViewSupplier *view = open();
        // The name is the sign that the lookup was handled. The picture is checked right after
        // without another wait, so it must be ready by then.
        QTRY_COMPARE(view->nameLabel()->text(), QStringLiteral("Halvestra Distributors"));
        QCOMPARE(view->pictureDecoded(), decoded);
        // The placeholder or the picture: something is always drawn.
        QVERIFY(!view->pictureLabel()->pixmap().isNull());
    }

    // A click on the pay cell of a paid invoice selects the row; on an unpaid one it emits
    // paymentRequested with the record. Return on the unpaid cell must do the same as the click.
    void thePayControlAsksForAPayment()
    {
        QJsonArray rows{QJsonObject{{QStringLiteral("invoiceNo"), QStringLiteral("PAID")},
                                    {QStringLiteral("paymentStatus"), QStringLiteral("Paid")}},
                        QJsonObject{{QStringLiteral("invoiceNo"), QStringLiteral("OPEN")},
                                    {QStringLiteral("purchaseID"), QStringLiteral("P-9")},
                                    {QStringLiteral("paymentStatus"), QStringLiteral("Unpaid")}}};
        m_server->setReply(kQuery, ScriptedReply{200, QJsonDocument(rows).toJson()});
        m_fixture->window()->resize(1300, 800);
        ViewSupplier *view = open();
        m_fixture->window()->show();
        QTRY_COMPARE(view->model()->rowCount(), 2);
        QSignalSpy pay(view, &ViewSupplier::paymentRequested);
        QSignalSpy selected(view, &ViewSupplier::transactionSelected);
        QTableView *table = view->table();
        const int payColumn = SupplierTransactionsModel::PayAction;
        Q_EMIT table->clicked(view->model()->index(0, payColumn));
        QCOMPARE(pay.size(), 0);
        QCOMPARE(selected.size(), 1); // a paid row just opens
        Q_EMIT table->clicked(view->model()->index(1, payColumn));
        QCOMPARE(pay.size(), 1);
        QCOMPARE(pay.first().first().toJsonObject().value(QStringLiteral("purchaseID")).toString(),
                 QStringLiteral("P-9"));
        // From the keyboard: Enter on the pay cell.
        table->setFocus();
        table->setCurrentIndex(view->model()->index(1, payColumn));
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(pay.size(), 2);
    }

    // The first Escape closes the panel and clears the selection to -1 but stays on the page; the
    // second leaves it. The page pushed below gives the navigator somewhere to return to.
    void escapeClosesThePanelThenThePage()
    {
        QWidget *below = m_fixture->pushPage(QStringLiteral("below"));
        ViewSupplier *view = open();
        m_fixture->window()->show();
        QTRY_COMPARE(view->model()->rowCount(), 1);
        QPointer<ViewSupplier> alive(view);
        view->selectRow(0);
        QVERIFY(view->showTransactionPanel());
        QCOMPARE(view->selectedIndex(), 0);
        view->table()->setFocus();
        QTRY_VERIFY(view->table()->hasFocus());
        QTest::keyClick(view->table(), Qt::Key_Escape);
        QVERIFY(!view->showTransactionPanel());
        QCOMPARE(view->selectedIndex(), -1);
        QCOMPARE(m_fixture->navigator()->currentPage(), view);
        // The second from where the page put the keys at opening.
        view->scaffold()->focusNode()->setFocus();
        QTRY_VERIFY(view->scaffold()->focusNode()->hasFocus());
        QTest::keyClick(view->scaffold()->focusNode(), Qt::Key_Escape);
        QCOMPARE(m_fixture->navigator()->currentPage(), below);
    }

    // The table shares a stack with its spinner, the table at index 0. When the provider's flag
    // falls, the balance is read again from the session, so an amount changed while the page is
    // open shows as 1134.16 instead of the 1234.56 it was opened with.
    void theSharedLoadingFlagShowsSpinners()
    {
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 1);
        auto *provider = SharedStates::get<SupplierProvider>();
        SupplierModel::session().totalOutstandingValue = QStringLiteral("1134.16");
        provider->setIsLoading(true);
        auto *tableStack = qobject_cast<QStackedWidget *>(view->table()->parentWidget());
        QVERIFY(tableStack);
        QCOMPARE(tableStack->currentIndex(), 1);
        provider->setIsLoading(false);
        QCOMPARE(tableStack->currentIndex(), 0);
        QCOMPARE(view->balanceLabel()->text(), QStringLiteral("₹ 1134.16"));
    }

    void theKeysGoFromTheRangeToTheTable()
    {
        m_fixture->window()->resize(1300, 800);
        ViewSupplier *view = open();
        m_fixture->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        QTRY_COMPARE(view->model()->rowCount(), 1);
        // The page takes the keys when it opens.
        QTRY_VERIFY(QApplication::focusWidget() && view->isAncestorOf(QApplication::focusWidget()));
        view->fromButton()->setFocus();
        QTRY_VERIFY(view->fromButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view->toButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view->viewButton());
        // A new number makes the effect of Return visible, as the table already holds INV-1.
        m_server->setReply(kQuery, rowsReply({QStringLiteral("BY-KEY")}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(shownNumbers(view), QStringList({"BY-KEY"}));
        // On through the column headers to the table.
        for (int i = 0; i < 40 && QApplication::focusWidget() != view->table(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The loop above stops at the table or after 40 Tabs, so a broken focus chain fails here
        // instead of running on.
        QCOMPARE(QApplication::focusWidget(), view->table());
    }

    // Uses the same opener as the list's pay control but passes true, for a settlement opened from
    // the supplier's page. The session must hold this supplier's id by then.
    void theBalancesPlusOpensTheSettlementFromThePage()
    {
        ViewSupplier *view = open();
        QTRY_COMPARE(view->nameLabel()->text(), QStringLiteral("Halvestra Distributors"));
        QList<bool> opened;
        SettlementOpening::setOpener([&opened](QWidget *, bool fromSupplierView) { opened << fromSupplierView; });
        QTest::mouseClick(view->balanceButton(), Qt::LeftButton);
        // The opener refers to the local list, so it is removed before the checks: a failed check
        // returns at once, and this class's cleanup does not clear it.
        SettlementOpening::setOpener({});
        QCOMPARE(opened, QList<bool>({true}));
        QCOMPARE(SupplierModel::session().supplierID, QStringLiteral("SUP-7"));
    }

    // The arguments go by position: supplier id, balance, entity id. With an empty supplier id the
    // lookup is sent by entity.
    void theRegisteredScreenTakesItsArguments()
    {
        QWidget *page = m_fixture->navigator()->pushNamed(
            QStringLiteral("ViewSupplier"), {QStringLiteral(""), QStringLiteral("0"), QStringLiteral("ENT-3")});
        auto *view = qobject_cast<ViewSupplier *>(page);
        QVERIFY(view);
        QCOMPARE(view->entityID(), QStringLiteral("ENT-3"));
        QTRY_COMPARE(requestsTo(kLookup).size(), 1);
        QCOMPARE(requestsTo(kLookup).first().body, QByteArray("entityID=ENT-3"));
    }
};

QTEST_MAIN(TestViewSupplier)
#include "test_view_supplier.moc"
