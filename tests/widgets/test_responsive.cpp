/*
 * Checks the size scaling, text styles and focus helper that widgets build on. Width and factor
 * are static state, so the tests set them first and then read sizes back through Responsive,
 * FontSizes, IconSizes and Styles. The focus tests use a real window with three fields from
 * makeWindow(), because a widget has keyboard focus only while its window is active. Focus
 * requests take effect later, so those tests let the event loop run before their final check.
 */
#include "core/logging/logger.h"
#include "widgets/focus_helper.h"
#include "widgets/font_sizes.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Counts focus-in events of one widget.
class FocusCounter : public QObject {
public:
    int count = 0;
    // Returning false lets the event travel on to the widget, so counting does not alter the focus
    // behaviour being tested.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusIn)
            ++count;
        return false;
    }
};
} // namespace

class TestResponsive : public QObject {
    Q_OBJECT

private:
    // A shown, active window with three fields.
    struct Window {
        std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
        QLineEdit *a = nullptr;
        QLineEdit *b = nullptr;
        QLineEdit *c = nullptr;
    };
    static std::unique_ptr<Window> makeWindow()
    {
        auto w = std::make_unique<Window>();
        auto *layout = new QVBoxLayout(w->window.get());
        w->a = new QLineEdit;
        w->b = new QLineEdit;
        w->c = new QLineEdit;
        layout->addWidget(w->a);
        layout->addWidget(w->b);
        layout->addWidget(w->c);
        w->window->resize(400, 300);
        w->window->show();
        w->window->activateWindow();
        // QVERIFY returns without a value, so it cannot be used in a function that returns one. An
        // inactive window is logged here and left to the focus checks of the calling test.
        if (!QTest::qWaitForWindowActive(w->window.get()))
            qWarning("window not active");
        return w;
    }

private Q_SLOTS:
    // Width and factor would otherwise leak from test to test, and
    // beforeInitUsesTheScreenInsteadOfFailing depends on starting without a width.
    void init() { Responsive::resetForTesting(); }

    // The expected size is design * width / 390 * factor: 4 at width 780 and factor 1.3 gives 4 *
    // 2 * 1.3 = 10.4.
    void scalesByWidthAndFactor_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("design");
        QTest::addColumn<double>("expected");
        QTest::newRow("780 open panel") << 780.0 << 1.0 << 4.0 << 8.0;
        QTest::newRow("780 collapsed") << 780.0 << 1.3 << 4.0 << 10.4;
        QTest::newRow("design width is identity") << 390.0 << 1.0 << 7.0 << 7.0;
        QTest::newRow("1920 wide") << 1920.0 << 1.0 << 3.5 << 3.5 * 1920.0 / 390.0;
        QTest::newRow("zero design") << 1000.0 << 1.3 << 0.0 << 0.0;
    }
    void scalesByWidthAndFactor()
    {
        QFETCH(double, width);
        QFETCH(double, factor);
        QFETCH(double, design);
        QFETCH(double, expected);
        Responsive::init(width);
        Responsive::widthScaleFactor = factor;
        // An absolute tolerance also suits the row that expects 0, where a relative comparison of
        // doubles works poorly.
        QVERIFY(qAbs(Responsive::f(design) - expected) < 1e-9);
    }

    // Sizes are worked out at the call from the current width and factor: 12 * 2 = 24, then 24 *
    // 1.3 = 31.2. Setting the width to 390 keeps the factor, so the last value is 12 * 1.3 = 15.6
    // and not 12.
    void readsFactorAtEachCall()
    {
        Responsive::init(780);
        QCOMPARE(FontSizes::xxl(), 24.0);
        Responsive::updateWidthScaleFactor(1.3);
        QVERIFY(qAbs(FontSizes::xxl() - 31.2) < 1e-9);
        Responsive::init(390);
        QVERIFY(qAbs(FontSizes::xxl() - 15.6) < 1e-9);
    }

    void fontAndIconSteps_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("design");
        const char *names[] = {"xs", "sm", "xsm", "md", "medmd", "xmd", "lg", "xxl", "icon sm", "icon medmd", "icon lg"};
        // These values, the names above and the steps array in the test body are matched by index.
        // A new step must go into the same place in all three, and the loop bound must grow with
        // them.
        const double designs[] = {1, 3, 3.5, 4, 4.5, 5, 7, 12, 3, 4.5, 7};
        for (int i = 0; i < 11; ++i)
            QTest::newRow(names[i]) << i << designs[i];
    }
    void fontAndIconSteps()
    {
        QFETCH(int, step);
        QFETCH(double, design);
        using Step = double (*)();
        const Step steps[] = {FontSizes::xs, FontSizes::sm, FontSizes::xsm, FontSizes::md, FontSizes::medmd,
                              FontSizes::xmd, FontSizes::lg, FontSizes::xxl, IconSizes::sm, IconSizes::medmd,
                              IconSizes::lg};
        Responsive::init(780);
        QVERIFY(qAbs(steps[step]() - design * 2) < 1e-9);
        Responsive::widthScaleFactor = 1.3;
        QVERIFY(qAbs(steps[step]() - design * 2.6) < 1e-9);
    }

    // The width comes from the child's top-level window, not from the child itself, and 39 * 1000
    // / 390 = 100.
    void initFromContextRecordsItsWindowWidth()
    {
        QWidget window;
        window.resize(1000, 700);
        auto *child = new QWidget(&window);
        window.show();
        Responsive::init(child);
        QCOMPARE(Responsive::screenWidth(), 1000.0);
        QCOMPARE(Responsive::f(39), 100.0);
    }

    // A screen measures the window while it is being built: before it stands in a
    // window, the window it will be shown in counts, not Qt's default size of a new widget.
    void aWidgetUnderConstructionMeasuresTheActiveWindow()
    {
        QWidget window;
        window.resize(1500, 850);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget building;
        QCOMPARE(Responsive::windowSize(&building), QSizeF(1500, 850));
        // An explicit resize counts even though the widget is not shown, so its own size wins over
        // the active window's.
        QWidget sized;
        sized.resize(900, 600);
        QCOMPARE(Responsive::windowSize(&sized), QSizeF(900, 600));
        auto *child = new QWidget(&window);
        QCOMPARE(Responsive::windowSize(child), QSizeF(1500, 850));
    }

    // The first f() call picks up a screen width by itself. With design 390 and factor 1 the
    // result equals that width, whatever screen the test runs on.
    void beforeInitUsesTheScreenInsteadOfFailing()
    {
        QVERIFY(!Responsive::isInitialized());
        const double v = Responsive::f(390);
        QVERIFY(std::isfinite(v));
        QVERIFY(v > 0);
        QVERIFY(Responsive::isInitialized());
        QCOMPARE(v, Responsive::screenWidth());
    }

    // At 1000 by 600, body and heading share the size 9.6 and differ in default weight. The
    // responsive variants give back the size passed in. Pixel sizes are whole numbers, so 9.6
    // becomes 10 in the font.
    void textStyles_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("weight");
        QTest::newRow("body") << 0 << 9.6 << 400;
        QTest::newRow("body bold") << 1 << 9.6 << 700;
        QTest::newRow("heading") << 2 << 9.6 << 700;
        QTest::newRow("heading not bold") << 3 << 9.6 << 400;
        QTest::newRow("body responsive") << 4 << 12.0 << 400;
        QTest::newRow("body responsive bold") << 5 << 12.0 << 700;
        QTest::newRow("heading responsive") << 6 << 12.0 << 700;
    }
    void textStyles()
    {
        QFETCH(int, which);
        QFETCH(double, size);
        QFETCH(int, weight);
        TextStyle s;
        switch (which) {
        case 0: s = Styles::getBodyStyle(1000, 600); break;
        case 1: s = Styles::getBodyStyle(1000, 600, Qt::red, true); break;
        case 2: s = Styles::getHeadingStyle(1000, 600); break;
        case 3: s = Styles::getHeadingStyle(1000, 600, Qt::black, false); break;
        case 4: s = Styles::getBodyStyleResponsive(12); break;
        case 5: s = Styles::getBodyStyleResponsive(12, Qt::black, true); break;
        default: s = Styles::getHeadingStyleResponsive(12); break;
        }
        QVERIFY(qAbs(s.size - size) < 1e-9);
        QCOMPARE(s.weight, weight);
        QCOMPARE(s.font().bold(), weight == 700);
        QCOMPARE(s.font().pixelSize(), qRound(size));
    }

    void styleColourIsKept()
    {
        const TextStyle s = Styles::getBodyStyle(100, 100, QColor(0xFFA67B5B));
        QCOMPARE(s.color, QColor(0xFFA67B5B));
        QVERIFY(s.css().contains(QStringLiteral("#a67b5b")));
    }

    // Shared styles keep the size computed at first use, even when the width grows tenfold.
    // Comparing with a value read in the test keeps the check valid if the style was already used
    // earlier in the process.
    void sharedStylesAreFixedAtFirstUse()
    {
        Responsive::init(390);
        const double first = Styles::headingStyleResponsive().size;
        Responsive::init(3900);
        QCOMPARE(Styles::headingStyleResponsive().size, first);
        QCOMPARE(Styles::headingStyleResponsive().weight, 700);
        QCOMPARE(Styles::buttonStyle().background, QColor(0xFF769B64));
        QCOMPARE(Styles::newButtonStyle().background, QColor(0xFF34A0A4));
        QCOMPARE(Styles::addRowButtonStyle().borderColor, QColor(0xFF7F7F7F));
        QCOMPARE(Styles::addRowButtonTextStyle().size, 15.0);
        QCOMPARE(Styles::buttonTextStyle().color, QColor(Qt::white));
        QCOMPARE(Styles::buttonLoadingColor(), QColor(Qt::white));
        QCOMPARE(Styles::loadingColor(), QColor(Qt::black));
    }

    void calibriFallsBackToCarlito()
    {
        Styles::installFonts();
        QVERIFY(QFont::substitutes(QStringLiteral("Calibri")).contains(QStringLiteral("Carlito"), Qt::CaseInsensitive));
        QFont f(QStringLiteral("Calibri"));
        // QFontInfo names the font really used, which may differ from the family requested in
        // QFont.
        const QString resolved = QFontInfo(f).family();
        QVERIFY2(resolved == QStringLiteral("Carlito") || resolved == QStringLiteral("Calibri"), qPrintable(resolved));
        QCOMPARE(QApplication::font().family(), QStringLiteral("Calibri"));
    }

    // The request waits for the event loop, so the first field keeps focus until QTRY_VERIFY
    // starts processing events.
    void focusArrivesOnTheNextTurnOnly()
    {
        auto w = makeWindow();
        w->a->setFocus();
        FocusHelper::requestFocusSafely(w->b);
        QVERIFY(w->a->hasFocus());
        QTRY_VERIFY(w->b->hasFocus());
    }

    void focusRequestForRemovedFieldDoesNothing()
    {
        auto w = makeWindow();
        w->a->setFocus();
        QPointer<QLineEdit> doomed = w->b;
        FocusHelper::requestFocusSafely(doomed);
        // Deleted before the event loop runs, so the pending request finds its field gone and must
        // leave focus where it is.
        delete doomed;
        QTest::qWait(20);
        QVERIFY(w->a->hasFocus());
    }

    void focusRequestThatCannotBeMetIsDropped_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("hidden") << 0;
        QTest::newRow("disabled") << 1;
        QTest::newRow("refuses focus") << 2;
        QTest::newRow("parent disabled") << 3;
    }
    void focusRequestThatCannotBeMetIsDropped()
    {
        QFETCH(int, how);
        auto w = makeWindow();
        w->a->setFocus();
        QTRY_VERIFY(w->a->hasFocus());
        auto *holder = new QWidget(w->window.get());
        auto *target = new QLineEdit(holder);
        // A child added to a visible window stays hidden until shown. Without this line every row
        // would test the hidden case.
        holder->show();
        if (how == 0)
            target->hide();
        else if (how == 1)
            target->setEnabled(false);
        else if (how == 2)
            target->setFocusPolicy(Qt::NoFocus);
        else
            holder->setEnabled(false);
        FocusHelper::requestFocusSafely(target);
        // This takes the delayed path as well; the 80 ms wait covers its 30 ms.
        FocusHelper::requestFocusSafely(target, 30);
        QTest::qWait(80);
        QVERIFY(w->a->hasFocus());
        QVERIFY(!target->hasFocus());
    }

    void focusRequestForFocusedFieldChangesNothing()
    {
        auto w = makeWindow();
        w->b->setFocus();
        QTRY_VERIFY(w->b->hasFocus());
        FocusCounter counter;
        // Installed after focus has settled, so the focus-in event from setFocus() above is not
        // counted.
        w->b->installEventFilter(&counter);
        FocusHelper::requestFocusSafely(w->b);
        FocusHelper::requestFocusSafely(w->b, 30);
        QTest::qWait(80);
        QCOMPARE(counter.count, 0);
        QVERIFY(w->b->hasFocus());
    }

    void delayedRequestWaits()
    {
        auto w = makeWindow();
        w->a->setFocus();
        QTRY_VERIFY(w->a->hasFocus());
        FocusHelper::requestFocusSafely(w->c, 100);
        QTest::qWait(40);
        QVERIFY(w->a->hasFocus());
        QTRY_VERIFY(w->c->hasFocus());
    }

    // The request is due after about 100 ms, focus is given by hand after about 30, and the last
    // wait runs past the due time. The single counted event is the manual one, so the late request
    // adds nothing.
    void delayedRequestForFieldFocusedMeanwhileDoesNothing()
    {
        auto w = makeWindow();
        w->a->setFocus();
        QTRY_VERIFY(w->a->hasFocus());
        FocusCounter counter;
        w->c->installEventFilter(&counter);
        FocusHelper::requestFocusSafely(w->c, 100);
        QTest::qWait(30);
        w->c->setFocus();
        QTRY_VERIFY(w->c->hasFocus());
        QTest::qWait(120);
        QCOMPARE(counter.count, 1);
    }

    // Both requests are made in one turn of the event loop, and the last one decides where focus
    // ends up.
    void laterRequestWins()
    {
        auto w = makeWindow();
        FocusHelper::requestFocusSafely(w->b);
        FocusHelper::requestFocusSafely(w->c);
        QTest::qWait(30);
        QVERIFY(w->c->hasFocus());
    }

    // Focus leaves the first field at once and reaches the second on a later turn, so code running
    // in between sees neither field focused.
    void moveFocusLeavesNeitherFocusedInTheSameTurn()
    {
        auto w = makeWindow();
        w->a->setFocus();
        QTRY_VERIFY(w->a->hasFocus());
        FocusHelper::moveFocusToNode(w->a, w->b);
        QVERIFY(!w->a->hasFocus());
        QVERIFY(!w->b->hasFocus());
        QTRY_VERIFY(w->b->hasFocus());
    }
};

QTEST_MAIN(TestResponsive)
#include "test_responsive.moc"
