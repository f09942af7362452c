// The WhatsApp side of sharing a bill: finding WhatsApp Desktop, handing it the PDF
// through the file explorer, and the message step of the sales module that the
// preview calls without a sales tab.
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/platform/process_control.h"
#include "core/session/store_settings.h"
#include "core/utils/app_paths.h"
#include "printing/models/bill_message_figures.h"
#include "printing/models/sales_bill_model.h"
#include "printing/pdf/pdf_generator.h"
#include "printing/services/whatsapp_utils.h"
#include "root/app_states.h"
#include "sales/controllers/bill_message.h"
#include "sales/controllers/main_sales_controllers.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/print_model_fixtures.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QUrlQuery>
#include <QtTest>
#include <stdexcept>

namespace {
// Holds the start of every link a test accepts as sent. The tests pass the ten digits 9812345670,
// so the 91 in front has to come from the code under test.
const QString kChatStart = QStringLiteral("https://wa.me/919812345670/?text=");

// Stands in for the system's process control so that no program is really started. It notes each
// start that is asked for and gives back an answer the test picked beforehand.
class RecordingProcessControl : public ProcessControl {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };
    QCoro::Task<std::optional<QList<ProcessEntry>>> processes() override { co_return QList<ProcessEntry>(); }
    QString currentUser() const override { return QStringLiteral("tester"); }
    QCoro::Task<QString> stop(qint64, std::chrono::milliseconds) override { co_return QString(); }
    // The start is noted before the answer is chosen, so a start that fails is counted too. The 77
    // comes back in the log line "started as process 77"; a failure gives -1 together with the
    // test's text.
    StartResult startDetached(QString program, QStringList arguments, QString) override
    {
        starts.append({program, arguments});
        return failure.isEmpty() ? StartResult{77, QString()} : StartResult{-1, failure};
    }
    QList<Start> starts;
    // While this is empty, starts succeed; any other text makes them fail with that text as the
    // reason.
    QString failure;
};

// The templates as a test sets them, placeholders marked.
void setTemplates(BillMessage &message)
{
    // Each template begins with its own letter, so the text sent shows which one was chosen. The
    // amount stands twice in the N template to prove that both places are filled, as in "N 3 3".
    message.templates.whatsappOrderMessage = QStringLiteral("D");
    message.templates.onlineDiscountMessage = QStringLiteral("O");
    message.templates.noOnlineDiscountMessage = QStringLiteral("N %amount% %amount%");
    message.templates.voucherIssueAndRedeem = QStringLiteral("V %voucherRedeemedAmount% G %voucherGeneratedAmount%");
    message.templates.onlyRedemptionMessage = QStringLiteral("R %voucherRedeemed%");
}
} // namespace

// Runs the WhatsApp steps against fakes that are built anew for each test: platform services,
// process control and a scripted server. The backend process is the exception, started once for
// the whole class.
class TestBillSharingWhatsapp : public QObject {
    Q_OBJECT

private:
    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    FakePlatform m_platform;
    // Points at the object that init() hands over to ProcessControl. It must not be used after
    // cleanup() has replaced that instance, which is why cleanup() sets it to null.
    RecordingProcessControl *m_processes = nullptr;

    MainSalesControllers *sales() const { return AppStates::get<MainSalesControllers>(); }
    // Turns the opened links back into plain messages. The start is compared in encoded form, then
    // the text parameter is decoded. A link to another number comes out marked, so comparing it
    // with the expected message fails and shows the whole link.
    QStringList sentTexts() const
    {
        QStringList texts;
        for (const QUrl &url : m_platform.urls->opened)
            texts << (url.toString(QUrl::FullyEncoded).startsWith(kChatStart)
                          ? QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded)
                          : QStringLiteral("<other chat> ") + url.toString());
        return texts;
    }
    // The message of a shared bill: its figures read off a bill as it prints.
    void send(QWidget *context, bool premium, const QString &voucher, double savings, bool online,
              const QString &message, const QString &billSaved = QStringLiteral("0.00"))
    {
        // Starts from a one-item bill and overwrites only the fields that decide the message, so a
        // test's arguments alone explain which template it gets.
        const auto bill = print_fixtures::sale(1);
        bill->customerData->isPremium = premium;
        bill->paymentData.voucherAmount = voucher;
        // The bill carries its amounts as text, so savings go in with two decimals: 6.5 becomes
        // "6.50" and 0.4 becomes "0.40".
        bill->paymentData.premiumSavings = QString::number(savings, 'f', 2);
        bill->paymentData.onlineDiscountSelected = online;
        bill->paymentData.totalSavings = billSaved;
        const std::optional<BillMessageFigures> figures = BillMessageFigures::of(*bill);
        // A failing check here leaves only this helper. The calling test is marked as failed but
        // runs on, with nothing sent.
        QVERIFY(figures);
        // Waits until the whole send has finished, so callers can look at the opened links
        // straight away. An empty message makes the controller choose one from the templates.
        waitForTask(sales()->sendWhatsappMessageController(context, QStringLiteral("9812345670"), *figures, message));
    }

private slots:
    // When the backend does not start, its output becomes the failure text and Qt runs none of the
    // tests.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    // Qt calls this before each test and, in a test with data, before each row, so no row sees
    // links, starts or requests of the one before.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        m_server = std::make_unique<ScriptedServer>();
        auto processes = std::make_unique<RecordingProcessControl>();
        // The pointer has to be taken before the move below, which leaves the unique_ptr empty.
        m_processes = processes.get();
        ProcessControl::setInstance(std::move(processes));
        WhatsappUtils::setFileProbe({});
    }
    void cleanup()
    {
        // Some probes hold references to local variables of their test. They must be gone before
        // another search runs, or it would call into a finished function.
        WhatsappUtils::setFileProbe({});
        ProcessControl::setInstance(nullptr);
        m_processes = nullptr;
        m_server.reset();
        PlatformServices::clear();
        m_fixture.reset();
    }

    void installPathsInTheirOrder()
    {
        // The order matters because the search takes the first hit. Other tests here pick paths by
        // index, such as at(2), so an added or moved path changes what they mean.
        QCOMPARE(WhatsappUtils::installPaths(),
                 (QStringList{
                     "C:\\Program Files\\WindowsApps\\WhatsApp.exe",
                     "C:\\Program Files (x86)\\WindowsApps\\WhatsApp.exe",
                     "C:\\Program Files\\WindowsApps\\5319275A.WhatsAppDesktop_2.2508.5.0_x64__cv1g1gvanyjgm\\WhatsApp.exe",
                     "C:\\Program Files\\WindowsApps\\5319275A.WhatsAppDesktop_2.2509.4.0_x64__cv1g1gvanyjgm\\WhatsApp.exe"}));
    }

    void findsTheFirstThatExists_data()
    {
        QTest::addColumn<QList<int>>("existing"); // indexes of the install paths with a file
        QTest::addColumn<int>("found");           // -1: none
        QTest::newRow("none") << QList<int>{} << -1;
        QTest::newRow("first") << QList<int>{0} << 0;
        QTest::newRow("only the last") << QList<int>{3} << 3;
        // With files at indexes 1 and 3 the search asks for 0, then 1, and stops, so the fourth
        // path is not looked at.
        QTest::newRow("second and fourth") << QList<int>{1, 3} << 1;
        QTest::newRow("all") << QList<int>{0, 1, 2, 3} << 0;
        QTest::newRow("third and fourth") << QList<int>{2, 3} << 2;
    }
    void findsTheFirstThatExists()
    {
        QFETCH(QList<int>, existing);
        QFETCH(int, found);
        const QStringList paths = WhatsappUtils::installPaths();
        QStringList asked;
        // Answers from the row's indexes instead of the disk and keeps the order of the questions,
        // so the test can check how far the search went as well as its result.
        WhatsappUtils::setFileProbe([&](const QString &path) {
            asked << path;
            return existing.contains(int(paths.indexOf(path)));
        });
        const QString result = WhatsappUtils::findWhatsAppPath();
        if (found < 0) {
            QCOMPARE(result, QString());
            // Giving up is right only after all the paths have been asked for, in list order.
            QCOMPARE(asked, paths);
            QVERIFY(logContains(QStringLiteral("WhatsApp not found in common paths.")));
            return;
        }
        QCOMPARE(result, paths.at(found));
        // For a hit at index 1 this expects exactly the first two paths.
        QCOMPARE(asked, paths.mid(0, found + 1)); // stops at the first hit
        QCOMPARE(logCount(QStringLiteral("WhatsApp found at: ") + paths.at(found)), 1);
        QVERIFY(!logContains(QStringLiteral("WhatsApp not found in common paths.")));
    }

    void failingCheckFindsNothing()
    {
        int asked = 0;
        // Throws on the second question. The search has to end there with an empty result and the
        // reason in the log, without asking for the third path and without letting the exception
        // out.
        WhatsappUtils::setFileProbe([&](const QString &) -> bool {
            if (++asked == 2)
                throw std::runtime_error("access denied");
            return false;
        });
        QCOMPARE(WhatsappUtils::findWhatsAppPath(), QString());
        QCOMPARE(asked, 2);
        QVERIFY(logContains(QStringLiteral("Error finding WhatsApp path: access denied")));
    }

#ifndef Q_OS_WIN
    void windowsPathsNameNothingHere()
    {
        // Here a Windows path is one odd relative file name, which could exist.
        const QString folder = m_fixture->scratch() + QStringLiteral("/cwd");
        QVERIFY(QDir().mkpath(folder));
        // The working directory belongs to the whole process, so it is kept here and put back
        // before the comparisons below, any of which would leave the function when it fails.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder));
        // Backslashes are ordinary characters in file names here, so each path becomes one file in
        // the scratch folder. A plain check for existence would then find all of them.
        for (const QString &path : WhatsappUtils::installPaths()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString found = WhatsappUtils::findWhatsAppPath();
        waitForTask(pdf_generator::sendPdfToWhatsapp(QStringLiteral("bill_Asha_Verma_INV_24_007.pdf")));
        QDir::setCurrent(before);
        QCOMPARE(found, QString());
        QVERIFY(logContains(QStringLiteral("WhatsApp not found in common paths.")));
        // Sending a PDF without the app only logs: the line is written once, and no program is
        // started.
        QCOMPARE(logCount(QStringLiteral("WhatsApp Desktop not found!")), 1);
        QVERIFY(m_processes->starts.isEmpty());
    }
#endif

    void pdfOpenedWithTheExplorer_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("result");
        // Both rows follow the same path up to the start. Only the recorded answer differs, and
        // the log has to carry either the process number or the reason.
        QTest::newRow("started") << "" << "Sell PDF via whatsapp, Result: started as process 77";
        QTest::newRow("not started") << "explorer: no such program" << "Sell PDF via whatsapp, Result: explorer: no such program";
    }
    void pdfOpenedWithTheExplorer()
    {
        QFETCH(QString, failure);
        QFETCH(QString, result);
        m_processes->failure = failure;
        const QString app = WhatsappUtils::installPaths().at(2);
        // Only the third path exists, so the send depends on the search going past the first two.
        WhatsappUtils::setFileProbe([app](const QString &path) { return path == app; });
        const QString name = QStringLiteral("bill_Asha_Verma_INV_24_007.pdf");
        waitForTask(pdf_generator::sendPdfToWhatsapp(name));
        QCOMPARE(m_processes->starts.size(), 1);
        // WhatsApp itself is not the program started: the explorer gets the PDF as its single
        // argument, with the full path inside the documents folder and the system's own
        // separators.
        QCOMPARE(m_processes->starts.first().program, QStringLiteral("explorer"));
        const QString path = QDir::cleanPath(AppPaths::documentsDir() + QLatin1Char('/') + name);
        QCOMPARE(m_processes->starts.first().arguments, QStringList{QDir::toNativeSeparators(path)});
        QVERIFY(logContains(result));
        QVERIFY(!logContains(QStringLiteral("WhatsApp Desktop not found!")));
    }

    void nameOutsideTheDocumentsIsRefused()
    {
        // Every path exists here, so a missing app cannot be the reason that nothing starts. The
        // name climbs out of the documents folder, and the error has to reach whoever waits for
        // the task.
        WhatsappUtils::setFileProbe([](const QString &) { return true; });
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 waitForTask(pdf_generator::sendPdfToWhatsapp(QStringLiteral("../other/bill.pdf"))));
        QVERIFY(m_processes->starts.isEmpty());
    }

    void invoiceMessage_data()
    {
        QTest::addColumn<qint64>("savings");
        QTest::addColumn<qint64>("voucher");
        QTest::addColumn<bool>("premium");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("message");
        // Without premium the message names half the savings in whole units: 7 gives 3. Half of 1
        // would be 0, so it is raised to 1. Premium customers see the full 7.
        QTest::newRow("savings 7, not premium: half") << qint64(7) << qint64(0) << false << false << "N 3 3";
        QTest::newRow("savings 1, not premium: at least 1") << qint64(1) << qint64(0) << false << false << "N 1 1";
        QTest::newRow("savings 7, premium: all") << qint64(7) << qint64(0) << true << false << "N 7 7";
        QTest::newRow("nothing saved, no voucher") << qint64(0) << qint64(0) << false << false << "D";
        // Without a voucher the online choice wins over savings, here 40. With a voucher it no
        // longer matters: the rows below give R when nothing was saved and V when something was.
        QTest::newRow("online, no voucher") << qint64(40) << qint64(0) << true << true << "O";
        QTest::newRow("online, voucher 50, no savings") << qint64(0) << qint64(50) << false << true << "R 50";
        QTest::newRow("voucher only") << qint64(0) << qint64(50) << false << false << "R 50";
        QTest::newRow("voucher and savings") << qint64(10) << qint64(20) << false << false << "V 20 G 5";
        QTest::newRow("voucher and savings, premium") << qint64(10) << qint64(20) << true << false << "V 20 G 10";
        // Half of 3 is 1, so this row gives "G 1" by plain halving and not through the minimum.
        QTest::newRow("online with a voucher") << qint64(3) << qint64(1) << false << true << "V 1 G 1";
    }
    void invoiceMessage()
    {
        QFETCH(qint64, savings);
        QFETCH(qint64, voucher);
        QFETCH(bool, premium);
        QFETCH(bool, online);
        QFETCH(QString, message);
        // The templates live in the session's shared object, the same one the sales controller
        // reads, so they are set there and not on a copy.
        setTemplates(BillMessage::session());
        QCOMPARE(BillMessage::session().getInvoiceSubmitMessage(savings, voucher, premium, online), message);
        QVERIFY(logContains(QStringLiteral("SALES      |  entered to get whatsapp message after invoice: %1, %2, ")
                                .arg(savings)
                                .arg(voucher)));
    }

    void templatesReadInEachForm_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("texts"); // default, online, no online, voucher both, redemption
        QTest::newRow("object") << QByteArray(R"({"defaultMessage":"d","onlineDiscountMessage":"o","noOnlineDiscountMessage":"n","voucherIssueAndRedeem":"v","onlyRedemptionMessage":"r"})")
                                << QStringList{"d", "o", "n", "v", "r"};
        // When "data" holds JSON as text, that text is parsed and used alone. The outer
        // defaultMessage has to be ignored, and templates the inner text does not name come out
        // empty.
        QTest::newRow("JSON text under data")
            << QByteArray(R"({"data":"{\"defaultMessage\":\"d\",\"onlyRedemptionMessage\":\"r\"}","defaultMessage":"ignored"})")
            << QStringList{"d", "", "", "", "r"};
        // A reply that is just a string becomes the default message and leaves the other four
        // empty.
        QTest::newRow("a bare text") << QByteArray(R"("Thanks for shopping")")
                                     << QStringList{"Thanks for shopping", "", "", "", ""};
        QTest::newRow("keys missing") << QByteArray(R"({"onlineDiscountMessage":"o"})") << QStringList{"", "o", "", "", ""};
    }
    void templatesReadInEachForm()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, texts);
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_server->setReply(QStringLiteral("/getBrivanaConfig/"), {200, document});
        BillMessage &s = BillMessage::session();
        // A leftover from before the fetch. Rows that do not name this template expect it to be
        // empty, so a fetch has to replace the old texts and not merge into them.
        s.templates.onlineDiscountMessage = QStringLiteral("stale");
        waitForTask(s.getWhatsappMessage(m_fixture->pushPage()));
        QCOMPARE((QStringList{s.templates.whatsappOrderMessage, s.templates.onlineDiscountMessage,
                              s.templates.noOnlineDiscountMessage, s.templates.voucherIssueAndRedeem,
                              s.templates.onlyRedemptionMessage}),
                 texts);
        // The request has to name the wanted configuration entry in its body.
        QVERIFY(m_server->requests().first().body.contains("whatsapp_order_message"));
    }

    void templatesFetchedOnce()
    {
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_server->setReply(QStringLiteral("/getBrivanaConfig/"), {200, R"({"defaultMessage":"d"})"});
        waitForTask(BillMessage::session().getWhatsappMessage(m_fixture->pushPage()));
        // The second call, made from another page, must be answered from the loaded templates, so
        // the server still counts one request.
        waitForTask(BillMessage::session().getWhatsappMessage(m_fixture->pushPage()));
        QCOMPARE(m_server->countFor(QStringLiteral("/getBrivanaConfig/")), 1);
        QVERIFY(logContains(QStringLiteral("SALES      |  Whatsapp messages are already loaded, skipping fetch.")));
    }

    void givenMessageSentAsItIs()
    {
        // No sales tab: no payment link, whatever the store's switch says.
        StoreSettings::qrPaymentLinkForWhatsappMessage = true;
        StoreSettings::upiID = QStringLiteral("store@upi");
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // Holds spaces, a colon, slashes and "==", all of which have to survive being put into the
        // link and read back.
        const QString message = QStringLiteral("Hello! Your bill is ready: Click here to download - http://x/mybill/QQ==");
        // The voucher of 50 and the savings of 30 would pick the V template if the message were
        // empty. A given message must win over that choice.
        send(m_fixture->pushPage(), true, QStringLiteral("50"), 30, false, message);
        QCOMPARE(sentTexts(), QStringList{message});
        QVERIFY(m_server->requests().isEmpty()); // no templates needed
        QVERIFY(logContains(QStringLiteral("SALES      |  triggering whatsapp")));
    }

    void emptyMessageGivesTheDefaultFromTheService()
    {
        QVERIFY(useStandInSession(m_backend));
        // Savings of 0.4 round to 0 and there is no voucher, so the default message is due. No
        // test has set templates, so they must first be fetched from the backend.
        send(m_fixture->pushPage(), false, QStringLiteral("0"), 0.4, false, QString());
        // The demo store's default message, as the stand-in's configuration holds it.
        QCOMPARE(sentTexts(), QStringList{QStringLiteral("Thank you for shopping with us.")});
    }

    void voucherAndSavingsRead_data()
    {
        QTest::addColumn<QString>("voucher");
        QTest::addColumn<double>("savings");
        QTest::addColumn<bool>("premium");
        QTest::addColumn<QString>("billSaved");
        QTest::addColumn<QString>("message");
        QTest::newRow("voucher text") << "50" << 0.0 << false << "0.00" << "R 50";
        // Text that is no number counts as no voucher. With no savings either, that leads to the
        // default message.
        QTest::newRow("voucher not a number") << "fifty" << 0.0 << false << "0.00" << "D";
        // 6.5 becomes 7, where rounding to the even number would give 6. The customer is premium,
        // so the amount is not halved and the rounding shows directly.
        QTest::newRow("savings rounded half away") << "20" << 6.5 << true << "0.00" << "V 20 G 7";
        // 0.49 rounds to 0, which counts as nothing saved, so the message speaks of the voucher
        // alone.
        QTest::newRow("savings below a half") << "20" << 0.49 << true << "0.00" << "R 20";
        // Without a voucher the message states what the bill saved.
        QTest::newRow("the bill's saving") << "0" << 25.0 << false << "5.35" << "N 5.35 5.35";
    }
    void voucherAndSavingsRead()
    {
        QFETCH(QString, voucher);
        QFETCH(double, savings);
        QFETCH(bool, premium);
        QFETCH(QString, billSaved);
        QFETCH(QString, message);
        setTemplates(BillMessage::session());
        send(m_fixture->pushPage(), premium, voucher, savings, false, QString(), billSaved);
        QCOMPARE(sentTexts(), QStringList{message});
    }

    void nothingSentWithoutScreenOrNetwork_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("screen closed") << "closed";
        QTest::newRow("screen gone") << "gone";
        QTest::newRow("offline") << "offline";
    }
    void nothingSentWithoutScreenOrNetwork()
    {
        QFETCH(QString, situation);
        setTemplates(BillMessage::session());
        // Gives the navigator a page to go back to when the sales page is popped.
        m_fixture->pushPage(QStringLiteral("home"));
        // A guarded pointer, since the page is deleted during the "gone" case: it then turns to
        // null instead of dangling, and send() gets a null context.
        QPointer<QWidget> page = m_fixture->pushPage(QStringLiteral("sales"));
        if (situation == QLatin1String("closed")) {
            m_fixture->navigator()->pop(); // unmounted at once, deleted later
            QVERIFY(page);
        } else if (situation == QLatin1String("gone")) {
            m_fixture->navigator()->pop();
            // Deletion happens in the event loop, so this keeps processing events until the page
            // is really gone.
            QTRY_VERIFY(page.isNull());
        } else {
            m_platform.connectivity->online = false;
        }
        send(page, false, QStringLiteral("0"), 0, false, QStringLiteral("Your bill"));
        QVERIFY(m_platform.urls->opened.isEmpty());
        // Shows where each case stops. Offline gets as far as the trigger line and then opens no
        // link; without a mounted screen even that line is not written.
        QCOMPARE(logContains(QStringLiteral("SALES      |  triggering whatsapp")), situation == QLatin1String("offline"));
    }
};

QTEST_MAIN(TestBillSharingWhatsapp)
#include "test_bill_sharing_whatsapp.moc"
