/*
 * Shows flash bars through the three show functions and reads back what the window then holds.
 * Each test pushes a page in a fresh AppFixture, passes that page to a show function, and looks
 * the bar up with FlashBar::current on the fixture's window, not on the page. From there the tests
 * check the close action, the replacing of an older bar, the timeout, the painted colour and a
 * page that has left the screen.
 */
#include "core/navigation/navigator.h"
#include "core/views/flash_bar.h"
#include "support/app_fixture.h"

#include <QPushButton>
#include <QtTest>

class TestFlashBar : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;

private Q_SLOTS:
    // Qt Test runs init and cleanup around each data row too, so a bar left showing by one row
    // cannot be found by the next.
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void closeActionAbove200_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("close");
        // The rows sit on both sides of the limit: 200 characters give no close action, 201 give
        // one.
        QTest::newRow("200") << 200 << false;
        QTest::newRow("201") << 201 << true;
    }
    void closeActionAbove200()
    {
        QFETCH(int, length);
        QFETCH(bool, close);
        showWarningFlashBar(m_fixture->pushPage(), QString(length, QLatin1Char('w')));
        FlashBar *bar = FlashBar::current(m_fixture->window());
        QVERIFY(bar);
        QCOMPARE(bar->hasCloseAction(), close);
        if (close) {
            QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
            // Checked without waiting, so current() has to return null as soon as the click has
            // been handled.
            QVERIFY(!FlashBar::current(m_fixture->window()));
        }
    }

    void newBarReplacesOldAndExpires()
    {
        QWidget *page = m_fixture->pushPage();
        showWarningFlashBar(page, QStringLiteral("first"));
        showSuccessFlashBar(page, QStringLiteral("second"));
        FlashBar *bar = FlashBar::current(m_fixture->window());
        QCOMPARE(bar->text(), QStringLiteral("second"));
        QCOMPARE(bar->kind(), FlashBar::Kind::Success);
        // Counts the bars that are not hidden, since a replaced bar may still be a child of the
        // window for a while.
        int visible = 0;
        for (FlashBar *b : m_fixture->window()->findChildren<FlashBar *>())
            visible += b->isHidden() ? 0 : 1;
        QCOMPARE(visible, 1);
        // Polls until the bar is gone, with 1500 ms of slack on top of the time it stays up.
        QTRY_VERIFY_WITH_TIMEOUT(!FlashBar::current(m_fixture->window()), FlashBar::kVisibleMs + 1500);
    }

    // Each kind is told apart by its colour on screen.
    void kindsShowTheirColour_data()
    {
        // "which" picks the show function to call, "kind" is the value the bar must then report.
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("warning") << 0 << int(FlashBar::Kind::Warning) << QColor(0xF4, 0x43, 0x36);
        QTest::newRow("success") << 1 << int(FlashBar::Kind::Success) << QColor(0x43, 0xA0, 0x47);
        QTest::newRow("plain") << 2 << int(FlashBar::Kind::Plain) << QColor(0x32, 0x32, 0x32);
    }
    void kindsShowTheirColour()
    {
        QFETCH(int, which);
        QFETCH(int, kind);
        QFETCH(QColor, colour);
        QWidget *page = m_fixture->pushPage();
        const QString text = QStringLiteral("Update failed: no connection");
        if (which == 0)
            showWarningFlashBar(page, text);
        else if (which == 1)
            showSuccessFlashBar(page, text);
        else
            showPlainFlashBar(page, text);
        FlashBar *bar = FlashBar::current(m_fixture->window());
        QVERIFY(bar);
        QCOMPARE(int(bar->kind()), kind);
        QCOMPARE(bar->text(), text);
        const QImage picture = bar->grab().toImage();
        // Samples one pixel at half the width, three rows below the top edge. Comparing rgb()
        // leaves out alpha and the way QColor stores its value.
        QCOMPARE(picture.pixelColor(picture.width() / 2, 3).rgb(), colour.rgb());
    }

    void goneScreenFallsBackToTheWindow()
    {
        QWidget *page = m_fixture->pushPage(QStringLiteral("closing"));
        m_fixture->navigator()->replaceCurrent(new QWidget); // the screen is gone
        // The page is passed on after another widget took its place, so the bar has to reach the
        // window by another way than the current screen.
        showWarningFlashBar(page, QStringLiteral("still seen"));
        QVERIFY(FlashBar::current(m_fixture->window()));
        QCOMPARE(FlashBar::current(m_fixture->window())->text(), QStringLiteral("still seen"));
    }
};

QTEST_MAIN(TestFlashBar)
#include "test_flash_bar.moc"
