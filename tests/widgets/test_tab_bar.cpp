/*
 * Exercises a scrolling tab bar bound to a stack of pages, inside a real window. Tests start with
 * build(), which creates the window, bar and pages anew, then send wheel, mouse or key events and
 * compare the scroll offset, arrows, selection and focus. The bar and the stack are checked in
 * both directions, since a change in either has to show in the other. Scrolling by arrow is
 * animated, so those tests wait for the animation to end before they read the offset.
 */
#include "widgets/tabs/scrollable_tab_bar.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Names count from 1, so suppliers(3) ends with "Supplier 3" at index 2.
QStringList suppliers(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("Supplier %1").arg(i + 1);
    return out;
}
} // namespace

class TestTabBar : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Both are owned by the window through Qt parenting. They dangle once cleanup() has reset it,
    // until the next build() assigns them.
    ScrollableTabBar *m_bar = nullptr;
    QStackedWidget *m_pages = nullptr;

    // The window width matters to the tests, because the tab width is derived from it.
    void build(const QStringList &tabs, int width = 1000)
    {
        m_window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(m_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        m_bar = new ScrollableTabBar(tabs);
        m_pages = new QStackedWidget;
        // One page per tab keeps tab index and page index interchangeable in the checks.
        for (int i = 0; i < tabs.size(); ++i)
            m_pages->addWidget(new QWidget);
        m_bar->bindTo(m_pages);
        // The layout already belongs to the window, so adding the widgets here also hands their
        // ownership to it.
        column->addWidget(m_bar);
        column->addWidget(m_pages, 1);
        m_window->resize(width, 400);
        m_window->show();
        m_window->activateWindow();
        // Failure to activate is just a warning, so tests that need no keyboard focus can still
        // run.
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("window not active");
    }

    void wheel(int dy)
    {
        QWidget *viewport = m_bar->strip()->viewport();
        const QPointF pos(viewport->width() / 2.0, viewport->height() / 2.0);
        // The pixel delta is zero and 120 is one notch in angle units. A negative dy moves the
        // strip to the right.
        QWheelEvent event(pos, viewport->mapToGlobal(pos), QPoint(0, 0), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers synchronously, so callers can check the offset as soon as wheel()
        // returns.
        QApplication::sendEvent(viewport, &event);
    }

private Q_SLOTS:
    void cleanup() { m_window.reset(); }

    void tabsThatFitShowNoArrows()
    {
        build(suppliers(3));
        // Three tabs of 95 take 285 of the 1000 pixels, so there is no scroll range and neither
        // wheel direction may bring up an arrow.
        QCOMPARE(m_bar->scrollController()->maximum(), 0);
        wheel(-120);
        wheel(120);
        QVERIFY(!m_bar->showLeftArrow());
        QVERIFY(!m_bar->showRightArrow());
        QVERIFY(m_bar->leftArrow()->isHidden());
        QVERIFY(m_bar->rightArrow()->isHidden());
    }

    void eachTabIsAShareOfTheWindow()
    {
        build(suppliers(3), 1000);
        // 95 of 1000 is 9.5 percent, and the same share of 2000 gives the 190 expected after the
        // resize.
        QCOMPARE(m_bar->tabWidth(), 95);
        QCOMPARE(m_bar->tabAt(0)->width(), 95);
        // 8 units in from the strip's left end.
        QCOMPARE(m_bar->tabAt(0)->x(), 8);
        m_window->resize(2000, 400);
        QTRY_COMPARE(m_bar->tabAt(2)->width(), 190);
    }

    void wideStripArrowsFollowTheOffset()
    {
        // Twenty tabs of 95 need at least 1900 pixels in a window of 1000, which guarantees a
        // scroll range.
        build(suppliers(20));
        QScrollBar *offset = m_bar->scrollController();
        QVERIFY(offset->maximum() > 0);
        // Freshly shown: no arrows, however wide the strip.
        QVERIFY(!m_bar->showLeftArrow());
        QVERIFY(!m_bar->showRightArrow());
        wheel(-120); // a small scroll to the right
        QVERIFY(offset->value() > 0);
        QVERIFY(m_bar->showLeftArrow());
        QVERIFY(m_bar->showRightArrow());
        QVERIFY(m_bar->leftArrow()->isVisible());
        QVERIFY(m_bar->rightArrow()->isVisible());
        offset->setValue(offset->maximum());
        QTRY_COMPARE(offset->value(), offset->maximum());
        QVERIFY(m_bar->showLeftArrow());
        QVERIFY(!m_bar->showRightArrow());
        offset->setValue(0);
        QVERIFY(!m_bar->showLeftArrow());
        QVERIFY(m_bar->showRightArrow());
    }

    void rightArrowNearTheEndStopsAtTheEnd()
    {
        build(suppliers(20));
        QScrollBar *offset = m_bar->scrollController();
        // Arrows stay hidden until the strip has been scrolled, so the wheel brings out the right
        // arrow before it is clicked.
        wheel(-120);
        QVERIFY(m_bar->showRightArrow());
        // With 150 pixels left and a step of 200, the click must stop at the maximum.
        offset->setValue(offset->maximum() - 150);
        QVERIFY(m_bar->showRightArrow());
        QTest::mouseClick(m_bar->rightArrow(), Qt::LeftButton);
        QVERIFY(m_bar->isAnimating());
        QTRY_VERIFY(!m_bar->isAnimating());
        QCOMPARE(offset->value(), offset->maximum());
        QVERIFY(!m_bar->showRightArrow());
        QVERIFY(m_bar->showLeftArrow());
    }

    void arrowsMoveByTwoHundred()
    {
        build(suppliers(40));
        QScrollBar *offset = m_bar->scrollController();
        // Room beyond 600 keeps the step from 300 to 500 clear of the right end, so the full 200
        // is measured.
        QVERIFY(offset->maximum() > 600);
        offset->setValue(300);
        QTest::mouseClick(m_bar->rightArrow(), Qt::LeftButton);
        QTRY_VERIFY(!m_bar->isAnimating());
        QCOMPARE(offset->value(), 500);
        QTest::mouseClick(m_bar->leftArrow(), Qt::LeftButton);
        QTRY_VERIFY(!m_bar->isAnimating());
        QCOMPARE(offset->value(), 300);
        // 120 minus 200 would be -80, so the move has to stop at 0.
        offset->setValue(120);
        QTest::mouseClick(m_bar->leftArrow(), Qt::LeftButton);
        QTRY_VERIFY(!m_bar->isAnimating());
        QCOMPARE(offset->value(), 0);
        QVERIFY(!m_bar->showLeftArrow());
    }

    void longNameIsCutInItsTab()
    {
        build({QStringLiteral("Sri Venkateshwara Pharmaceutical Distributors Private Limited"), QStringLiteral("ABC")});
        ScrollableTab *tab = m_bar->tabAt(0);
        // U+2026 is the ellipsis character that marks a shortened label. The short name beside it
        // must stay whole.
        QVERIFY(tab->shownText().endsWith(QChar(0x2026)));
        QCOMPARE(m_bar->tabAt(1)->shownText(), QStringLiteral("ABC"));
    }

    void selectionDrivesThePages()
    {
        build(suppliers(5));
        QCOMPARE(m_bar->currentIndex(), 0);
        QVERIFY(m_bar->tabAt(0)->isSelected());
        // QColor built from a QRgb ignores the alpha byte, so these compare just the red, green
        // and blue parts.
        QCOMPARE(m_bar->tabAt(0)->labelColor(), QColor(0xFFA67B5B));
        QCOMPARE(m_bar->tabAt(1)->labelColor(), QColor(0xFF503D33));
        QTest::mouseClick(m_bar->tabAt(3), Qt::LeftButton);
        QCOMPARE(m_bar->currentIndex(), 3);
        QCOMPARE(m_pages->currentIndex(), 3);
        QVERIFY(!m_bar->tabAt(0)->isSelected());
        // The reverse direction: changing the page from outside must move the bar's selection.
        m_pages->setCurrentIndex(1);
        QCOMPARE(m_bar->currentIndex(), 1);
    }

    void keyboardSelectsNeighbours()
    {
        build(suppliers(4));
        m_bar->tabAt(1)->setFocus();
        QTRY_VERIFY(m_bar->tabAt(1)->hasFocus());
        // Space selects the focused tab, while the arrow keys move selection and focus together.
        QTest::keyClick(m_bar->tabAt(1), Qt::Key_Space);
        QCOMPARE(m_pages->currentIndex(), 1);
        QTest::keyClick(m_bar->tabAt(1), Qt::Key_Right);
        QCOMPARE(m_bar->currentIndex(), 2);
        QVERIFY(m_bar->tabAt(2)->hasFocus());
        QTest::keyClick(m_bar->tabAt(2), Qt::Key_Right);
        // Tab 3 is the last, so Right must leave the selection there and not wrap to 0.
        QTest::keyClick(m_bar->tabAt(3), Qt::Key_Right);
        QCOMPARE(m_bar->currentIndex(), 3);
        QTest::keyClick(m_bar->tabAt(3), Qt::Key_Left);
        QCOMPARE(m_pages->currentIndex(), 2);
    }

    void emptyBar()
    {
        build({});
        QCOMPARE(m_bar->count(), 0);
        QCOMPARE(m_bar->currentIndex(), -1);
        // Grabbing renders the widget, which runs its painting with no tabs at all.
        QVERIFY(!m_bar->grab().isNull());
    }
};

QTEST_MAIN(TestTabBar)
#include "test_tab_bar.moc"
