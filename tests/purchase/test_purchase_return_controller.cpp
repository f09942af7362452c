// The purchase return's amounts and totals, the documents it is sent as, and
// its talk with the server: supplier lookup, item search, purchase history,
// submission and drafts, failures included.
#include "core/network/api_constants.h"
#include "core/state/search_request_counter.h"
#include "purchase/controllers/purchase_return_controller.h"
#include "purchase/returns/controllers/purchase_return_amounts.h"
#include "purchase/returns/controllers/purchase_return_documents.h"
#include "support/app_fixture.h"
#include "support/flash_text.h"
#include "support/scripted_server.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace {

// Builds a grid row from typed text, as the cells hold it, so a test can pass forms a user might
// type, such as "12%" or an empty quantity. The SKU is SKU1 unless the caller changes it.
PurchaseReturnGridRowModel row(const QString &rate, const QString &disc, const QString &gst, const QString &qty)
{
    PurchaseReturnGridRowModel r(QStringLiteral("SKU1"));
    r.pRateInput = rate;
    r.pDiscInput = disc;
    r.gstInput = gst;
    r.quantityInput = qty;
    return r;
}

// The aggregate is filled by position: the GST is the fifth value, so a field added to or moved
// within PurchaseReturnSuggestion shifts what this helper sets.
PurchaseReturnSuggestion suggestion(const QString &name, const QString &sku = {}, const QString &gst = {})
{
    return PurchaseReturnSuggestion{name, sku, QString(), QString(), gst, QString()};
}

// Gives an empty array when the file cannot be found or opened, so the caller has to check for
// that before comparing. Trimming drops a newline at the end of the stored file, which would
// otherwise break a byte for byte comparison.
QByteArray golden(const QString &name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("golden/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().trimmed();
}

// A return of two rows and the trailing empty row.
void fillReturn(PurchaseReturnModel &model)
{
    model.supplierID = "S1";
    model.supplierNameInput = "Ram Medicals";
    model.gstinInput = "29ABCDE1234F1Z5";
    model.addressInput = "MG Road";
    model.returnNoInput = "PR-7";
    model.returnDateInput = "05-Mar-25";
    // 100 x 2 is 200.00, less 10% is 180.00, plus 12% GST of 21.60 gives the 201.60 set as the
    // amount below.
    PurchaseReturnGridRowModel first = row("100", "10", "12", "2");
    first.skuNameInput = "Dolo 650";
    first.expDateInput = "03/26";
    first.pDateInput = "05-Jan-25";
    first.freeQuantityInput = "";
    first.amountInput = "201.60";
    first.isManualReturn = true;
    // 50 x 1 with no discount, plus 5% GST of 2.50, gives 52.50. The SKU is changed because row()
    // gives SKU1 to both rows.
    PurchaseReturnGridRowModel second = row("50", "", "5", "1");
    second.skuID = "SKU2";
    second.freeQuantityInput = "1";
    second.amountInput = "52.50";
    // The last row has no SKU. Submission leaves it out and sends two rows, while a saved draft
    // counts three, so tests that count rows depend on it.
    model.rows = {first, second, PurchaseReturnGridRowModel()};
    model.valueOfGoods = Money::fromPaise(25000);
    model.totalDiscount = Money::fromPaise(2000);
    // The totals are set by hand, not calculated. The rows give 2160 + 250 = 2410 paise of GST,
    // one less than this value, so a test can tell a total taken from the model (2411) from one
    // worked out again from the rows (2410).
    model.totalGst = Money::fromPaise(2411);
    model.totalReturnValue = Money::fromPaise(25410);
}

// Returns the body of the first request recorded for the path, so a test that sends the same
// request twice must clear the recorded ones in between. The result is empty both when no request
// matched and when the body is not a JSON object.
QJsonObject bodyOf(const ScriptedServer &server, const QString &path)
{
    for (const RecordedRequest &request : server.requests())
        if (request.path == path)
            return QJsonDocument::fromJson(request.body).object();
    return {};
}

} // namespace

// Runs the real controller against scripted HTTP replies. Each test sets the replies it needs,
// drives the controller's coroutines with QCoro::waitFor, which runs an event loop until the task
// ends, and then checks the model, the recorded requests and the flash message on the window.
class TestPurchaseReturnController : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    // Taken from the fixture in init() and not deleted here. It is valid until cleanup() destroys
    // the fixture, and the next init() replaces it.
    QWidget *m_page = nullptr;

    // A controller with a chosen supplier and one row ready for an item.
    std::unique_ptr<PurchaseReturnController> readyController()
    {
        auto controller = std::make_unique<PurchaseReturnController>();
        // Answers yes at once in place of a user, so a task that asks for confirmation runs to its
        // end without waiting for input.
        controller->setConfirmation([](QWidget *) -> QCoro::Task<bool> { co_return true; });
        controller->model().supplierID = "S1";
        controller->model().gstinInput = "29ABCDE1234F1Z5";
        // The item selection tests write into row 0, so the row has to be there before an item is
        // chosen.
        controller->addEmptyRow();
        return controller;
    }

private Q_SLOTS:
    // Runs before each test function and again for each data row, so replies, recorded requests
    // and flash messages do not carry over from one case to the next. The base URL is a global
    // setting and must point at the new server before a controller sends anything.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_page = m_fixture->pushPage();
    }
    void cleanup()
    {
        m_server.reset();
        m_fixture.reset();
    }

    void rowAmountsAndTotals_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("disc");
        QTest::addColumn<QString>("gst");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<bool>("aux");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<qint64>("goods");
        QTest::addColumn<qint64>("discount");
        QTest::addColumn<qint64>("tax");
        // Goods are 100 x 2 = 20000 paise, the discount 10% of that = 2000, and GST 12% of the
        // remaining 18000 = 2160. The amount is 18000 + 2160 = 20160 paise, or 201.60.
        QTest::newRow("discount and gst") << "100" << "10" << "12" << "2" << false << "201.60" << 20000ll << 2000ll
                                          << 2160ll;
        // The same row as above: the discount still applies, but the 12% is ignored, so the amount
        // stops at 180.00.
        QTest::newRow("aux charges no gst") << "100" << "10" << "12" << "2" << true << "180.00" << 20000ll << 2000ll
                                            << 0ll;
        // The percent sign keeps the text from being read as a number, and the rate then counts as
        // 0 rather than 12.
        QTest::newRow("gst written with %") << "100" << "" << "12%" << "1" << false << "100.00" << 10000ll << 0ll
                                            << 0ll;
        QTest::newRow("rate 0") << "0" << "10" << "12" << "2" << false << "0.00" << 0ll << 0ll << 0ll;
        QTest::newRow("quantity 0") << "100" << "10" << "12" << "" << false << "0.00" << 0ll << 0ll << 0ll;
        // 0.125 is 12.5 paise, which becomes 13. Rounding half to even would give 12.
        QTest::newRow("half paisa rounds away from zero")
            << "0.125" << "0" << "0" << "1" << false << "0.13" << 13ll << 0ll << 0ll;
        // 10.10 x 3 is exactly 3030 paise, and 5% of it is 151.5, rounded up to 152. The amount is
        // 3182 paise, or 31.82. The half paisa tells exact arithmetic from floating point, where
        // it could land just below and round down.
        QTest::newRow("decimal rate exact") << "10.10" << "0" << "5" << "3" << false << "31.82" << 3030ll << 0ll
                                            << 152ll;
    }
    void rowAmountsAndTotals()
    {
        QFETCH(QString, rate);
        QFETCH(QString, disc);
        QFETCH(QString, gst);
        QFETCH(QString, qty);
        QFETCH(bool, aux);
        QFETCH(QString, amount);
        QFETCH(qint64, goods);
        QFETCH(qint64, discount);
        QFETCH(qint64, tax);
        PurchaseReturnController controller;
        controller.model().rows = {row(rate, disc, gst, qty), PurchaseReturnGridRowModel()};
        controller.model().isAux = aux;
        controller.calculateAmount(0);
        controller.calculateAmount(1);
        // The total is read from the amount cells, so calculateAmount must have filled them first.
        controller.calculateTotal();
        const PurchaseReturnModel &m = controller.model();
        QCOMPARE(m.rows[0].amountInput, amount);
        QVERIFY(m.rows[1].amountInput.isEmpty()); // an empty row is left alone
        QCOMPARE(m.valueOfGoods.paise(), goods);
        QCOMPARE(m.totalDiscount.paise(), discount);
        QCOMPARE(m.totalGst.paise(), tax);
        // With a single filled row the return's total has to equal that row's amount, which also
        // shows that the empty row adds nothing.
        QCOMPARE(m.totalReturnValue, Money::parse(amount).value());
    }

    // The total return value comes from the text in the amount cells, while the value of goods is
    // worked out from rate and quantity. A cell that is not a number counts as 0: "abc" and 99.99
    // give 9999 paise, yet the goods are still 100 + 10 = 110.00.
    void totalSumsAmountCellsAsTheyStand()
    {
        PurchaseReturnGridRowModel typed = row("100", "0", "0", "1");
        typed.amountInput = "abc";
        PurchaseReturnGridRowModel other = row("10", "0", "0", "1");
        other.amountInput = "99.99";
        const auto totals = PurchaseReturnAmounts::totals({typed, other}, false);
        QVERIFY(totals);
        QCOMPARE(totals->totalReturnValue.paise(), 9999);
        QCOMPARE(totals->valueOfGoods.paise(), 11000);
    }

    void auxSwitchRestoresGstAndSupplierGstin()
    {
        PurchaseReturnController controller;
        controller.model().gstinInput = "29ABCDE1234F1Z5";
        controller.model().rows = {row("100", "10", "12", "2")};
        controller.handleAuxCheckboxChange(true);
        QCOMPARE(controller.model().rows[0].amountInput, QStringLiteral("180.00"));
        QVERIFY(controller.model().gstinInput.isEmpty());
        // Typed while Aux is on. Switching Aux off puts back the GSTIN set aside earlier and
        // discards this text. The further on and off would bring "EDITED" back if it had been kept
        // in place of the supplier's own.
        controller.model().gstinInput = "EDITED";
        controller.handleAuxCheckboxChange(false);
        controller.handleAuxCheckboxChange(true);
        controller.handleAuxCheckboxChange(false);
        QCOMPARE(controller.model().gstinInput, QStringLiteral("29ABCDE1234F1Z5"));
        QCOMPARE(controller.model().rows[0].gstInput, QStringLiteral("12"));
        // Bringing back the GST is not enough: the switch must also recalculate amounts and
        // totals, from 180.00 to 201.60 with 2160 paise of tax.
        QCOMPARE(controller.model().rows[0].amountInput, QStringLiteral("201.60"));
        QCOMPARE(controller.model().totalGst.paise(), 2160);
    }

    void documentsMatchGoldenFiles_data()
    {
        QTest::addColumn<bool>("draft");
        QTest::addColumn<QString>("file");
        QTest::newRow("return") << false << "purchase_return_document.json";
        QTest::newRow("draft") << true << "purchase_return_draft.json";
    }
    // Compares the document text byte for byte, so a changed key order or number format fails as
    // much as a changed value.
    void documentsMatchGoldenFiles()
    {
        QFETCH(bool, draft);
        QFETCH(QString, file);
        PurchaseReturnModel model;
        fillReturn(model);
        const QString text = draft ? PurchaseReturnDocuments::draftDocument(model, "D-1").text()
                                   : PurchaseReturnDocuments::returnDocument(model, "D-1").text();
        const QByteArray expected = golden(file);
        // A missing golden file is reported here by name rather than as a confusing mismatch
        // against empty text.
        QVERIFY2(!expected.isEmpty(), qPrintable(file));
        QCOMPARE(text.toUtf8(), expected);
    }

    void rowJsonRoundTrip()
    {
        PurchaseReturnModel model;
        fillReturn(model);
        PurchaseReturnGridRowModel original = model.rows[0];
        original.aux = true;
        original.packagingType = "strip";
        const PurchaseReturnGridRowModel back = PurchaseReturnGridRowModel::fromJson(original.toJson().toObject());
        PurchaseReturnGridRowModel expected = original;
        // The original has this flag on, but a row read back from its own JSON is expected to have
        // it off. The comparison is between JSON texts, so it covers just the fields that toJson
        // writes.
        expected.isManualReturn = false;
        QCOMPARE(back.toJson().text(), expected.toJson().text());
        // A number other than 0 counts as true for aux, but a string does not, even "true".
        QCOMPARE(PurchaseReturnGridRowModel::fromJson({{"aux", 1}}).aux, true);
        QCOMPARE(PurchaseReturnGridRowModel::fromJson({{"aux", "true"}}).aux, false);
        const PurchaseReturnGridRowModel empty = PurchaseReturnGridRowModel::fromJson({});
        // Missing quantity and amount become the text "0", while a missing batch stays empty, so
        // code that tests these cells for emptiness must tell the two apart.
        QCOMPARE(empty.quantityInput, QStringLiteral("0"));
        QCOMPARE(empty.amountInput, QStringLiteral("0"));
        QCOMPARE(empty.batchInput, QString());
    }

    // Four kinds of reply must end alike: a null body, an error status, text that is not JSON, and
    // a record with a name but no supplierID. The last shows that the id decides whether a
    // supplier was found.
    void gstinLookupWithoutSupplierClearsIt_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("null body") << 200 << QByteArray("null");
        QTest::newRow("refused") << 500 << QByteArray(R"({"error":"x"})");
        QTest::newRow("not json") << 200 << QByteArray("<html>");
        QTest::newRow("record without id") << 200 << QByteArray(R"({"entityName":"Other"})");
    }
    void gstinLookupWithoutSupplierClearsIt()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        PurchaseReturnController controller;
        // An earlier supplier is put in the form so the test can see it removed. If its id stayed,
        // the return would carry the new GSTIN together with the old supplier.
        controller.model().supplierID = "OLD";
        controller.model().supplierNameInput = "Old Supplier";
        controller.model().addressInput = "Old Street";
        m_server->setReply("/getSupplierByGst/", {status, body});
        QCoro::waitFor(controller.onSupplierSearchSelect("29NEW", m_page));
        QCOMPARE(controller.model().gstinInput, QStringLiteral("29NEW"));
        QVERIFY(controller.model().supplierID.isEmpty());
        QVERIFY(controller.model().supplierNameInput.isEmpty());
        QVERIFY(controller.model().addressInput.isEmpty());
        QCOMPARE(flashText(m_fixture->window()), PurchaseReturnController::kNoSupplierFound + "29NEW");
    }

    void gstinLookupFillsSupplierAndFirstRow()
    {
        PurchaseReturnController controller;
        // Stands for a warning left by an attempt to add an item before choosing a supplier.
        // Finding one must take it away again.
        controller.model().errorList = {PurchaseReturnController::kAddSupplier};
        m_server->setReply("/getSupplierByGst/",
                           {200, R"({"entityName":"Ram Medicals","address":"MG Road","supplierID":"S9"})"});
        QCoro::waitFor(controller.onSupplierSearchSelect("29AB", m_page));
        QCOMPARE(controller.model().supplierID, QStringLiteral("S9"));
        QCOMPARE(controller.model().supplierNameInput, QStringLiteral("Ram Medicals"));
        // The controller began with no rows, so the lookup itself adds the first one, ready for an
        // item.
        QCOMPARE(controller.model().rows.size(), 1);
        QVERIFY(controller.model().errorList.isEmpty());
        QCOMPARE(bodyOf(*m_server, "/getSupplierByGst/").isEmpty(), true); // form fields, not JSON
    }

    void staleSearchRepliesAreDropped_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<int>("suggestions");
        QTest::newRow("latest reply") << true << 2;
        QTest::newRow("overtaken reply") << false << 0;
    }
    void staleSearchRepliesAreDropped()
    {
        QFETCH(bool, current);
        QFETCH(int, suggestions);
        PurchaseReturnController controller;
        controller.model().searchSuggestions = {suggestion("Old")};
        const qint64 id = SearchRequestCounter::next();
        // Taking another number makes the first id out of date, as if the user had typed on before
        // the reply came. The counter is shared by all controllers, so tests take ids from next()
        // and do not assume a starting value.
        if (!current)
            SearchRequestCounter::next();
        // The reply repeats the request's id as text. One SKU is a number and the other a string,
        // and the second item has no gst, to cover the forms a record can take.
        m_server->setReply("/searchProductForPurchases/",
                           {200, QJsonDocument(QJsonObject{{"requestID", QString::number(id)},
                                                           {"result", QJsonArray{
                                                                          QJsonObject{{"medicine_name", "Dolo"},
                                                                                      {"skuID", 11}, {"gst", 12}},
                                                                          QJsonObject{{"medicine_name", "Dolo"},
                                                                                      {"skuID", "22"}}}}})
                                     .toJson(QJsonDocument::Compact)});
        QCoro::waitFor(controller.searchProduct("dol", id, m_page));
        // For the overtaken reply the expected count is 0, not 1: the new results are not shown,
        // and the old suggestion does not stay either.
        QCOMPARE(controller.model().searchSuggestions.size(), suggestions);
        if (current) {
            // Two products of one name stay apart, each with its own SKU.
            QCOMPARE(controller.model().searchSuggestions[0].skuID, QStringLiteral("11"));
            QCOMPARE(controller.model().searchSuggestions[0].gst, QStringLiteral("12"));
            QCOMPARE(controller.model().searchSuggestions[1].skuID, QStringLiteral("22"));
            QCOMPARE(controller.model().searchSuggestions[1].gst, QStringLiteral("0"));
        }
    }

    // A failed search leaves the list as it was even though the request id is current, unlike an
    // overtaken reply, which leaves the list empty.
    void searchFailureKeepsSuggestions()
    {
        PurchaseReturnController controller;
        controller.model().searchSuggestions = {suggestion("Old")};
        m_server->setReply("/searchProductForPurchases/", {500, "oops"});
        QCoro::waitFor(controller.searchProduct("dol", SearchRequestCounter::next(), m_page));
        QCOMPARE(controller.model().searchSuggestions.size(), 1);
    }

    void choosingEachSuggestionFillsItsOwnSku()
    {
        auto controller = readyController();
        controller->addEmptyRow();
        // An empty history is a valid answer, not a failure: the row keeps the item and becomes a
        // manual return.
        m_server->setReply("/getPurchaseHistory/", {200, "[]"});
        QCoro::waitFor(controller->onSelectSearchSuggestionSku(suggestion("Dolo", "11", "12"), 0, m_page));
        QCoro::waitFor(controller->onSelectSearchSuggestionSku(suggestion("Dolo", "22", "5"), 1, m_page));
        QCOMPARE(controller->model().rows[0].skuID, QStringLiteral("11"));
        QCOMPARE(controller->model().rows[1].skuID, QStringLiteral("22"));
        QCOMPARE(controller->model().rows[1].gstInput, QStringLiteral("5"));
        QVERIFY(controller->model().rows[0].isManualReturn);
        // The no-history message is added once per row, so two rows give two entries. The missing
        // supplier message, by contrast, is not repeated.
        QCOMPARE(controller->model().errorList.count(PurchaseReturnController::kNoHistory), 2);
    }

    void historyFailureKeepsRowAsManualReturn_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not json") << 200 << QByteArray("<html>");
        QTest::newRow("error map") << 500 << QByteArray(R"({"error":"down"})");
        // One readable record followed by a bare 5. The whole reply counts as failed, so the user
        // is not offered a history with purchases missing from it.
        QTest::newRow("unreadable record") << 200 << QByteArray(R"([{"batchNo":"B1"}, 5])");
    }
    void historyFailureKeepsRowAsManualReturn()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        auto controller = readyController();
        bool popupShown = false;
        // The flag is captured by reference, which holds because waitFor finishes the selection
        // before the variable goes out of scope.
        controller->setSystematicPopup([&popupShown](int, QJsonArray, QWidget *) -> QCoro::Task<bool> {
            popupShown = true;
            co_return true;
        });
        m_server->setReply("/getPurchaseHistory/", {status, body});
        QCoro::waitFor(controller->onSelectSearchSuggestionSku(suggestion("Dolo", "11", "12"), 0, m_page));
        QVERIFY(!popupShown);
        QCOMPARE(controller->model().rows[0].skuID, QStringLiteral("11"));
        QVERIFY(controller->model().rows[0].isManualReturn);
        QVERIFY(!controller->isProcessing());
        QVERIFY(controller->model().errorList.contains(PurchaseReturnController::kHistoryFailed));
        QCOMPARE(flashText(m_fixture->window()), PurchaseReturnController::kHistoryFailed);
    }

    void itemWithoutSupplierRemovesRow()
    {
        PurchaseReturnController controller;
        controller.addEmptyRow();
        QCoro::waitFor(controller.onSelectSearchSuggestionSku(suggestion("Dolo", "11"), 0, m_page));
        // The first choice already removed row 0, so this call is given an index that no longer
        // exists. It must neither fail nor add the message a second time.
        QCoro::waitFor(controller.onSelectSearchSuggestionSku(suggestion("Dolo", "11"), 0, m_page));
        QVERIFY(controller.model().rows.isEmpty());
        QCOMPARE(controller.model().errorList.count(PurchaseReturnController::kAddSupplier), 1);
        // The supplier is checked before the network is used, so no history is requested.
        QCOMPARE(m_server->countFor("/getPurchaseHistory/"), 0);
    }

    void submitSendsRowsWithSkuOnly()
    {
        auto controller = readyController();
        fillReturn(controller->model());
        // With the number empty, submission has to ask the server for one first. The reply holds
        // it as the number 42, and it goes out as the text "42".
        controller->model().returnNoInput.clear();
        m_server->setReply("/getPurchaseReturnNumber/", {200, R"({"returnId":42})"});
        m_server->setReply("/createPurchaseReturn/", {200, R"({"success":true})"});
        m_server->setReply("/getPurchaseReturnDrafts/", {200, R"({"drafts":[]})"});
        QVERIFY(QCoro::waitFor(controller->onPressSubmit(m_page)));
        const QJsonObject sent = bodyOf(*m_server, "/createPurchaseReturn/");
        QCOMPARE(sent.value("returnNo").toString(), QStringLiteral("42"));
        QCOMPARE(sent.value("returnSKU").toArray().size(), 2);
        // Half of the model's 2411 paise, 12.055 rupees, not rounded to a whole paisa. A total
        // worked out again from the rows would give 2410 and 12.05, so the totals are sent as they
        // stand in the model.
        QCOMPARE(sent.value("sgst").toDouble(), 12.055);
        QVERIFY(controller->model().rows.isEmpty()); // cleared after the return went out
        QVERIFY(!controller->isProcessing());
        QCOMPARE(flashText(m_fixture->window()), QStringLiteral("Return succesfull"));
    }

    void submitFailuresKeepTheForm_data()
    {
        QTest::addColumn<QString>("numberReply");
        QTest::addColumn<int>("createStatus");
        QTest::addColumn<int>("creations");
        QTest::addColumn<QString>("message");
        // In this column "500" marks a refused request and is not a reply body; the other values
        // are bodies sent with status 200.
        QTest::newRow("no number: refused") << "500" << 200 << 0 << PurchaseReturnController::kNoReturnNumber;
        QTest::newRow("no number: empty id") << "{}" << 200 << 0 << PurchaseReturnController::kNoReturnNumber;
        // The number arrives but the creation is refused. One creation is expected, so the
        // controller does not try again by itself.
        QTest::newRow("creation refused") << R"({"returnId":"7"})" << 400 << 1
                                          << PurchaseReturnController::kReturnNotCreated;
    }
    void submitFailuresKeepTheForm()
    {
        QFETCH(QString, numberReply);
        QFETCH(int, createStatus);
        QFETCH(int, creations);
        QFETCH(QString, message);
        auto controller = readyController();
        fillReturn(controller->model());
        controller->model().returnNoInput.clear();
        if (numberReply == "500")
            m_server->setReply("/getPurchaseReturnNumber/", {500, R"({"error":"x"})"});
        else
            m_server->setReply("/getPurchaseReturnNumber/", {200, numberReply.toUtf8()});
        m_server->setReply("/createPurchaseReturn/", {createStatus, R"({"error":"more than the stock"})"});
        QVERIFY(!QCoro::waitFor(controller->onPressSubmit(m_page)));
        // Without a return number the creation request must not be sent at all.
        QCOMPARE(m_server->countFor("/createPurchaseReturn/"), creations);
        QCOMPARE(controller->model().rows.size(), 3);
        QCOMPARE(controller->model().supplierID, QStringLiteral("S1"));
        // Both flags must be cleared on failure as well, or the form would still count as busy
        // when the user corrects it and submits again.
        QVERIFY(!controller->isProcessing());
        QVERIFY(!controller->model().isSubmitting);
        QCOMPARE(flashText(m_fixture->window()), message);
    }

    void initTurnsGridEditableOn()
    {
        PurchaseReturnController controller;
        controller.setGridEditable(false); // a past return was shown on the last visit
        m_server->setReply("/get_suppliers/", {200, R"([{"gst":"29AB"},{"entityName":"no gst"}])"});
        m_server->setReply("/getPurchaseReturnDrafts/",
                           {200, R"({"drafts":[{"draftID":"D1","itemCount":2,"returnAmount":10}]})"});
        // The second argument marks the visit as an expiry return, which is checked on the model
        // below.
        QCoro::waitFor(controller.init(m_page, true));
        QVERIFY(controller.isGridEditable());
        QVERIFY(!controller.isLoading());
        QVERIFY(controller.model().isExpiryReturn);
        // A supplier without a GST number keeps its place in the list as the text "null", so the
        // list has one entry for each supplier record.
        QCOMPARE(controller.model().supplierGstList, (QStringList{"29AB", "null"}));
        QCOMPARE(controller.model().draftsList.size(), 1);
    }

    void draftsSaveLoadDelete()
    {
        auto controller = readyController();
        fillReturn(controller->model());
        m_server->setReply("/savePurchaseReturnDraft/", {200, R"({"success":true,"draftID":"D9"})"});
        m_server->setReply("/getPurchaseReturnDrafts/", {200, R"({"drafts":[{"draftID":"D9","itemCount":3}]})"});
        QCoro::waitFor(controller->savePurchaseReturnDraftMongo(m_page));
        QCOMPARE(controller->currentReturnDraftID(), QStringLiteral("D9"));
        QCOMPARE(bodyOf(*m_server, "/savePurchaseReturnDraft/").value("itemCount").toInt(), 3);
        // bodyOf returns the first match, so without this the check below would read the first
        // save again. The second save must carry D9, the id the server gave, so that it refers to
        // the same draft.
        m_server->clearRequests();
        QCoro::waitFor(controller->savePurchaseReturnDraftMongo(m_page));
        QCOMPARE(bodyOf(*m_server, "/savePurchaseReturnDraft/").value("draftID").toString(), QStringLiteral("D9"));

        PurchaseReturnModel stored;
        fillReturn(stored);
        // The controller's own model does not have this set, so finding it on after loading shows
        // that it came from the draft.
        stored.isExpiryReturn = true;
        const QJsonObject draft = PurchaseReturnDocuments::draftDocument(stored, "D9").toObject();
        m_server->setReply("/getPurchaseReturnDraftById/",
                           {200, QJsonDocument(QJsonObject{{"success", true}, {"draft", draft}})
                                     .toJson(QJsonDocument::Compact)});
        // Loading must make the grid editable again, whatever was shown before.
        controller->setGridEditable(false);
        QCoro::waitFor(controller->loadPurchaseReturnDraftMongo(m_page, "D9"));
        QVERIFY(controller->model().isExpiryReturn);
        QVERIFY(controller->isGridEditable());
        QCOMPARE(controller->model().rows.size(), 3);
        QVERIFY(controller->model().rows[0].isManualReturn);
        // The stored draft holds 2411 paise of GST, but the loaded form shows 2160 + 250 = 2410,
        // so loading works the totals out again from the rows.
        QCOMPARE(controller->model().totalGst.paise(), 2160 + 250);

        m_server->setReply("/deletePurchaseReturnDraft/", {200, R"({"success":true})"});
        QVERIFY(QCoro::waitFor(controller->deletePurchaseReturnDraft(m_page, "OTHER")));
        QCOMPARE(controller->model().rows.size(), 3); // another draft: the form stays
        QVERIFY(QCoro::waitFor(controller->deletePurchaseReturnDraft(m_page, "D9")));
        QVERIFY(controller->model().rows.isEmpty());
        QVERIFY(controller->currentReturnDraftID().isEmpty());
    }

    // An auxiliary return kept as a draft and opened again: switching Aux off
    // brings back each row's GST and the supplier's GSTIN, as before saving.
    void anAuxiliaryDraftKeepsItsGst()
    {
        auto controller = readyController();
        fillReturn(controller->model());
        controller->handleAuxCheckboxChange(true);
        // Switching Aux on empties the visible GST cells. The rates set aside must therefore be
        // saved separately, or the draft would lose them.
        QVERIFY(controller->model().rows[0].gstInput.isEmpty());
        m_server->setReply("/savePurchaseReturnDraft/", {200, R"({"success":true,"draftID":"D5"})"});
        m_server->setReply("/getPurchaseReturnDrafts/", {200, R"({"drafts":[]})"});
        QCoro::waitFor(controller->savePurchaseReturnDraftMongo(m_page));
        const QJsonObject saved = bodyOf(*m_server, "/savePurchaseReturnDraft/");
        QVERIFY(saved.value("isAux").toBool());
        // The service hands back what was saved.
        m_server->setReply("/getPurchaseReturnDraftById/",
                           {200, QJsonDocument(QJsonObject{{"success", true}, {"draft", saved}})
                                     .toJson(QJsonDocument::Compact)});
        // Wipes the form so that the values set aside can come back only through the draft, not
        // from what the controller still held in memory.
        QCoro::waitFor(controller->cleanAllData());
        QCoro::waitFor(controller->loadPurchaseReturnDraftMongo(m_page, "D5"));
        QVERIFY(controller->model().isAux);
        QVERIFY(controller->model().gstinInput.isEmpty());
        QVERIFY(controller->model().rows[0].gstInput.isEmpty());
        // The loaded draft is still auxiliary, with GST and GSTIN hidden. Switching it off must
        // fill both back in and recalculate: row 0 returns to 201.60 and the tax to 2410 paise.
        controller->handleAuxCheckboxChange(false);
        QCOMPARE(controller->model().gstinInput, QStringLiteral("29ABCDE1234F1Z5"));
        QCOMPARE(controller->model().rows[0].gstInput, QStringLiteral("12"));
        QCOMPARE(controller->model().rows[1].gstInput, QStringLiteral("5"));
        QCOMPARE(controller->model().rows[0].amountInput, QStringLiteral("201.60"));
        QCOMPARE(controller->model().totalGst.paise(), 2160 + 250);
    }

    void draftFailuresWarn_data()
    {
        // 0 saves, 1 loads and 2 deletes a draft; the number selects the call made in the test.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("save") << 0 << "Error in saving draft";
        QTest::newRow("load") << 1 << "Error loading draft";
        QTest::newRow("delete") << 2 << "Error in deleting draft";
    }
    void draftFailuresWarn()
    {
        QFETCH(int, operation);
        QFETCH(QString, message);
        auto controller = readyController();
        fillReturn(controller->model());
        // Answers any path without a reply of its own. The status is 200, so the failure shows
        // just in the success field, and the controller must not take the status alone as success.
        m_server->setDefaultReply({200, R"({"success":false})"});
        if (operation == 0)
            QCoro::waitFor(controller->savePurchaseReturnDraftMongo(m_page));
        else if (operation == 1)
            QCoro::waitFor(controller->loadPurchaseReturnDraftMongo(m_page, "D1"));
        else
            QVERIFY(!QCoro::waitFor(controller->deletePurchaseReturnDraft(m_page, "D1")));
        QCOMPARE(flashText(m_fixture->window()), message);
        // A failed draft operation must leave the user's rows in place, even for a load, which
        // would otherwise replace them.
        QCOMPARE(controller->model().rows.size(), 3);
        if (operation == 0)
            QVERIFY(!controller->isLoading());
    }
};

// Supplies main() with the application object that the widgets need. The include after it must
// stay below the class, because a class with Q_OBJECT declared in a .cpp file needs its moc code
// in the same file.
QTEST_MAIN(TestPurchaseReturnController)
#include "test_purchase_return_controller.moc"
