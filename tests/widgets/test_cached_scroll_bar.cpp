/*
 * Compares a CachedScrollBar with a plain QScrollBar image by image, and counts how often the
 * cached one draws its look. Pair puts one of each into a single window, and apply gives both the
 * same Setup, so that a difference between their images comes from the painting and not from their
 * state. drawn turns a bar into an image that can be compared. The tests cover fixed states, a
 * chain of changes, a held mouse button and repaints with nothing changed.
 */
#include "widgets/cached_scroll_bar.h"

#include <QScrollBar>
#include <QStyle>
#include <QtTest>
#include <functional>

namespace {

using Setup = std::function<void(QScrollBar &)>;

// grab renders the widget into a pixmap at once. Both bars go through the same format because
// QImage equality compares formats as well as pixels.
QImage drawn(QScrollBar &bar)
{
    return bar.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A cached bar and a stock one, set up alike and shown.
struct Pair {
    // Stands before the two pointers because members are built in this order, and the constructor
    // hands its address to both bars, which it owns as their parent.
    QWidget host;
    CachedScrollBar *cached;
    QScrollBar *stock;
    bool exposed = false;

    explicit Pair(Qt::Orientation orientation)
        : cached(new CachedScrollBar(orientation, &host)), stock(new QScrollBar(orientation, &host))
    {
        host.resize(400, 700);
        const QSize size = orientation == Qt::Vertical ? QSize(16, 600) : QSize(350, 16);
        // Clear of the pointer, which would light the part under it on one bar only.
        cached->setGeometry(QRect(QPoint(40, 40), size));
        stock->setGeometry(QRect(orientation == Qt::Vertical ? QPoint(80, 40) : QPoint(40, 80), size));
        host.show();
        exposed = QTest::qWaitForWindowExposed(&host);
    }
    void apply(const Setup &setup)
    {
        setup(*cached);
        setup(*stock);
    }
};

} // namespace

class TestCachedScrollBar : public QObject {
    Q_OBJECT
private slots:
    void looksAsTheStockBar_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<Setup>("setup");
        const auto range = [](int min, int max, int page, int value) {
            return Setup([=](QScrollBar &b) {
                b.setRange(min, max);
                b.setPageStep(page);
                b.setValue(value);
            });
        };
        QTest::newRow("vertical at the top") << int(Qt::Vertical) << range(0, 4000, 600, 0);
        QTest::newRow("vertical in the middle") << int(Qt::Vertical) << range(0, 4000, 600, 1900);
        QTest::newRow("vertical at the end") << int(Qt::Vertical) << range(0, 4000, 600, 4000);
        QTest::newRow("nothing to scroll") << int(Qt::Vertical) << range(0, 0, 600, 0);
        QTest::newRow("horizontal") << int(Qt::Horizontal) << range(0, 900, 350, 300);
        // The lambdas copy range, since they run in the test function, after this function and its
        // locals are gone.
        QTest::newRow("disabled") << int(Qt::Vertical) << Setup([range](QScrollBar &b) {
            range(0, 4000, 600, 700)(b);
            b.setEnabled(false);
        });
        QTest::newRow("other palette") << int(Qt::Vertical) << Setup([range](QScrollBar &b) {
            range(0, 4000, 600, 700)(b);
            QPalette p = b.palette();
            p.setColor(QPalette::Button, QColor(0xc0, 0x40, 0x40));
            p.setColor(QPalette::Window, QColor(0x20, 0x60, 0x20));
            b.setPalette(p);
        });
    }
    void looksAsTheStockBar()
    {
        QFETCH(int, orientation);
        QFETCH(Setup, setup);
        Pair pair{Qt::Orientation(orientation)};
        QVERIFY(pair.exposed);
        pair.apply(setup);
        QCOMPARE(drawn(*pair.cached), drawn(*pair.stock));
    }

    // Each change is drawn anew: a copy of the last look would show the old state.
    void followsEveryChange()
    {
        Pair pair(Qt::Vertical);
        // Each step builds on the state the earlier ones left: the last, setValue(0), moves the
        // handle only because the second set 2500.
        const QList<Setup> steps{
            [](QScrollBar &b) { b.setRange(0, 4000); b.setPageStep(600); },
            [](QScrollBar &b) { b.setValue(2500); },
            [](QScrollBar &b) { b.setMaximum(9000); },
            [](QScrollBar &b) { b.resize(16, 300); },
            [](QScrollBar &b) { b.setInvertedAppearance(true); },
            [](QScrollBar &b) { b.setValue(0); },
        };
        QImage before = drawn(*pair.cached);
        for (int i = 0; i < steps.size(); ++i) {
            pair.apply(steps.at(i));
            const QImage now = drawn(*pair.cached);
            // Matching the stock bar alone would also pass if a step changed neither of them, so
            // the look must differ from the last one too.
            QVERIFY2(now != before, qPrintable(QStringLiteral("step %1 left the look as it was").arg(i)));
            QCOMPARE(now, drawn(*pair.stock));
            before = now;
        }
    }

    // A held button or handle shows sunken; let go, the bar looks as before.
    void followsThePressedPart()
    {
        Pair pair(Qt::Vertical);
        pair.apply([](QScrollBar &b) {
            b.setRange(0, 4000);
            b.setPageStep(600);
            b.setValue(1000);
        });
        const QImage idle = drawn(*pair.cached);
        // y is 600 / 4 = 150. Arrow buttons aside, the handle spans 1000/4600 to 1600/4600 of the
        // height, about 130 to 209, so the press lands on it.
        const QPoint onHandle(8, pair.cached->height() / 4);
        QTest::mousePress(pair.cached, Qt::LeftButton, Qt::NoModifier, onHandle);
        QTest::mousePress(pair.stock, Qt::LeftButton, Qt::NoModifier, onHandle);
        QCOMPARE(drawn(*pair.cached), drawn(*pair.stock));
        QTest::mouseRelease(pair.cached, Qt::LeftButton, Qt::NoModifier, onHandle);
        QTest::mouseRelease(pair.stock, Qt::LeftButton, Qt::NoModifier, onHandle);
        QCOMPARE(drawn(*pair.cached), drawn(*pair.stock));
        QCOMPARE(drawn(*pair.cached), idle);
    }

    // Repaints with nothing changed copy the look drawn once.
    void drawsAnUnchangedLookOnce()
    {
        Pair pair(Qt::Vertical);
        pair.apply([](QScrollBar &b) {
            b.setRange(0, 4000);
            b.setPageStep(600);
        });
        // Makes sure the look has been drawn for the current state before the count is read.
        pair.host.repaint();
        const int drawsBefore = pair.cached->lookDrawCount();
        QVERIFY(drawsBefore > 0);
        for (int i = 0; i < 5; ++i)
            pair.host.repaint();
        QCOMPARE(pair.cached->lookDrawCount(), drawsBefore);
        pair.cached->setValue(300);
        // repaint paints straight away, so the count can be checked without running the event
        // loop.
        pair.host.repaint();
        QCOMPARE(pair.cached->lookDrawCount(), drawsBefore + 1);
    }
};

QTEST_MAIN(TestCachedScrollBar)
#include "test_cached_scroll_bar.moc"
