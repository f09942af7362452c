// The compact counter: row checks, selling one row as a main and an auxiliary order, the
// walk-in customer block, auto-drafts saved one at a time, loading them once, pay-mode fixes.
#include "core/network/api_constants.h"
#include "core/session/store_settings.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/sales_submission_seam.h"
#include "sales/controllers/small_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/small_sales_model.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {

// One batch of a row built by makeRow. The quantity is text because the row and batch fields it
// fills are text, so a test can pass values exactly as a cashier would type them.
struct Batch {
    QString batchNo;
    bool isAux;
    QString quantity;
    double amount;
};

// Builds a row whose totals follow from its batches. Each batch adds its amount to the total, 5 to
// the discount and amount + 5 to the goods value, on the main or the auxiliary side by its isAux
// flag. M1 at 99.5 (main) and A1 at 40.4 (aux) give totals 99.5 and 40.4, goods values 104.5 and
// 45.4, and a discount of 5 on both sides.
std::shared_ptr<SalesGridData> makeRow(const QString &skuID, const QList<Batch> &batches, const QString &payMode = "Cash")
{
    auto row = std::make_shared<SalesGridData>();
    row->skuID = row->selectedItem.skuID = skuID;
    row->itemName = row->selectedItem.medicineName = "Item " + skuID;
    row->selectedItem.pack = "10 Tablets";
    row->selectedItem.gst = "12";
    row->paymentMode = payMode;
    // The row's own quantity is that of the first batch, not the sum: batches of "2" and "1" give
    // "2". With no batches it stays a null string while the SKU is still set, so deleteRow can use
    // such rows as filled ones.
    row->quantityBulk = batches.isEmpty() ? QString() : batches.first().quantity;
    for (const Batch &b : batches) {
        auto batch = std::make_shared<SalesMultipleBatchGridData>();
        batch->batchNo = b.batchNo;
        batch->quantityBulk = b.quantity;
        batch->quantityLoose = "0";
        batch->sellRate = "45";
        batch->mrp = "50";
        batch->discount = "10";
        batch->expiry = "Mar-28";
        batch->amount = Money::fromDouble(b.amount);
        // Derived from the batch number so that a test can predict it: batch B1 must turn up in a
        // draft line as INV-B1.
        batch->batchInventory.inventoryID = "INV-" + b.batchNo;
        // The flag sits on the batch, apart from the row's own isAuxSale, which makeRow leaves
        // alone. The split test sets the two to disagree in order to see which one decides.
        batch->batchInventory.isAuxSale = b.isAux;
        (b.isAux ? row->totalAmountAux : row->totalAmount) += Money::fromDouble(b.amount);
        (b.isAux ? row->goodsValueAux : row->goodsValue) += Money::fromDouble(b.amount + 5);
        (b.isAux ? row->totalDiscountValueAux : row->totalDiscountValue) += Money::fromRupees(5);
        row->multipleBatches.append(batch);
    }
    return row;
}

// What the submission seam was handed.
struct SentSale {
    // The count tells a submission that was never made from one made with an empty order, since
    // main and aux are empty in both cases.
    int calls = 0;
    QJsonObject main;
    QJsonObject aux;
    QString prescription;
    QString draftID;
    // The reply fakeSubmit hands back. A test sets it to nullopt to play a failed sale, and init
    // puts this default back by assigning a new SentSale.
    std::optional<QJsonObject> reply = QJsonObject{{"mainInvoiceID", "BRI26MG0200"}};
};
// Lives at file scope because the seam holds fakeSubmit as a plain function, which has no object
// of its own to record into.
SentSale sent;

// Stands in for the real submission: it records the two orders and answers with sent.reply,
// without sending any request. That is why the request lists in these tests show the invoice
// number call but no sale.
QCoro::Task<std::optional<QJsonObject>> fakeSubmit(QJsonObject main, QJsonObject aux, QString prescription, QWidget *,
                                                   QString draftID)
{
    ++sent.calls;
    sent.main = main;
    sent.aux = aux;
    sent.prescription = prescription;
    sent.draftID = draftID;
    co_return std::optional<QJsonObject>(sent.reply); // a copy: the task moves what it returns
}

// Unpacks the draft lines a save posted. A body that is not JSON, or has no medicineArray, gives
// an empty array, so the comparison that follows fails instead of crashing.
QJsonArray savedLines(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object().value("medicineArray").toArray();
}

// Collects one field from each line as text, in line order. Going through QVariant lets numbers
// and strings share one list, so quantity 7 reads as "7"; it also means this check can't tell a
// JSON number from a JSON string. A line without the field adds an empty string, which keeps
// positions aligned.
QStringList lineField(const QJsonArray &lines, const char *key)
{
    QStringList out;
    for (const QJsonValue &line : lines)
        out.append(line.toObject().value(QLatin1String(key)).toVariant().toString());
    return out;
}

// Counts prescription alerts. The seam's lambda adds to it instead of opening a dialog, which
// would hold up an unattended run.
int alertsOpened = 0;

} // namespace

// The sales session, the store settings, the seam and the request headers are global and outlast a
// test, so init sets what the tests rely on and cleanup undoes it. One backend process serves the
// whole class and keeps its data between tests; the scripted server is new each time, so its
// request counts start at zero.
class TestSmallSalesCounter : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Held by pointer so that init can build a new one for each test and cleanup can choose when
    // it goes.
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;

    // Looks the tab up in the session each time. After resetSalesViewModel a pointer taken earlier
    // may belong to a discarded tab, so a test that resets must call this again.
    std::shared_ptr<SmallSalesModel> compactTab() { return SalesModel::session().salesViewModel().first().small; }

    // Filters by exact path and keeps the order of arrival, so index 0 is the earliest such
    // request.
    QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : m_server->requests())
            if (r.path == path)
                out.append(r);
        return out;
    }

private Q_SLOTS:
    // Qt Test runs this once, before the first test. If the backend does not start, no test runs,
    // and the failure message carries the backend's own output.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    // Runs before each test and again before each data row, so the rows of one table don't affect
    // one another.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().smallSalesEnabled = true;
        // An earlier successful load would leave this set, and fetchAllAutoDrafts would then send
        // no request.
        SalesModel::session().smallSalesDraftsLoaded = false;
        // The whole record is replaced before its fields are filled, because
        // orderObjectAndWalkInCustomer also sets a WhatsApp number and the premium flag, which
        // would otherwise carry over.
        SalesModel::session().cashUserDetails = SalesCustomerSearchData();
        SalesModel::session().cashUserDetails.userID = "CUS-0001";
        SalesModel::session().cashUserDetails.name = "Cash Customer";
        SalesModel::session().cashUserDetails.phoneNo = "0000000000";
        SalesModel::session().cashUserDetails.age = "40";
        StoreSettings::isCrossSalesAllowed = false;
        m_server = std::make_unique<ScriptedServer>();
        // A successful default, so that only the tests about a missing number need their own
        // reply. The number arrives as a JSON number, while the orders must carry it as the text
        // "4711".
        m_server->setReply("/getInvoiceNumber/", {200, R"({"invoice_number": 4711})"});
        ApiConstants::setBaseUrl(m_server->baseUrl());
        sent = SentSale();
        alertsOpened = 0;
        SalesSubmissionSeam &seam = SalesSubmissionSeam::instance();
        // A cut-down order line. The batch number is what lets split see which order a batch went
        // into.
        seam.medicineEntry = [](const SalesMultipleBatchGridData &batch, const SalesGridData &row) {
            return QJsonObject{{"skuID", row.skuID}, {"batchNo", batch.batchNo}, {"totalAmount", batch.amount.toDouble()}};
        };
        seam.submitSmallSale = fakeSubmit;
        seam.prescriptionAlert = [](SalesTabBase &, QWidget *, double, double) { ++alertsOpened; };
    }
    void cleanup()
    {
        // Must come first: a save still in the queue needs the server, the session and the page,
        // all of which are reset or destroyed below.
        QCoro::waitFor(SmallSalesControllers::autoDraftsSaved());
        SalesSubmissionSeam::instance() = SalesSubmissionSeam();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().smallSalesEnabled = false;
        StoreSettings::isCrossSalesAllowed = false;
        // Two tests set this header; without the removal, later tests would send it too. Removing
        // a header that isn't there does no harm.
        ApiConstants::prodDBHeaders().remove("posID");
        m_server.reset();
        m_fixture.reset();
    }

    // --- checking a row ---
    void rowChecks_data()
    {
        QTest::addColumn<QString>("skuID");
        QTest::addColumn<QString>("bulk");
        QTest::addColumn<QString>("loose");
        QTest::addColumn<QString>("payMode");
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<QStringList>("errors");
        // The 3 is the row number rowChecks passes in, so these texts also show that the number
        // reaches the message. The prescription message names no row.
        const QString noQuantity = "Row: 3 can not make an empty sale. Please add some quantity to complete sale.";
        const QString noItem = "Row: 3 can not make an empty sale. Please select a product to complete sale.";
        const QString noMode = "Row: 3 Please select a payment mode to complete sale.";
        const QString prescription = "Please upload prescription to complete bill.";
        QTest::newRow("valid") << "SKU-1" << "1" << "0" << "Cash" << "" << false << QStringList();
        QTest::newRow("no quantity") << "SKU-1" << "0" << "0" << "UPI" << "" << false << QStringList{noQuantity};
        // Text that doesn't parse as a number counts as no quantity, the same as "0" or an empty
        // field.
        QTest::newRow("unreadable quantity") << "SKU-1" << "x" << "" << "UPI" << "" << false << QStringList{noQuantity};
        QTest::newRow("loose only") << "SKU-1" << "0" << "3" << "Card" << "" << false << QStringList();
        // With no product the row gets the product message and not the quantity one, although both
        // quantities are empty too. The missing pay mode is still reported, so the checks don't
        // stop at the first error.
        QTest::newRow("empty row, no mode") << "" << "" << "" << "" << "" << false << QStringList{noItem, noMode};
        QTest::newRow("schedule H1") << "SKU-1" << "1" << "0" << "Cash" << "H1" << false << QStringList{prescription};
        QTest::newRow("schedule H attached") << "SKU-1" << "1" << "0" << "Cash" << "H" << true << QStringList();
    }
    void rowChecks()
    {
        QFETCH(QString, skuID);
        QFETCH(QString, bulk);
        QFETCH(QString, loose);
        QFETCH(QString, payMode);
        QFETCH(QString, schedule);
        QFETCH(bool, attached);
        QFETCH(QStringList, errors);
        auto tab = compactTab();
        // A leftover error that no data row expects. The comparison below holds only if validation
        // clears the list before it adds its own messages.
        tab->errorProvider->addError("left from before");
        tab->isPrescriptionAttached = attached;
        SalesGridData row;
        row.skuID = row.selectedItem.skuID = skuID;
        row.quantityBulk = bulk;
        row.quantityLoose = loose;
        row.paymentMode = payMode;
        row.selectedItem.schedule = schedule;
        const bool ok = SmallSalesControllers::validationBeforeSubmission(m_fixture->pushPage(), row, 3, *tab, 800, 1200);
        QCOMPARE(ok, errors.isEmpty());
        QCOMPARE(tab->errorProvider->errors, errors);
        // The alert opens once exactly when the prescription error is listed; the other errors
        // must not open it.
        QCOMPARE(alertsOpened, errors.contains("Please upload prescription to complete bill.") ? 1 : 0);
    }

    // The category alone calls for a prescription here, since the schedule is left unset. The
    // count is still 1 at the end because only the first call, made with nothing attached, opened
    // the alert.
    void narcoticNeedsAPrescription()
    {
        auto tab = compactTab();
        SalesGridData row;
        row.skuID = "SKU-N";
        row.quantityBulk = "1";
        row.paymentMode = "Cash";
        row.selectedItem.category = "Narcotic";
        QVERIFY(!SmallSalesControllers::validationBeforeSubmission(m_fixture->pushPage(), row, 1, *tab, 800, 1200));
        tab->isPrescriptionAttached = true;
        QVERIFY(SmallSalesControllers::validationBeforeSubmission(m_fixture->pushPage(), row, 1, *tab, 800, 1200));
        QCOMPARE(alertsOpened, 1);
    }

    // formKey is a callback that runs the form's own field checks. The row is otherwise valid, so
    // the first refusal can only come from the callback, and the second call passes once it
    // returns true.
    void aFailingFormStopsTheRow()
    {
        auto tab = compactTab();
        SalesGridData row;
        row.skuID = "SKU-1";
        row.quantityBulk = "1";
        row.paymentMode = "Cash";
        int checks = 0;
        tab->formKey = [&checks] { ++checks; return false; };
        QVERIFY(!SmallSalesControllers::validationBeforeSubmission(m_fixture->pushPage(), row, 1, *tab, 800, 1200));
        QCOMPARE(checks, 1);
        QVERIFY(tab->errorProvider->errors.isEmpty()); // the form's fields show their own messages
        tab->formKey = [] { return true; };
        QVERIFY(SmallSalesControllers::validationBeforeSubmission(m_fixture->pushPage(), row, 1, *tab, 800, 1200));
    }

    // --- selling one row ---
    void payments_data()
    {
        // Payments go out in whole rupees, rounded to the nearest with halves up: 99.5 gives 100
        // and 99.49 gives 99. UPI, Cash and Card give a payment; an empty mode or "Credit" gives
        // no array at all, which is what the given column says.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("given");
        QTest::addColumn<int>("sentAmount");
        QTest::newRow("UPI rounds half up") << "UPI" << 99.5 << true << 100;
        QTest::newRow("cash rounds down") << "Cash" << 99.49 << true << 99;
        QTest::newRow("card") << "Card" << 10.0 << true << 10;
        QTest::newRow("no mode") << "" << 10.0 << false << 0;
        QTest::newRow("other mode") << "Credit" << 10.0 << false << 0;
    }
    void payments()
    {
        QFETCH(QString, mode);
        QFETCH(double, amount);
        QFETCH(bool, given);
        QFETCH(int, sentAmount);
        const auto array = SmallSalesControllers::getPaymentArray(mode, Money::fromDouble(amount));
        // If this comparison fails the test returns, so the array is read below only when it holds
        // a value.
        QCOMPARE(array.has_value(), given);
        if (given)
            QCOMPARE(*array, (QJsonArray{QJsonObject{{"paymentMethod", mode}, {"paymentAmount", sentAmount}}}));
    }

    // With cross sales off each batch's own flag decides, and the ticked Aux box is ignored: M1
    // still goes to the main order. With cross sales on the box decides for the whole row, and the
    // batch flags are ignored.
    void split_data()
    {
        QTest::addColumn<bool>("crossSales");
        QTest::addColumn<bool>("auxBox");
        QTest::addColumn<QStringList>("mainBatches");
        QTest::addColumn<QStringList>("auxBatches");
        QTest::newRow("cross sales off: by batch") << false << true << QStringList{"M1"} << QStringList{"A1"};
        QTest::newRow("cross sales on, Aux ticked") << true << true << QStringList() << QStringList{"M1", "A1"};
        QTest::newRow("cross sales on, Aux clear") << true << false << QStringList{"M1", "A1"} << QStringList();
    }
    void split()
    {
        QFETCH(bool, crossSales);
        QFETCH(bool, auxBox);
        QFETCH(QStringList, mainBatches);
        QFETCH(QStringList, auxBatches);
        StoreSettings::isCrossSalesAllowed = crossSales;
        auto tab = compactTab();
        tab->attachedPrescription = "UERG";
        tab->isPrescriptionAttached = true;
        // The amounts sit on either side of the rounding point: 99.5 is paid as 100 and 40.4 as
        // 40. makeRow splits the totals by batch flag in all three cases, so these figures are
        // expected even when both batches travel in one order.
        auto row = makeRow("SKU-1", {{"M1", false, "1", 99.5}, {"A1", true, "2", 40.4}}, "UPI");
        row->isAuxSale = auxBox;
        row->rowDraftID = "BSD_SKU-1_x";
        tab->itemsList.prepend(row);
        // The controller gets only the row and the page, yet the tab's prescription must be sent
        // and then cleared, so the row has to be in the session's tab before the sale starts.
        const auto reply = QCoro::waitFor(SmallSalesControllers::submitSmallSalesController(row, m_fixture->pushPage()));
        QVERIFY(reply);
        QCOMPARE(sent.calls, 1);
        QCOMPARE(sent.draftID, QStringLiteral("BSD_SKU-1_x"));
        QCOMPARE(sent.prescription, QStringLiteral("UERG"));
        QCOMPARE(lineField(sent.main.value("medicineArray").toArray(), "batchNo"), mainBatches);
        QCOMPARE(lineField(sent.aux.value("medicineArray").toArray(), "batchNo"), auxBatches);
        // An order with no batches must be an empty object, not one with an empty medicineArray.
        // The two blocks below rely on this to skip the part that wasn't sold.
        QCOMPARE(sent.main.isEmpty(), mainBatches.isEmpty());
        QCOMPARE(sent.aux.isEmpty(), auxBatches.isEmpty());
        if (!sent.main.isEmpty()) {
            QCOMPARE(sent.main.value("saleType").toString(), QStringLiteral("smallSales"));
            QCOMPARE(sent.main.value("salesInvoiceNumber").toString(), QStringLiteral("4711"));
            // Each part is paid by the row's mode for its own amount.
            QCOMPARE(sent.main.value("paymentArray").toArray().first().toObject().value("paymentAmount").toInt(), 100);
            QCOMPARE(sent.main.value("billAmount").toInt(), 100);
            QCOMPARE(sent.main.value("gstAmount").toInt(), 0);
            // Goods value keeps its paise, here 104.5, while the bill amount and the payment are
            // rounded to whole rupees.
            QCOMPARE(sent.main.value("goodsValue").toDouble(), row->goodsValue.toDouble());
        }
        if (!sent.aux.isEmpty()) {
            QCOMPARE(sent.aux.value("saleType").toString(), QStringLiteral("smallSalesAux"));
            QCOMPARE(sent.aux.value("salesInvoiceNumber").toString(), QStringLiteral("4711"));
            QCOMPARE(sent.aux.value("paymentArray").toArray().first().toObject().value("paymentAmount").toInt(), 40);
            QCOMPARE(sent.aux.value("discountAmount").toDouble(), 5.0);
        }
        // Both orders carry 4711, but the number is fetched once per sale and shared, not once per
        // order.
        QCOMPARE(m_server->countFor("/getInvoiceNumber/"), 1);
        // The prescription went with this sale; the next customer needs their own.
        QVERIFY(!tab->isPrescriptionAttached);
        QVERIFY(tab->attachedPrescription.isEmpty());
    }

    void orderObjectAndWalkInCustomer()
    {
        SalesModel::session().cashUserDetails.whatsappNo = "0000000000";
        SalesModel::session().cashUserDetails.isPremium = true;
        // The three amounts fit together: 13.75 less 1.25 is 12.5. The expected bill of 13 is 12.5
        // rounded half up; 13.75 would have given 14, so mixing up those two arguments would show.
        const QJsonObject order = SmallSalesControllers::createOrderObject(
            QJsonArray{QJsonObject{{"skuID", "S"}}}, SmallSalesControllers::getPaymentArray("Card", Money::fromDouble(12.5)),
            "9", "smallSales", Money::fromDouble(1.25), Money::fromDouble(12.5), Money::fromDouble(13.75));
        // QJsonObject returns its keys sorted, so a key added here must go in alphabetical order.
        // The list has to match exactly, which means an extra field fails the test as surely as a
        // missing one.
        QCOMPARE(order.keys(), (QStringList{"billAmount", "discountAmount", "goodsValue", "gstAmount", "medicineArray",
                                            "patientName", "paymentArray", "saleType", "salesDatetime",
                                            "salesInvoiceNumber", "userDetails", "userID"}));
        QCOMPARE(order.value("userID").toString(), QStringLiteral("CUS-0001"));
        QCOMPARE(order.value("patientName").toString(), QStringLiteral("Cash Customer"));
        QCOMPARE(order.value("billAmount").toInt(), 13);
        // Local form with a space between date and time, and exactly three digits of milliseconds.
        // An ISO "T" separator would not match.
        QVERIFY(QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}$")
                    .match(order.value("salesDatetime").toString())
                    .hasMatch());
        const QJsonObject user = order.value("userDetails").toObject();
        // These keys are matched letter for letter, patienWhNo included, so a changed spelling on
        // either side fails here.
        QCOMPARE(user.keys(), (QStringList{"abhaNumber", "address", "counterpartyGSTIN", "dob", "mobileNo", "neighbour",
                                           "patienWhNo", "patientAge", "patientName", "pinCode", "userID"}));
        QCOMPARE(user.value("patientAge").toString(), QStringLiteral("40"));
        // Compared as a JSON boolean; the text "true" would not match.
        QCOMPARE(user.value("neighbour"), QJsonValue(true));
        QCOMPARE(user.value("mobileNo").toString(), QStringLiteral("0000000000"));
        // No pay mode, no payment array.
        const QJsonObject unpaid =
            SmallSalesControllers::createOrderObject({}, SmallSalesControllers::getPaymentArray("", Money::fromRupees(1)), "9",
                                                     "smallSales", Money(), Money::fromRupees(1), Money::fromRupees(1));
        // The key must be present with a JSON null. A missing key reads as undefined, for which
        // isNull is false.
        QVERIFY(unpaid.value("paymentArray").isNull());
    }

    // A refused request and a successful reply without a number must end the same way: no
    // submission, one message to the cashier, and the prescription kept for the next try.
    void noInvoiceNumberPostsNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"down"})");
        QTest::newRow("no number in the reply") << 200 << QByteArray("{}");
    }
    void noInvoiceNumberPostsNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Replaces the good reply that init scripted for the same path.
        m_server->setReply("/getInvoiceNumber/", {status, body});
        auto tab = compactTab();
        tab->attachedPrescription = "UERG";
        tab->isPrescriptionAttached = true;
        auto row = makeRow("SKU-1", {{"M1", false, "1", 20}});
        tab->itemsList.prepend(row);
        QWidget *page = m_fixture->pushPage();
        QVERIFY(!QCoro::waitFor(SmallSalesControllers::submitSmallSalesController(row, page)));
        QCOMPARE(sent.calls, 0);
        QCOMPARE(FlashBar::current(page->window())->text(),
                 QStringLiteral("Invoice number could not be fetched. Please try again."));
        QVERIFY(tab->isPrescriptionAttached);
    }

    // The counterpart of split: the submission was tried once, but it returned nothing, so the
    // prescription stays attached. It is cleared only after a sale that got a reply, which lets
    // the cashier retry without uploading it again.
    void failedSaleKeepsThePrescription()
    {
        sent.reply = std::nullopt;
        auto tab = compactTab();
        tab->attachedPrescription = "UERG";
        tab->isPrescriptionAttached = true;
        auto row = makeRow("SKU-1", {{"M1", false, "1", 20}});
        tab->itemsList.prepend(row);
        QVERIFY(!QCoro::waitFor(SmallSalesControllers::submitSmallSalesController(row, m_fixture->pushPage())));
        QCOMPARE(sent.calls, 1);
        QCOMPARE(tab->attachedPrescription, QStringLiteral("UERG"));
        QVERIFY(tab->isPrescriptionAttached);
    }

    // --- auto-drafts ---
    void draftIDsAndOpenRows()
    {
        auto tab = compactTab();
        // The one row of the four that belongs in a draft. The others are already sold, being
        // sold, or empty, and each must be left out. Its two batches become two lines.
        auto open = makeRow("SKU-1", {{"B1", false, "2", 90}, {"B2", false, "1", 45}}, "UPI");
        auto submitted = makeRow("SKU-2", {{"B3", false, "1", 45}});
        submitted->isRowSubmitted = true;
        submitted->rowDraftID = "BRI26MG0300";
        auto selling = makeRow("SKU-3", {{"B4", false, "1", 45}});
        selling->isRowSaving = true;
        tab->itemsList = {open, submitted, selling, std::make_shared<SalesGridData>()};

        const QJsonArray first = SmallSalesControllers::autoDraftLines(*tab);
        QCOMPARE(lineField(first, "batchNo"), (QStringList{"B1", "B2"}));
        // The ID is BSD_, the SKU, then a random version 4 UUID in lower case without braces; the
        // fixed 4 and the 8, 9, a or b mark that version. Both lines must carry it, since it
        // identifies the row and not the batch.
        QVERIFY(QRegularExpression("^BSD_SKU-1_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(open->rowDraftID)
                    .hasMatch());
        QCOMPARE(lineField(first, "draftID"), (QStringList{open->rowDraftID, open->rowDraftID}));
        const QJsonObject line = first.first().toObject();
        // toInt returns 0 for a JSON string, so this passes only if the text "2" was turned into a
        // number. The unit price is likewise a number, and 45 shows that it comes from the sell
        // rate and not from the MRP of 50.
        QCOMPARE(line.value("quantity").toInt(), 2);
        QCOMPARE(line.value("unitPrice").toDouble(), 45.0);
        QCOMPARE(line.value("expDate").toString(), QStringLiteral("Mar-28"));
        QCOMPARE(line.value("gst").toString(), QStringLiteral("12"));
        QCOMPARE(line.value("paymentMode").toString(), QStringLiteral("UPI"));
        QCOMPARE(line.value("inventoryID").toString(), QStringLiteral("INV-B1"));
        // The second save keeps the row's ID.
        const QString id = open->rowDraftID;
        QCOMPARE(lineField(SmallSalesControllers::autoDraftLines(*tab), "draftID").first(), id);
        // A submitted row holds its invoice number in this field, and the pay-mode fix later sends
        // it as the invoice ID, so drafting must not overwrite it.
        QVERIFY(submitted->rowDraftID == "BRI26MG0300");
        QVERIFY(selling->rowDraftID.isEmpty());
    }

    // The row has no item, so there is nothing to store and the save must end without a request.
    void onlyEmptyRowsPostNothing()
    {
        auto tab = compactTab();
        tab->itemsList.append(std::make_shared<SalesGridData>());
        QCoro::waitFor(SmallSalesControllers::autoDraftController(tab, m_fixture->pushPage()));
        QCOMPARE(m_server->countFor("/saveSmallSalesAutoDraft/"), 0);
    }

    // Saves run one at a time; a waiting save is replaced by a newer one, so the last save
    // holds the newest rows and a row sold meanwhile is not stored again.
    void savesRunOneAtATimeNewestLast()
    {
        auto tab = compactTab();
        auto a = makeRow("SKU-1", {{"B1", false, "1", 45}});
        auto b = makeRow("SKU-2", {{"B2", false, "1", 45}});
        tab->itemsList = {a, b, std::make_shared<SalesGridData>()};
        QWidget *page = m_fixture->pushPage();
        // The task runs up to its first wait as soon as it is called, so this save has already
        // collected quantities "1" and "1" before the next line changes one.
        fireAndForget(SmallSalesControllers::autoDraftController(tab, page), "save 1");
        // This value reaches no request. Save 2 waits behind save 1 and is replaced by save 3,
        // which reads "7".
        a->multipleBatches.first()->quantityBulk = "5";
        fireAndForget(SmallSalesControllers::autoDraftController(tab, page), "save 2");
        a->multipleBatches.first()->quantityBulk = "7";
        b->isRowSubmitted = true;
        fireAndForget(SmallSalesControllers::autoDraftController(tab, page), "save 3");
        // The three saves were started without being awaited, so this wait for the whole queue is
        // needed before the requests can be counted.
        QCoro::waitFor(SmallSalesControllers::autoDraftsSaved());
        const QList<RecordedRequest> saves = requestsTo("/saveSmallSalesAutoDraft/");
        QCOMPARE(saves.size(), 2);
        QCOMPARE(lineField(savedLines(saves.at(0)), "quantity"), (QStringList{"1", "1"}));
        QCOMPARE(lineField(savedLines(saves.at(1)), "skuID"), QStringList{"SKU-1"});
        QCOMPARE(lineField(savedLines(saves.at(1)), "quantity"), QStringList{"7"});
        // The line is logged for each save asked for, including the one that was replaced: three
        // log lines for two requests.
        QCOMPARE(logCount(" auto draft triggered saving draft to row: 3"), 3);
    }

    void saleWaitsForTheSaveUnderWay()
    {
        auto tab = compactTab();
        auto a = makeRow("SKU-1", {{"B1", false, "1", 45}});
        auto b = makeRow("SKU-2", {{"B2", false, "1", 45}});
        tab->itemsList = {a, b, std::make_shared<SalesGridData>()};
        QWidget *page = m_fixture->pushPage();
        fireAndForget(SmallSalesControllers::autoDraftController(tab, page), "save under way");
        // Started but not yet awaited, so the sale and the saves overlap. The row must be marked
        // as saving during this very call, because the save asked for next has to leave it out.
        auto sale = SmallSalesControllers::submitSmallSalesController(a, page);
        // A save asked for while the row is being sold leaves it out.
        fireAndForget(SmallSalesControllers::autoDraftController(tab, page), "save during the sale");
        QVERIFY(QCoro::waitFor(std::move(sale)));
        QStringList order;
        for (const RecordedRequest &r : m_server->requests())
            order.append(r.path);
        // The sale asks for its invoice number only after both saves are done. Otherwise a save
        // still on its way could store the row as a draft after it had been sold.
        QCOMPARE(order, (QStringList{"/saveSmallSalesAutoDraft/", "/saveSmallSalesAutoDraft/", "/getInvoiceNumber/"}));
        QCOMPARE(lineField(savedLines(m_server->requests().at(1)), "skuID"), QStringList{"SKU-2"});
    }

    // The draft ID is given before the request goes out and survives the failure, so the retry
    // stores the row under the same ID and not as a second draft. The second request also shows
    // that a failed save doesn't block the ones after it.
    void failedSaveKeepsTheQueueGoing()
    {
        m_server->setReply("/saveSmallSalesAutoDraft/", {500, R"({"error":"down"})"});
        auto tab = compactTab();
        auto a = makeRow("SKU-1", {{"B1", false, "1", 45}});
        tab->itemsList = {a, std::make_shared<SalesGridData>()};
        QCoro::waitFor(SmallSalesControllers::autoDraftController(tab, m_fixture->pushPage()));
        const QString id = a->rowDraftID;
        QVERIFY(!id.isEmpty());
        m_server->setReply("/saveSmallSalesAutoDraft/", {200, "{}"});
        QCoro::waitFor(SmallSalesControllers::autoDraftController(tab, m_fixture->pushPage()));
        QCOMPARE(m_server->countFor("/saveSmallSalesAutoDraft/"), 2);
        QCOMPARE(a->rowDraftID, id);
    }

    // Runs against the backend process to show that a save replaces what was stored before. Save 1
    // holds both rows and save 2 only the first, so finding SKU-000002 after the reload would mean
    // the drafts had been added up.
    void savesReplaceTheTerminalsDraft()
    {
        QVERIFY(useStandInSession(m_backend));
        // The backend keeps its data between tests, so this one uses a different posID from
        // seededTerminalDraftLoads, which expects its own three rows.
        ApiConstants::prodDBHeaders().insert("posID", "POS-0001");
        auto tab = compactTab();
        auto a = makeRow("SKU-000001", {{"MH20001", false, "1", 26.7}});
        auto b = makeRow("SKU-000002", {{"DH22987", false, "1", 19.98}});
        tab->itemsList = {a, b, std::make_shared<SalesGridData>()};
        QWidget *page = m_fixture->pushPage();
        fireAndForget(SmallSalesControllers::autoDraftController(tab, page), "save 1");
        a->multipleBatches.first()->quantityBulk = "3";
        b->isRowSubmitted = true;
        fireAndForget(SmallSalesControllers::autoDraftController(tab, page), "save 2");
        QCoro::waitFor(SmallSalesControllers::autoDraftsSaved());

        // Drops the rows held in memory, so that what appears next can only come from the backend.
        // The local pointers keep row a alive for the ID comparison below.
        SalesModel::session().resetSalesViewModel();
        QCoro::waitFor(SmallSalesControllers::fetchAllAutoDrafts(m_fixture->pushPage()));
        QVERIFY(SalesModel::session().smallSalesDraftsLoaded);
        auto reopened = compactTab();
        // Retries while events are processed, since the rows may reach the tab a little after the
        // fetch has finished. Two rows means the stored one plus an empty one.
        QTRY_COMPARE(reopened->itemsList.size(), 2);
        QCOMPARE(reopened->itemsList.first()->skuID, QStringLiteral("SKU-000001"));
        QCOMPARE(reopened->itemsList.first()->rowDraftID, a->rowDraftID);
        QCOMPARE(reopened->itemsList.first()->quantityBulk, QStringLiteral("3"));
    }

    // --- loading the auto-drafts once per run ---
    void draftsLoadOncePerRun()
    {
        // A failed load leaves the flag clear, and only a successful one sets it. Of the three
        // calls here the first fails, the second loads and the third sends nothing, which makes
        // two requests.
        m_server->setReply("/getSmallSalesDrafts/", {500, R"({"error":"down"})"});
        QCoro::waitFor(SmallSalesControllers::fetchAllAutoDrafts(m_fixture->pushPage()));
        QVERIFY(!SalesModel::session().smallSalesDraftsLoaded);
        // The failed load is tried again at the next opening.
        m_server->setReply("/getSmallSalesDrafts/", {200, R"({"drafts":"[]"})"});
        // The drafts field is a string that itself holds JSON, so it is parsed a second time. "[]"
        // is a good load with no drafts, and the tab keeps its single empty row.
        QCoro::waitFor(SmallSalesControllers::fetchAllAutoDrafts(m_fixture->pushPage()));
        QVERIFY(SalesModel::session().smallSalesDraftsLoaded);
        QCoro::waitFor(SmallSalesControllers::fetchAllAutoDrafts(m_fixture->pushPage()));
        QCOMPARE(m_server->countFor("/getSmallSalesDrafts/"), 2);
        QCOMPARE(compactTab()->itemsList.size(), 1);
    }

    void twoOpeningsAtOnceLoadOnce()
    {
        m_server->setReply("/getSmallSalesDrafts/", {200, R"({"drafts":"[]"})"});
        // Left running on purpose: the flag is set only after a good reply, so it can't yet stop
        // the second call. Something else has to notice the load under way.
        auto first = SmallSalesControllers::fetchAllAutoDrafts(m_fixture->pushPage());
        QCoro::waitFor(SmallSalesControllers::fetchAllAutoDrafts(m_fixture->pushPage()));
        QCoro::waitFor(std::move(first));
        QCOMPARE(m_server->countFor("/getSmallSalesDrafts/"), 1);
    }

    // The status and the outer JSON are fine, but the text inside drafts can't be parsed. This
    // must count as a failed load, so that the next opening tries again.
    void unreadableDraftsAreNoLoad()
    {
        m_server->setReply("/getSmallSalesDrafts/", {200, R"({"drafts":"not json"})"});
        QCoro::waitFor(SmallSalesControllers::fetchAllAutoDrafts(m_fixture->pushPage()));
        QVERIFY(!SalesModel::session().smallSalesDraftsLoaded);
        QVERIFY(logContains("An error occurred while getting small sales draft: "));
    }

    void seededTerminalDraftLoads()
    {
        QVERIFY(useStandInSession(m_backend));
        ApiConstants::prodDBHeaders().insert("posID", "POS-0002");
        QCoro::waitFor(SmallSalesControllers::fetchAllAutoDrafts(m_fixture->pushPage()));
        QVERIFY(SalesModel::session().smallSalesDraftsLoaded);
        auto tab = compactTab();
        // Polled for the same reason as in savesReplaceTheTerminalsDraft: the rows are assigned to
        // the view apart from the reply.
        QTRY_COMPARE(tab->itemsList.size(), 3);
        QCOMPARE(tab->itemsList.at(0)->rowDraftID, QStringLiteral("BSD_26MG0001"));
        QCOMPARE(tab->itemsList.at(1)->paymentMode, QStringLiteral("UPI"));
        QVERIFY(logContains("SALES      |  loaded drafts successfully. Assigning to view"));
    }

    void deleteOneDraft()
    {
        QCoro::waitFor(SmallSalesControllers::deleteDraft("BSD_SKU-1_x", m_fixture->pushPage()));
        QCOMPARE(m_server->countFor("/deleteSmallSalesDrafts/"), 1);
        // Reading the last request is fine here because the count above has just shown there is
        // one. Comparing the whole object means the body may hold the draft ID and nothing else.
        QCOMPARE(QJsonDocument::fromJson(m_server->requests().last().body).object(), (QJsonObject{{"draftID", "BSD_SKU-1_x"}}));
    }

    // --- picking an item into a row ---
    void pickFillsTheRowAndAddsOne_data()
    {
        // An item without stock is still put into the row; the only difference is the warning. A
        // null warning stands for no such message.
        QTest::addColumn<QString>("skuID");
        QTest::addColumn<QString>("warning");
        QTest::newRow("in stock") << "SKU-000001" << QString();
        QTest::newRow("no stock") << "SKU-000045" << "No Sellable Inventory";
    }
    void pickFillsTheRowAndAddsOne()
    {
        QFETCH(QString, skuID);
        QFETCH(QString, warning);
        QVERIFY(useStandInSession(m_backend));
        StoreSettings::allowNegativeInventory = false;
        auto tab = compactTab();
        // Any value other than 0 would do, so that the check below shows the pick moved the side
        // view to this row.
        SalesModel::session().sideViewRowIndex = 7;
        SalesItemSearchModel item;
        item.skuID = skuID;
        item.medicineName = "picked";
        QWidget *page = m_fixture->pushPage();
        // Rows are numbered from 1 on the way in and from 0 on the way out: row 1 comes back as
        // index 0.
        const int selected = QCoro::waitFor(SmallSalesControllers::onSelectSkuFromSearch(page, tab, item, 1));
        QCOMPARE(selected, 0);
        // The tab began with one empty row. Filling it adds a new empty one at the end, ready for
        // the next item.
        QCOMPARE(tab->itemsList.size(), 2);
        QCOMPARE(tab->itemsList.first()->skuID, skuID);
        QVERIFY(tab->itemsList.last()->skuID.isEmpty());
        QVERIFY(!tab->isLoading);
        QVERIFY(!tab->showCashMngmt);
        QVERIFY(!tab->showAlternateOnly);
        QCOMPARE(SalesModel::session().sideViewRowIndex, 0);
        FlashBar *bar = FlashBar::current(page->window());
        if (warning.isEmpty())
            QVERIFY(!bar || bar->text() != "No Sellable Inventory");
        else
            QCOMPARE(bar->text(), warning);
    }

    // A null page stands for a screen closed before the pick finished. The call still returns 0,
    // the same as a pick into the first row, so the unchanged tab is what shows that nothing
    // happened.
    void pickOnAGoneScreenDoesNothing()
    {
        auto tab = compactTab();
        SalesItemSearchModel item;
        item.skuID = "SKU-000001";
        QCOMPARE(QCoro::waitFor(SmallSalesControllers::onSelectSkuFromSearch(nullptr, tab, item, 1)), 0);
        QCOMPARE(tab->itemsList.size(), 1);
        QVERIFY(tab->itemsList.first()->skuID.isEmpty());
        QVERIFY(!tab->isLoading);
    }

    // --- pay-mode fix, walk-in customer, rows ---
    void payModeFix_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("locked");
        QTest::newRow("updated") << 200 << true;
        QTest::newRow("refused") << 500 << false;
    }
    void payModeFix()
    {
        QFETCH(int, status);
        QFETCH(bool, locked);
        m_server->setReply("/updateSalesDetails/", {status, status == 200 ? "{}" : R"({"error":"down"})"});
        auto row = makeRow("SKU-1", {{"M1", false, "1", 60.25}, {"A1", true, "1", 40.5}}, "Card");
        row->isRowSubmitted = true;
        row->rowDraftID = "BRI26MG0200";
        QWidget *page = m_fixture->pushPage();
        QCoro::waitFor(SmallSalesControllers::editSmallPastSales(row, page));
        // The sale's main and auxiliary amounts are paid as one: 60.25 + 40.5 = 100.75, sent as
        // 101. The invoice ID is taken from rowDraftID, which holds the invoice number once a row
        // is submitted.
        QCOMPARE(QJsonDocument::fromJson(m_server->requests().last().body).object(),
                 (QJsonObject{{"invoiceID", "BRI26MG0200"},
                              {"paymentArray", QJsonArray{QJsonObject{{"paymentMethod", "Card"}, {"paymentAmount", 101}}}}}));
        // The row is locked as a past row only after the server accepts the change. A refusal
        // leaves it open, so the cashier can try again.
        QCOMPARE(row->isPastRow, locked);
        if (locked)
            QCOMPARE(FlashBar::current(page->window())->text(), QStringLiteral("Sale Updated successfully"));
    }

    void walkInCustomerLookUp()
    {
        m_server->setReply("/searchUserByContactNo/", {200, R"([{"userID":"CUS-0001","name":"Cash Customer"}])"});
        const auto reply = QCoro::waitFor(SmallSalesControllers::fetchCashUserDetails(m_fixture->pushPage()));
        QVERIFY(reply);
        QCOMPARE(reply->first().toObject().value("userID").toString(), QStringLiteral("CUS-0001"));
        // This request is form-encoded, unlike the JSON bodies elsewhere, so it is read as a query
        // string.
        const QUrlQuery form(QString::fromUtf8(m_server->requests().last().body));
        QCOMPARE(form.queryItemValue("search_data"), QStringLiteral("0000000000"));
        m_server->setReply("/searchUserByContactNo/", {500, R"({"error":"down"})"});
        QVERIFY(!QCoro::waitFor(SmallSalesControllers::fetchCashUserDetails(m_fixture->pushPage())));
    }

    // Row numbers start at 1, so 2 removes SKU-2. Numbers outside 1 to 3, here 0 and 4, must
    // change neither the rows nor the panel flags.
    void deleteRow_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("second") << 2 << QStringList{"SKU-1", ""};
        QTest::newRow("beyond the rows") << 4 << QStringList{"SKU-1", "SKU-2", ""};
        QTest::newRow("zero") << 0 << QStringList{"SKU-1", "SKU-2", ""};
    }
    void deleteRow()
    {
        QFETCH(int, n);
        QFETCH(QStringList, left);
        auto tab = compactTab();
        tab->itemsList = {makeRow("SKU-1", {}), makeRow("SKU-2", {}), std::make_shared<SalesGridData>()};
        // Both flags start opposite to what a removal leaves behind, so the checks can tell a real
        // change from an untouched tab.
        tab->showCashMngmt = false;
        tab->showAlternateOnly = true;
        SmallSalesControllers::deleteRow(*tab, n);
        QStringList skus;
        for (const auto &row : tab->itemsList)
            skus.append(row->skuID);
        QCOMPARE(skus, left);
        const bool removed = left.size() < 3;
        QCOMPARE(tab->showCashMngmt, removed);
        QCOMPARE(tab->showAlternateOnly, !removed);
    }

    void firstEmptyRow()
    {
        auto tab = compactTab();
        tab->itemsList = {makeRow("SKU-1", {}), std::make_shared<SalesGridData>()};
        // A name made only of spaces counts as empty, so this row is found at index 1.
        tab->itemsList.last()->itemName = "  ";
        QCOMPARE(SmallSalesControllers::focusOnFirstEmptyRow(*tab), 1);
        tab->itemsList.last()->itemName = "typed";
        // With no empty row left the answer falls back to 0, the first row; -1 is kept for a list
        // with no rows. The second row still has no SKU, so it is the item name that decides.
        QCOMPARE(SmallSalesControllers::focusOnFirstEmptyRow(*tab), 0);
        tab->itemsList.clear();
        QCOMPARE(SmallSalesControllers::focusOnFirstEmptyRow(*tab), -1);
        QVERIFY(logContains("SALES      |  Small sales: No items in list, cannot focus"));
    }
};

// Supplies main with an application object, which the page widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSmallSalesCounter)
#include "test_small_sales_counter.moc"
