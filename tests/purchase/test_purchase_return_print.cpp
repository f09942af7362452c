// The return as a printed bill: printable rows, the expiry as printed, the
// GST halves and the GST summary, and the two ways to the preview page
// (Preview, Submit & Preview) with their failures.
#include "core/calculations/calculation_clock.h"
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "purchase/controllers/purchase_return_controller.h"
#include "purchase/returns/controllers/purchase_return_print_controller.h"
#include "support/app_fixture.h"
#include "support/flash_text.h"
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// The tests tell from the request counts on these two paths how far a preview or submission got:
// the number is asked for first, and the creation follows it.
const QString kNumberPath = QStringLiteral("/getPurchaseReturnNumber/");
const QString kCreatePath = QStringLiteral("/createPurchaseReturn/");

// Values are texts, as typed into the form, so a rate such as "12%" or an amount such as "n/a" can
// be passed unchanged. An empty SKU gives a row that stays off the bill.
PurchaseReturnGridRowModel makeRow(const QString &name, const QString &sku, const QString &gst,
                                      const QString &amount)
{
    PurchaseReturnGridRowModel row(sku);
    row.skuNameInput = name;
    row.gstInput = gst;
    row.amountInput = amount;
    return row;
}

// Supplier, number and two printable rows; totals as the form has them.
void fillReturn(PurchaseReturnModel &model)
{
    // The return number is left empty on purpose of the callers: each test decides whether one is
    // typed in or has to be fetched.
    model.supplierID = "S1";
    model.supplierNameInput = "Ram Medicals";
    model.gstinInput = "29ABCDE1234F1Z5";
    model.addressInput = "MG Road";
    model.returnDateInput = "05-Mar-25";
    PurchaseReturnGridRowModel first = makeRow("Dolo 650", "SKU1", "12", "201.60");
    first.pRateInput = "100";
    first.pDiscInput = "10";
    first.quantityInput = "2";
    first.expDateInput = "03/26";
    PurchaseReturnGridRowModel second = makeRow("Pan 40", "SKU2", "5", "52.50");
    second.pRateInput = "50";
    second.quantityInput = "1";
    // The third row is blank, with neither name nor SKU. The form therefore has three rows and the
    // bill two, and the tests rely on both counts.
    model.rows = {first, second, PurchaseReturnGridRowModel()};
    // The totals agree with the rows: goods 2 x 100 + 1 x 50 = 250.00, discount 10% of 200 =
    // 20.00, GST 12% of 180 plus 5% of 50 = 21.60 + 2.50 = 24.10, and 250 - 20 + 24.10 = 254.10.
    // That is also the sum of the row amounts, 201.60 + 52.50. Change a row and these have to
    // follow.
    model.valueOfGoods = Money::fromPaise(25000);
    model.totalDiscount = Money::fromPaise(2000);
    model.totalGst = Money::fromPaise(2410);
    model.totalReturnValue = Money::fromPaise(25410);
}

// The preview route carries the bill's title first and its print model second. Gives null when the
// current page has fewer than two arguments, or when the second is of another type.
std::shared_ptr<AbstractPrintDataModel> previewModel(Navigator *nav)
{
    const QVariantList args = Navigator::routeArguments(nav->currentPage());
    return args.size() > 1 ? args.at(1).value<std::shared_ptr<AbstractPrintDataModel>>() : nullptr;
}

} // namespace

class TestPurchaseReturnPrint : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    // Renewed by init() for each test and not deleted here. It is the page a refused preview must
    // leave on top.
    QWidget *m_page = nullptr;

    // Answers the confirmation with yes straight away, so that a submission does not wait for a
    // dialog nobody closes. The lambda captures nothing, so its coroutine depends on no object
    // that could be gone when it resumes.
    std::unique_ptr<PurchaseReturnController> filledController()
    {
        auto controller = std::make_unique<PurchaseReturnController>();
        controller->setConfirmation([](QWidget *) -> QCoro::Task<bool> { co_return true; });
        fillReturn(controller->model());
        return controller;
    }
    // Goes by the route's name, so it tells that the preview page is on top but not what it shows;
    // previewModel() is there for that.
    bool previewShown() const
    {
        return Navigator::routeName(m_fixture->navigator()->currentPage())
               == PurchaseReturnPrintController::kPreviewScreen;
    }

private Q_SLOTS:
    // The base URL is set before any test makes a controller. Controllers are left to the tests,
    // as the bill tests need a print controller alone.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_page = m_fixture->pushPage();
    }
    // The clock is shared by the whole program, so the time fixed in billParty() is put back here,
    // where it also happens after a check has failed and left the test early.
    void cleanup()
    {
        CalculationClock::reset();
        m_server.reset();
        m_fixture.reset();
    }

    // --- The bill ---

    void printableRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sku");
        QTest::addColumn<bool>("printed");
        QTest::newRow("name and sku") << "Dolo 650" << "SKU1" << true;
        // Blanks are trimmed before the test for emptiness, so they neither keep a filled row off
        // the bill nor, as in the last two rows, let a blank one on.
        QTest::newRow("blanks around both") << "  Dolo 650 " << " SKU1 " << true;
        QTest::newRow("name without sku") << "Dolo 650" << "" << false;
        QTest::newRow("sku without name") << "" << "SKU1" << false;
        QTest::newRow("blank name") << "   " << "SKU1" << false;
        QTest::newRow("blank sku") << "Dolo 650" << "  " << false;
    }
    void printableRows()
    {
        QFETCH(QString, name);
        QFETCH(QString, sku);
        QFETCH(bool, printed);
        PurchaseReturnModel model;
        // The first row is always printable, so the count is 2 or 1. Amounts include the tax:
        // 52.50 at 5% holds 2.50, halved to 1.25, and 112.00 at 12% holds 12.00, halved to 6.00.
        model.rows = {makeRow("Pan 40", "SKU2", "5", "52.50"), makeRow(name, sku, "12", "112.00")};
        PurchaseReturnPrintController print;
        print.setDataInBillModel(model);
        QCOMPARE(print.printModel().gridItems.size(), printed ? 2 : 1);
        QCOMPARE(print.printModel().gridItems.first().itemName.toString(), QStringLiteral("Pan 40"));
        // A row left off the bill adds nothing to its GST either.
        QCOMPARE(print.printModel().supplierData.aggregatedGSTInfo,
                 printed ? QStringLiteral("GST : 5.00% CGST: 1.25 SGST: 1.25 | GST : 12.00% CGST: 6.00 SGST: 6.00")
                         : QStringLiteral("GST : 5.00% CGST: 1.25 SGST: 1.25"));
    }

    // The expected texts are compared exactly, case included. An empty field stays empty, while
    // blanks and unreadable text each give their own word.
    void printedExpiry_data()
    {
        QTest::addColumn<QString>("typed");
        // Month and two-digit year become a short month name with the same year: 08/27 is
        // "Aug-27".
        QTest::addColumn<QString>("printed");
        QTest::newRow("month and year") << "08/27" << "Aug-27";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks only") << "   " << "NoExp";
        QTest::newRow("iso day") << "2027-08-15" << "Aug-27";
        // The leading ISO day is enough; whatever follows it, be it stray text or a time, is
        // ignored, and the day of the month is not printed.
        QTest::newRow("iso day with trailing text") << "2027-08-15 garbage" << "Aug-27";
        QTest::newRow("iso day with time") << "2027-08-15T00:00:00.000Z" << "Aug-27";
        QTest::newRow("unreadable") << "soon" << "noExp";
        // Has the right shape, but 13 is no month, so it counts as unreadable and not as some
        // month of the next year.
        QTest::newRow("month out of range") << "13/27" << "noExp";
    }
    void printedExpiry()
    {
        QFETCH(QString, typed);
        QFETCH(QString, printed);
        QCOMPARE(PurchaseReturnPrintController::convertDate(typed), printed);
    }

    // Each half is the rate divided by two with one decimal: 5 gives 2.5%, 12 gives 6.0%. A
    // percent sign in the input is accepted, and an empty rate counts as zero.
    void printedRow_data()
    {
        QTest::addColumn<QString>("gst");
        QTest::addColumn<QString>("half");
        QTest::newRow("5") << "5" << "2.5%";
        QTest::newRow("12") << "12" << "6.0%";
        QTest::newRow("12%") << "12%" << "6.0%";
        QTest::newRow("18") << "18" << "9.0%";
        QTest::newRow("aux: empty") << "" << "0.0%";
    }
    // SGST and CGST are both checked against the same half. The amount stays 201.60 for every rate
    // in the table, which shows that it is taken over from the row and not worked out again.
    void printedRow()
    {
        QFETCH(QString, gst);
        QFETCH(QString, half);
        PurchaseReturnGridRowModel row = makeRow("Dolo 650", "SKU1", gst, "201.60");
        row.hsnInput = "3004";
        row.quantityInput = "2";
        row.freeQuantityInput = "1";
        row.batchInput = "B12";
        // Typed as 03/26 and printed as "Mar-26", so a row's expiry goes through the same
        // conversion as in printedExpiry().
        row.expDateInput = "03/26";
        row.mrpInput = "150";
        row.pRateInput = "100";
        row.pDiscInput = "10";
        row.invoiceNoInput = "INV-5";
        row.packInput = "10 TAB";
        // A static call on the row alone: no model, totals or print controller are needed to turn
        // a row into a printed line.
        const PurchaseGridData line = PurchaseReturnPrintController::setGridDataToModel(row);
        QCOMPARE(line.sgst, half);
        QCOMPARE(line.cgst, half);
        QCOMPARE(line.itemName.toString(), QStringLiteral("Dolo 650"));
        QCOMPARE(line.hsnCode.toString(), QStringLiteral("3004"));
        QCOMPARE(line.quantity, QStringLiteral("2"));
        QCOMPARE(line.freeQuantity, QStringLiteral("1"));
        QCOMPARE(line.batchNumber.toString(), QStringLiteral("B12"));
        QCOMPARE(line.expiry.toString(), QStringLiteral("Mar-26"));
        QCOMPARE(line.mrp.toString(), QStringLiteral("150"));
        QCOMPARE(line.purchaseRate, QStringLiteral("100"));
        QCOMPARE(line.discount.toString(), QStringLiteral("10"));
        QCOMPARE(line.totalAmount, QStringLiteral("201.60"));
        QCOMPARE(line.supplierInvoiceNumber, QStringLiteral("INV-5"));
    }

    // Rows as "gst|amount" (printable) or "gst|amount|hidden" (no SKU).
    void gstSummary_data()
    {
        // Tax is taken out of the amount as amount x rate / (100 + rate), summed per rate and then
        // halved: 105.00 at 5% holds 5.00, so 2.50 each.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("summary");
        QTest::newRow("5") << QStringList{"5|105.00"} << "GST : 5.00% CGST: 2.50 SGST: 2.50";
        // Slabs go by the rate's value and not by its text, so "5" and "5.0" are added up: 5.00 +
        // 5.00 = 10.00, halved to 5.00 each.
        QTest::newRow("5 and 5.0 in one slab") << QStringList{"5|105.00", "5.0|105.00"}
                                               << "GST : 5.00% CGST: 5.00 SGST: 5.00";
        QTest::newRow("12 with %") << QStringList{"12%|112.00"} << "GST : 12.00% CGST: 6.00 SGST: 6.00";
        // Entered with 18 first but printed in ascending order. 236.00 at 18% holds 36.00 and
        // 210.00 at 5% holds 10.00.
        QTest::newRow("5 and 18 in rate order") << QStringList{"18|236.00", "5|210.00"}
                                                << "GST : 5.00% CGST: 5.00 SGST: 5.00 | GST : 18.00% CGST: 18.00 SGST: 18.00";
        QTest::newRow("28") << QStringList{"28|128.00"} << "GST : 28.00% CGST: 14.00 SGST: 14.00";
        QTest::newRow("40") << QStringList{"40|140.00"} << "GST : 40.00% CGST: 20.00 SGST: 20.00";
        // 100 x 12 / 112 is 10.71 after rounding, which has no equal halves in paise. The extra
        // paisa goes to CGST, so 5.36 + 5.35 still add up to the tax.
        QTest::newRow("odd paisa: larger half as CGST") << QStringList{"12|100.00"}
                                                        << "GST : 12.00% CGST: 5.36 SGST: 5.35";
        QTest::newRow("row without sku left out") << QStringList{"12|112.00|hidden", "5|105.00"}
                                                  << "GST : 5.00% CGST: 2.50 SGST: 2.50";
        // Without a rate a row opens no slab at all, so the summary is empty and not a line of
        // zeros.
        QTest::newRow("aux rows carry no gst") << QStringList{"|112.00", "|105.00"} << "";
        // A zero rate and a text that is no number are treated alike: neither appears in the
        // summary.
        QTest::newRow("zero and text rates") << QStringList{"0|100.00", "abc|100.00"} << "";
        // The rate is good here but the amount cannot be read, so there is no tax to show and the
        // slab is left out.
        QTest::newRow("amount no number") << QStringList{"12|n/a"} << "";
        QTest::newRow("no rows") << QStringList{} << "";
    }
    void gstSummary()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, summary);
        PurchaseReturnModel model;
        for (const QString &spec : rows) {
            // Empty parts are kept by split(), so "|112.00" gives an empty rate and the amount in
            // its place.
            const QStringList part = spec.split('|');
            // value(2) gives an empty text when there is no third part, while at(0) and at(1) need
            // theirs to exist, so each spec must hold at least one bar. The marker itself is not
            // stored; it just leaves the SKU empty.
            model.rows.append(makeRow("Item", part.value(2) == "hidden" ? QString() : "SKU", part.at(0), part.at(1)));
        }
        PurchaseReturnPrintController print;
        print.setDataInBillModel(model);
        QCOMPARE(print.printModel().supplierData.aggregatedGSTInfo, summary);
    }

    void billParty_data()
    {
        QTest::addColumn<bool>("expiry");
        QTest::addColumn<QString>("billName");
        QTest::newRow("purchase return") << false << "PURCHASE RETURN INVOICE";
        QTest::newRow("expiry return") << true << "PURCHASE EXPIRY RETURN INVOICE";
    }
    void billParty()
    {
        QFETCH(bool, expiry);
        QFETCH(QString, billName);
        // The bill is stamped with the current time, so the clock is fixed to the second to make
        // the printed text comparable.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 12, 18), QTime(15, 5, 9)); });
        PurchaseReturnModel model;
        fillReturn(model);
        model.isExpiryReturn = expiry;
        model.returnNoInput = "PR-7";
        PurchaseReturnPrintController print;
        // Left over from an earlier preview: the refill drops it.
        PurchaseReturnModel earlier;
        earlier.rows = {makeRow("Old", "OLD", "5", "1.05"), makeRow("Old2", "OLD2", "5", "1.05"),
                        makeRow("Old3", "OLD3", "5", "1.05")};
        // Three rows go in first and the real return prints two, so a refill that appended or
        // overwrote in place would show up in the row count.
        print.setDataInBillModel(earlier);
        // Attached after the first fill, so it counts the refill alone: listeners hear of it once
        // and not once per row or field.
        QSignalSpy changed(&print, &ChangeNotifier::changed);
        print.setDataInBillModel(model);
        QCOMPARE(changed.count(), 1);
        const PurchaseReturnPrintModel &bill = print.printModel();
        QCOMPARE(bill.getBillName(), billName);
        QCOMPARE(bill.gridItems.size(), 2);
        QCOMPARE(bill.supplierData.name, QStringLiteral("Ram Medicals"));
        QCOMPARE(bill.supplierData.address, QStringLiteral("MG Road"));
        QCOMPARE(bill.supplierData.returnNumber, QStringLiteral("PR-7"));
        QCOMPARE(bill.supplierData.dateTime, QStringLiteral("2026-12-18 15:05:09"));
        // The savings are the form's total discount, 2000 paise, and both bill totals are its
        // return value, 25410 paise. They come from the model's totals, which fillReturn() sets by
        // hand.
        QCOMPARE(bill.supplierData.totalSavings, QStringLiteral("20.00"));
        QCOMPARE(bill.supplierData.totalBillAmount, QStringLiteral("254.10"));
        QCOMPARE(bill.supplierData.netTotalAmount, QStringLiteral("254.10"));
        QVERIFY(bill.supplierData.additionalInfo.isEmpty());
    }

    // --- Preview ---

    void previewRefused_data()
    {
        QTest::addColumn<bool>("formValid");
        QTest::addColumn<bool>("hasRows");
        QTest::addColumn<QString>("message");
        // No message is expected from the controller for an invalid form, whereas an empty return
        // is named to the user.
        QTest::newRow("invalid form") << false << true << "";
        QTest::newRow("empty return") << true << false << "Can not create an empty return";
    }
    void previewRefused()
    {
        QFETCH(bool, formValid);
        QFETCH(bool, hasRows);
        QFETCH(QString, message);
        auto controller = filledController();
        if (!hasRows)
            controller->model().rows.clear();
        // The form check is passed in as a function, so the controller can be tested without a
        // real form. A refusal must come before anything is fetched, filled or opened, which the
        // checks below go through in turn.
        QCoro::waitFor(controller->onPressPreview(m_page, [formValid] { return formValid; }));
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page);
        QCOMPARE(m_server->countFor(kNumberPath), 0);
        QCOMPARE(flashText(m_fixture->window()), message);
        QVERIFY(!controller->model().isPreviewing);
        QVERIFY(controller->printController().printModel().gridItems.isEmpty());
    }

    void previewNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("numberStatus");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<int>("fetches");
        // The server sends the number as a JSON number and the form holds it as text, so 42
        // becomes "42".
        QTest::newRow("fetched when empty") << "" << 200 << "42" << 1;
        QTest::newRow("typed number kept") << "PR-7" << 200 << "PR-7" << 0;
        // A failed number request does not stop a plain preview: the page opens with an empty
        // number. Submitting is stricter and creates nothing without one, as
        // submitAndPreviewRefused() shows.
        QTest::newRow("none to be had: empty number") << "" << 500 << "" << 1;
    }
    void previewNumber()
    {
        QFETCH(QString, typed);
        QFETCH(int, numberStatus);
        QFETCH(QString, printed);
        QFETCH(int, fetches);
        m_server->setReply(kNumberPath, {numberStatus, R"({"returnId":42})"});
        auto controller = filledController();
        controller->model().returnNoInput = typed;
        // The flag is down again by the time the call has finished, so it has to be caught on the
        // way, from the change signal.
        bool previewingSeen = false;
        connect(controller.get(), &ChangeNotifier::changed, this,
                [&] { previewingSeen = previewingSeen || controller->model().isPreviewing; });
        QCoro::waitFor(controller->onPressPreview(m_page, [] { return true; }));
        QCOMPARE(m_server->countFor(kNumberPath), fetches);
        QCOMPARE(controller->model().returnNoInput, printed);
        QVERIFY(previewShown());
        const QVariantList args = Navigator::routeArguments(m_fixture->navigator()->currentPage());
        QCOMPARE(args.value(0).toString(), QStringLiteral("PURCHASE RETURN INVOICE"));
        // Compares addresses: the page is given the very model the print controller holds, not a
        // copy. The cast brings both pointers to the same base type.
        QCOMPARE(previewModel(m_fixture->navigator()).get(),
                 static_cast<const AbstractPrintDataModel *>(controller->printController().sharedPrintModel().get()));
        QCOMPARE(controller->printController().printModel().supplierData.returnNumber, printed);
        QCOMPARE(controller->printController().printModel().gridItems.size(), 2);
        QVERIFY(previewingSeen);
        QVERIFY(!controller->model().isPreviewing);
        // The form is only printed, not emptied.
        QCOMPARE(controller->model().rows.size(), 3);
    }

    // Opening the record fills in PR-9, so no number is asked for. It also replaces what
    // filledController() had put in: the summary has the 12% slab of the one past line, 12.00 out
    // of 112.00, and no 5% slab from the earlier rows.
    void previewOfPastReturnKeepsItsNumber()
    {
        auto controller = filledController();
        QJsonObject line{{"skuID", "SKU1"}, {"skuName", "Dolo 650"}, {"gst", "12"}, {"amount", "112.00"}};
        controller->loadHistoricalRecord(QJsonObject{{"returnNo", "PR-9"},
                                                     {"supplierDetails", QJsonObject{{"entityName", "Ram Medicals"}}},
                                                     {"totalReturnValue", 112},
                                                     {"returnSKU", QJsonArray{line}}});
        // Called without a form check here, unlike in the other tests, and the preview goes ahead.
        QCoro::waitFor(controller->onPressPreview(m_page));
        QCOMPARE(m_server->countFor(kNumberPath), 0);
        QVERIFY(previewShown());
        const PurchaseReturnPrintModel &bill = controller->printController().printModel();
        QCOMPARE(bill.supplierData.returnNumber, QStringLiteral("PR-9"));
        QCOMPARE(bill.supplierData.name, QStringLiteral("Ram Medicals"));
        QCOMPARE(bill.supplierData.aggregatedGSTInfo, QStringLiteral("GST : 12.00% CGST: 6.00 SGST: 6.00"));
    }

    void screenClosedWhileNumbering()
    {
        // The reply is good, so nothing but the closed screen can keep the preview from opening.
        m_server->setReply(kNumberPath, {200, R"({"returnId":42})"});
        m_server->hold(kNumberPath);
        auto controller = filledController();
        // A child of the page and not the page itself, so that deleting it leaves the navigator's
        // stack untouched.
        auto *screen = new QWidget(m_page);
        QCoro::Task<void> previewing = controller->onPressPreview(screen, [] { return true; });
        // The order of these steps is the test: the request must be waiting before the screen is
        // deleted, and the screen gone before the reply comes, so that the call resumes with its
        // widget no longer there.
        QTRY_COMPARE(m_server->heldCount(kNumberPath), 1);
        delete screen;
        QVERIFY(m_server->release(kNumberPath));
        QCoro::waitFor(std::move(previewing));
        QVERIFY(!previewShown());
        QVERIFY(controller->printController().printModel().gridItems.isEmpty());
        // Giving up must still lower the flag, or the form would stay marked as previewing.
        QVERIFY(!controller->model().isPreviewing);
        QVERIFY(flashText(m_fixture->window()).isEmpty());
    }

    // --- Submit & Preview ---

    void submitAndPreview()
    {
        m_server->setReply(kNumberPath, {200, R"({"returnId":77})"});
        m_server->setReply(kCreatePath, {200, R"({"success":true})"});
        auto controller = filledController();
        bool flagsSeen = false;
        // Both flags have to be up in the same notification; seeing each of them at a different
        // time would not count.
        connect(controller.get(), &ChangeNotifier::changed, this, [&] {
            flagsSeen = flagsSeen || (controller->isProcessing() && controller->model().isSubmittingWithPreview);
        });
        QCoro::waitFor(controller->onPressSubmitPreview(m_page, [] { return true; }));
        QCOMPARE(m_server->countFor(kCreatePath), 1);
        // The number fetched for the submission is the one printed; none fetched twice.
        QCOMPARE(m_server->countFor(kNumberPath), 1);
        QVERIFY(previewShown());
        // The bill is read after the form has been emptied, so it must hold its own data: the
        // number 77, the supplier and two rows are still there while the model's are gone.
        const PurchaseReturnPrintModel &bill = controller->printController().printModel();
        QCOMPARE(bill.supplierData.returnNumber, QStringLiteral("77"));
        QCOMPARE(bill.supplierData.name, QStringLiteral("Ram Medicals"));
        QCOMPARE(bill.gridItems.size(), 2);
        // The screen behind is empty again.
        QVERIFY(controller->model().rows.isEmpty());
        QVERIFY(controller->model().supplierNameInput.isEmpty());
        QVERIFY(controller->model().returnNoInput.isEmpty());
        QCOMPARE(controller->model().totalReturnValue, Money());
        QVERIFY(controller->currentReturnDraftID().isEmpty());
        QVERIFY(flagsSeen);
        QVERIFY(!controller->isProcessing());
        QVERIFY(!controller->model().isSubmittingWithPreview);
    }

    // The creations column is how many create requests reach the server: 0 when the attempt stops
    // before sending, 1 when the server turns it down.
    void submitAndPreviewRefused_data()
    {
        QTest::addColumn<bool>("formValid");
        QTest::addColumn<int>("createStatus");
        QTest::addColumn<int>("creations");
        QTest::addColumn<QString>("typed");
        // A typed number means none has to be fetched, so the failing number path plays no part in
        // the rows that have one.
        QTest::newRow("invalid form") << false << 200 << 0 << "PR-7";
        QTest::newRow("creation refused") << true << 400 << 1 << "PR-7";
        QTest::newRow("server error") << true << 500 << 1 << "PR-7";
        // The creation would be accepted with status 200, yet it is not sent, because the number
        // request fails first.
        QTest::newRow("no number to be had") << true << 200 << 0 << "";
    }
    void submitAndPreviewRefused()
    {
        QFETCH(bool, formValid);
        QFETCH(int, createStatus);
        QFETCH(int, creations);
        QFETCH(QString, typed);
        // Fails for every row, but matters just for the one that starts without a number.
        m_server->setReply(kNumberPath, {500, R"({"error":"x"})"});
        m_server->setReply(kCreatePath, {createStatus, R"({"error":"more than the stock"})"});
        auto controller = filledController();
        controller->model().returnNoInput = typed;
        QCoro::waitFor(controller->onPressSubmitPreview(m_page, [formValid] { return formValid; }));
        QCOMPARE(m_server->countFor(kCreatePath), creations);
        // The same page is still on top, so a failed submission opens no preview, and the empty
        // print model shows that no bill was prepared either.
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page);
        QVERIFY(controller->printController().printModel().gridItems.isEmpty());
        // Everything typed is still there.
        QCOMPARE(controller->model().rows.size(), 3);
        QCOMPARE(controller->model().supplierNameInput, QStringLiteral("Ram Medicals"));
        // In the row without a number the field must stay empty, so a failed fetch leaves no trace
        // in the form.
        QCOMPARE(controller->model().returnNoInput, typed);
        QCOMPARE(controller->model().totalReturnValue, Money::fromPaise(25410));
        // Both flags are lowered on each way out, refused or failed, so the user can try again.
        QVERIFY(!controller->isProcessing());
        QVERIFY(!controller->model().isSubmittingWithPreview);
    }
};

// Each data function above is paired by name with its test, and the test runs once per row, with
// init() and cleanup() around each run.
QTEST_MAIN(TestPurchaseReturnPrint)
#include "test_purchase_return_print.moc"
