// The side list of the day's past returns: what is asked, paging, a failed or
// unreadable reply, the date type, and a past return opened read-only.
#include "core/network/api_constants.h"
#include "purchase/controllers/purchase_return_controller.h"
#include "support/app_fixture.h"
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {

// One constant for the scripted reply and for the filter in historyRequests(), so both always mean
// the same request.
const QString kPath = QStringLiteral("/getAllPurchaseReturnDateWise/");

// A plain JSON array, the form the history reply takes, with return numbers counting from 1. A
// count of 0 gives an empty list, which is a valid reply and not a failure.
QByteArray recordsBody(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"returnNo", QString::number(i + 1)}, {"createdTime", "2026-12-18T10:00:00"}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// The request carries its fields as a form body, which reads like the query part of a URL.
// QUrlQuery does not turn "+" into a space, so the space of "Upload Date" has to arrive
// percent-encoded.
QUrlQuery formOf(const RecordedRequest &request)
{
    return QUrlQuery(QString::fromUtf8(request.body));
}

} // namespace

// Tests the controller without the grid. Each test scripts a reply, makes its own controller, lets
// a load finish and reads the history model and the recorded requests. The controllers are local
// to the tests, so they are gone before cleanup() takes the server and the page away.
class TestPurchaseReturnHistory : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    QWidget *m_page = nullptr;

    // Picks out the requests for the list by their path, so that any other request the controller
    // sends does not disturb the counts.
    QList<RecordedRequest> historyRequests() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : m_server->requests())
            if (request.path == kPath)
                out << request;
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        // Set before any test makes a controller, so that its loads go to the scripted server.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_page = m_fixture->pushPage();
    }
    void cleanup()
    {
        m_server.reset();
        m_fixture.reset();
    }

    // After every load the last page is shown; six records a page.
    void pagesOfSixOpenOnTheLast_data()
    {
        // The pages are the records divided by six and rounded up, and the page shown is counted
        // from zero: 13 records make 3 pages and open on index 2. With no records both values are
        // 0.
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << 0 << 0 << 0;
        QTest::newRow("one") << 1 << 1 << 0;
        QTest::newRow("six") << 6 << 1 << 0;
        QTest::newRow("seven") << 7 << 2 << 1;
        QTest::newRow("thirteen") << 13 << 3 << 2;
    }
    void pagesOfSixOpenOnTheLast()
    {
        QFETCH(int, records);
        QFETCH(int, pages);
        QFETCH(int, shown);
        m_server->setReply(kPath, {200, recordsBody(records)});
        PurchaseReturnController controller;
        controller.model().isExpiryReturn = true;
        // waitFor() runs the event loop until the load has finished, so the results can be
        // compared directly below.
        QCoro::waitFor(controller.loadPurchaseReturnHistoryData("2026-12-18", m_page, "Upload Date", true));
        const PurchaseReturnHistoryModel &history = controller.model().historyModel;
        QCOMPARE(history.records.size(), records);
        QCOMPARE(history.pageCount, pages);
        QCOMPARE(history.currentPage, shown);
        QVERIFY(!controller.isHistoryLoading());
        const QList<RecordedRequest> sent = historyRequests();
        QCOMPARE(sent.size(), 1);
        const QUrlQuery form = formOf(sent.first());
        QCOMPARE(form.queryItemValue("date"), QStringLiteral("2026-12-18"));
        QCOMPARE(form.queryItemValue("dateType"), QStringLiteral("Upload Date"));
        QCOMPARE(form.queryItemValue("isExpiryReturn"), QStringLiteral("true"));
        // The page number passed in counts from 1, while currentPage counts from 0, so page 1
        // becomes index 0.
        controller.onHistoryPageChanged(1);
        QCOMPARE(controller.model().historyModel.currentPage, 0);
    }

    // The list and its paging stay as they were; the loading flag comes down.
    void aFailedOrUnreadableReplyKeepsTheList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray("{\"error\":\"down\"}");
        QTest::newRow("not json") << 200 << QByteArray("<html>gateway</html>");
        QTest::newRow("a map, not a list") << 200 << QByteArray("{\"records\":[]}");
    }
    // Loads a good list first, then lets a second load fail in one of three ways. The third is
    // proper JSON with status 200, but a map where a list is expected, and counts as a failure
    // too.
    void aFailedOrUnreadableReplyKeepsTheList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->setReply(kPath, {200, recordsBody(8)});
        PurchaseReturnController controller;
        QCoro::waitFor(controller.loadPurchaseReturnHistoryData("2026-12-17", m_page, "Return Date", false));
        // Eight records open on the second page, so the test moves to the first. A failed load
        // that still ran the paging would jump back to the last page and show up in currentPage.
        controller.onHistoryPageChanged(1);
        // Only the HTML body gets its own content type; the other two are announced as JSON.
        m_server->setReply(kPath, {status, body, status == 200 && body.startsWith('<') ? "text/html" : "application/json"});
        QCoro::waitFor(controller.loadPurchaseReturnHistoryData("2026-12-18", m_page, "Return Date", false));
        const PurchaseReturnHistoryModel &history = controller.model().historyModel;
        QCOMPARE(history.records.size(), 8);
        QCOMPARE(history.pageCount, 2);
        QCOMPARE(history.currentPage, 0);
        QVERIFY(!controller.isHistoryLoading());
    }

    // The date type alone asks nothing; the next refresh or date uses it.
    void theDateTypeWaitsForTheNextLoad()
    {
        m_server->setReply(kPath, {200, recordsBody(2)});
        PurchaseReturnController controller;
        controller.onChangeDateTypeForHistoricalLookup(QStringLiteral("Upload Date"));
        QCOMPARE(controller.model().historyModel.dateType, QStringLiteral("Upload Date"));
        // Time for a request that should not be there; an immediate look could miss it.
        QTest::qWait(50);
        QVERIFY(historyRequests().isEmpty());
        // A new date does load, and it takes along the date type chosen before.
        QCoro::waitFor(controller.onHistoricalLookupDateChange(QDateTime(QDate(2026, 12, 1), QTime(9, 0)), m_page));
        QCOMPARE(historyRequests().size(), 1);
        QCOMPARE(formOf(historyRequests().first()).queryItemValue("date"), QStringLiteral("2026-12-01"));
        QCOMPARE(formOf(historyRequests().first()).queryItemValue("dateType"), QStringLiteral("Upload Date"));
        QCOMPARE(controller.model().historyModel.selectedDate.date(), QDate(2026, 12, 1));
        // An empty choice falls back to "Return Date".
        controller.onChangeDateTypeForHistoricalLookup(QString());
        QCOMPARE(controller.model().historyModel.dateType, QStringLiteral("Return Date"));
        // The reload is started without being awaited, hence the waiting comparison on the next
        // line. It reuses the stored date together with the changed type.
        controller.reloadPurchaseReturnHistoryData(m_page);
        QTRY_COMPARE(historyRequests().size(), 2);
        QCOMPARE(formOf(historyRequests().last()).queryItemValue("date"), QStringLiteral("2026-12-01"));
        QCOMPARE(formOf(historyRequests().last()).queryItemValue("dateType"), QStringLiteral("Return Date"));
    }

    // A past return fills the form read-only with its own numbers; an
    // auxiliary one hides its GSTIN until the switch goes off.
    void aPastReturnOpensReadOnly_data()
    {
        QTest::addColumn<bool>("aux");
        QTest::newRow("with GST") << false;
        QTest::newRow("auxiliary") << true;
    }
    void aPastReturnOpensReadOnly()
    {
        QFETCH(bool, aux);
        // Money and counts come partly as numbers and partly as texts, and the second line has
        // nothing but its skuID, so the loading has to cope with both.
        const QJsonObject record{
            {"returnNo", "41"},
            {"returnDate", "2026-12-18"},
            {"createdTime", "2026-12-18T15:05:00"},
            {"supplierDetails", QJsonObject{{"entityName", "Zorvik Pharma"}, {"address", "Market Road"}, {"gst", "29WDTFP9974H1ZB"}}},
            {"valueOfGoods", 200},
            {"discount", "20"},
            {"sgst", 10.8},
            {"cgst", "10.80"},
            {"totalReturnValue", 201.6},
            {"aux", aux},
            {"returnSKU", QJsonArray{QJsonObject{{"skuName", "Parlumo 500"}, {"skuID", "SKU-1"}, {"batch", "B1"},
                                                 {"expDate", "2028-06-01"}, {"pDate", "2026-11-02"}, {"quantity", "2"},
                                                 {"freeQuantity", "0"}, {"pRate", "100"}, {"gst", "12"},
                                                 {"amount", "201.60"}, {"packagingType", "Tablet"}, {"aux", aux}},
                                     QJsonObject{{"skuID", "SKU-2"}}}}};
        PurchaseReturnController controller;
        // Left over from an earlier return. The record names no supplier ID, so the old one must
        // be cleared and not stay beside the new name.
        controller.model().supplierID = "OLD";
        controller.loadHistoricalRecord(record);
        const PurchaseReturnModel &m = controller.model();
        QVERIFY(m.isViewMode);
        QVERIFY(!controller.isGridEditable());
        QVERIFY(m.supplierID.isEmpty());
        QCOMPARE(m.supplierNameInput, QStringLiteral("Zorvik Pharma"));
        QCOMPARE(m.addressInput, QStringLiteral("Market Road"));
        QCOMPARE(m.returnNoInput, QStringLiteral("41"));
        QCOMPARE(m.returnDateInput, QStringLiteral("18-Dec-26"));
        // Amounts are compared in paise. The GST is the sum of both halves, 10.8 + 10.80 = 21.60,
        // or 2160 paise, and 200 - 20 + 21.60 gives the total of 201.60.
        QCOMPARE(m.valueOfGoods.paise(), 20000);
        QCOMPARE(m.totalDiscount.paise(), 2000);
        QCOMPARE(m.totalGst.paise(), 2160);
        QCOMPARE(m.totalReturnValue.paise(), 20160);
        QCOMPARE(m.rows.size(), 2);
        QCOMPARE(m.rows[0].skuNameInput, QStringLiteral("Parlumo 500"));
        // An expiry keeps only month and year, while the purchase date in the next check keeps its
        // day.
        QCOMPARE(m.rows[0].expDateInput, QStringLiteral("06/28"));
        QCOMPARE(m.rows[0].pDateInput, QStringLiteral("02-Nov-26"));
        QCOMPARE(m.rows[0].amountInput, QStringLiteral("201.60"));
        QCOMPARE(m.rows[0].aux, aux);
        QVERIFY(!m.rows[0].isManualReturn);
        // Fields that the second line does not carry come out as empty texts, not as a made-up
        // date or name.
        QVERIFY(m.rows[1].expDateInput.isEmpty());
        QVERIFY(m.rows[1].skuNameInput.isEmpty());
        QCOMPARE(m.isAux, aux);
        QCOMPARE(m.gstinInput, aux ? QString() : QStringLiteral("29WDTFP9974H1ZB"));
        if (aux) {
            // The hidden number is kept aside, which is what lets switching aux off put it back.
            QCOMPARE(m.originalSupplierGst, QStringLiteral("29WDTFP9974H1ZB"));
            controller.handleAuxCheckboxChange(false);
            QCOMPARE(controller.model().gstinInput, QStringLiteral("29WDTFP9974H1ZB"));
        }
    }
};

QTEST_MAIN(TestPurchaseReturnHistory)
#include "test_purchase_return_history.moc"
