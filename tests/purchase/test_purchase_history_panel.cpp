// The purchase history beside the invoice, against scripted replies: a row's texts, the
// paging, the filter's reload, the keys, the delete right, and a server that is down or
// answers nonsense.
#include "purchase/controllers/purchase_history_provider.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/models/purchase_history_record.h"
#include "purchase/views/purchase_invoice_side_panel.h"
#include "support/flash_text.h"
#include "support/open_dialog.h"
#include "support/purchase_stand_in.h"
#include "support/role_controls.h"
#include "support/scripted_rest.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/history/common_history_view.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {

// The same path serves as the key for scripting a reply, holding it back and counting requests, so
// a test talks about one endpoint throughout.
const QString kHistory = QStringLiteral("/getAllPurchaseDateWise/");

// Builds one record whose texts and amount all follow from i, so a row shown on screen can be
// traced to its record: 4 gives PUR-4, INV-4, Supplier 4 and a net value of 104. The invoice day
// (5 March) and the stored day (6 March) differ on purpose for the date lines, since equal days
// would hide a mix-up of the two.
QJsonObject purchase(int i)
{
    return QJsonObject{{"purchaseID", QStringLiteral("PUR-%1").arg(i)},
                       {"supplierID", "SUP-0001"},
                       {"invoiceNo", QStringLiteral("INV-%1").arg(i)},
                       {"invoiceDate", "2026-03-05"},
                       {"createdTime", "2026-03-06T10:15:00"},
                       {"invoiceNetValue", 100 + i},
                       {"supplierDetails", QJsonObject{{"entityName", QStringLiteral("Supplier %1").arg(i)}}},
                       {"paymentStatus", "Paid"},
                       {"createdBy", "Anil"},
                       {"itemizedItems", QJsonArray{QJsonObject{{"skuID", "SKU-000001"}, {"inventoryID", "INV-1"}}}}};
}

// Numbers the records from 0 to count - 1, so the last one is INV-(count - 1). A count of 0 gives
// an empty JSON list, which is a valid reply and not a failure.
QByteArray purchases(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(purchase(i));
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Reads a form-encoded request body as if it were a URL query. Full decoding turns %20 back into a
// blank, so "Invoice Date" can be compared as plain text; a key that was not sent comes back as an
// empty string.
QString formField(const RecordedRequest &request, const QString &key)
{
    return QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

// Each test scripts the reply first, then builds the panel, runs a load through the invoice state
// and reads the rows back from the panel. The tests change the state through the invoice and
// expect the panel to follow, so they cover the notification between the two as well.
class TestPurchaseHistoryPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    // Borrowed from m_rest in init(). It serves as the page for the provider bundle, the panel and
    // the loads, and its window is where dialogs and flash messages are looked for.
    QWidget *m_screen = nullptr;
    // Created anew for each test on m_screen. cleanup() forgets the pointer without deleting the
    // object.
    PurchaseInvoiceMultiProvider *m_bundle = nullptr;

    // Dereferences m_bundle, so it can be called only between init() and cleanup().
    PurchaseInvoiceProvider *invoice() { return m_bundle->invoice(); }

    // Returns the panel as an owned local of the test, so it is destroyed when the test function
    // ends and before cleanup() drops the server and the page. It is shown because the focus and
    // key tests need a visible widget.
    std::unique_ptr<PurchaseInvoiceSidePanel> panel()
    {
        auto made = std::make_unique<PurchaseInvoiceSidePanel>(800, 1280, invoice(), m_screen);
        made->resize(400, 800);
        made->show();
        return made;
    }

    // Loads for whatever date text the invoice holds at that moment and returns once the coroutine
    // has finished, so callers can check the rows directly without retrying.
    void load() { QCoro::waitFor(invoice()->loadPurchaseHistoryWithContext(invoice()->purchaseHistoryDateController(), m_screen)); }

private Q_SLOTS:
    void init()
    {
        m_rest = std::make_unique<ScriptedRest>();
        // Both rights are granted by default, so rows carry a delete button. The test without the
        // edit right narrows this again before it builds its panel.
        allowOnlyRoles({"purchase", "purchase_edit"});
        m_screen = m_rest->page();
        m_bundle = new PurchaseInvoiceMultiProvider(m_screen);
        m_bundle->wire();
        // A fixed day keeps the requests predictable: this text goes out as 2026-03-05.
        invoice()->purchaseHistoryDateController() = QStringLiteral("05-Mar-26");
    }
    void cleanup()
    {
        // The pointer is cleared first, so nothing can reach the bundle through it while the
        // server is being taken down.
        m_bundle = nullptr;
        m_rest.reset();
    }

    void amounts_data()
    {
        // The columns hold JSON values rather than numbers, so a case can tell an absent key
        // (Undefined) from an explicit null or a text.
        QTest::addColumn<QJsonValue>("net");
        QTest::addColumn<QJsonValue>("costs");
        QTest::addColumn<QString>("shown");
        // 1000 + 50 + 25.5 gives 1075.50: an amount given as text counts, and "x" adds nothing
        // instead of spoiling the sum.
        QTest::newRow("number, text and nonsense") << QJsonValue(1000) << QJsonValue(QJsonArray{QJsonObject{{"amount", 50}}, QJsonObject{{"amount", "25.5"}}, QJsonObject{{"amount", "x"}}}) << "1075.50";
        QTest::newRow("no costs") << QJsonValue(12.3) << QJsonValue(QJsonValue::Undefined) << "12.30";
        // Here the key is present with a null value, unlike the case above, where it is left out
        // of the record.
        QTest::newRow("null costs") << QJsonValue(7) << QJsonValue(QJsonValue::Null) << "7.00";
        // A cost without an amount, a bare 5, a bare "9" and an empty amount each add nothing, so
        // the net value of 10 stays as it is.
        QTest::newRow("entries without an amount or not maps") << QJsonValue(10) << QJsonValue(QJsonArray{QJsonObject{{"name", "Freight"}}, 5, "9", QJsonObject{{"amount", ""}}}) << "10.00";
        // An absent net value counts as 0. The sum of 0.1 and 0.2 is not exact in binary, and
        // rounding to two places must still show 0.30.
        QTest::newRow("no net value") << QJsonValue(QJsonValue::Undefined) << QJsonValue(QJsonArray{QJsonObject{{"amount", "0.1"}}, QJsonObject{{"amount", 0.2}}}) << "0.30";
        QTest::newRow("net value as text") << QJsonValue("250.5") << QJsonValue(QJsonArray{}) << "250.50";
    }
    // Checks the sum twice, first in the record model and then as the row's text, so a failure
    // tells whether the arithmetic or the display is at fault.
    void amounts()
    {
        QFETCH(QJsonValue, net);
        QFETCH(QJsonValue, costs);
        QFETCH(QString, shown);
        QJsonObject record = purchase(1);
        // purchase(1) brings a net value of 101. It has to go first, or the case without a net
        // value would still find one.
        record.remove("invoiceNetValue");
        if (!net.isUndefined())
            record.insert("invoiceNetValue", net);
        // purchase() sets no additional costs, so skipping the insert is enough to leave the key
        // absent.
        if (!costs.isUndefined())
            record.insert("additionalCosts", costs);
        QCOMPARE(PurchaseHistoryRecord::amount(record).toText(2), shown);

        // And so the row reads it.
        m_rest->server->setReply(kHistory, {200, QJsonDocument(QJsonArray{record}).toJson()});
        auto view = panel();
        load();
        QCOMPARE(view->rows().size(), 1);
        QCOMPARE(view->rows().first()->amountLabel()->text(), shown);
    }

    void timesAndDates_data()
    {
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("day");
        // The expected texts are derived from this moment in the machine's own zone, so the case
        // holds wherever it runs. At UTC+5:30, for example, 23:30 on 6 March becomes 05:00 AM on 7
        // March, and the day must move along with the time.
        const QDateTime utc(QDate(2026, 3, 6), QTime(23, 30), Qt::UTC);
        // The hour stays on the 24-hour clock beside the AM/PM mark, so five past two in the
        // afternoon reads "14:05 PM".
        QTest::newRow("local") << "2026-03-06T14:05:00" << "14:05 PM" << "2026-03-06";
        QTest::newRow("space and microseconds") << "2026-03-06 09:05:07.123456" << "09:05 AM" << "2026-03-06";
        QTest::newRow("utc") << "2026-03-06T23:30:00Z" << QLocale::c().toString(utc.toLocalTime(), "HH:mm AP")
                             << utc.toLocalTime().date().toString("yyyy-MM-dd");
        // A text that is no date gives empty strings for both time and day, not a made-up moment.
        QTest::newRow("unreadable") << "yesterday" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void timesAndDates()
    {
        QFETCH(QString, created);
        QFETCH(QString, time);
        QFETCH(QString, day);
        QJsonObject record = purchase(1);
        record.insert("createdTime", created);
        QCOMPARE(PurchaseHistoryRecord::time(record), time);
        QCOMPARE(PurchaseHistoryRecord::uploadDate(record), day);
        // The line names the date that is not being filtered by: under "Invoice Date" it shows the
        // upload day, and the other way round. With an unreadable time the label stays and nothing
        // follows it.
        QCOMPARE(PurchaseHistoryRecord::otherDateLine(record, "Invoice Date"), "Upload Date: " + day);
        // The invoice day comes from its own field, so it stays the same whatever the created time
        // holds.
        QCOMPARE(PurchaseHistoryRecord::otherDateLine(record, "Upload Date"), QStringLiteral("Invoice Date: 2026-03-05"));
    }

    void daysOfTheDateText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("day");
        // Empty and unreadable texts fall back to the current day, so the expected value has to be
        // worked out at run time.
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        QTest::newRow("shown form") << "05-Mar-24" << "2024-03-05";
        QTest::newRow("server form") << "2024-03-05" << "2024-03-05";
        QTest::newRow("blanks around") << "  05-Mar-24 " << "2024-03-05";
        QTest::newRow("empty") << "" << today;
        // The form is right but the day does not exist. It must be treated like any unreadable
        // text and not roll over into March.
        QTest::newRow("unreadable") << "31-Feb-24" << today;
        QTest::newRow("words") << "tomorrow" << today;
    }
    void daysOfTheDateText()
    {
        QFETCH(QString, text);
        QFETCH(QString, day);
        // An empty list is enough, because what matters here is the request that went out and not
        // the rows.
        m_rest->server->setReply(kHistory, {200, "[]"});
        invoice()->purchaseHistoryDateController() = text;
        load();
        QCOMPARE(m_rest->server->countFor(kHistory), 1);
        QCOMPARE(formField(m_rest->server->requests().last(), "date"), day);
        // No test step has touched the filter, so this also pins "Invoice Date" as the mode a new
        // invoice starts with.
        QCOMPARE(formField(m_rest->server->requests().last(), "dateType"), QStringLiteral("Invoice Date"));
    }

    // A page holds six rows and a load lands on the last page. The page column counts from 1, as
    // the view shows it: 13 records make pages of 6, 6 and 1, so page 3 is open with one row.
    void paging_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("rowsShown");
        QTest::newRow("13: three pages, on the last with one row") << 13 << 3 << 3 << 1;
        QTest::newRow("6: one page") << 6 << 1 << 1 << 6;
        QTest::newRow("7: the second page") << 7 << 2 << 2 << 1;
        // Without records there are no pages, yet the current page still reads 1.
        QTest::newRow("none") << 0 << 0 << 1 << 0;
    }
    void paging()
    {
        QFETCH(int, records);
        QFETCH(int, pages);
        QFETCH(int, page);
        QFETCH(int, rowsShown);
        m_rest->server->setReply(kHistory, {200, purchases(records)});
        auto view = panel();
        load();
        QCOMPARE(view->historyView()->totalItems(), records);
        QCOMPARE(view->historyView()->pageCount(), pages);
        QCOMPARE(view->historyView()->currentPage(), page);
        QCOMPARE(view->rows().size(), rowsShown);
        // The checks below take the last row, which does not exist for an empty day, so this case
        // ends after checking the message.
        if (records == 0) {
            QVERIFY(view->emptyLabel());
            QCOMPARE(view->emptyLabel()->text(), QStringLiteral("No purchase data available for this date"));
            return;
        }
        // Label 4 of a row is the invoice number. With 13 records the last row must read INV-12,
        // which shows that the page holds the right slice and not just the right number of rows.
        QVERIFY(!view->emptyLabel());
        // The last record is the last row of the last page.
        QCOMPARE(view->rows().last()->lineLabels().at(4)->text(),
                 QStringLiteral("Invoice No: INV-%1").arg(records - 1));
        if (pages > 1) {
            view->historyView()->firstPageButton()->click();
            // The invoice state counts pages from 0, while the history view's currentPage() counts
            // from 1.
            QCOMPARE(invoice()->currentPage(), 0);
            QCOMPARE(view->rows().size(), 6);
            QCOMPARE(view->rows().first()->lineLabels().at(4)->text(), QStringLiteral("Invoice No: INV-0"));
        }
    }

    void aRowReadsItsFiveLines()
    {
        // The net value of 104 and the cost of 20 added below give the 124.00 expected in the row.
        QJsonObject record = purchase(4);
        record.insert("additionalCosts", QJsonArray{QJsonObject{{"amount", 20}}});
        // The item count is the length of this list, so the two empty entries count as well and
        // the row reads "3 items".
        record.insert("itemizedItems", QJsonArray{QJsonObject{{"inventoryID", "A"}}, QJsonObject{}, QJsonObject{}});
        m_rest->server->setReply(kHistory, {200, QJsonDocument(QJsonArray{record}).toJson()});
        auto view = panel();
        load();
        QStringList texts;
        for (QLabel *label : view->rows().first()->lineLabels())
            texts << label->text();
        // The order of the labels is part of what is checked, since other tests pick the invoice
        // number by its index 4.
        QCOMPARE(texts, (QStringList{"10:15 AM", "124.00", "Supplier 4", "Paid", "Invoice No: INV-4",
                                     "Upload Date: 2026-03-06", "Anil", "3 items"}));
        QVERIFY(view->rows().first()->deleteButton());
    }

    void theFilterReloadsWithItsDateAndClearsTheSelection()
    {
        m_rest->server->setReply(kHistory, {200, purchases(3)});
        auto view = panel();
        load();
        invoice()->historyProvider()->setClicked(1);
        QVERIFY(PurchaseHistoryRecord::isClicked(invoice()->purchaseHistoryData().at(1)));
        QCOMPARE(view->rows().at(0)->dateLabel()->text(), QStringLiteral("Upload Date: 2026-03-06"));

        // The earlier load's request is forgotten, so a count of 1 below means the filter change
        // alone caused a reload, and did so once.
        m_rest->server->clearRequests();
        // As the combo box reports a choice from its list.
        view->filterDropdown()->comboBox()->setCurrentIndex(1);
        // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so
        // the signal is raised by hand.
        Q_EMIT view->filterDropdown()->comboBox()->activated(1);
        // Both conditions are needed: the loading flag can also be false before the reload has
        // begun, and a counted request says nothing about its reply being stored.
        QTRY_VERIFY(!invoice()->ispurchaseHistoryDataLoading() && m_rest->server->countFor(kHistory) == 1);
        QCOMPARE(formField(m_rest->server->requests().last(), "dateType"), QStringLiteral("Upload Date"));
        // Switching the filter changes which date the server compares, while the day itself goes
        // out as before.
        QCOMPARE(formField(m_rest->server->requests().last(), "date"), QStringLiteral("2026-03-05"));
        QCOMPARE(invoice()->purchaseHistoryFilterMode(), QStringLiteral("Upload Date"));
        QTRY_COMPARE(view->rows().size(), 3);
        // The rows now show the invoice day, because the upload day is the one being filtered by.
        QCOMPARE(view->rows().at(0)->dateLabel()->text(), QStringLiteral("Invoice Date: 2026-03-05"));
        for (const QJsonObject &record : invoice()->purchaseHistoryData())
            QVERIFY(!PurchaseHistoryRecord::isClicked(record));
    }

    void refreshReloadsAndClearsTheMark()
    {
        m_rest->server->setReply(kHistory, {200, purchases(2)});
        auto view = panel();
        load();
        invoice()->historyProvider()->setClicked(0);
        m_rest->server->clearRequests();
        view->historyView()->refreshButton()->click();
        // Waits for the request before looking at the loading flag, which would also be false if
        // the reload had not started yet.
        QTRY_COMPARE(m_rest->server->countFor(kHistory), 1);
        QTRY_VERIFY(!invoice()->ispurchaseHistoryDataLoading());
        QCOMPARE(view->rows().size(), 2);
        for (const QJsonObject &record : invoice()->purchaseHistoryData())
            QVERIFY(!PurchaseHistoryRecord::isClicked(record));
    }

    // Two loads overtaking each other: the list is the latest day's, not the slowest reply's.
    void aSlowReplyForADayLeftNeverReplacesTheList()
    {
        // Held requests stay unanswered until the test releases them, so it can decide the order
        // in which the replies arrive.
        m_rest->server->hold(kHistory);
        m_rest->server->setReply(kHistory, {200, purchases(1)});
        auto view = panel();
        // The task is kept without waiting for it, so a second load can start while this one is
        // still open.
        QCoro::Task<void> first = invoice()->loadPurchaseHistoryWithContext("05-Mar-26", m_screen);
        // The second load starts only after the first request has reached the server. That fixes
        // which of the two held requests is the newest.
        QTRY_COMPARE(m_rest->server->heldCount(kHistory), 1);
        QCoro::Task<void> second = invoice()->loadPurchaseHistoryWithContext("06-Mar-26", m_screen);
        QTRY_COMPARE(m_rest->server->heldCount(kHistory), 2);
        // The replies differ in size, four purchases for the later day and one for the earlier, so
        // the length of the list tells whose reply was stored.
        m_rest->server->setReply(kHistory, {200, purchases(4)});
        QVERIFY(m_rest->server->releaseNewest(kHistory));
        QCoro::waitFor(std::move(second));
        QCOMPARE(invoice()->purchaseHistoryData().size(), 4);
        m_rest->server->setReply(kHistory, {200, purchases(1)});
        // The older request is answered last. Its single purchase must be dropped, or the list
        // would show 5 March after the user has moved on to 6 March.
        QVERIFY(m_rest->server->release(kHistory));
        QCoro::waitFor(std::move(first));
        QCOMPARE(invoice()->purchaseHistoryData().size(), 4);
        // The late reply must not leave the loading flag set either.
        QVERIFY(!invoice()->ispurchaseHistoryDataLoading());
    }

    void aServerDownOrTalkingNonsenseShowsAnEmptyDayAndKeepsTheInvoice_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refused") << 500 << QByteArray(R"({"error":"down"})");
        QTest::newRow("not json") << 200 << QByteArray("<html>oops</html>");
        // Well-formed JSON whose top level is no list is a failed load too, even though a list
        // sits inside it.
        QTest::newRow("an object") << 200 << QByteArray(R"({"purchases":[]})");
        QTest::newRow("a number") << 200 << QByteArray("42");
        // Status 0 is this table's mark for taking the server away altogether; it is not sent as a
        // reply.
        QTest::newRow("no server") << 0 << QByteArray();
    }
    void aServerDownOrTalkingNonsenseShowsAnEmptyDayAndKeepsTheInvoice()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // A good load comes first, so the failure has two rows to clear instead of starting from
        // an empty panel.
        m_rest->server->setReply(kHistory, {200, purchases(2)});
        auto view = panel();
        load();
        QCOMPARE(view->rows().size(), 2);
        // Gives the form something to lose: the number, the rows and the rate are compared again
        // after the failed reload.
        typePurchaseInvoice(*invoice(), "SUP-0001", "29AB", "KEEP-1", "05-Mar-26",
                            typedPurchaseRow("SKU-000001", "10", "3", "1", "20"));
        if (status == 0)
            m_rest->server.reset();
        else
            m_rest->server->setReply(kHistory, {status, body});

        view->historyView()->refreshButton()->click();
        QTRY_VERIFY(view->emptyLabel());
        QTRY_VERIFY(!invoice()->ispurchaseHistoryDataLoading());
        QCOMPARE(view->emptyLabel()->text(), PurchaseInvoiceSidePanel::kNoData);
        QVERIFY(invoice()->historyProvider()->loadFailed());
        // The panel's own flash text is checked for unusable replies and for a server that is
        // gone. The refused case (500) is left out of this check.
        if (status == 200 || status == 0)
            QTRY_COMPARE(flashText(m_screen->window()), PurchaseInvoiceSidePanel::kLoadFailed);
        QCOMPARE(invoice()->invoiceNoController(), QStringLiteral("KEEP-1"));
        QCOMPARE(invoice()->itemsList().size(), 2);
        QCOMPARE(invoice()->itemsList().first().pRate, QStringLiteral("10"));
    }

    void keysMoveOverTheRowsAndPages()
    {
        m_rest->server->setReply(kHistory, {200, purchases(8)});
        auto view = panel();
        load();
        // Eight records make pages of 6 and 2, and the load opens the last one, which is index 1.
        QCOMPARE(invoice()->currentPage(), 1);
        QCOMPARE(view->rows().size(), 2);
        // Focus may arrive only once the window is active, hence the retry on the next line before
        // keys are sent.
        view->rows().first()->setFocus();
        QTRY_VERIFY(view->rows().first()->hasFocus());
        QTest::keyClick(view->rows().first(), Qt::Key_Down);
        QVERIFY(view->rows().at(1)->hasFocus());
        // Past the end of the last page nothing moves.
        QTest::keyClick(view->rows().at(1), Qt::Key_Down);
        QCOMPARE(invoice()->currentPage(), 1);
        QVERIFY(view->rows().at(1)->hasFocus());
        // Up from the first row goes to the previous page's last row.
        QTest::keyClick(view->rows().at(1), Qt::Key_Up);
        // The first Up moved within the page from row 1 to row 0; this one leaves the page
        // backwards.
        QTest::keyClick(view->rows().at(0), Qt::Key_Up);
        QCOMPARE(invoice()->currentPage(), 0);
        QCOMPARE(view->rows().size(), 6);
        QVERIFY(view->rows().last()->hasFocus());
        // The first page holds INV-0 to INV-5, so its last row is INV-5.
        QCOMPARE(view->rows().last()->lineLabels().at(4)->text(), QStringLiteral("Invoice No: INV-5"));
        // A redraw of the invoice keeps the keys where they were.
        invoice()->safeNotify();
        // The rows are asked for again after each step, because a redraw may replace the row
        // widgets and a stored pointer could be stale.
        QVERIFY(view->rows().last()->hasFocus());
        QTest::keyClick(view->rows().last(), Qt::Key_Down);
        QCOMPARE(invoice()->currentPage(), 1);
        QVERIFY(view->rows().first()->hasFocus());
    }

    void deleteByKeyAsksAndReloads()
    {
        m_rest->server->setReply(kHistory, {200, purchases(2)});
        m_rest->server->setReply("/deleteCompletePurchase/", {200, R"({"message":"Purchase deleted successfully"})"});
        auto view = panel();
        load();
        // With the load forgotten, the first recorded request below is the delete and the reload
        // comes after it.
        m_rest->server->clearRequests();
        view->rows().at(1)->setFocus();
        QTest::keyClick(view->rows().at(1), Qt::Key_Delete);
        WarningDialog *dialog = nullptr;
        // The assignment inside the check is meant: each retry looks the dialog up again, and the
        // pointer is kept once it is found.
        QTRY_VERIFY((dialog = openDialog<WarningDialog>(m_screen->window())));
        QCOMPARE(dialog->title(), QStringLiteral("Delete Purchase"));
        QCOMPARE(dialog->message(), QStringLiteral("Are you sure you want to delete this purchase?"));
        // The shorter list has to be scripted before the confirmation, because the reload follows
        // the delete without another step from the test.
        m_rest->server->setReply(kHistory, {200, purchases(1)});
        QTest::keyClick(dialog->proceedButton(), Qt::Key_Return);
        QTRY_COMPARE(m_rest->server->countFor(kHistory), 1);
        QTRY_COMPARE(view->rows().size(), 1);
        QCOMPARE(m_rest->server->countFor("/deleteCompletePurchase/"), 1);
        const QJsonObject sent = QJsonDocument::fromJson(m_rest->server->requests().first().body).object();
        // Row 1 is PUR-1. The date sent is the invoice day, 5 March, and not the day the purchase
        // was stored.
        QCOMPARE(sent, (QJsonObject{{"purchaseID", "PUR-1"}, {"supplierID", "SUP-0001"},
                                    {"purchaseDate", "2026-03-05"}, {"isAux", false}}));
    }

    void cancellingTheDeleteSendsNothing()
    {
        m_rest->server->setReply(kHistory, {200, purchases(2)});
        auto view = panel();
        load();
        m_rest->server->clearRequests();
        view->rows().at(0)->deleteButton()->click();
        WarningDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<WarningDialog>(m_screen->window())));
        dialog->cancelButton()->click();
        QTRY_VERIFY(!openDialog<WarningDialog>(m_screen->window()));
        // Gives an unwanted request time to arrive; without the pause the count could be 0 merely
        // because it was read too early.
        QTest::qWait(50);
        QCOMPARE(m_rest->server->requests().size(), 0);
        QCOMPARE(view->rows().size(), 2);
    }

    void withoutPurchaseEditNoRowDeletes()
    {
        // Set before the panel is built, so the rows are created under the narrowed rights.
        allowOnlyRoles({"purchase"});
        m_rest->server->setReply(kHistory, {200, purchases(3)});
        auto view = panel();
        load();
        QVERIFY(!view->canDelete());
        for (PurchaseHistoryRow *row : view->rows())
            QVERIFY(!row->deleteButton());
        m_rest->server->clearRequests();
        view->rows().first()->setFocus();
        QTest::keyClick(view->rows().first(), Qt::Key_Delete);
        // Calls the delete directly, so the right is checked in the method too and not just by
        // leaving out the button.
        QCoro::waitFor(view->deletePurchase(0));
        QTest::qWait(50);
        QVERIFY(!openDialog<WarningDialog>(m_screen->window()));
        QCOMPARE(m_rest->server->requests().size(), 0);
        // Nor does the invoice state send one on its own.
        QCoro::waitFor(invoice()->deleteInvoice("PUR-0", "SUP-0001", "2026-03-05", false, m_screen));
        // The count is taken for the delete path alone, and it shows that the invoice state checks
        // the right without help from the panel.
        QCOMPARE(m_rest->server->countFor("/deleteCompletePurchase/"), 0);
    }
};

QTEST_MAIN(TestPurchaseHistoryPanel)
#include "test_purchase_history_panel.moc"
