// The Help section's two buttons as the page draws them in the panel at the
// window widths of the counter: each a teal button with its whole label on
// it, and the error report saying it is on its way while it travels.
#include "core/controllers/top_bar_controller.h"
#include "core/logging/logger.h"
#include "core/session/log_mail_settings.h"
#include "core/session/session_providers.h"
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"
#include "support/app_fixture.h"
#include "support/mail_sink.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/frame/settings_widget.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

// Compares channel by channel and ignores alpha. A channel may differ by up to 23, so a red of 100
// matches 123 but not 124. The slack lets blended or slightly shifted pixels still count as the
// wanted colour.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
}

} // namespace

// The values these tests set are statics that outlive a widget, so init and cleanup both reset
// them, and a row does not see the address or mail account of the row before it.
class TestSettingsHelpButtons : public QObject {
    Q_OBJECT
    std::unique_ptr<AppFixture> m_fixture;

    // Gives back a visible panel on the Help section, or nullptr if it does not appear within the
    // wait, so callers check the result before using it. The panel is a child of the pushed page,
    // which owns it. The window is resized first because the panel's rectangle is worked out from
    // the same size.
    SettingsWidget *openHelp(QSize window)
    {
        m_fixture->window()->resize(window);
        QWidget *page = m_fixture->pushPage();
        auto *widget = new SettingsWidget(page);
        widget->setGeometry(SettingsWidget::panelGeometry(QSizeF(window)));
        // Setting the flag is not enough by itself: notifyListeners carries the change to the
        // panel, so the flag has to be set first.
        SharedStates::get<SettingProvider>()->showSettingsPage = true;
        SharedStates::get<SettingProvider>()->notifyListeners();
        widget->showSection(SettingsWidget::Section::Help);
        if (!QTest::qWaitFor([widget] { return widget->isVisible(); }))
            return nullptr;
        // Being visible does not mean being laid out and painted. This short run of the event loop
        // lets pending layout and paint events through before anything is measured.
        QTest::qWait(50);
        return widget;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        TopBarValues::resetForTesting();
        LogMailSettings::resetForTesting();
    }
    void cleanup()
    {
        // The window and its widgets go before the statics are reset, so no live panel is left
        // showing values that have changed under it.
        m_fixture.reset();
        TopBarValues::resetForTesting();
        LogMailSettings::resetForTesting();
    }

    void labelsShowOnTheButtonsAtEveryWidth_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1920 wide") << QSize(1920, 1080);
        QTest::newRow("1366 wide") << QSize(1366, 768);
        QTest::newRow("1280 wide") << QSize(1280, 800);
        QTest::newRow("1024 wide") << QSize(1024, 700);
    }
    void labelsShowOnTheButtonsAtEveryWidth()
    {
        QFETCH(QSize, window);
        // An update to offer: both buttons enabled, both teal.
        TopBarValues::updateDownloadUrl = QStringLiteral("http://127.0.0.1/new.exe");
        SettingsWidget *widget = openHelp(window);
        QVERIFY(widget);
        // Redraws from the current static values, then processEvents delivers the layout events
        // this posts, so the sizes read below are settled ones.
        widget->buildView();
        QApplication::processEvents();
        for (const char *name : {"settingsUpdate", "settingsReportError"}) {
            auto *button = widget->findChild<RaisedButton *>(QLatin1String(name));
            QVERIFY(button);
            QVERIFY2(button->isVisible(), name);
            const QFontMetrics metrics(button->labelStyle().font());
            // The measured sizes go into the failure message, so a failing width can be understood
            // without running the test again.
            const QString where = QStringLiteral("%1 %2x%3, label %4x%5")
                                      .arg(QLatin1String(name))
                                      .arg(button->width())
                                      .arg(button->height())
                                      .arg(metrics.horizontalAdvance(button->text()))
                                      .arg(metrics.height());
            // The whole label fits on the button, with its margins.
            QVERIFY2(button->width() >= metrics.horizontalAdvance(button->text()) + 16, qPrintable(where));
            // Width must leave 16 pixels beyond the text and height 8, so a label 100 wide and 15
            // high needs a button of at least 116 by 23.
            QVERIFY2(button->height() >= metrics.height() + 8, qPrintable(where));
            // As drawn: the teal face, and the white label on it.
            const QImage shot = button->grab().toImage();
            // Taken from the image's own size, not the button's, because a grab on a scaled
            // display has more pixels than the widget's logical size.
            const QPoint middle(shot.width() / 2, shot.height() / 2);
            int teal = 0;
            int white = 0;
            // Only the middle row is read: it crosses both the face and the label, and a pixel
            // blended between the two may count as neither.
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, middle.y());
                teal += near(c, QColor(AppColors::teal)) ? 1 : 0;
                white += c.red() > 230 && c.green() > 230 && c.blue() > 230 ? 1 : 0;
            }
            // A third is enough because the label and its blended edges take their share of the
            // row. In a shot 120 pixels wide at least 41 must be teal.
            QVERIFY2(teal > shot.width() / 3, qPrintable(where + QStringLiteral(": no teal face")));
            QVERIFY2(white > 0, qPrintable(where + QStringLiteral(": no label on the face")));
            // Nothing of the section stands over the button.
            const QRect onPage(button->mapTo(widget, QPoint(0, 0)), button->size());
            // The grab above renders the button alone and cannot show a sibling lying across it,
            // so overlap is checked by geometry. Both rectangles are mapped into the panel's
            // coordinates to be comparable.
            for (QWidget *other : widget->findChildren<QWidget *>()) {
                if (other == button || !other->isVisible() || other->isAncestorOf(button) || button->isAncestorOf(other)
                    || other->isWindow())
                    continue;
                // Only labels sharing the button's parent are compared. Containers and the
                // button's own children overlap it by nature.
                if (qobject_cast<QLabel *>(other) && other->parentWidget() == button->parentWidget()) {
                    const QRect labelRect(other->mapTo(widget, QPoint(0, 0)), other->size());
                    QVERIFY2(!labelRect.intersects(onPage), qPrintable(where + QStringLiteral(": covered")));
                }
            }
        }
    }

    // As the window shows them: the section opened from the panel, as the
    // clerk does, and the picture the window painted read back from its
    // screen, so nothing of the panel's own drawing (its shadow round the
    // buttons' shadows) is left out. Each button's face is there in its
    // colour with its white label, and no label stands anywhere else.
    void theWindowShowsTheLabelsOnTheButtons_data()
    {
        QTest::addColumn<QSize>("window");
        // Decides which face the update button should have: grey and disabled without an offer,
        // teal with one. The report button is expected teal in every row.
        QTest::addColumn<bool>("updateOffered");
        QTest::newRow("1600 wide, no update") << QSize(1600, 900) << false;
        QTest::newRow("1366 wide, an update") << QSize(1366, 768) << true;
        QTest::newRow("1024 wide, no update") << QSize(1024, 700) << false;
    }
    void theWindowShowsTheLabelsOnTheButtons()
    {
        QFETCH(QSize, window);
        QFETCH(bool, updateOffered);
        if (updateOffered)
            TopBarValues::updateDownloadUrl = QStringLiteral("http://127.0.0.1/new.exe");
        m_fixture->window()->resize(window);
        QWidget *page = m_fixture->pushPage();
        auto *widget = new SettingsWidget(page);
        widget->setGeometry(SettingsWidget::panelGeometry(QSizeF(window)));
        SharedStates::get<SettingProvider>()->showSettingsPage = true;
        SharedStates::get<SettingProvider>()->notifyListeners();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        QTRY_VERIFY(widget->isVisible());
        // The page opens on General; Help is chosen from the panel's column.
        auto *help = widget->findChild<QPushButton *>(QStringLiteral("settingsNav_Help"));
        QVERIFY(help);
        // A real click takes the path through the navigation button's signal, which openHelp skips
        // by calling showSection directly.
        QTest::mouseClick(help, Qt::LeftButton);
        auto *update = widget->findChild<RaisedButton *>(QStringLiteral("settingsUpdate"));
        auto *report = widget->findChild<RaisedButton *>(QStringLiteral("settingsReportError"));
        QVERIFY(update && report);
        QTRY_VERIFY(update->isVisible() && report->isVisible());
        // The picture is read from the screen, not rendered on request, so the window needs time
        // to put its latest paint there.
        QTest::qWait(100);
        const QImage shown = m_fixture->window()->screen()->grabWindow(m_fixture->window()->winId()).toImage();
        QVERIFY(!shown.isNull());
        // Widget positions are logical while the image holds physical pixels. At a ratio of 1.5
        // the point (100, 40) is read at (150, 60).
        const qreal dpr = shown.devicePixelRatio();
        const QRect panel(widget->mapTo(m_fixture->window(), QPoint(0, 0)), widget->size());
        struct Expected {
            RaisedButton *button;
            QColor face;
        };
        const QColor teal(AppColors::teal);
        const QList<Expected> buttons{{update, updateOffered ? teal : QColor(AppColors::hintGrey)}, {report, teal}};
        // Starts as a null rectangle, so the first union simply yields the first button's
        // rectangle; afterwards it spans both.
        QRect faces;
        for (const Expected &expected : buttons) {
            const QRect onWindow(expected.button->mapTo(m_fixture->window(), QPoint(0, 0)), expected.button->size());
            faces |= onWindow;
            int face = 0;
            int label = 0;
            int row = 0;
            // Skips three pixels on each side, where rounded corners and borders blend.
            // QRect::bottom() is top plus height minus one, so a button at 100 and 40 high is read
            // from 103 to 136, 34 rows.
            for (int y = onWindow.top() + 3; y < onWindow.bottom() - 2; ++y) {
                for (int x = onWindow.left() + 3; x < onWindow.right() - 2; ++x) {
                    const QColor c = shown.pixelColor(QPoint(x, y) * dpr);
                    // Counts each pixel sampled over the whole face, not rows; it is the total
                    // that the face count is measured against.
                    ++row;
                    face += near(c, expected.face) ? 1 : 0;
                    // The label: white on an enabled face, the dimmed text on a disabled one.
                    label += expected.button->isEnabled() ? (c.red() > 230 && c.green() > 230 && c.blue() > 230)
                                                          : (c.lightness() < 150);
                }
            }
            const QString where = QStringLiteral("%1 at %2,%3 %4x%5: %6 of %7 face pixels, %8 label pixels")
                                      .arg(expected.button->text())
                                      .arg(onWindow.x())
                                      .arg(onWindow.y())
                                      .arg(onWindow.width())
                                      .arg(onWindow.height())
                                      .arg(face)
                                      .arg(row)
                                      .arg(label);
            QVERIFY2(face > row / 2, qPrintable(where));
            QVERIFY2(label > 10, qPrintable(where));
        }
        // Below the buttons, within the panel, nothing of theirs is drawn again.
        int strays = 0;
        // Starts 8 pixels under the lower button and stays 8 inside the panel, keeping edges and
        // shadows out of the count. Since the result must be exactly 0, a single teal pixel there
        // fails the test.
        for (int y = faces.bottom() + 8; y < panel.bottom() - 8; ++y)
            for (int x = panel.left() + 8; x < panel.right() - 8; ++x)
                strays += near(shown.pixelColor(QPoint(x, y) * dpr), teal) ? 1 : 0;
        QCOMPARE(strays, 0);
    }

    void aReportSaysItIsBeingSent()
    {
        MailSink sink;
        QVERIFY(sink.start());
        // The port is known only once the sink has started, and the variables must be in place
        // before the report is sent, so that the mail goes to the local sink.
        qputenv("BRIVANA_SMTP_HOST", "127.0.0.1");
        qputenv("BRIVANA_SMTP_PORT", QByteArray::number(sink.port()));
        qputenv("BRIVANA_SMTP_CA_FILE", QFile::encodeName(sink.caFile()));
        const MailSink::Options account;
        LogMailSettings::mailID = account.user;
        LogMailSettings::appPassKey = account.password;
        LogMailSettings::recieverMailID = QStringLiteral("support@brivana.test");
        QVERIFY(Logger::init());
        // Gives the log an entry before the report is asked for.
        Logger::writeLog(QStringLiteral("printer offline"));
        SettingsWidget *widget = openHelp(QSize(1366, 768));
        QVERIFY(widget);
        auto *report = widget->findChild<RaisedButton *>(QStringLiteral("settingsReportError"));
        QVERIFY(report);
        report->setFocus();
        // The key goes straight to the button, so this covers sending a report from the keyboard.
        QTest::keyClick(report, Qt::Key_Return);
        // While it travels the button is busy and the page says so.
        QVERIFY(report->isLoading());
        // No event loop runs between the key and these checks, so the busy state and the message
        // must both be set within the key handler itself.
        FlashBar *bar = FlashBar::current(m_fixture->window());
        QVERIFY2(bar && bar->text() == QLatin1String("Sending error report..."), bar ? qPrintable(bar->text()) : "no bar");
        QTRY_VERIFY_WITH_TIMEOUT(!report->isLoading(), 10000);
        // The current bar is looked up again because the success message may come in a new bar,
        // leaving the earlier pointer stale.
        QTRY_COMPARE(FlashBar::current(m_fixture->window())->text(), QStringLiteral("Error report sent successfully."));
        QCOMPARE(sink.messages().size(), 1);
        for (const char *name : {"BRIVANA_SMTP_HOST", "BRIVANA_SMTP_PORT", "BRIVANA_SMTP_CA_FILE"})
            qunsetenv(name);
    }
};

// Supplies a main with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSettingsHelpButtons)
#include "test_settings_help_buttons.moc"
