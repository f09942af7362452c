// The preview's share: upload, the WhatsApp message 3 s later from the main window
// (also after the page has gone), the message worded from the bill's own figures
// after a failed upload, and no message for a bill without customer data.
#include "core/network/api_constants.h"
#include "core/session/store_settings.h"
#include "core/utils/app_paths.h"
#include "core/views/flash_bar.h"
#include "core/navigation/navigator.h"
#include "core/platform/process_control.h"
#include "printing/models/purchase_return_print_model.h"
#include "printing/controllers/print_preview_controller.h"
#include "printing/models/sales_bill_model.h"
#include "printing/pdf/bill_file_name.h"
#include "printing/views/bill_bottom_section.h"
#include "printing/views/common_structure_print.h"
#include "printing/views/preview_icon_button.h"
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
#include "widgets/text/text_widget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QUrlQuery>
#include <QtTest>

using print_fixtures::Kind;
using namespace std::chrono_literals;

namespace {
// Start of a chat link for the fixture customer. sentTexts marks an opened link that does not
// begin with this and "?text=" as another chat.
const QString kChatStart = QStringLiteral("https://wa.me/919812345670/");
const QString kUploadPath = QStringLiteral("/uploadDocumentToGCPStorage/");
// Compared with the flash bar's text word for word, so it has to follow any change in the warning.
const QString kUploadFailed = QStringLiteral("Failed to upload the bill. The message is sent without its link.");
// What the stand-in answers to a stored bill: its link, with a token of its own.
const QByteArray kStoredReply = R"({"status":"success","link":"mybill/c2hhcmVkLWxpbmstdG9rZW4tb2YtdGhlLWJpbGw="})";

// Takes the place of the real process control, so that a test can see which program would be
// started without starting it. A test hands ownership to ProcessControl::setInstance and keeps a
// raw pointer to read the starts.
class RecordingProcessControl : public ProcessControl {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };
    // An empty list inside the optional, not an empty optional: the query succeeds and finds no
    // processes.
    QCoro::Task<std::optional<QList<ProcessEntry>>> processes() override { co_return QList<ProcessEntry>(); }
    QString currentUser() const override { return QStringLiteral("tester"); }
    QCoro::Task<QString> stop(qint64, std::chrono::milliseconds) override { co_return QString(); }
    // Runs nothing and answers each call with the same result. The third argument is not recorded.
    StartResult startDetached(QString program, QStringList arguments, QString) override
    {
        starts.append({program, arguments});
        return StartResult{4242, QString()};
    }
    QList<Start> starts;
};

// Empty when the file cannot be opened, so a comparison with it means something only if the other
// side is known to have content.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// A share has two parts: the upload, whose task the tests wait for, and the message, which goes
// out by itself after a delay. Tests therefore check the returned text at once and poll the opened
// links with a timeout. The fake URL opener in m_platform collects those links, so no chat is
// really opened.
class TestBillSharingPreview : public QObject {
    Q_OBJECT

private:
    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    FakePlatform m_platform;

    // Looked up on each call and not stored, because the fixture is rebuilt for each test.
    PrintPreviewController *controller() const { return AppStates::get<PrintPreviewController>(); }
    MainSalesControllers *sales() const { return AppStates::get<MainSalesControllers>(); }

    // Returns when the upload part is over, with the message text, or an empty one if there is no
    // link. The chat has not been opened by then; use sentTexts with a QTRY macro to wait for it.
    QString share(QWidget *page, std::shared_ptr<AbstractPrintDataModel> model, Kind kind)
    {
        return waitForTask(
            controller()->triggerBillUploadAndWhatsappMessage(page, std::move(model), print_fixtures::billTypeOf(kind)));
    }
    // The texts of the chats opened so far, for the fixture customer's number.
    QStringList sentTexts() const
    {
        QStringList texts;
        for (const QUrl &url : m_platform.urls->opened) {
            const QString link = url.toString(QUrl::FullyEncoded);
            // The prefix is compared in encoded form, as the link was opened, and the text is
            // decoded afterwards for comparison with plain wording. A link to another chat stays
            // in the list with a marker, so a comparison of the whole list fails and shows it.
            texts << (link.startsWith(kChatStart + QStringLiteral("?text="))
                          ? QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded)
                          : QStringLiteral("<other chat> ") + link);
        }
        return texts;
    }
    // A preview page over a home page, so that it can be closed.
    QWidget *previewPage()
    {
        m_fixture->pushPage(QStringLiteral("home"));
        return m_fixture->pushPage(QStringLiteral("preview"));
    }
    void closePreview(const QPointer<QWidget> &page)
    {
        m_fixture->navigator()->pop();
        // The page is deleted later than pop() returns, so this waits until the QPointer has
        // turned null.
        QTRY_VERIFY(page.isNull());
    }
    void useFailingUpload()
    {
        // The server does answer here, with status 500. For an upload that gets no answer, use
        // unreachableBaseUrl().
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_server->setReply(kUploadPath, {500, R"({"error":"bucket unavailable"})"});
    }
    void setTemplates()
    {
        // The templates all differ in wording, so the text that is sent shows which one was
        // chosen. With a saving of 21.00, "%amount%" turns into "You saved Rs. 21.00 today."
        BillMessage::session().templates.whatsappOrderMessage = QStringLiteral("Thank you for your visit.");
        BillMessage::session().templates.onlineDiscountMessage = QStringLiteral("Order online and save.");
        BillMessage::session().templates.noOnlineDiscountMessage = QStringLiteral("You saved Rs. %amount% today.");
        BillMessage::session().templates.voucherIssueAndRedeem = QStringLiteral("Redeemed %voucherRedeemedAmount%, earned %voucherGeneratedAmount%.");
        BillMessage::session().templates.onlyRedemptionMessage = QStringLiteral("Redeemed %voucherRedeemed%.");
    }

private slots:
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        m_server = std::make_unique<ScriptedServer>();
        // Shortens the wait from 3 s to 200 ms, which still leaves time to check that nothing was
        // sent when the share returns.
        PrintPreviewController::setMessageDelayForTesting(200ms);
        WhatsappUtils::setFileProbe({});
    }
    void cleanup()
    {
        // Zero does not mean "no delay": it brings back the real 3 s, which
        // messageGoesOutAfterThePageHasGone relies on.
        PrintPreviewController::setMessageDelayForTesting(0ms);
        // An empty function removes the probe a test has set. Together with the next line it keeps
        // a fake WhatsApp and its recorder from reaching the following test.
        WhatsappUtils::setFileProbe({});
        ProcessControl::setInstance(nullptr);
        m_server.reset();
        PlatformServices::clear();
        m_fixture.reset();
    }

    void messageWithItsLinkAfterTheDelay()
    {
        QVERIFY(useStandInSession(m_backend));
        // Without a sales tab there is no payment link, whatever the store's switch says.
        StoreSettings::qrPaymentLinkForWhatsappMessage = true;
        StoreSettings::upiID = QStringLiteral("store@upi");
        const auto model = print_fixtures::sale(3);
        const QString text = share(m_fixture->pushPage(QStringLiteral("preview")), model, Kind::Sale);
        // Only the beginning can be compared, because the store makes the token itself.
        QVERIFY2(text.startsWith(QStringLiteral("Hello! Your bill is ready: Click here to download - ") +
                                 m_backend.baseUrl() + QStringLiteral("mybill/")),
                 qPrintable(text));
        // The store's own link, not one made of the invoice number.
        QVERIFY(!text.contains(QStringLiteral("mybill/SU5WXzI0XzAwNw==")));
        QVERIFY(m_platform.urls->opened.isEmpty()); // not before the delay
        // The search for WhatsApp Desktop has already run when the share returns; it does not wait
        // for the message.
        QVERIFY(logContains(QStringLiteral("WhatsApp Desktop not found!")));

        // Comparing the whole list also shows that exactly one chat was opened, with the very text
        // the share returned.
        QTRY_COMPARE_WITH_TIMEOUT(sentTexts(), QStringList{text}, 5000);
        // The link in the message serves the bill that was written.
        const QString link = text.section(QStringLiteral(" - "), 1);
        BackendTestClient client(m_backend.baseUrl());
        // The greeting has one " - ", right before the link, so everything after it is the link.
        // Cutting off the base URL leaves the path for the client.
        const HttpResult served = client.get(link.mid(m_backend.baseUrl().size()));
        QCOMPARE(served.status, 200);
        // The file name is written out and not computed: the blank in "Asha Verma" and the slashes
        // in INV/24/007 have become underscores.
        QCOMPARE(served.body, fileBytes(bill_file_name::documentsFilePath(QStringLiteral("bill_Asha_Verma_INV_24_007.pdf"))));
    }

    void messageGoesOutAfterThePageHasGone()
    {
        PrintPreviewController::setMessageDelayForTesting(0ms); // the real 3 s
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_server->setReply(kUploadPath, {200, kStoredReply});
        // A QPointer, so that the test can see the page being deleted and never touches it
        // afterwards.
        QPointer<QWidget> page = previewPage();
        QElapsedTimer clock;
        // Started before the share, so the upload time is included. That keeps the final check for
        // at least 3000 ms valid however long the upload takes.
        clock.start();
        const QString text = share(page, print_fixtures::sale(2), Kind::Sale);
        QVERIFY(!text.isEmpty());
        closePreview(page);

        // Waits until 2500 ms after the start, not for 2500 ms more: if 300 ms have passed, it
        // waits 2200. On a slow run the difference would be negative, hence the maximum with 0.
        QTest::qWait(std::max<int>(0, 2500 - int(clock.elapsed())));
        QVERIFY(m_platform.urls->opened.isEmpty());
        // The page is gone by now, so the message must not depend on it.
        QTRY_COMPARE_WITH_TIMEOUT(sentTexts(), QStringList{text}, 3000);
        QVERIFY(clock.elapsed() >= 3000);
    }

    void failedUploadSendsTheDefaultMessage_data()
    {
        QTest::addColumn<bool>("noServer");
        // An answered error and a missing answer must look the same to the user: the same warning
        // and the same message.
        QTest::newRow("server error") << false;
        QTest::newRow("no server") << true;
    }
    void failedUploadSendsTheDefaultMessage()
    {
        QFETCH(bool, noServer);
        if (noServer)
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        else
            useFailingUpload();
        setTemplates();
        QWidget *page = m_fixture->pushPage(QStringLiteral("preview"));
        // The bill saves 21.00; its premium savings of 25 are not what it saved.
        QCOMPARE(share(page, print_fixtures::sale(2), Kind::Sale), QString());
        // Checked without waiting, so the warning has to be on the window when the share returns,
        // before the message goes out.
        QVERIFY(FlashBar::current(m_fixture->window()));
        QCOMPARE(FlashBar::current(m_fixture->window())->kind(), FlashBar::Kind::Warning);
        QCOMPARE(FlashBar::current(m_fixture->window())->text(), kUploadFailed);
        QTRY_COMPARE_WITH_TIMEOUT(sentTexts(), QStringList{QStringLiteral("You saved Rs. 21.00 today.")}, 5000);
        // first() is valid here because the comparison above has just found one opened link.
        QVERIFY(!m_platform.urls->opened.first().toString().contains(QStringLiteral("mybill")));
    }

    // Shared from the preview page by its keys with no link to send: the
    // message states the saving the preview shows, for a member or not, and
    // no saving when the bill shows none; a bill filled again before the
    // message goes does not change it.
    void messageStatesTheSavingThePreviewShows_data()
    {
        QTest::addColumn<bool>("premium");
        QTest::addColumn<QString>("savings"); // written into the bill
        QTest::addColumn<QString>("shown");   // its "You Saved" on the page
        QTest::addColumn<QString>("message");
        QTest::newRow("not a member") << false << "21.00" << "21.00" << "You saved Rs. 21.00 today.";
        QTest::newRow("a member") << true << "21.00" << "21.00" << "You saved Rs. 21.00 today.";
        // An amount with paise must reach both the page and the message unrounded.
        QTest::newRow("paise saved") << false << "5.35" << "5.35" << "You saved Rs. 5.35 today.";
        // "0" is shown as "0.00" on the page, and the message changes to the plain order text
        // without an amount.
        QTest::newRow("nothing saved") << false << "0" << "0.00" << "Thank you for your visit.";
    }
    void messageStatesTheSavingThePreviewShows()
    {
        QFETCH(bool, premium);
        QFETCH(QString, savings);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        useFailingUpload();
        setTemplates();
        // Key presses go to the focused widget, and focus needs an active window. Without this
        // wait, focusWidget() could be null.
        m_fixture->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        const auto model = print_fixtures::sale(2);
        // The bill is filled before the page is opened, so that the page and the message start
        // from the same figures.
        model->customerData->isPremium = premium;
        model->paymentData.totalSavings = savings;
        // Premium savings that would word another amount.
        model->paymentData.premiumSavings = QStringLiteral("25.00");
        m_fixture->pushPage(QStringLiteral("sales"));
        QPointer<CommonStructurePrint> page = CommonStructurePrint::open(QStringLiteral("GST INVOICE"), model);
        QVERIFY(page);
        // The keys below count from the Print button, so it must have the focus first; one step to
        // the right is then the WhatsApp button.
        QTRY_VERIFY(page->button(CommonStructurePrint::PrintButton)->hasFocus());
        // The row is found by its object name, which is the label without the colon. Its text
        // boxes come as the label first and the amount second, so texts.last() is the amount
        // shown.
        const QWidget *row = page->bottomSection()->findChild<QWidget *>(QStringLiteral("You Saved"));
        QVERIFY(row);
        QStringList texts;
        for (const TextWidget *box : row->findChildren<TextWidget *>())
            texts << box->text();
        QCOMPARE(texts, (QStringList{QStringLiteral("You Saved:"), shown}));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTRY_VERIFY(page->button(CommonStructurePrint::WhatsappButton)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // A key press gives no task to wait for, so the request on the server is the sign that the
        // share is under way.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countFor(kUploadPath), 1, 5000);
        // The model is shared with the page, so this changes the bill while the message is still
        // due. The expected text keeps the old amount, so the saving must have been read before
        // this point.
        model->paymentData.totalSavings = QStringLiteral("99.00");
        QTRY_COMPARE_WITH_TIMEOUT(sentTexts(), QStringList{message}, 5000);
        // Left out for "0.00", whose message names no amount. The blank after the amount makes
        // sure that the number ends there.
        if (shown != QLatin1String("0.00"))
            QVERIFY(sentTexts().first().contains(QStringLiteral("Rs. ") + texts.last() + QLatin1Char(' ')));
    }

    void pageClosedDuringTheUpload()
    {
        useFailingUpload();
        setTemplates();
        QPointer<QWidget> page = previewPage();
        // The task is kept and not yet waited for, which leaves the upload unfinished while the
        // page is taken away.
        auto task = controller()->triggerBillUploadAndWhatsappMessage(page, print_fixtures::sale(2),
                                                                      QStringLiteral("GST INVOICE"));
        // The upload is on its way; the page goes before its answer.
        m_fixture->navigator()->pop();
        // Deletes the page right now without running the event loop. Waiting in the usual way
        // would let the network go on, and the upload could finish first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(page.isNull());
        // Proves the order this test depends on: the page was gone before the server had seen the
        // request.
        QCOMPARE(m_server->countFor(kUploadPath), 0);
        QCOMPARE(waitForTask(std::move(task)), QString());
        // The upload runs to its end without its page, and does so once.
        QCOMPARE(m_server->countFor(kUploadPath), 1);
        QVERIFY(!FlashBar::current(m_fixture->window())); // nobody left to tell
        QTRY_COMPARE_WITH_TIMEOUT(sentTexts(), QStringList{QStringLiteral("You saved Rs. 21.00 today.")}, 5000);
    }

    void billWithoutCustomerDataSendsNothing()
    {
        ApiConstants::setBaseUrl(m_server->baseUrl());
        setTemplates();
        QCOMPARE(share(m_fixture->pushPage(), print_fixtures::purchaseReturn(2), Kind::PurchaseReturn), QString());
        QVERIFY(logContains(QStringLiteral("PRINT      |  model does not support cloud upload.")));
        // The PDF hand-off still runs.
        QVERIFY(logContains(QStringLiteral("WhatsApp Desktop not found!")));
        // This line is written only after the delay, so it is polled for and not checked at once.
        QTRY_VERIFY_WITH_TIMEOUT(logContains(QStringLiteral(", so no WhatsApp message is sent.")), 5000);
        // Longer than the 200 ms delay, to give a message that should not exist the time to
        // appear.
        QTest::qWait(300);
        QVERIFY(m_platform.urls->opened.isEmpty());
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(!logContains(QStringLiteral("triggering whatsapp")));
    }

    void pressedTwiceSharesTwice()
    {
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_server->setReply(kUploadPath, {200, kStoredReply});
        QWidget *page = m_fixture->pushPage();
        const QString first = share(page, print_fixtures::sale(2), Kind::Sale);
        // The first share has returned but its message may still be waiting. The second must
        // neither cancel it nor be merged with it, so two equal texts are expected at the end.
        const QString second = share(page, print_fixtures::sale(2), Kind::Sale);
        QCOMPARE(second, first);
        QCOMPARE(m_server->countFor(kUploadPath), 2);
        // In a multipart body a blank line ends the headers of a part, so this finds a part whose
        // whole value is INV_24_007. Both uploads thus name the same folder.
        for (const RecordedRequest &request : m_server->requests())
            QVERIFY(request.body.contains("\r\n\r\nINV_24_007\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(sentTexts(), (QStringList{first, first}), 5000);
    }

    void unwrittenPdfStopsTheShare()
    {
        ApiConstants::setBaseUrl(m_server->baseUrl());
        auto processes = std::make_unique<RecordingProcessControl>();
        // Taken before the move, as ownership passes to ProcessControl. The pointer stays usable
        // until cleanup resets the instance.
        RecordingProcessControl *recorded = processes.get();
        ProcessControl::setInstance(std::move(processes));
        // Every path is reported as present, so WhatsApp counts as installed. Otherwise the empty
        // list of starts below would prove nothing about the failed PDF.
        WhatsappUtils::setFileProbe([](const QString &) { return true; });
        const QString blocked = m_fixture->scratch() + QStringLiteral("/not-a-folder");
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The documents folder now is a plain file, so writing the PDF fails before the upload,
        // the hand-off and the message.
        AppPaths::setDocumentsDirOverride(blocked);

        QVERIFY_THROWS_EXCEPTION(std::exception, share(m_fixture->pushPage(), print_fixtures::sale(1), Kind::Sale));
        // Waits past the 200 ms delay, so that a message scheduled in spite of the exception would
        // be seen.
        QTest::qWait(500);
        QVERIFY(m_platform.urls->opened.isEmpty());
        QVERIFY(recorded->starts.isEmpty());
        QVERIFY(m_server->requests().isEmpty());
    }

    void whatsappDesktopGetsTheBill()
    {
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_server->setReply(kUploadPath, {200, kStoredReply});
        auto processes = std::make_unique<RecordingProcessControl>();
        RecordingProcessControl *recorded = processes.get();
        ProcessControl::setInstance(std::move(processes));
        // The second of the install paths, so the search has to go on after the first one is not
        // found.
        const QString app = WhatsappUtils::installPaths().at(1);
        // Captures the path by value, because the probe stays set until cleanup, when this local
        // variable is gone.
        WhatsappUtils::setFileProbe([app](const QString &path) { return path == app; });

        const auto model = print_fixtures::sale(2);
        // The slash and the blank after it each become an underscore, which gives the double one
        // in "Asha_K__Verma". A slash left in the name would point into another folder.
        model->customerData->name = QStringLiteral("Asha K/ Verma");
        share(m_fixture->pushPage(), model, Kind::Sale);
        QCOMPARE(recorded->starts.size(), 1);
        QCOMPARE(recorded->starts.first().program, QStringLiteral("explorer"));
        const QString bill = AppPaths::documentsDir() + QStringLiteral("/bill_Asha_K__Verma_INV_24_007.pdf");
        // The path is handed over as a single argument. It is cleaned first and then given the
        // platform's own separators, which on Windows are backslashes.
        QCOMPARE(recorded->starts.first().arguments, QStringList{QDir::toNativeSeparators(QDir::cleanPath(bill))});
        QVERIFY(QFile::exists(bill)); // the file handed over is the one written
        QVERIFY(logContains(QStringLiteral("WhatsApp found at: ") + app));
        QVERIFY(logContains(QStringLiteral("Sell PDF via whatsapp, Result: ")));
    }
};

// Each of these test sources has a main() of its own, so they have to be built as separate
// programs.
QTEST_MAIN(TestBillSharingPreview)
#include "test_bill_sharing_preview.moc"
