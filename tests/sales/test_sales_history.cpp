// The day's sales history (revenue, collection, pager) and the updates of a past sale or return.
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/controllers/sales_submission_seam.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/seed_files.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {

// The amount is a QJsonValue and not a double, so a row can also send text such as "80" or "abc",
// or an object, the way a malformed record might hold them.
QJsonObject pay(const QString &method, const QJsonValue &amount)
{
    return QJsonObject{{"paymentMethod", method}, {"paymentAmount", amount}};
}

// Builds one history record. Passing QJsonValue::Undefined as the bill leaves out the billAmount
// key altogether, which is a different case from a bill of 0; the "no bill amount" row depends on
// it.
QJsonObject record(const QString &saleType, const QJsonValue &bill, const QJsonArray &payments)
{
    QJsonObject r{{"saleType", saleType}, {"paymentArray", payments}};
    if (!bill.isUndefined())
        r.insert("billAmount", bill);
    return r;
}

// Gives n equal cash sales of 10, so the number of records alone decides the pages. With n = 0 the
// result is an empty array, which pager() then fills with top-ups only.
QJsonArray records(int n)
{
    QJsonArray list;
    for (int i = 0; i < n; ++i)
        list.append(record("sales", 10, {pay("Cash", 10)}));
    return list;
}

// A body that is not a JSON object parses to an empty object here, so lookups on it give undefined
// values and the comparisons in the tests fail instead of crashing.
QJsonObject sentBody(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

// The tests run against one of two servers. After init() the application talks to a
// ScriptedServer, whose replies a test sets before the call and whose recorded requests it reads
// afterwards. Tests that call useStandInSession() go to the backend process instead and check what
// it really stores. Results are mostly read from SalesModel::session(), which is shared between
// tests, so init() has to bring it back to a known state.
class TestSalesHistory : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;

    // Builds a tab as it stands after a past bill was opened and its payment changed. The caller
    // picks the kind of bill through the ID alone: BRI and BRIA for sales, RET and RETA for
    // returns. The amounts fit together: goods 110 less discount 10.5 gives the net 99.5.
    std::shared_ptr<SalesTabModel> pastSaleTab(const QString &invoiceID)
    {
        auto tab = std::make_shared<SalesTabModel>();
        tab->invoiceID = invoiceID;
        tab->isPastSales = true;
        tab->invoiceDateController = "2026-12-02";
        tab->doctorNameController = "Ananya Nair";
        tab->nameInInvoiceController = "Vikram Nair";
        tab->doctorRegNoController = "KMC-68559";
        // The old credit (40) and the newly entered one (25) differ on purpose. After a successful
        // update previousCreditAmount must read 25, and after a failed one still 40, so the tests
        // can tell the two outcomes apart.
        tab->previousCreditAmount = 40;
        tab->creditAmountController = "25";
        tab->selectedCustomer.userID = "CUS-0002";
        // A net total with a half in it shows the rounding of the bill: editedItemsGoWithTheUpdate
        // expects 99.5 to be sent as 100.
        tab->totalAmountNet = Money::fromDouble(99.5);
        tab->goodsValueNet = Money::fromDouble(110);
        tab->totalDiscountValueNet = Money::fromDouble(10.5);
        tab->totalGSTValue = Money::fromDouble(4.74);
        return tab;
    }

private Q_SLOTS:
    // The backend process is started once for the whole class. If it does not come up, QtTest runs
    // none of the tests, and the process output is printed as the reason.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    // Runs before each test and each data row. The server has to exist before its address can be
    // set as the base URL, and the session fields are reset because they keep the values of the
    // previous test.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        SalesModel::session().clearAllSalesHistoryData();
        SalesModel::session().salesHistoryMode = "Revenue";
        SalesModel::session().salesHistoryPageIndex = 0;
        SalesModel::session().salesHistoryPageCount = 0;
        // The seam's callbacks supply the payment arrays and medicine lines that the update calls
        // send, so these tests need no billing screen with filled payment fields.
        SalesSubmissionSeam &seam = SalesSubmissionSeam::instance();
        // The main and auxiliary arrays are different, so the array that arrives in a request
        // shows which one the controller chose for the bill's ID.
        seam.paymentArraysSales = [](SalesTabModel &) {
            return QJsonObject{{"main", QJsonArray{pay("Cash", 70), pay("Credit", 30)}}, {"aux", QJsonArray{pay("UPI", 50)}}};
        };
        // Refunds are given as negative amounts here, -20 for a main return and -5 for an
        // auxiliary one; returnUpdateBody expects them to be sent with that sign.
        seam.paymentArraysReturn = [](SalesTabModel &) {
            return QJsonObject{{"main", QJsonArray{pay("Cash", -20)}}, {"aux", QJsonArray{pay("Cash", -5)}}};
        };
        // An entry carries just the SKU and the batch number, enough to recognise which batch of
        // which row a sent line came from.
        seam.medicineEntry = [](const SalesMultipleBatchGridData &batch, const SalesGridData &row) {
            return QJsonObject{{"skuID", row.skuID}, {"batchNo", batch.batchNo}};
        };
    }
    void cleanup()
    {
        // Assigning a default-constructed seam drops the callbacks set in init() or replaced
        // inside a test, so they do not reach the next one.
        SalesSubmissionSeam::instance() = SalesSubmissionSeam();
        // The teardown is the reverse of init(): the server goes first, then the application
        // fixture that was created before it.
        m_server.reset();
        m_fixture.reset();
    }

    // --- revenue and collection ---
    void aggregation_data()
    {
        QTest::addColumn<QJsonArray>("records");
        QTest::addColumn<double>("revenue");
        QTest::addColumn<double>("collection");
        QTest::addColumn<QString>("revenueByMethod");
        QTest::addColumn<QString>("collectionByMethod");
        QTest::addColumn<int>("salesCount");

        // The base sale bills 100, with 60 in cash and 40 on credit. Credit counts in revenue but
        // brings no money in, so this sale alone gives revenue 100 and collection 60. A cash
        // refund of 30 then leaves 100 - 30 = 70 and 60 - 30 = 30.
        const QJsonObject sale = record("sales", 100, {pay("Cash", 60), pay("Credit", 40)});
        // The refund is money paid out whichever sign the record gives it.
        QTest::newRow("refund stored positive") << QJsonArray{sale, record("return", 30, {pay("Cash", 30)})} << 70.0
                                                << 30.0 << "Cash: 30.00, Credit: 40.00" << "Cash: 30.00" << 2;
        // The same refund with a minus sign must give the same result as the row above.
        // Subtracting the signed value as it stands would turn the refund into income: 100 + 30 =
        // 130.
        QTest::newRow("refund stored negative") << QJsonArray{sale, record("return", 30, {pay("Cash", -30)})} << 70.0
                                                << 30.0 << "Cash: 30.00, Credit: 40.00" << "Cash: 30.00" << 2;
        // The refund is paid by UPI, a method the sale did not use. It gets its own entry at
        // -30.00 instead of being taken from the cash, while the collection total still falls from
        // 60 to 30.
        QTest::newRow("auxiliary return") << QJsonArray{sale, record("returnAux", 30, {pay("UPI", 30)})} << 70.0 << 30.0
                                          << "Cash: 60.00, Credit: 40.00, UPI: -30.00" << "Cash: 60.00, UPI: -30.00" << 2;
        // A top-up adds to both totals: 100 + 500 = 600 and 60 + 500 = 560. Its payment shows in
        // the collection breakdown only, so the cash in the revenue breakdown stays 60, and the
        // record is not counted among the sales.
        QTest::newRow("balance top-up") << QJsonArray{sale, record("amount", 500, {pay("Cash", 500)})} << 600.0 << 560.0
                                        << "Cash: 60.00, Credit: 40.00" << "Cash: 560.00" << 1;
        // Five payments of 50 make up the bill of 250 and are all listed in the revenue breakdown.
        // Voucher, HVVoucher, Advances and Write Off add nothing to the collection, which leaves
        // the 50 paid by card.
        QTest::newRow("methods that bring no money")
            << QJsonArray{record("sales", 250, {pay("Voucher", 50), pay("HVVoucher", 50), pay("Advances", 50),
                                                pay("Write Off", 50), pay("Card", 50)})}
            << 250.0 << 50.0 << "Voucher: 50.00, HVVoucher: 50.00, Advances: 50.00, Write Off: 50.00, Card: 50.00"
            << "Card: 50.00" << 1;
        // Bill and payment amounts may arrive as JSON strings; "80.5" and "80" have to count like
        // the numbers.
        QTest::newRow("amounts as text") << QJsonArray{record("sales", "80.5", {pay("Cash", "80")})} << 80.5 << 80.0
                                         << "Cash: 80.00" << "Cash: 80.00" << 1;
        // A missing bill amount counts 0 towards the revenue. The payment without a method is
        // skipped, so the collection is 10 and not 20, and no entry with an empty name appears in
        // the breakdowns.
        QTest::newRow("no bill amount, payment without method")
            << QJsonArray{record("sales", QJsonValue(QJsonValue::Undefined),
                                 {QJsonObject{{"paymentAmount", 10}}, pay("Cash", 10)})}
            << 0.0 << 10.0 << "Cash: 10.00" << "Cash: 10.00" << 1;
        // A payment amount that is no number counts 0 and the rest still counts.
        QTest::newRow("amount not a number")
            << QJsonArray{record("sales", 100, {pay("Cash", "abc"), pay("UPI", 40)}), record("sales", 20, {pay("Cash", 20)})}
            << 120.0 << 60.0 << "Cash: 20.00, UPI: 40.00" << "Cash: 20.00, UPI: 40.00" << 2;
        // Each breakdown lists its methods in the order it first met them.
        QTest::newRow("top-up before the first sale")
            << QJsonArray{record("amount", 500, {pay("Cash", 500)}), record("sales", 150, {pay("UPI", 100), pay("Cash", 50)})}
            << 650.0 << 650.0 << "UPI: 100.00, Cash: 50.00" << "Cash: 550.00, UPI: 100.00" << 1;
        // The record comes in with isClicked already set. The totals must not change, and the loop
        // at the end of aggregation() checks that the mark is gone from the result.
        QJsonObject marked = sale;
        marked.insert("isClicked", true);
        QTest::newRow("a record that came marked") << QJsonArray{marked} << 100.0 << 60.0
                                                   << "Cash: 60.00, Credit: 40.00" << "Cash: 60.00" << 1;
        // With no records the breakdowns are empty texts, not a list of methods at 0.00.
        QTest::newRow("empty day") << QJsonArray() << 0.0 << 0.0 << "" << "" << 0;
    }
    void aggregation()
    {
        QFETCH(QJsonArray, records);
        QFETCH(double, revenue);
        QFETCH(double, collection);
        QFETCH(QString, revenueByMethod);
        QFETCH(QString, collectionByMethod);
        QFETCH(int, salesCount);
        const SalesHistorySummary summary = CommonSalesController::aggregateSalesHistory(records);
        // QCOMPARE compares doubles with a small relative tolerance, so sums of decimal amounts
        // need not match to the last bit.
        QCOMPARE(summary.totalRevenue, revenue);
        QCOMPARE(summary.totalCollection, collection);
        QCOMPARE(summary.revenueByPaymentMethod, revenueByMethod);
        QCOMPARE(summary.collectionByPaymentMethod, collectionByMethod);
        // salesData leaves the top-ups out, while collectionData below holds the complete day. The
        // "balance top-up" row therefore expects 1 sale and 2 collection records.
        QCOMPARE(summary.salesData.size(), salesCount);
        QCOMPARE(summary.collectionData.size(), records.size());
        for (const QJsonObject &r : summary.collectionData)
            QVERIFY(!r.value("isClicked").toBool());
    }

    // A busy day is summed in stretches: sums, method orders, the top-up
    // filter and the log must come out as one pass over the day gives them.
    void aBusyDayAddsUpAcrossItsStretches()
    {
        // The odd records sit far apart, at 1200, 2500 and 2998, among plain cash sales of 10. A
        // sum, a method order or a filter that goes wrong where two partial results are joined
        // would show in the values below.
        QJsonArray day;
        for (int i = 0; i < 3000; ++i) {
            if (i == 1200)
                day.append(record("amount", 100, {pay("Card", 100)}));
            else if (i == 2500)
                day.append(record("sales", 15, {pay("UPI", 5), pay("Cash", 10)}));
            else if (i == 2998)
                day.append(record("sales", 10, {pay("Cash", "ten")}));
            else
                day.append(record("sales", 10, {pay("Cash", 10)}));
        }
        const SalesHistorySummary summary = CommonSalesController::aggregateSalesHistory(day);
        // Of the 3000 records, 2998 bill 10: the 2997 plain ones and the one with the unreadable
        // payment, whose bill still counts. The top-up adds 100 and the sale at 2500 adds 15,
        // giving 30095.
        QCOMPARE(summary.totalRevenue, 2998 * 10.0 + 100 + 15);
        // The cash is again 2998 times 10, but made up differently: 2997 plain sales plus the 10
        // from the sale at 2500, while "ten" counts 0. Card adds 100; the UPI payment adds 5.
        QCOMPARE(summary.totalCollection, 2998 * 10.0 + 100 + 5);
        QCOMPARE(summary.revenueByPaymentMethod, QStringLiteral("Cash: 29980.00, UPI: 5.00"));
        // Card comes before UPI because the top-up at 1200 is met before the sale at 2500. The
        // revenue breakdown above has no Card entry, since a top-up's payment is left out there.
        QCOMPARE(summary.collectionByPaymentMethod, QStringLiteral("Cash: 29980.00, Card: 100.00, UPI: 5.00"));
        QCOMPARE(summary.collectionData.size(), 3000);
        QCOMPARE(summary.salesData.size(), 2999);
        // The collection list keeps the positions of the day, so record 2500 is still at 2500. In
        // salesData it has moved up by one.
        QCOMPARE(summary.collectionData.at(2500).value("billAmount").toDouble(), 15.0);
        QCOMPARE(summary.salesData.at(2499).value("billAmount").toDouble(), 15.0); // after the top-up left out
        QVERIFY(logContains("payment amount is not a number: ten (Cash), counted as 0"));
    }

    // A JSON object as the amount cannot even be shown as text. It must still leave a log line, so
    // that a total that looks too low can be traced.
    void unreadableAmountIsLogged()
    {
        CommonSalesController::aggregateSalesHistory({record("sales", 1, {pay("Cash", QJsonObject())})});
        QVERIFY(logContains("payment amount is not a number"));
    }

    // --- the pager ---
    void pager_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("sales");
        QTest::addColumn<int>("topUps");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("index");
        // A page holds six records and the pager goes to the last page after a load. 13 records
        // make 6 + 6 + 1, so 3 pages and the zero-based index 2.
        QTest::newRow("13 in revenue") << "Revenue" << 13 << 0 << 3 << 2;
        // Six records fill one page exactly and must not open an empty second one; the row below
        // shows that the seventh does.
        QTest::newRow("6 in revenue") << "Revenue" << 6 << 0 << 1 << 0;
        QTest::newRow("7 in revenue") << "Revenue" << 7 << 0 << 2 << 1;
        // Collection counts the top-up as well: 6 + 1 = 7 records, hence two pages. The same day
        // in revenue mode, in the next row, stays at one.
        QTest::newRow("top-ups count in collection") << "Collection" << 6 << 1 << 2 << 1;
        QTest::newRow("top-ups not in revenue") << "Revenue" << 6 << 1 << 1 << 0;
        // The day has records, but none that the revenue list shows. This gives 0 pages and the
        // index -1, unlike a day with no records, which leaves the index as it was.
        QTest::newRow("only top-ups in revenue") << "Revenue" << 0 << 2 << 0 << -1;
    }
    void pager()
    {
        QFETCH(QString, mode);
        QFETCH(int, sales);
        QFETCH(int, topUps);
        QFETCH(int, pages);
        QFETCH(int, index);
        QJsonArray day = records(sales);
        for (int i = 0; i < topUps; ++i)
            day.append(record("amount", 5, {pay("Cash", 5)}));
        m_server->setReply("/getSalesDetailsFromUserID/", {200, QJsonDocument(day).toJson()});
        // The mode has to be set before the load, because the load works out the page count from
        // the list that belongs to the current mode.
        SalesModel::session().salesHistoryMode = mode;
        QCoro::waitFor(CommonSalesController::loadSales("2026-12-06", m_fixture->pushPage()));
        QCOMPARE(SalesModel::session().salesHistoryPageCount, pages);
        QCOMPARE(SalesModel::session().salesHistoryPageIndex, index);
    }

    void emptyDayLeavesThePager()
    {
        // An index of 4 could not come from loading an empty list, so finding it again after the
        // load proves that it was not touched.
        SalesModel::session().salesHistoryPageIndex = 4;
        SalesModel::session().salesHistoryPageCount = 5;
        m_server->setReply("/getSalesDetailsFromUserID/", {200, "[]"});
        QCoro::waitFor(CommonSalesController::loadSales("2026-12-06", m_fixture->pushPage()));
        QVERIFY(SalesModel::session().salesData.isEmpty());
        QVERIFY(SalesModel::session().collectionData.isEmpty());
        // An empty day writes "0.0" into the total texts. A failed load leaves the revenue text
        // empty, so the two outcomes can be told apart in the session.
        QCOMPARE(SalesModel::session().totalRevenueText, QStringLiteral("0.0"));
        QCOMPARE(SalesModel::session().totalCollectionText, QStringLiteral("0.0"));
        QCOMPARE(SalesModel::session().salesHistoryPageIndex, 4);
    }

    void failedLoadLeavesTheHistoryEmpty_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The rows fail at different points: the HTTP status, a valid JSON document that is an
        // object instead of a list, and a body that cannot be parsed.
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"down"})");
        QTest::newRow("not a list") << 200 << QByteArray(R"({"records":[]})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    }
    void failedLoadLeavesTheHistoryEmpty()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // A good load comes first, so that the empty lists checked later are the work of the
        // failed load and not just the state left by init().
        m_server->setReply("/getSalesDetailsFromUserID/", {200, QJsonDocument(records(3)).toJson()});
        QCoro::waitFor(CommonSalesController::loadSales("2026-12-06", m_fixture->pushPage()));
        QCOMPARE(SalesModel::session().salesData.size(), 3);
        m_server->setReply("/getSalesDetailsFromUserID/", {status, body});
        QCoro::waitFor(CommonSalesController::loadSales("2026-12-07", m_fixture->pushPage()));
        QVERIFY(SalesModel::session().salesData.isEmpty());
        QVERIFY(SalesModel::session().collectionData.isEmpty());
        QCOMPARE(SalesModel::session().totalRevenue, 0.0);
        QVERIFY(SalesModel::session().totalRevenueText.isEmpty());
        QVERIFY(SalesModel::session().revenueByPaymentMethod.isEmpty());
        // The text has to match the logged message character for character, including its spelling
        // and the spaces around it.
        QVERIFY(logContains(" error fetching sales histroy "));
    }

    void dateSentAsTheDay_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("sent");
        QTest::newRow("a day") << "2026-12-06" << "2026-12-06";
        // A time behind the date is cut off, because the request carries the day alone.
        QTest::newRow("date and time") << "2026-12-06T17:05:00" << "2026-12-06";
        // The form shown in the date field, dd-MMM-yy, is not accepted as a date here. Like an
        // empty text, it falls back to the current day.
        QTest::newRow("no date") << "06-Dec-26" << QDate::currentDate().toString("yyyy-MM-dd");
        QTest::newRow("empty") << "" << QDate::currentDate().toString("yyyy-MM-dd");
    }
    void dateSentAsTheDay()
    {
        QFETCH(QString, given);
        QFETCH(QString, sent);
        m_server->setReply("/getSalesDetailsFromUserID/", {200, "[]"});
        QCoro::waitFor(CommonSalesController::loadSales(given, m_fixture->pushPage()));
        // Exactly one request was made, so the last recorded one read below is the request of this
        // load.
        QCOMPARE(m_server->countFor("/getSalesDetailsFromUserID/"), 1);
        // The request body is form-encoded and not JSON, so QUrlQuery takes it apart.
        const QUrlQuery form(QString::fromUtf8(m_server->requests().last().body));
        QCOMPARE(form.queryItemValue("date"), sent);
    }

    void todaysHistorySetsTheDateField()
    {
        // An old date in the field makes sure that the current day found later was written by the
        // call.
        SalesModel::session().saleHistoryDateController = "2020-01-01";
        m_server->setReply("/getSalesDetailsFromUserID/", {200, "[]"});
        QCoro::waitFor(CommonSalesController::load_historical_sales(m_fixture->pushPage()));
        // One day in two forms: the field gets dd-MMM-yy for display, and the request gets
        // yyyy-MM-dd.
        QCOMPARE(SalesModel::session().saleHistoryDateController, QDate::currentDate().toString("dd-MMM-yy"));
        const QUrlQuery form(QString::fromUtf8(m_server->requests().last().body));
        QCOMPARE(form.queryItemValue("date"), QDate::currentDate().toString("yyyy-MM-dd"));
    }

    // The seeded day holds a return (refund 60 in cash) and a cash top-up of 500.
    void seededDayFromTheStandIn()
    {
        // From here the requests go to the backend process and its seeded records, no longer to
        // the scripted server set up in init().
        QVERIFY(useStandInSession(m_backend));
        const QJsonObject topUp = seedFile("balance_top_ups.json").first().toObject();
        // The day is read from the seed record, where the first ten characters of createdTime are
        // the date, so the test follows the seed file if that date is changed.
        const QString day = topUp.value("createdTime").toString().left(10);
        QCoro::waitFor(CommonSalesController::loadSales(day, m_fixture->pushPage()));
        QCOMPARE(SalesModel::session().collectionData.size(), 2);
        QCOMPARE(SalesModel::session().salesData.size(), 1);
        QCOMPARE(SalesModel::session().salesData.first().value("returnID").toString(), QStringLiteral("RET26MG0001"));
        // The collection takes the 60 actually paid back: 500 - 60 = 440. The revenue further down
        // takes the return's bill amount of 60.32 instead, which gives 439.68.
        QCOMPARE(SalesModel::session().totalCollection, 440.0);
        QCOMPARE(SalesModel::session().collectionByPaymentMethod, QStringLiteral("Cash: 440.00"));
        QCOMPARE(SalesModel::session().revenueByPaymentMethod, QStringLiteral("Cash: -60.00"));
        QCOMPARE(SalesModel::session().totalRevenue, 500 - 60.32);
        QCOMPARE(SalesModel::session().totalRevenueText, QStringLiteral("439.68"));
    }

    // --- updating a past sale ---
    void saleUpdateBody_data()
    {
        QTest::addColumn<QString>("invoiceID");
        QTest::addColumn<QJsonArray>("payments");
        // The ID decides which of the seam's arrays is sent: the BRI sale gets the main one, the
        // BRIA sale in the next row the auxiliary one.
        QTest::newRow("main sale") << "BRI26MG0001" << QJsonArray{pay("Cash", 70), pay("Credit", 30)};
        QTest::newRow("auxiliary sale") << "BRIA26MG0001" << QJsonArray{pay("UPI", 50)};
    }
    void saleUpdateBody()
    {
        QFETCH(QString, invoiceID);
        QFETCH(QJsonArray, payments);
        auto tab = pastSaleTab(invoiceID);
        QWidget *page = m_fixture->pushPage();
        // updateSales returns the payment array it sent, or an empty optional if the update
        // failed, so the result is checked for a value before it is read.
        const std::optional<QJsonArray> sent = QCoro::waitFor(MainSalesControllers::updateSales(tab, page));
        QVERIFY(sent);
        QCOMPARE(*sent, payments);
        QCOMPARE(m_server->countFor("/updateSalesDetails/"), 1);
        const QJsonObject body = sentBody(m_server->requests().last());
        QCOMPARE(body.value("invoiceID").toString(), invoiceID);
        QCOMPARE(body.value("paymentArray").toArray(), payments);
        // The request carries the credit as it was before the edit, 40. The tab moves on to 25
        // only after that, as the check near the end of the test shows.
        QCOMPARE(body.value("prevCredit").toInt(), 40);
        QCOMPARE(body.value("doctorRegistrationNumber").toString(), QStringLiteral("KMC-68559"));
        QCOMPARE(body.value("patientName").toString(), QStringLiteral("Vikram Nair"));
        QCOMPARE(body.value("userDetails").toObject().value("userID").toString(), QStringLiteral("CUS-0002"));
        // Only the payment changed: no items go.
        QCOMPARE(body.value("isMedicineEdited"), QJsonValue(false));
        // contains() is used because the keys have to be absent; an empty medicineArray or an
        // addBalance of 0 would be a different request.
        QVERIFY(!body.contains("medicineArray"));
        QVERIFY(!body.contains("addBalance"));
        QCOMPARE(tab->previousCreditAmount, 25);
        QCOMPARE(FlashBar::current(page->window())->text(), QStringLiteral("Sale Updated successfully"));
    }

    // With isMedicineEdited set, the update also carries the medicine lines and the recalculated
    // amounts. One row here has two batches to send; the two rows added after it must send
    // nothing.
    void editedItemsGoWithTheUpdate()
    {
        auto tab = pastSaleTab("BRI26MG0001");
        tab->isMedicineEdited = true;
        tab->paymentModeAmounts.insert("Add Balance", 15);
        // A new tab already starts with a row, which the test fills instead of adding another.
        auto sold = tab->itemsList.first();
        sold->skuID = sold->selectedItem.skuID = "SKU-1";
        // A row with two batches has to become two lines in medicineArray, in the order of the
        // batches.
        for (const char *batchNo : {"B1", "B2"}) {
            auto batch = std::make_shared<SalesMultipleBatchGridData>();
            batch->batchNo = batchNo;
            sold->multipleBatches.append(batch);
        }
        // This row has an SKU and a batch like a real one, so isDroppedRow is what keeps it out of
        // the request.
        auto dropped = std::make_shared<SalesGridData>();
        dropped->skuID = dropped->selectedItem.skuID = "SKU-2";
        dropped->isDroppedRow = true;
        dropped->multipleBatches.append(std::make_shared<SalesMultipleBatchGridData>());
        tab->itemsList.append(dropped);
        // An untouched row without an SKU, like the free row at the end of a bill, must not be
        // sent either.
        tab->itemsList.append(std::make_shared<SalesGridData>());
        QVERIFY(QCoro::waitFor(MainSalesControllers::updateSales(tab, m_fixture->pushPage())));
        const QJsonObject body = sentBody(m_server->requests().last());
        QCOMPARE(body.value("isMedicineEdited"), QJsonValue(true));
        const QJsonArray lines = body.value("medicineArray").toArray();
        // Two lines remain: B1 and B2 of the first row. A count of 3 would mean that the dropped
        // row had been sent.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1).toObject().value("batchNo").toString(), QStringLiteral("B2"));
        // The net of 99.5 is sent rounded to 100. toInt() gives 0 for a number with a fraction, so
        // an unrounded value would fail here. Goods value, discount and GST below keep their
        // decimals.
        QCOMPARE(body.value("billAmount").toInt(), 100);
        QCOMPARE(body.value("goodsValue").toDouble(), 110.0);
        QCOMPARE(body.value("discountAmount").toDouble(), 10.5);
        QCOMPARE(body.value("gstAmount").toDouble(), 4.74);
        QCOMPARE(body.value("addBalance").toInt(), 15);
    }

    void failedUpdateLeavesTheTab_data()
    {
        QTest::addColumn<bool>("isReturn");
        QTest::newRow("sale") << false;
        QTest::newRow("return") << true;
    }
    void failedUpdateLeavesTheTab()
    {
        QFETCH(bool, isReturn);
        // The default reply answers whatever path is called, so the same 500 serves both the sale
        // and the return.
        m_server->setDefaultReply({500, R"({"error":"down"})"});
        auto tab = pastSaleTab(isReturn ? "RET26MG0001" : "BRI26MG0001");
        const auto sent = QCoro::waitFor(isReturn ? MainSalesControllers::updateReturn(tab, m_fixture->pushPage())
                                                  : MainSalesControllers::updateSales(tab, m_fixture->pushPage()));
        QVERIFY(!sent);
        // The old credit must stay at 40 after a failure. If it had already moved to 25, a
        // repeated update would start from a credit the server never stored.
        QCOMPARE(tab->previousCreditAmount, 40);
    }

    void returnUpdateBody_data()
    {
        QTest::addColumn<QString>("returnID");
        QTest::addColumn<int>("refund");
        // The ID picks the array for returns too: RET takes the main refund of -20, RETA the
        // auxiliary one of -5.
        QTest::newRow("main return") << "RET26MG0001" << -20;
        QTest::newRow("auxiliary return") << "RETA26MG0001" << -5;
    }
    void returnUpdateBody()
    {
        QFETCH(QString, returnID);
        QFETCH(int, refund);
        auto tab = pastSaleTab(returnID);
        // The flag is set to show that a return ignores it: the exact key list below has neither
        // medicines nor amounts in it.
        tab->isMedicineEdited = true;
        QWidget *page = m_fixture->pushPage();
        const auto sent = QCoro::waitFor(MainSalesControllers::updateReturn(tab, page));
        QVERIFY(sent);
        const QJsonObject body = sentBody(m_server->requests().last());
        // QJsonObject::keys() is sorted, so the expected names must be in alphabetical order. The
        // extra parentheses keep the commas of the braced list from being read as further macro
        // arguments.
        QCOMPARE(body.keys(), (QStringList{"doctorName", "doctorRegNo", "invoiceDate", "patientName", "paymentArray",
                                           "returnID"}));
        QCOMPARE(body.value("returnID").toString(), returnID);
        QCOMPARE(body.value("paymentArray").toArray().first().toObject().value("paymentAmount").toInt(), refund);
        QCOMPARE(tab->previousCreditAmount, 25);
        QCOMPARE(FlashBar::current(page->window())->text(), QStringLiteral("Return Update successfully"));
    }

    void updatesReachTheStandIn()
    {
        QVERIFY(useStandInSession(m_backend));
        // The stand-in takes payments only up to the stored bill's amount (78.02).
        SalesSubmissionSeam::instance().paymentArraysSales = [](SalesTabModel &) {
            // 48 + 30 = 78 stays just below 78.02. The array set in init() adds up to 100 and
            // would be refused.
            return QJsonObject{{"main", QJsonArray{pay("Cash", 48), pay("Credit", 30)}}, {"aux", QJsonArray{pay("UPI", 50)}}};
        };
        auto sale = pastSaleTab("BRI26MG0001");
        QVERIFY(QCoro::waitFor(MainSalesControllers::updateSales(sale, m_fixture->pushPage())));
        auto refund = pastSaleTab("RET26MG0001");
        // The changed name is what later proves, after a reload, that the update of the return
        // reached the stored record.
        refund->nameInInvoiceController = "V. Nair";
        QVERIFY(QCoro::waitFor(MainSalesControllers::updateReturn(refund, m_fixture->pushPage())));

        // The day is loaded again so that the checks see what the server stored and not what the
        // tab holds.
        QCoro::waitFor(CommonSalesController::loadSales("2026-12-02", m_fixture->pushPage()));
        QCOMPARE(SalesModel::session().salesData.size(), 1);
        QCOMPARE(SalesModel::session().salesData.first().value("paymentArray").toArray(),
                 (QJsonArray{pay("Cash", 48), pay("Credit", 30)}));
        // The 30 on credit is not money received, so the collection for the day is the 48 in cash.
        QCOMPARE(SalesModel::session().totalCollection, 48.0);

        QCoro::waitFor(CommonSalesController::loadSales("2026-12-06", m_fixture->pushPage()));
        // salesData has no top-ups in it, so its first record is the return even though the day
        // also holds a top-up.
        const QJsonObject storedReturn = SalesModel::session().salesData.first();
        QCOMPARE(storedReturn.value("patientName").toString(), QStringLiteral("V. Nair"));
        // The day lists a refund as a positive amount; the collection counts it paid out.
        QCOMPARE(storedReturn.value("paymentArray").toArray().first().toObject().value("paymentAmount").toDouble(), 20.0);
        QCOMPARE(SalesModel::session().totalCollection, 500.0 - 20.0);

        // More paid than the bill's amount is refused, and nothing of it stored.
        SalesSubmissionSeam::instance().paymentArraysSales = [](SalesTabModel &) {
            // 70 + 30 = 100 is more than the bill's 78.02, so this update has to come back without
            // a value.
            return QJsonObject{{"main", QJsonArray{pay("Cash", 70), pay("Credit", 30)}}, {"aux", QJsonArray{}}};
        };
        QVERIFY(!QCoro::waitFor(MainSalesControllers::updateSales(pastSaleTab("BRI26MG0001"), m_fixture->pushPage())));
        QCoro::waitFor(CommonSalesController::loadSales("2026-12-02", m_fixture->pushPage()));
        // The payments from the first update must still be there; a refused update may not replace
        // part of them.
        QCOMPARE(SalesModel::session().salesData.first().value("paymentArray").toArray(),
                 (QJsonArray{pay("Cash", 48), pay("Credit", 30)}));

        auto unknown = pastSaleTab("BRI99XX0001");
        QVERIFY(!QCoro::waitFor(MainSalesControllers::updateSales(unknown, m_fixture->pushPage())));
    }
};

// The Q_OBJECT class is defined in this .cpp file, so the moc output is included at the end, after
// the class it refers to.
QTEST_MAIN(TestSalesHistory)
#include "test_sales_history.moc"
