/*
 * Drives the print preview page as a user would, with keys and clicks in a real window, and checks
 * focus, printing, PDF export, messages and closing. init() builds a new application fixture and
 * fake platform; open() then puts the preview on top of a plain "sales" page and waits until Print
 * has focus. Actions run asynchronously, so tests watch the actionFinished signal and
 * isActionRunning() before they look at files, logs or the flash bar. The page is held by a
 * QPointer, which turns null once it is deleted, and that is how the tests recognise a closed
 * preview.
 */
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/utils/app_paths.h"
#include "core/views/flash_bar.h"
#include "printing/controllers/print_preview_controller.h"
#include "printing/models/sales_bill_model.h"
#include "printing/pdf/bill_file_name.h"
#include "printing/views/bill_bottom_section.h"
#include "printing/views/bill_top_section.h"
#include "printing/views/common_structure_print.h"
#include "printing/views/preview_icon_button.h"
#include "root/app_states.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/print_model_fixtures.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QtTest>
#include <stdexcept>

using print_fixtures::Kind;
// Makes Kind known to the meta-type system, so it can be a column of test data and be read with
// QFETCH.
Q_DECLARE_METATYPE(print_fixtures::Kind)

namespace {

// A print dialog the user takes a while to answer, so a second press lands
// while the first action runs; or one that fails outright.
class SlowPrintService : public PrintService {
public:
    // The job name is taken by value, so the coroutine owns it across the wait. It is recorded
    // before the delay, which means jobNames counts the dialogs that were opened, including those
    // that fail later.
    QCoro::Task<std::shared_ptr<QPrinter>> choosePrinter(QWidget *, QString jobName) override
    {
        jobNames << jobName;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delayMs);
        // Control goes back to the caller here and returns when the timer fires. Even a delay of 0
        // passes through the event loop, so a failure is thrown after the click has returned.
        co_await timer;
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(outputPath);
        co_return printer;
    }
    // Long enough for a test to press more buttons while the first action is still waiting for its
    // printer.
    int delayMs = 150;
    // Empty means that the dialog succeeds; any other text is thrown as the error message.
    QString failure;
    QString outputPath;
    QStringList jobNames;
};

// The system cannot open PDF files.
class RefusingUrlLauncher : public UrlLauncher {
public:
    bool openUrl(const QUrl &url) override
    {
        // The request is recorded although it is refused, so a test can tell a failed opening from
        // one that was not tried.
        asked << url;
        return false;
    }
    QList<QUrl> asked;
};

// Returning a word for null lets a comparison fail with a readable message when nothing has focus.
QString name(const QWidget *w)
{
    return w ? w->objectName() : QStringLiteral("(none)");
}

} // namespace

class TestPrintPreview : public QObject {
    Q_OBJECT
    std::unique_ptr<AppFixture> m_fixture;
    FakePlatform m_platform;
    // Turns null by itself when the page is deleted. Wait loops and lambdas must test it on each
    // pass, because the page can go away while events are processed.
    QPointer<CommonStructurePrint> m_page;

    // Opens the preview over a plain page, as a sales screen does, and waits
    // until it has focused Print.
    bool open(Kind kind = Kind::Sale, std::shared_ptr<AbstractPrintDataModel> model = {})
    {
        m_fixture->pushPage(QStringLiteral("sales"));
        if (!model)
            model = print_fixtures::model(kind, 3);
        m_page = CommonStructurePrint::open(print_fixtures::billTypeOf(kind), model);
        if (!m_page)
            return false;
        // The page gives focus to Print after it is shown, so keys sent earlier could land on
        // another widget. The result is false if focus does not arrive in time.
        return QTest::qWaitFor([&] { return m_page && m_page->button(CommonStructurePrint::PrintButton)->hasFocus(); });
    }

    // A key press and release on the focused widget; waits for a focus move it asks for.
    void key(Qt::Key k)
    {
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, k);
        // A focus move may need the event loop. Without this pause, the next key() could still
        // find the old widget and two presses would count as one step.
        QTest::qWait(10);
    }

    QString focused() const { return name(QApplication::focusWidget()); }

    FlashBar *flash() const { return FlashBar::current(m_fixture->window()); }

    QString documentsPdf(const AbstractPrintDataModel &model) const
    {
        // Builds the name with the same function the expected files use, so the party and invoice
        // number of the model decide where to look.
        return QDir(AppPaths::documentsDir())
            .filePath(bill_file_name::a4BillFileName(model.getCounterPartyName(), model.getInvoiceId()));
    }

    bool waitForActions(QSignalSpy &spy, int count)
    {
        // Both conditions matter: the signal count shows that the expected action has ended, and
        // the flag shows that the page accepts the next one. If the page is deleted meanwhile, the
        // wait runs out and returns false.
        return QTest::qWaitFor([&] { return spy.count() >= count && m_page && !m_page->isActionRunning(); });
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        m_platform.printing->outputPath = m_fixture->scratch() + QStringLiteral("/printed.pdf");
        m_fixture->window()->activateWindow();
        // Without an active window QApplication::focusWidget() is null, and every keyboard test
        // would fail.
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
    }
    void cleanup()
    {
        // The window and its pages go first, while the platform services they may use are still
        // installed.
        m_fixture.reset();
        PlatformServices::clear();
    }

    void opensWithPrintFocusedAndFourButtons_data()
    {
        QTest::addColumn<Kind>("kind");
        for (Kind kind : {Kind::Sale, Kind::AuxSale, Kind::SaleReturn, Kind::AuxReturn, Kind::PurchaseReturn})
            QTest::newRow(qPrintable(print_fixtures::kindName(kind))) << kind;
    }
    void opensWithPrintFocusedAndFourButtons()
    {
        QFETCH(Kind, kind);
        QVERIFY(open(kind));
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page.data());
        QCOMPARE(m_page->billType(), print_fixtures::billTypeOf(kind));
        QCOMPARE(m_page->currentButtonIndex(), 0);
        QStringList names;
        for (PreviewIconButton *b : m_page->buttonRing()) {
            names << b->objectName();
            QVERIFY(b->isVisible());
            QVERIFY(b->isEnabled());
        }
        // This order is what the arrow-key tests count on: Print is index 0 and Close is index 3.
        QCOMPARE(names, (QStringList{"Print", "WhatsApp", "PDF", "Close"}));
        QVERIFY(m_page->button(CommonStructurePrint::PrintButton)->showsFocusLook());
        QVERIFY(!m_page->button(CommonStructurePrint::PdfButton)->showsFocusLook());
        QVERIFY(m_page->topSection() && m_page->gridSection() && m_page->bottomSection());
    }

    void buttonRing_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("right: WhatsApp") << QList<int>{Qt::Key_Right} << "WhatsApp";
        // Down moves like Right, so two presses lead from Print over WhatsApp to PDF. Up matches
        // Left: two presses lead over Close to PDF.
        QTest::newRow("down as right") << QList<int>{Qt::Key_Down, Qt::Key_Down} << "PDF";
        QTest::newRow("right three times: Close") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << "Close";
        QTest::newRow("right on Close wraps to Print")
            << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << "Print";
        QTest::newRow("left on Print wraps to Close") << QList<int>{Qt::Key_Left} << "Close";
        QTest::newRow("up as left") << QList<int>{Qt::Key_Up, Qt::Key_Up} << "PDF";
        QTest::newRow("right then left") << QList<int>{Qt::Key_Right, Qt::Key_Left} << "Print";
    }
    void buttonRing()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, expected);
        QVERIFY(open());
        for (int k : keys)
            key(Qt::Key(k));
        QTRY_COMPARE(focused(), expected);
        // The page keeps its own index beside Qt's focus. The two must agree, since the next arrow
        // key starts from that index.
        QCOMPARE(m_page->buttonRing().value(m_page->currentButtonIndex())->objectName(), expected);
        // The highlight follows the focus.
        for (PreviewIconButton *b : m_page->buttonRing())
            QCOMPARE(b->showsFocusLook(), b->objectName() == expected);
    }

    void ringResumesAfterTheLastFocusedButton()
    {
        QVERIFY(open());
        // The page's own scope holds the focus: Right goes to the button after Print.
        m_page->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), m_page.data());
        key(Qt::Key_Right);
        QTRY_COMPARE(focused(), QStringLiteral("WhatsApp"));
        key(Qt::Key_Right);
        QTRY_COMPARE(focused(), QStringLiteral("PDF"));
        // Focus leaves the buttons a second time, now with PDF as the last one. Reaching Close
        // afterwards shows that the ring remembers its place and does not start again at Print.
        m_page->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), m_page.data());
        key(Qt::Key_Right);
        QTRY_COMPARE(focused(), QStringLiteral("Close"));
    }

    void escapeCloses_data()
    {
        QTest::addColumn<bool>("fromPage");
        QTest::newRow("from a button") << false;
        QTest::newRow("from the page itself") << true;
    }
    void escapeCloses()
    {
        QFETCH(bool, fromPage);
        QVERIFY(open());
        if (fromPage) {
            // With no button focused, the key goes to the page itself, which has to handle Escape
            // as well.
            m_page->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), m_page.data());
        }
        key(Qt::Key_Escape);
        QTRY_VERIFY(!m_page);
        QCOMPARE(m_fixture->navigator()->currentPage()->objectName(), QStringLiteral("sales"));
    }

    void repeatsAndReleasesAreNotHandled()
    {
        QVERIFY(open());
        QWidget *print = QApplication::focusWidget();
        // The last argument marks the event as an auto-repeat, as sent when a key is held down. A
        // held Escape or Right must neither close the page nor move the focus.
        QKeyEvent repeatedEscape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(print, &repeatedEscape);
        QKeyEvent repeatedRight(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(print, &repeatedRight);
        QTest::keyRelease(print, Qt::Key_Escape);
        QTest::keyRelease(print, Qt::Key_Right);
        // Gives a wrongly accepted key the time to take effect; checking at once could miss a
        // close that happens later in the event loop.
        QTest::qWait(20);
        QVERIFY(m_page);
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page.data());
        QCOMPARE(focused(), QStringLiteral("Print"));
    }

    void enterPrintsOnTheChosenPrinter()
    {
        QVERIFY(open());
        QSignalSpy finished(m_page.data(), &CommonStructurePrint::actionFinished);
        key(Qt::Key_Return);
        QVERIFY(waitForActions(finished, 1));
        QCOMPARE(finished.first().first().toInt(), int(CommonStructurePrint::PrintButton));
        // The job name keeps the spaces and slashes of the party and invoice number. The PDF file
        // name, in contrast, must replace them.
        QCOMPARE(m_platform.printing->jobNames, QStringList{QStringLiteral("Bill_Asha Verma_INV/24/007")});
        QFile printed(m_platform.printing->outputPath);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        // A PDF file starts with these five bytes, so this tells a real document from an empty or
        // partial file.
        QVERIFY(printed.read(5) == "%PDF-");
        QVERIFY(logContains(QStringLiteral("PRINT      |  printing bill...")));
        QVERIFY(!flash());
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page.data());
    }

    void cancelledPrintPrintsAndSaysNothing()
    {
        m_platform.printing->cancel = true;
        QVERIFY(open());
        QSignalSpy finished(m_page.data(), &CommonStructurePrint::actionFinished);
        QTest::mouseClick(m_page->button(CommonStructurePrint::PrintButton), Qt::LeftButton);
        QVERIFY(waitForActions(finished, 1));
        // One job name shows that the dialog was opened, so the absence of a file comes from the
        // cancel and not from a click that did nothing.
        QCOMPARE(m_platform.printing->jobNames.size(), 1);
        QVERIFY(!QFile::exists(m_platform.printing->outputPath));
        QVERIFY(!flash());
        QVERIFY(!logContains(QStringLiteral("Error in")));
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page.data());
    }

    void pdfIsWrittenToDocumentsAndOpened_data()
    {
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("fileName");
        // Spaces and slashes become underscores: "Asha Verma" with INV/24/007 gives
        // bill_Asha_Verma_INV_24_007.pdf.
        QTest::newRow("plain party") << "Asha Verma" << "bill_Asha_Verma_INV_24_007.pdf";
        QTest::newRow("party with slashes") << "A/B \\ Traders" << bill_file_name::a4BillFileName("A/B \\ Traders",
                                                                                                   "INV/24/007");
    }
    void pdfIsWrittenToDocumentsAndOpened()
    {
        QFETCH(QString, party);
        QFETCH(QString, fileName);
        auto model = print_fixtures::sale(2);
        model->customerData->name = party;
        QVERIFY(open(Kind::Sale, model));
        QSignalSpy finished(m_page.data(), &CommonStructurePrint::actionFinished);
        // Two steps to the right lead from Print over WhatsApp to PDF, where Space then presses
        // the focused button.
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        QTRY_COMPARE(focused(), QStringLiteral("PDF"));
        key(Qt::Key_Space);
        QVERIFY(waitForActions(finished, 1));
        const QString path = QDir(AppPaths::documentsDir()).filePath(fileName);
        // The file must lie directly in the documents folder. A slash left over from the party
        // name would be read as a folder separator and change this path.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(AppPaths::documentsDir()).absoluteFilePath());
        QFile written(path);
        QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(path));
        QVERIFY(written.read(5) == "%PDF-");
        QCOMPARE(m_platform.urls->opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(logContains(QStringLiteral("PRINT      |  generating pdf bill...")));
        QVERIFY(logContains(QStringLiteral("PRINT      |  pdf bill file:") + path));
        QVERIFY(!flash());
    }

    void pdfThatCannotBeOpenedNamesTheSavedFile()
    {
        auto launcher = std::make_unique<RefusingUrlLauncher>();
        // Ownership moves to PlatformServices on the next line, so this plain pointer is kept for
        // the checks. It holds until the service is replaced or cleared in cleanup().
        RefusingUrlLauncher *refusing = launcher.get();
        PlatformServices::setUrls(std::move(launcher));
        QVERIFY(open());
        QSignalSpy finished(m_page.data(), &CommonStructurePrint::actionFinished);
        QTest::mouseClick(m_page->button(CommonStructurePrint::PdfButton), Qt::LeftButton);
        QVERIFY(waitForActions(finished, 1));
        const QString path = documentsPdf(*m_page->printModel());
        QCOMPARE(refusing->asked.size(), 1);
        QVERIFY(QFile::exists(path));
        QVERIFY(flash());
        // The PDF was saved and only the viewer failed, so the user gets a warning with the full
        // path to find the file.
        QCOMPARE(flash()->kind(), FlashBar::Kind::Warning);
        QVERIFY2(flash()->text().contains(path), qPrintable(flash()->text()));
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page.data());
    }

    void doublePressRunsOnce()
    {
        auto slow = std::make_unique<SlowPrintService>();
        SlowPrintService *service = slow.get();
        service->outputPath = m_fixture->scratch() + QStringLiteral("/slow.pdf");
        PlatformServices::setPrinting(std::move(slow));
        QVERIFY(open());
        QSignalSpy finished(m_page.data(), &CommonStructurePrint::actionFinished);
        PreviewIconButton *print = m_page->button(CommonStructurePrint::PrintButton);
        QTest::mouseClick(print, Qt::LeftButton);
        // The flag has to be set before the click returns. If it were set later, the second click
        // below could start another action.
        QVERIFY(m_page->isActionRunning());
        QTest::mouseClick(print, Qt::LeftButton);
        key(Qt::Key_Return);
        // Another button while the dialog is open does nothing either.
        QTest::mouseClick(m_page->button(CommonStructurePrint::PdfButton), Qt::LeftButton);
        QVERIFY(waitForActions(finished, 1));
        // Waits 200 ms, longer than one whole dialog of 150 ms, so a second action that was merely
        // queued would have ended and been counted by now.
        QTest::qWait(service->delayMs + 50);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(service->jobNames.size(), 1);
        // The PDF click must be dropped and not postponed: nothing was opened, and the next check
        // shows that nothing was written.
        QVERIFY(m_platform.urls->opened.isEmpty());
        QVERIFY(!QFile::exists(documentsPdf(*m_page->printModel())));
        // Once it has ended, the next press runs again.
        QTest::mouseClick(print, Qt::LeftButton);
        QVERIFY(waitForActions(finished, 2));
        QCOMPARE(service->jobNames.size(), 2);
    }

    void closeWorksWhileAnActionRuns()
    {
        auto slow = std::make_unique<SlowPrintService>();
        SlowPrintService *service = slow.get();
        service->outputPath = m_fixture->scratch() + QStringLiteral("/late.pdf");
        PlatformServices::setPrinting(std::move(slow));
        QVERIFY(open());
        QTest::mouseClick(m_page->button(CommonStructurePrint::PrintButton), Qt::LeftButton);
        // Close is exempt from the lock that blocks the other buttons during an action, so a slow
        // dialog cannot hold the user on the page.
        QTest::mouseClick(m_page->button(CommonStructurePrint::CloseButton), Qt::LeftButton);
        QTRY_VERIFY(!m_page);
        // The dialog's answer arrives after the page has gone: printed, nothing touched.
        QTRY_VERIFY(QFile::exists(service->outputPath));
        // The rest of the print action runs without its page, so it must not show a message or
        // change the navigation.
        QVERIFY(!flash());
        QCOMPARE(m_fixture->navigator()->currentPage()->objectName(), QStringLiteral("sales"));
    }

    void failedActionWarnsAndThePageStaysUsable_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");
        QTest::newRow("print") << int(CommonStructurePrint::PrintButton) << "Could not print the bill: printer offline"
                               << "PRINT      | Error in printing bill: printer offline";
        // Just the fixed beginning is compared, because the reason that follows is not part of
        // what this test sets.
        QTest::newRow("pdf") << int(CommonStructurePrint::PdfButton) << "Could not save the PDF bill: "
                             << "PRINT      | Error in generating pdf bill: ";
    }
    void failedActionWarnsAndThePageStaysUsable()
    {
        QFETCH(int, button);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        auto failing = std::make_unique<SlowPrintService>();
        failing->delayMs = 0;
        // Both faults, the failing printer and the blocked folder, are prepared for each row. The
        // button pressed decides which of them is met.
        failing->failure = QStringLiteral("printer offline");
        PlatformServices::setPrinting(std::move(failing));
        // The documents folder cannot be made: a file stands in its place.
        const QString blocked = m_fixture->scratch() + QStringLiteral("/blocked");
        QFile block(blocked);
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.close();
        // The folder would have to be made beneath a regular file, which the file system refuses.
        AppPaths::setDocumentsDirOverride(blocked + QStringLiteral("/documents"));

        QVERIFY(open());
        QSignalSpy finished(m_page.data(), &CommonStructurePrint::actionFinished);
        QTest::mouseClick(m_page->button(CommonStructurePrint::Button(button)), Qt::LeftButton);
        QVERIFY(waitForActions(finished, 1));
        QVERIFY(flash());
        QCOMPARE(flash()->kind(), FlashBar::Kind::Warning);
        QVERIFY2(flash()->text().startsWith(shown), qPrintable(flash()->text()));
        QVERIFY(logContains(logged));
        QVERIFY(m_platform.urls->opened.isEmpty());
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page.data());
        // The lock must be released after an exception too, or the buttons would stay dead for the
        // rest of the page's life.
        QVERIFY(!m_page->isActionRunning());

        // Every button still works: the folder comes back and the PDF opens.
        AppPaths::setDocumentsDirOverride(m_fixture->scratch() + QStringLiteral("/documents"));
        QTest::mouseClick(m_page->button(CommonStructurePrint::PdfButton), Qt::LeftButton);
        QVERIFY(waitForActions(finished, 2));
        // Nothing had been opened before, so a count of one belongs to this second attempt.
        QCOMPARE(m_platform.urls->opened.size(), 1);
        QTest::mouseClick(m_page->button(CommonStructurePrint::CloseButton), Qt::LeftButton);
        QTRY_VERIFY(!m_page);
    }

    void whatsappSharesAPurchaseReturnWithoutComplaint()
    {
        QVERIFY(open(Kind::PurchaseReturn));
        QSignalSpy finished(m_page.data(), &CommonStructurePrint::actionFinished);
        key(Qt::Key_Right);
        QTRY_COMPARE(focused(), QStringLiteral("WhatsApp"));
        // This is the keypad Enter. Other tests use Return and Space, and all three have to press
        // the focused button.
        key(Qt::Key_Enter);
        QVERIFY(waitForActions(finished, 1));
        QCOMPARE(finished.first().first().toInt(), int(CommonStructurePrint::WhatsappButton));
        QVERIFY(!flash());
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page.data());
    }

    void closeButtonReturnsToTheOpener()
    {
        QVERIFY(open());
        key(Qt::Key_Left);
        QTRY_COMPARE(focused(), QStringLiteral("Close"));
        key(Qt::Key_Return);
        QTRY_VERIFY(!m_page);
        // A depth of one means that the preview was removed from the stack and the sales page
        // beneath it is still there.
        QCOMPARE(m_fixture->navigator()->depth(), 1);
        QCOMPARE(m_fixture->navigator()->currentPage()->objectName(), QStringLiteral("sales"));
    }

    void controllerNoticeRebuildsAndKeepsFocus()
    {
        QVERIFY(open());
        key(Qt::Key_Right);
        QTRY_COMPARE(focused(), QStringLiteral("WhatsApp"));
        // Follows the old section object. If the page merely updated it in place, this pointer
        // would stay set and the test would fail.
        QPointer<BillTopSection> before = m_page->topSection();
        AppStates::get<PrintPreviewController>()->notifyListeners();
        // Runs pending deleteLater() calls now, since they would otherwise wait for a later pass
        // of the event loop and the old section would still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!before);
        QVERIFY(m_page->topSection());
        // The rebuild replaces widgets, so focus has to be kept on or given back to the same
        // button, not reset to Print.
        QCOMPARE(focused(), QStringLiteral("WhatsApp"));
    }

    void sectionsFollowTheWindowSize()
    {
        QVERIFY(open());
        m_fixture->window()->resize(1600, 1000);
        // The page gets its new size some time after the window does, so the sizes are read once
        // it has grown.
        QTRY_VERIFY(m_page->height() > 900);
        const QSize page = m_page->size();
        // The sections take a quarter and a fifth of the page height: a page 1000 high gives 250
        // and 200. The button width follows both sides, so 1600 by 1000 gives 26 + 16 = 42.
        QCOMPARE(m_page->topSection()->height(), qRound(0.25 * page.height()));
        QCOMPARE(m_page->bottomSection()->height(), qRound(0.2 * page.height()));
        QCOMPARE(m_page->button(CommonStructurePrint::PrintButton)->sizeHint().width(),
                 qRound(0.01 * (page.width() + page.height())) + 16);
    }

    void openWithoutABillIsRefused()
    {
        // A null model must be refused before anything is pushed. This test skips the open()
        // helper, so no sales page exists and the depth stays 0.
        QVERIFY(!CommonStructurePrint::open(QStringLiteral("GST INVOICE"), nullptr));
        QCOMPARE(m_fixture->navigator()->depth(), 0);
    }
};

QTEST_MAIN(TestPrintPreview)
#include "test_print_preview.moc"
