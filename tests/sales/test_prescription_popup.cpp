// The prescription alert: its answers, and the file its "Browse" attaches.
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/prescription_popup.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "widgets/responsive.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Checks the real prescription popup, first alone and then as prescriptionAlert opens it. A test
// starts the opening coroutine without waiting for it, finds the popup through shownPopup(),
// presses a button, and only then waits for the task to end. "Browse" gives two results: the
// answer false from the popup's task, and a file pick already running, which is collected through
// takeStartedPick(). That pick outlives the popup and even the fixture, so init() has to empty it.
class TestPrescriptionPopup : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    FakePlatform m_platform;
    QTemporaryDir m_dir;
    // Not cleared in cleanup(); init() sets it to a page of the new fixture before a test uses it.
    QWidget *m_page = nullptr;

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        return file.fileName();
    }
    PrescriptionPopup *shownPopup()
    {
        PrescriptionPopup *popup = nullptr;
        // On timeout QTRY_VERIFY records the failure and executes a plain return, which does not
        // compile in a function returning a pointer. The lambda gives it a void function to leave,
        // and the caller then gets nullptr.
        [&] { QTRY_VERIFY((popup = openDialog<PrescriptionPopup>(m_fixture->window())) != nullptr); }();
        return popup;
    }
    QString flashText()
    {
        FlashBar *bar = FlashBar::current(m_fixture->window());
        // No bar and a bar without text both read as an empty string, which is how the tables
        // below write "no warning".
        return bar ? bar->text() : QString();
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        Responsive::init(1200);
        m_page = m_fixture->pushPage();
        // Throws away a pick that an earlier test started and nobody took, such as the one from
        // the "Browse" row of answers(). Otherwise the next taker would get that old file.
        PrescriptionPopup::takeStartedPick();
    }
    void cleanup() { m_fixture.reset(); }

    void layoutAndTexts()
    {
        PrescriptionPopup popup(1200, 800, m_page);
        popup.open();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QCOMPARE(popup.titleLabel()->text(), QStringLiteral("Prescription Needed!"));
        QStringList texts;
        for (QLabel *label : popup.messageLabels())
            texts << label->text();
        // Compared character by character, so the two spaces after "color" are part of the
        // expected text.
        QCOMPARE(texts, (QStringList{QStringLiteral("This invoice contains one or more Narcotic/Schedule-H/"
                                                    "Schedule-H1 medicines. A prescription needs to be attached."),
                                     QStringLiteral("Row with Blue color  text contains Schedule-H or H1 medicine."),
                                     QStringLiteral("Row with Pink background contains Narcotic medicine.")}));
        // The row colours are shown on the labels themselves: the second label carries the blue as
        // its text colour, the third the pink as its background. This QColor constructor ignores
        // the leading FF byte and makes an opaque colour.
        QCOMPARE(popup.messageLabels().at(1)->palette().color(QPalette::WindowText), QColor(0xFF28589C));
        QCOMPARE(popup.messageLabels().at(2)->palette().color(QPalette::Window), QColor(0xFFF6BCCA));
        // The popup was made for 1200 by 800, and 0.4 * 1200 = 480.
        QCOMPARE(popup.card()->width(), 480); // 0.4 of the window
        // 0.24 * 800 = 192 is a lower bound; the card may be taller.
        QVERIFY(popup.card()->height() >= 192); // at least 0.24 of it
        QCOMPARE(popup.ignoreButton()->text(), QStringLiteral("Ignore"));
        QCOMPARE(popup.browseButton()->text(), QStringLiteral("Browse"));
        // A click beside it does not close it.
        QTest::mouseClick(&popup, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(popup.isVisible());
    }

    void answers_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::newRow("Ignore") << "Ignore" << std::optional<bool>(true);
        QTest::newRow("Browse") << "Browse" << std::optional<bool>(false);
        // Escape gives no value, so a caller can tell it from both buttons.
        QTest::newRow("Escape") << "Escape" << std::optional<bool>();
    }
    void answers()
    {
        QFETCH(QString, press);
        QFETCH(std::optional<bool>, answer);
        // A QCoro task starts running when it is called, so the popup comes up while the test
        // keeps control and can press its buttons. Waiting here instead would block, as nobody
        // would answer.
        QCoro::Task<std::optional<bool>> task = PrescriptionPopup::open(m_page, 1200, 800);
        PrescriptionPopup *popup = shownPopup();
        QVERIFY(popup);
        if (press == QLatin1String("Ignore"))
            QTest::mouseClick(popup->ignoreButton(), Qt::LeftButton);
        else if (press == QLatin1String("Browse"))
            QTest::mouseClick(popup->browseButton(), Qt::LeftButton);
        else
            QTest::keyClick(popup, Qt::Key_Escape);
        QCOMPARE(QCoro::waitFor(std::move(task)), answer);
    }

    // "Browse" opens the picker from its own press, before anything waits.
    void browseStartsThePickAtOnce()
    {
        const QString path = writeFile(QStringLiteral("rx.png"), "PNG");
        m_platform.fileDialogs->openAnswer = path;
        QCoro::Task<std::optional<bool>> task = PrescriptionPopup::open(m_page, 1200, 800);
        PrescriptionPopup *popup = shownPopup();
        popup->browseButton()->click();
        // Checked right after click() with no event loop in between, so the request must have been
        // made inside the button's own handler.
        QCOMPARE(m_platform.fileDialogs->requests.size(), 1);
        // The picker's parent is the main window and not the popup, which is closing at this
        // moment.
        QCOMPARE(m_platform.fileDialogs->requests.first().parent, m_fixture->window());
        QVERIFY(m_platform.fileDialogs->requests.first().detail.contains(QStringLiteral("*.pdf *.jpg *.jpeg *.png")));
        QVERIFY(logContains(QStringLiteral("Browsing file or image for prescription.")));
        // The popup's answer is complete by itself; the chosen path comes only from the separate
        // pick task.
        QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<bool>(false));
        std::optional<QCoro::Task<QString>> pick = PrescriptionPopup::takeStartedPick();
        QVERIFY(pick.has_value());
        QCOMPARE(QCoro::waitFor(std::move(*pick)), path);
        // Handed over once.
        QVERIFY(!PrescriptionPopup::takeStartedPick().has_value());
    }

    // The alert as the bill validation opens it, answered in the real popup.
    void alertAttachesOrWarns_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<QString>("warning");
        // 10 * 1024 * 1024 = 10485760 bytes. The limit itself is still accepted, and one byte more
        // is refused with a warning.
        const qint64 limit = 10 * 1024 * 1024;
        QTest::newRow("pdf") << "rx.pdf" << qint64(64) << true << QString();
        QTest::newRow("exactly 10 MB") << "big.jpg" << limit << true << QString();
        QTest::newRow("larger than 10 MB") << "huge.jpg" << limit + 1 << false
                                           << "The prescription file is larger than 10 MB.";
        // Negative sizes are marks for the test body: -1 writes no file, -2 makes a folder of that
        // name.
        QTest::newRow("gone before it was read") << "gone.pdf" << qint64(-1) << false
                                                 << "The prescription file could not be read.";
        // The name ends in an accepted type and the path exists, so it is the reading that has to
        // fail.
        QTest::newRow("a folder, not a file") << "folder.png" << qint64(-2) << false
                                              << "The prescription file could not be read.";
        QTest::newRow("pick cancelled") << "" << qint64(0) << false << QString();
    }
    void alertAttachesOrWarns()
    {
        QFETCH(QString, file);
        QFETCH(qint64, size);
        QFETCH(bool, attached);
        QFETCH(QString, warning);
        QByteArray bytes;
        if (size == -1) {
            m_platform.fileDialogs->openAnswer = m_dir.filePath(file);
        } else if (size == -2) {
            QVERIFY(QDir(m_dir.path()).mkpath(file));
            m_platform.fileDialogs->openAnswer = m_dir.filePath(file);
        } else if (!file.isEmpty()) {
            // The length is given because the bytes contain a zero, at which a plain C string
            // would end. The resize then fills up with 'r': for the 64 byte row, 11 bytes of
            // header and 53 of filling.
            bytes = QByteArray("%PDF-1.4 \x00\xff", 11);
            bytes.resize(size, 'r');
            m_platform.fileDialogs->openAnswer = writeFile(file, bytes);
        }
        auto tab = std::make_shared<SalesTabModel>();
        QCoro::Task<void> alert = CommonSalesController::prescriptionAlert(tab, m_page, 800, 1200);
        PrescriptionPopup *popup = shownPopup();
        QTest::mouseClick(popup->browseButton(), Qt::LeftButton);
        QCoro::waitFor(std::move(alert));
        // One request in total: the alert takes over the pick that the button press started and
        // does not open a second picker.
        QCOMPARE(m_platform.fileDialogs->requests.size(), 1);
        QCOMPARE(tab->isPrescriptionAttached, attached);
        QCOMPARE(tab->attachedPrescription, attached ? QString::fromLatin1(bytes.toBase64()) : QString());
        // A cancelled pick is the user's choice and shows no warning, unlike a file that is too
        // large or cannot be read.
        QCOMPARE(flashText(), warning);
    }

    void ignoreLeavesTheTabWithout()
    {
        m_platform.fileDialogs->openAnswer = writeFile(QStringLiteral("rx.pdf"), "%PDF");
        auto tab = std::make_shared<SalesTabModel>();
        QCoro::Task<void> alert = CommonSalesController::prescriptionAlert(tab, m_page, 800, 1200);
        QTest::mouseClick(shownPopup()->ignoreButton(), Qt::LeftButton);
        QCoro::waitFor(std::move(alert));
        // A readable file was ready, so an empty list shows that Ignore never reached the picker.
        QVERIFY(m_platform.fileDialogs->requests.isEmpty());
        QVERIFY(!tab->isPrescriptionAttached);
        QVERIFY(tab->attachedPrescription.isEmpty());
    }
};

QTEST_MAIN(TestPrescriptionPopup)
#include "test_prescription_popup.moc"
