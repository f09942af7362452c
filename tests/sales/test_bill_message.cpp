// The bill message as a unit: the template chosen and filled, the payment
// link, the bill that is uploaded, and the templates and delay belonging to
// the signed-in session.
#include "core/network/api_constants.h"
#include "core/state/shared_states.h"
#include "core/session/store_settings.h"
#include "printing/models/bill_message_figures.h"
#include "printing/models/sales_aux_bill_model.h"
#include "printing/models/sales_bill_model.h"
#include "printing/models/sales_return_aux_bill_model.h"
#include "printing/models/sales_return_bill_model.h"
#include "sales/controllers/bill_message.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {

// Each template starts with its own letter, so the first character of a message shows which one
// was chosen and the number after it shows what was filled in. The redeemed amount has a different
// placeholder in V than in R, and both must be filled.
BillMessage::Templates markedTemplates()
{
    BillMessage::Templates t;
    t.whatsappOrderMessage = QStringLiteral("D");
    t.onlineDiscountMessage = QStringLiteral("O");
    t.noOnlineDiscountMessage = QStringLiteral("N %amount%");
    t.voucherIssueAndRedeem = QStringLiteral("V %voucherRedeemedAmount% G %voucherGeneratedAmount%");
    t.onlyRedemptionMessage = QStringLiteral("R %voucherRedeemed%");
    return t;
}

// The order here is the order of the expected lists: default, online, no online, voucher both,
// redemption. Changing one means changing the other.
QStringList texts(const BillMessage::Templates &t)
{
    return {t.whatsappOrderMessage, t.onlineDiscountMessage, t.noOnlineDiscountMessage, t.voucherIssueAndRedeem,
            t.onlyRedemptionMessage};
}

// One sold row of one batch: packs at the MRP.
std::shared_ptr<SalesGridData> soldRow(const QString &mrp, const QString &packs)
{
    // No loose units and no discount, so the row's amount before rounding is the MRP times the
    // packs: "250" with "1" pack gives 250.
    auto b = std::make_shared<SalesMultipleBatchGridData>();
    b->batchNo = QStringLiteral("B1");
    b->expiry = QStringLiteral("Jan-27");
    b->mrp = mrp;
    b->quantityBulk = packs;
    b->quantityLoose = QStringLiteral("0");
    b->gst = QStringLiteral("12");
    b->discount = QStringLiteral("0.00");
    b->batchInventory.inventoryID = QStringLiteral("INV-1");
    auto r = std::make_shared<SalesGridData>();
    r->skuID = QStringLiteral("SKU-1");
    r->itemName = QStringLiteral("Alpha");
    r->selectedItem.medicineName = QStringLiteral("Alpha");
    r->selectedItem.pack = QStringLiteral("10");
    r->selectedItem.gst = QStringLiteral("12");
    r->gst = QStringLiteral("12");
    r->discount = QStringLiteral("0.00");
    r->multipleBatches = {b};
    return r;
}

// The configuration document in its forms and the five texts read from it
// (default, online, no online, voucher both, redemption).
struct ConfigurationDocument {
    // Becomes the name of the test row.
    const char *tag;
    QByteArray document;
    QStringList expected;
};

QList<ConfigurationDocument> configurationDocuments()
{
    // In the second and third entries "data" is JSON text inside the JSON. Once it is present, the
    // outer fields are ignored: the outer "x" never becomes the default message, not even when the
    // inner text cannot be read. Fields missing from the document come out empty.
    return {
        {"object",
         "{\"defaultMessage\":\"d\",\"onlineDiscountMessage\":\"o\",\"noOnlineDiscountMessage\":\"n\","
         "\"voucherIssueAndRedeem\":\"v\",\"onlyRedemptionMessage\":\"r\"}",
         {"d", "o", "n", "v", "r"}},
        {"under data", "{\"data\":\"{\\\"noOnlineDiscountMessage\\\":\\\"n\\\"}\",\"defaultMessage\":\"x\"}", {"", "", "n", "", ""}},
        {"unreadable data", "{\"data\":\"not json\",\"defaultMessage\":\"x\"}", {"", "", "", "", ""}},
    };
}

} // namespace

// The tests share state that lies outside the class: the StoreSettings values, the installed
// platform services and the BillMessage session. init() sets the first two to known values for
// each test, and a test that relies on session templates or a delay sets or fetches them itself.
class TestBillMessage : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Stands in for the desktop: opened links are recorded in urls->opened, where the tests read
    // them, and no browser or WhatsApp starts.
    FakePlatform m_platform;

    // Gives one entry for each opened link, in the order of opening. A link without a text
    // parameter gives an empty string, so the size still counts every link.
    QStringList chatTexts() const
    {
        QStringList out;
        for (const QUrl &url : m_platform.urls->opened)
            out << QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        // Installed anew for each test, so links recorded by an earlier one are gone.
        m_platform = FakePlatform::install();
        StoreSettings::autoSendBillWithDefaultWhatsappMsg = false;
        StoreSettings::qrPaymentLinkForWhatsappMessage = false;
        StoreSettings::upiID.clear();
        // The payment link tests rely on this name: its blank must appear as %20 in the link.
        StoreSettings::storeName = QStringLiteral("Medi Shop");
    }
    void cleanup()
    {
        StoreSettings::upiID.clear();
        PlatformServices::clear();
        m_fixture.reset();
    }

    // Which template answers which bill, and the amounts put into it.
    void templateChoice_data()
    {
        // The voucher is looked at first. With one, the savings decide between R and V, and being
        // online makes no difference. Without one, an online bill gets O whatever was saved, and
        // an offline bill gets N if something was saved and D otherwise.
        QTest::addColumn<qint64>("savings");
        QTest::addColumn<qint64>("voucher");
        QTest::addColumn<bool>("premium");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("message");
        // Half of 9 in whole rupees is 4; the rest is dropped.
        QTest::newRow("non-premium savings halved") << qint64(9) << qint64(0) << false << false << "N 4";
        // Halving 1 in whole numbers would give 0, but a saving above zero earns at least 1.
        QTest::newRow("non-premium savings 1 earns 1") << qint64(1) << qint64(0) << false << false << "N 1";
        QTest::newRow("premium earns the savings") << qint64(9) << qint64(0) << true << false << "N 9";
        QTest::newRow("no savings, no voucher") << qint64(0) << qint64(0) << true << false << "D";
        // A negative figure takes the same way as 0 and is never halved or printed.
        QTest::newRow("a loss counts as no savings") << qint64(-4) << qint64(0) << false << false << "D";
        QTest::newRow("online, no voucher, any savings") << qint64(30) << qint64(0) << true << true << "O";
        QTest::newRow("online with a voucher, no savings") << qint64(0) << qint64(50) << false << true << "R 50";
        QTest::newRow("online with a voucher and savings") << qint64(8) << qint64(50) << true << true << "V 50 G 8";
        QTest::newRow("voucher, no savings") << qint64(0) << qint64(25) << true << false << "R 25";
        // Half of 3 is 1 after dropping the rest, and the voucher amount of 25 is not halved.
        QTest::newRow("voucher and savings, non-premium") << qint64(3) << qint64(25) << false << false << "V 25 G 1";
        QTest::newRow("voucher and savings, premium") << qint64(3) << qint64(25) << true << false << "V 25 G 3";
    }
    void templateChoice()
    {
        QFETCH(qint64, savings);
        QFETCH(qint64, voucher);
        QFETCH(bool, premium);
        QFETCH(bool, online);
        QFETCH(QString, message);
        QCOMPARE(BillMessage::invoiceSubmitMessage(markedTemplates(), savings, voucher, premium, online), message);
        // The session's own templates answer the same way.
        BillMessage::session().templates = markedTemplates();
        QCOMPARE(BillMessage::session().getInvoiceSubmitMessage(savings, voucher, premium, online), message);
    }

    // The configuration document in each of its forms; a stale template
    // never survives a read.
    void templatesFromTheDocument_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("expected"); // default, online, no online, voucher both, redemption
        for (const auto &[tag, document, expected] : configurationDocuments())
            QTest::newRow(tag) << document << expected;
        // A configuration that is a plain text and no object becomes the default message; the
        // other four templates stay empty.
        QTest::newRow("a text") << QByteArray("\"Thank you\"") << QStringList{"Thank you", "", "", "", ""};
    }
    void templatesFromTheDocument()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, expected);
        // Wrapping the document in an array lets the same parse take an object and a bare text
        // alike; the first element is then the value to test.
        const QJsonValue value = QJsonDocument::fromJson("[" + document + "]").array().first();
        QCOMPARE(texts(BillMessage::templatesFromDocument(value)), expected);
    }

    // The payment link carries the bill's UPI payment, which is the net
    // charged, and names the bill that was created.
    void paymentLinkOfTheBill_data()
    {
        QTest::addColumn<QString>("upiID");
        QTest::addColumn<QString>("mrp");
        QTest::addColumn<bool>("payByUpi");
        QTest::addColumn<QString>("invoiceID");
        QTest::addColumn<QString>("link");
        // 123.40 is charged as 123, and the link writes the amount with one decimal, 123.0. The
        // note names the invoice, with its blanks encoded.
        QTest::newRow("charged net, rounded, with its bill")
            << "medi@upi" << "123.40" << true << "BRI-9"
            << "upi://pay?pa=medi@upi&pn=Medi%20Shop&am=123.0&cu=INR&tn=Payment%20for%20bill%20with%20Invoice%20No.%20BRI-9";
        QTest::newRow("no bill created: the store's name")
            << "medi@upi" << "250" << true << ""
            << "upi://pay?pa=medi@upi&pn=Medi%20Shop&am=250.0&cu=INR&tn=Payment%20to%20Medi%20Shop";
        // The bill is the same as above but paid in cash, so there is no UPI payment for a link to
        // ask for.
        QTest::newRow("paid in cash: no link") << "medi@upi" << "250" << false << "BRI-9" << "";
        QTest::newRow("store without a UPI ID: no link") << "" << "250" << true << "BRI-9" << "";
    }
    void paymentLinkOfTheBill()
    {
        QFETCH(QString, upiID);
        QFETCH(QString, mrp);
        QFETCH(bool, payByUpi);
        QFETCH(QString, invoiceID);
        QFETCH(QString, link);
        SalesTabModel tab;
        // The second row is blank and must not change the total; the link still asks for 250.0 on
        // an MRP of 250.
        tab.itemsList = {soldRow(mrp, QStringLiteral("1")), std::make_shared<SalesGridData>()};
        // The totals have to be worked out first, because the amount to pay is read from
        // tab.totalAmount on the next line.
        CommonSalesController::completeCalculationController(tab);
        const QString charged = tab.totalAmount.floorToRupee().toText(0);
        (payByUpi ? tab.upiAmountController : tab.cashAmountController) = charged;
        // Runs after the payment amount is set, since it works out what is still owed. The check
        // for 0 below makes sure the bill is paid in full before the link is built.
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(tab);
        QCOMPARE(tab.unsettledBalance, qint64(0));
        // The link's note depends on this ID. An empty one stands for a bill that was not created,
        // and the note then names the store instead.
        tab.invoiceID = invoiceID;
        QCOMPARE(BillMessage::upiLinkFor(&tab, StoreSettings::storeName, upiID), link);
    }

    // A missing tab is allowed and gives an empty link, even though the store name and UPI ID are
    // both filled in.
    void noTabNoPaymentLink()
    {
        QCOMPARE(BillMessage::upiLinkFor(nullptr, QStringLiteral("Medi Shop"), QStringLiteral("medi@upi")), QString());
    }

    // The uploaded bill follows the bill that was created; the auxiliary one
    // carries its own totals.
    void billToUpload_data()
    {
        QTest::addColumn<QString>("billName");
        QTest::addColumn<QString>("billType");
        // An index into the list of models built in the test, so the order there must agree with
        // these numbers.
        QTest::addColumn<int>("which"); // 0 sale, 1 aux, 2 return, 3 return aux
        QTest::newRow("GST invoice") << "GST INVOICE" << "GST INVOICE" << 0;
        QTest::newRow("product information") << "PRODUCT INFORMATION" << "PRODUCT INFORMATION" << 1;
        QTest::newRow("return invoice") << "RETURN INVOICE" << "RETURN INVOICE" << 2;
        QTest::newRow("return aux") << "RETURN PRODUCT INFORMATION" << "RETURN PRODUCT INFORMATION" << 3;
        // Without a bill name the choice falls to the return auxiliary bill, and the reported type
        // is that bill's and not an empty text.
        QTest::newRow("no bill named") << "" << "RETURN PRODUCT INFORMATION" << 3;
    }
    void billToUpload()
    {
        QFETCH(QString, billName);
        QFETCH(QString, billType);
        QFETCH(int, which);
        SalesTabModel tab;
        tab.whatsappBillName = billName;
        // The auxiliary totals are set for every row, so the rows that choose another bill can
        // show that these figures are not copied without need.
        tab.totalAmountAux = Money::fromDouble(60.5);
        tab.goodsValueAux = Money::fromDouble(64);
        tab.totalDiscountValueAux = Money::fromDouble(3.5);
        // These are the tab's own models. The later comparison is by address, so billToUpload()
        // must hand back the tab's object and not a copy.
        const QList<const AbstractPrintDataModel *> models{tab.salesBillModel.get(), tab.salesAuxBillModel.get(),
                                                           tab.salesReturnBillModel.get(),
                                                           tab.salesReturnAuxBillModel.get()};
        QString type;
        const std::shared_ptr<const AbstractPrintDataModel> chosen = BillMessage::billToUpload(tab, type);
        QCOMPARE(chosen.get(), models.at(which));
        QCOMPARE(type, billType);
        const SalesPaymentBillData &aux = tab.salesAuxBillModel->paymentData;
        if (which == 1) {
            // Each figure has its own format: the net amount is rounded to whole rupees, 60.5 to
            // 61, the goods value has two decimals, and the saving of 3.5 keeps one.
            QCOMPARE(aux.netTotalAmount, QStringLiteral("61"));
            QCOMPARE(aux.totalBillAmount, QStringLiteral("64.00"));
            QCOMPARE(aux.totalSavings, QStringLiteral("3.5"));
        } else {
            // Choosing another bill leaves the auxiliary figures unfilled, although the tab holds
            // totals for them.
            QVERIFY(aux.netTotalAmount.isEmpty());
        }
    }

    void billLinkAfterTheMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("billLink");
        QTest::addColumn<QString>("sent");
        // The full stop and blank belong to the joining and appear only when both parts have text.
        // With either part empty, the other is sent as it is.
        QTest::newRow("both") << "Thanks" << "Bill: L" << "Thanks. Bill: L";
        QTest::newRow("empty template") << "" << "Bill: L" << "Bill: L";
        QTest::newRow("upload failed") << "Thanks" << "" << "Thanks";
    }
    void billLinkAfterTheMessage()
    {
        QFETCH(QString, message);
        QFETCH(QString, billLink);
        QFETCH(QString, sent);
        QCOMPARE(BillMessage::withBillLink(message, billLink), sent);
    }

    // The templates and the delay are the signed-in store's: a new session
    // starts without them and fetches its own store's templates.
    void templatesBelongToTheSession()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        QWidget *page = m_fixture->pushPage();
        server.setReply(QStringLiteral("/getBrivanaConfig/"), {200, "{\"defaultMessage\":\"First store\"}"});
        waitForTask(BillMessage::session().getWhatsappMessage(page));
        QCOMPARE(BillMessage::session().templates.whatsappOrderMessage, QStringLiteral("First store"));
        // A value other than the starting 3000, so that the check after the renewal can tell a
        // fresh session from one that kept its delay.
        BillMessage::session().whatsappDelayMs = 10;

        SharedStates::renewSession();
        QVERIFY(BillMessage::session().templates.whatsappOrderMessage.isEmpty());
        QCOMPARE(BillMessage::session().whatsappDelayMs, 3000);
        server.setReply(QStringLiteral("/getBrivanaConfig/"), {200, "{\"defaultMessage\":\"Second store\"}"});
        waitForTask(BillMessage::session().getWhatsappMessage(page));
        QCOMPARE(BillMessage::session().templates.whatsappOrderMessage, QStringLiteral("Second store"));
        // One request for each session: the second store's template was fetched and not taken from
        // what the first had received.
        QCOMPARE(server.countFor(QStringLiteral("/getBrivanaConfig/")), 2);
    }

    // A fetch asked for by a session that ended meanwhile fills nobody's templates.
    void lateTemplatesOfAnEndedSessionAreDropped()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply(QStringLiteral("/getBrivanaConfig/"), {200, "{\"defaultMessage\":\"Old store\"}"});
        // The fetch starts at once, but its reply cannot be handled until the event loop runs
        // inside waitForTask(). Renewing the session in between therefore always comes before the
        // answer.
        QCoro::Task<void> fetch = BillMessage::session().getWhatsappMessage(m_fixture->pushPage());
        SharedStates::renewSession();
        waitForTask(std::move(fetch));
        // Empty means that "Old store" reached neither the new session nor its templates, although
        // the fetch ran to its end.
        QVERIFY(BillMessage::session().templates.whatsappOrderMessage.isEmpty());
    }

    // The bill message waits for the session's delay and goes only while the
    // session that made the sale lasts.
    void scheduledMessageFollowsItsSession()
    {
        StoreSettings::autoSendBillWithDefaultWhatsappMsg = true;
        // The first pass keeps the session and expects a message. It shows that the setup does
        // send, so the silence after signing out in the second pass means something.
        for (const bool signOut : {false, true}) {
            m_platform.urls->opened.clear();
            BillMessage::session().templates = markedTemplates();
            // Long enough for the check after 10 ms to find nothing sent, and short enough to be
            // over well within the 200 ms wait that follows.
            BillMessage::session().whatsappDelayMs = 40;
            SalesTabModel tab;
            tab.selectedCustomer.name = QStringLiteral("Asha Rao");
            tab.selectedCustomer.phoneNo = QStringLiteral("+919812345670");
            // A tempting but wrong source for the message: with 9 taken as the saving, the text
            // would start with N. The tab has no rows, so the default D is expected.
            tab.premiumSavings = Money::fromDouble(9);
            BillMessage::session().scheduleBillMessage(tab, m_fixture->pushPage());
            QTest::qWait(10);
            QVERIFY(m_platform.urls->opened.isEmpty());
            if (signOut)
                SharedStates::renewSession();
            // That nothing happens cannot be waited for, so the test lets a fixed time pass that
            // is well beyond the delay.
            QTest::qWait(200);
            if (signOut) {
                QVERIFY(m_platform.urls->opened.isEmpty());
            } else {
                QTRY_COMPARE(chatTexts().size(), 1);
                // A bill without rows saves nothing, whatever the premium savings.
                QCOMPARE(chatTexts().first(), QStringLiteral("D"));
            }
        }
    }

    // A store that does not send its bills by itself opens no WhatsApp after a sale.
    void noMessageWhileTheStoreDoesNotSendBills()
    {
        StoreSettings::autoSendBillWithDefaultWhatsappMsg = false;
        BillMessage::session().templates = markedTemplates();
        BillMessage::session().whatsappDelayMs = 1;
        SalesTabModel tab;
        // The name and number are the same as in the test above that does send, so the store's
        // setting is what makes the difference here.
        tab.selectedCustomer.name = QStringLiteral("Asha Rao");
        tab.selectedCustomer.phoneNo = QStringLiteral("+919812345670");
        BillMessage::session().scheduleBillMessage(tab, m_fixture->pushPage());
        QTest::qWait(100);
        QVERIFY(m_platform.urls->opened.isEmpty());
    }

    // The message of a filled bill states the saving the bill prints; the
    // premium savings only earn a voucher.
    void messageForBill_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("premiumSavings");
        QTest::addColumn<QString>("voucher");
        QTest::addColumn<bool>("premium");
        QTest::addColumn<QString>("message");
        // The amount is the 5 saved on the bill, with two decimals. invoiceSubmitMessage() in
        // templateChoice() writes the same placeholder as a whole number, such as "N 4".
        QTest::newRow("the bill's saving, not the premium one") << "5" << "14" << "" << false << "N 5.00";
        QTest::newRow("paise as printed") << "3.6" << "0" << "" << true << "N 3.60";
        // Premium savings of 9 do not bring a saving message by themselves; with nothing saved on
        // the bill and no voucher, the default text goes out.
        QTest::newRow("nothing saved") << "0" << "9" << "" << false << "D";
        QTest::newRow("voucher earned by a premium customer") << "5" << "8" << "20" << true << "V 20 G 8";
        // The bill saved 5, yet R is chosen and not V. With a voucher redeemed, it is the premium
        // savings, here 0, that decide whether a new voucher is mentioned.
        QTest::newRow("voucher, nothing earned") << "5" << "0" << "20" << false << "R 20";
    }
    void messageForBill()
    {
        QFETCH(QString, saved);
        QFETCH(QString, premiumSavings);
        QFETCH(QString, voucher);
        QFETCH(bool, premium);
        QFETCH(QString, message);
        SalesTabModel tab;
        // The flag is set on the tab, while the figures below are read from the bill model alone.
        // The premium row proves that it gets there: 8 stays 8, where a non-premium customer would
        // earn 4.
        tab.customerBillInfo->isPremium = premium;
        SalesPaymentBillData &figures = tab.salesBillModel->paymentData;
        figures.totalSavings = saved;
        figures.premiumSavings = premiumSavings;
        figures.voucherAmount = voucher;
        const std::optional<BillMessageFigures> read = BillMessageFigures::of(*tab.salesBillModel);
        // The figures are optional, and reading an empty optional is undefined behaviour. QVERIFY
        // leaves the test before the next line could do so.
        QVERIFY(read);
        QCOMPARE(BillMessage::messageForBill(markedTemplates(), *read), message);
    }

    void noMessageForTheWalkInCustomerOrABadNumber_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::newRow("walk-in") << "Cash Customer" << "9812345670";
        QTest::newRow("dummy") << "Dummy" << "9812345670";
        QTest::newRow("short number") << "Asha Rao" << "981234567";
        QTest::newRow("no number") << "Asha Rao" << "";
    }
    void noMessageForTheWalkInCustomerOrABadNumber()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        BillMessage::session().templates = markedTemplates();
        BillMessage::session().whatsappDelayMs = 1;
        SalesTabModel tab;
        tab.selectedCustomer.name = name;
        tab.selectedCustomer.phoneNo = phone;
        BillMessage::session().scheduleBillMessage(tab, m_fixture->pushPage());
        QTest::qWait(100);
        QVERIFY(m_platform.urls->opened.isEmpty());
    }
};

// As the class is defined in a .cpp file, its moc code must be included below it, where the full
// definition is known.
QTEST_MAIN(TestBillMessage)
#include "test_bill_message.moc"
