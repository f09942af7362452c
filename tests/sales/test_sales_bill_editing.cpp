// Edit and Update of a bill shown read-only, and the row checks of an update.
#include "core/network/api_constants.h"
#include "sales/controllers/sales_submission_seam.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/sales_bill_editing.h"
#include "sales/view/sales_tab_focus.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QtTest>
#include <memory>

namespace {

// The texts as typed into the cells, given by position: {"1", "", "50", "45", "5"} is one pack, no
// loose quantity, MRP 50, rate 45 and GST 5. They stay text so that empty and unreadable input can
// be tried.
struct Line {
    QString bulk, loose, mrp, rate, gst;
};

// Builds a filled item row. From a batch line only MRP and rate are used; its quantities and GST
// are ignored.
std::shared_ptr<SalesGridData> itemRow(const Line &line, const QList<Line> &batches = {})
{
    auto row = std::make_shared<SalesGridData>();
    row->skuID = "SKU-1";
    row->selectedItem.skuID = "SKU-1";
    // The name stays when a test clears the SKU, and so the row still counts as filled in the row
    // checks.
    row->itemName = "Paracetamol 500";
    row->quantityBulk = line.bulk;
    row->quantityLoose = line.loose;
    row->mrp = line.mrp;
    row->sellRate = line.rate;
    row->gst = line.gst;
    for (const Line &b : batches) {
        auto batch = std::make_shared<SalesMultipleBatchGridData>();
        batch->mrp = b.mrp;
        batch->sellRate = b.rate;
        row->multipleBatches.append(batch);
    }
    return row;
}

// One payment entry as it stands in a paymentArray.
QJsonObject pay(const QString &method, double amount)
{
    return QJsonObject{{"paymentMethod", method}, {"paymentAmount", amount}};
}

// Compared as text: printing a JSON list on a failed compare is not safe here.
QByteArray json(const QJsonArray &list)
{
    // QJsonObject keeps its keys sorted, so equal entries give equal text whatever order their
    // keys were set in.
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

} // namespace

// Works with two servers. The scripted one is new for each test and counts requests; the backend
// process runs for the whole class and is used only by tests that call useStandInSession().
class TestSalesBillEditing : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;

    // A past sale of the stand-in's demo data, made editable with a payment.
    std::shared_ptr<SalesTabModel> editedPastSale(const QString &invoiceID)
    {
        auto tab = std::make_shared<SalesTabModel>();
        tab->invoiceID = invoiceID;
        tab->isPastSales = true;
        // The same day as the history date set in init(), so the reloaded history can contain this
        // bill.
        tab->invoiceDateController = "2026-12-02";
        tab->selectedCustomer.userID = "CUS-0002";
        // The second row is the blank one of an editable bill. The net total below matches the
        // first row: 1 pack at 45.
        tab->itemsList = {itemRow({"1", "", "50", "45", "5"}), std::make_shared<SalesGridData>()};
        tab->totalAmountNet = Money::fromDouble(45);
        // The entered amount is 45 while the saved payments say 40. The difference shows later
        // whether an update replaced them (45) or left them alone (40).
        tab->paymentModeAmounts = {{"Cash", 45}};
        tab->paymentArray = QJsonArray{pay("Cash", 40)};
        return tab;
    }

private Q_SLOTS:
    // Started once, as all tests share the process. If it fails, its own output becomes the
    // failure message.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        // The address is known only once the server exists, so this follows its creation. Tests
        // that want the backend process switch over afterwards.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // Replaces the building of the payment arrays with a fixed answer, so these tests do not
        // depend on how payments are split. The 45 is what a successful update must leave in the
        // tab.
        SalesSubmissionSeam::instance().paymentArraysSales = [](SalesTabModel &) {
            return QJsonObject{{"main", QJsonArray{pay("Cash", 45)}}, {"aux", QJsonArray()}};
        };
        SalesModel::session().saleHistoryDateController = "02-Dec-26";
    }
    void cleanup()
    {
        // The seam is a shared instance; assigning a fresh one drops the replacement so that it
        // cannot reach later tests.
        SalesSubmissionSeam::instance() = SalesSubmissionSeam();
        m_server.reset();
        m_fixture.reset();
    }

    // A case gives the rows, the net total and the full list of messages in order. Row numbers
    // count from 1, and batches are numbered within their row.
    void rowChecks_data()
    {
        QTest::addColumn<QList<std::shared_ptr<SalesGridData>>>("rows");
        QTest::addColumn<double>("net");
        QTest::addColumn<QStringList>("messages");
        using Rows = QList<std::shared_ptr<SalesGridData>>;
        QTest::newRow("a fine row") << Rows{itemRow({"1", "", "50", "45", "5"})} << 45.0 << QStringList();
        // A quantity of 0 is reported only when the loose cell holds 0 too; 0 beside an empty cell
        // passes, whereas two empty cells do not.
        QTest::newRow("pack 0, loose empty: no quantity message")
            << Rows{itemRow({"0", "", "50", "45", "5"})} << 45.0 << QStringList();
        QTest::newRow("0 and 0") << Rows{itemRow({"0", "0", "50", "45", ""})} << 45.0
                                 << QStringList{"Row 1: Please enter quantity"};
        QTest::newRow("both quantities empty") << Rows{itemRow({"", "", "50", "45", ""})} << 45.0
                                               << QStringList{"Row 1: Please enter quantity"};
        // An empty MRP gives this one message. The comparison with the rate is left out, unlike
        // for an MRP of 0 below, where 45 is above 0 and both messages appear.
        QTest::newRow("empty MRP") << Rows{itemRow({"1", "", "", "45", ""})} << 45.0
                                   << QStringList{"Row 1: Please enter MRP"};
        QTest::newRow("MRP of 0, rate above it")
            << Rows{itemRow({"1", "", "0", "45", ""})} << 45.0
            << QStringList{"Row 1: Please enter valid MRP", "Row 1: Sell rate cannot be greater than MRP"};
        QTest::newRow("MRP not a number counts 0")
            << Rows{itemRow({"1", "", "abc", "45", ""})} << 45.0
            << QStringList{"Row 1: Please enter valid MRP", "Row 1: Sell rate cannot be greater than MRP"};
        // Checking goes on after a bad row, so one pass collects the messages of both.
        QTest::newRow("empty and bad rate")
            << Rows{itemRow({"1", "", "50", "", ""}), itemRow({"1", "", "50", "-2", ""})} << 45.0
            << QStringList{"Row 1: Please enter sell rate", "Row 2: Please enter valid sell rate"};
        QTest::newRow("rate above MRP") << Rows{itemRow({"1", "", "50", "55", ""})} << 55.0
                                        << QStringList{"Row 1: Sell rate cannot be greater than MRP"};
        QTest::newRow("GST 12") << Rows{itemRow({"1", "", "50", "45", "12"})} << 45.0
                                << QStringList{"Row 1: Please enter valid GST rate (0, 5, 18, or 40 only)"};
        // The rate is compared as a number, not as text.
        QTest::newRow("GST 5.0 is 5") << Rows{itemRow({"1", "", "50", "45", "5.0"})} << 45.0 << QStringList();
        // Two batch rows: only they are checked, never the row's own prices.
        QTest::newRow("batch rows checked instead of the row")
            << Rows{itemRow({"2", "", "", "", "18"}, {{"", "", "50", "45", ""}, {"", "", "", "60", ""}})} << 90.0
            << QStringList{"Row 1, Batch 2: Please enter MRP"};
        // A skipped row keeps its number.
        QTest::newRow("blank row keeps the numbering")
            << Rows{std::make_shared<SalesGridData>(), itemRow({"", "", "50", "45", ""})} << 45.0
            << QStringList{"Row 2: Please enter quantity"};
        // The net total is 0 here as well, but only the missing item is reported.
        QTest::newRow("no item") << Rows{std::make_shared<SalesGridData>()} << 0.0
                                 << QStringList{"Please add at least one item to the sales"};
        // The row itself is fine, so the message comes from the tab's net total alone.
        QTest::newRow("zero total") << Rows{itemRow({"1", "", "50", "45", ""})} << 0.0
                                    << QStringList{"Total amount cannot be zero. Please check item quantities and rates."};
    }
    void rowChecks()
    {
        QFETCH(QList<std::shared_ptr<SalesGridData>>, rows);
        QFETCH(double, net);
        QFETCH(QStringList, messages);
        // A bare tab will do: these checks need just the rows and the net total.
        SalesTabModel tab;
        tab.itemsList = rows;
        tab.totalAmountNet = Money::fromDouble(net);
        QCOMPARE(SalesBillEditing::validateSalesGridFields(tab), messages);
    }

    // Each case breaks one thing in an otherwise valid past sale, so its message shows which check
    // stopped the update.
    void updateStopsBeforeSending_data()
    {
        QTest::addColumn<QString>("invoiceID");
        QTest::addColumn<QString>("gstin");
        QTest::addColumn<bool>("removeItems");
        QTest::addColumn<bool>("noPayments");
        QTest::addColumn<QStringList>("messages");
        // Messages already shown stay for the GSTIN and the last item; the row
        // and payment checks replace them.
        QTest::newRow("GSTIN of the wrong form") << "BRI26MG0001" << "12ABC" << false << false
                                                 << QStringList{"earlier", "GSTIN: Please enter a valid GSTIN"};
        QTest::newRow("row message") << "BRI26MG0001" << "" << true << false
                                     << QStringList{"Please add at least one item to the sales"};
        QTest::newRow("no payments") << "BRI26MG0001" << "" << false << true
                                     << QStringList{"Please add payment details to update bill."};
    }
    void updateStopsBeforeSending()
    {
        QFETCH(QString, invoiceID);
        QFETCH(QString, gstin);
        QFETCH(bool, removeItems);
        QFETCH(bool, noPayments);
        QFETCH(QStringList, messages);
        auto tab = editedPastSale(invoiceID);
        tab->gstinController = gstin;
        // Put there beforehand to show whether a check adds to the list or replaces it.
        tab->errorProvider->addError("earlier");
        if (removeItems)
            tab->itemsList = {std::make_shared<SalesGridData>()};
        if (noPayments)
            tab->paymentModeAmounts.clear();
        // Counts the calls of the rebuild callback. The view has to be told at least once, or the
        // new messages would not be shown.
        int rebuilds = 0;
        // onUpdate() is a coroutine; waitFor() runs the event loop until it has finished, so the
        // checks below see the final state.
        QCoro::waitFor(SalesBillEditing::onUpdate(tab, m_fixture->pushPage(), [&rebuilds] { ++rebuilds; }));
        QCOMPARE(tab->errorProvider->errors, messages);
        QVERIFY(rebuilds > 0);
        QVERIFY(m_server->requests().isEmpty());
        // A stopped update leaves the bill open for correction.
        QVERIFY(!tab->isViewMode);
    }

    void aReturnMayLoseAllItemsButASaleMayNot()
    {
        // Rows with quantities but no SKU pass the row checks (the item text is set).
        auto sale = editedPastSale("BRI26MG0001");
        // The second row is blank already, so no row of the bill has a SKU now.
        sale->itemsList.first()->skuID.clear();
        // An empty callback is accepted in place of a rebuild function.
        QCoro::waitFor(SalesBillEditing::onUpdate(sale, m_fixture->pushPage(), {}));
        QCOMPARE(sale->errorProvider->errors, QStringList{"Cannot update: At least one item must remain."});
        QVERIFY(m_server->requests().isEmpty());

        // Built like the sale apart from the invoice ID, so the ID alone makes this bill a return,
        // for which an update without items is sent.
        auto refund = editedPastSale("RET26MG0001");
        refund->itemsList.first()->skuID.clear();
        QCoro::waitFor(SalesBillEditing::onUpdate(refund, m_fixture->pushPage(), {}));
        QVERIFY(refund->errorProvider->errors.isEmpty());
        QCOMPARE(m_server->countFor("/updateReturnDetails/"), 1);
    }

    void updateAgainstTheStandIn()
    {
        // Has to come before the update, since init() pointed the base URL at the scripted server.
        QVERIFY(useStandInSession(m_backend));
        auto tab = editedPastSale("BRI26MG0001");
        QCoro::waitFor(SalesBillEditing::onUpdate(tab, m_fixture->pushPage(), {}));
        QVERIFY(tab->isViewMode);
        QVERIFY(!tab->isLoading);
        // The 40 that the tab started with was replaced by the arrays from the seam.
        QCOMPARE(json(tab->paymentArray), json({pay("Cash", 45)}));
        // The history of the day shown was reloaded and holds the change.
        QVERIFY(!SalesModel::session().salesData.isEmpty());
        // first() needs a non-empty list, which is why that is verified just before.
        QCOMPARE(json(SalesModel::session().salesData.first().value("paymentArray").toArray()), json({pay("Cash", 45)}));
    }

    // When the backend turns the update down, nothing typed may be lost: the tab stays in edit
    // mode and keeps both the new quantity and its old payments.
    void aRefusedUpdateStaysEditable()
    {
        QVERIFY(useStandInSession(m_backend));
        auto tab = editedPastSale("BRI99XX0001");
        // Differs from the 1 set by editedPastSale(), so a reset of the rows would show.
        tab->itemsList.first()->quantityBulk = "3";
        QCoro::waitFor(SalesBillEditing::onUpdate(tab, m_fixture->pushPage(), {}));
        QVERIFY(!tab->isViewMode);
        QVERIFY(!tab->isLoading);
        QCOMPARE(tab->itemsList.first()->quantityBulk, QStringLiteral("3"));
        QCOMPARE(json(tab->paymentArray), json({pay("Cash", 40)}));
    }

    // A bill that is not a past sale becomes editable without any request, gets a blank row for
    // the next item and moves the focus to the doctor field.
    void editOfADraftAddsAnEmptyRowAndFocusesTheDoctor()
    {
        auto tab = std::make_shared<SalesTabModel>();
        tab->isViewMode = true;
        tab->itemsList = {itemRow({"1", "", "50", "45", "5"})};
        QWidget *page = m_fixture->pushPage();
        // The page is the parent and deletes the field. The field is shown and bound before
        // onEdit(), because a hidden widget cannot take the focus.
        auto *doctor = new QLineEdit(page);
        doctor->show();
        SalesTabFocus::of(tab)->doctorFieldFocus.bind(doctor);
        QCoro::waitFor(SalesBillEditing::onEdit(tab, page, {}));
        QVERIFY(!tab->isViewMode);
        QCOMPARE(tab->itemsList.size(), 2);
        QVERIFY(tab->itemsList.last()->skuID.isEmpty());
        QVERIFY(m_server->requests().isEmpty());
        // Focus may arrive through the event loop after the coroutine has ended, so this polls for
        // up to a second.
        QTRY_VERIFY_WITH_TIMEOUT(doctor->hasFocus(), 1000);
    }

    void editOfAPastSaleReloadsStockAndAddsNoRow()
    {
        auto tab = editedPastSale("BRI26MG0001");
        // Without the blank row the count is 1, and a row added by mistake would make it 2.
        tab->itemsList.removeLast();
        tab->isViewMode = true;
        // An empty stock list is a valid answer; the bill must still become editable and keep its
        // row.
        m_server->setReply("/getInventoryDetailsBySKUIdMultiple/", {200, "[]"});
        QList<bool> loadingSeen;
        // Records the loading flag at each rebuild. It must be set before the first one and
        // cleared before the last, or the page would never show the loading state or never leave
        // it.
        QCoro::waitFor(SalesBillEditing::onEdit(tab, m_fixture->pushPage(),
                                                [&] { loadingSeen.append(tab->isLoading); }));
        QCOMPARE(m_server->countFor("/getInventoryDetailsBySKUIdMultiple/"), 1);
        QVERIFY(!tab->isViewMode);
        QCOMPARE(tab->itemsList.size(), 1);
        QCOMPARE(loadingSeen.first(), true);
        QCOMPARE(loadingSeen.last(), false);
    }

    // Only the dd-MMM-yy form is read as a date, with 26 meaning 2026. A date in another form is
    // treated like unreadable text.
    void historyDayReadsEitherForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("day");
        QTest::newRow("dd-MMM-yy") << "02-Dec-26" << QDate(2026, 12, 2);
        QTest::newRow("another shape is today") << "2026-11-30" << QDate::currentDate();
        QTest::newRow("unreadable is today") << "yesterday" << QDate::currentDate();
    }
    void historyDayReadsEitherForm()
    {
        QFETCH(QString, text);
        QFETCH(QDate, day);
        SalesModel::session().saleHistoryDateController = text;
        // If the model yields no date, value_or() supplies today, as the last two cases expect.
        QCOMPARE(SalesModel::session().saleHistoryDate().value_or(QDate::currentDate()), day);
    }
};

QTEST_MAIN(TestSalesBillEditing)
#include "test_sales_bill_editing.moc"
